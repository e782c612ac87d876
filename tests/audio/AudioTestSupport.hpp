#pragma once
// A headless engine with the audio module on the recording backend, and plain test clips.
#include "platform/audio/AudioModule.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/audio/NullAudioBackend.hpp"
#include "support/EngineHarness.hpp"

#include <memory>
#include <vector>

namespace rftest {

// Silence of the given length at 1 kHz: lengths in seconds come out exact.
inline std::shared_ptr<rf::AudioClip> SilentClip(const char* name, double seconds) {
    return rf::AudioClip::Create(name, std::vector<int16_t>(size_t(seconds * 1000.0), 0), 1, 1000);
}

struct AudioHarness : EngineHarness {
    explicit AudioHarness(int voices = 32) {
        auto owned = std::make_unique<rf::NullAudioBackend>(voices);
        backend = owned.get();
        audio = std::make_unique<rf::AudioModule>(std::move(owned));
        engine.AddModule(audio.get());
    }
    ~AudioHarness() { engine.RemoveModule(audio.get()); }

    // A source that does not start by itself.
    rf::AudioSource& Source(const char* name = "speaker") {
        auto& source = scene().CreateObject(name).AddComponent<rf::AudioSource>();
        source.playOnAwake = false;
        return source;
    }
    void StepSeconds(double seconds) { Step(int(seconds * 60.0 + 0.5)); }

    rf::NullAudioBackend* backend = nullptr;
    std::unique_ptr<rf::AudioModule> audio;
};

} // namespace rftest
