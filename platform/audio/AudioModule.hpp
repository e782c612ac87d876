#pragma once
// Runs the game's sound: a fixed pool of voices, each a clip playing for one audio source
// (its main voice, or one of its one-shots). The module is the playback clock: positions
// advance on unscaled time, so a paused game (time scale 0) keeps its music going, as
// players expect, while Pause on a source holds its position. Add it with engine.AddModule.
#include "platform/audio/AudioBackend.hpp"
#include "platform/core/Engine.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace rf {

class AudioSource;

class AudioModule final : public EngineModule {
public:
    explicit AudioModule(std::unique_ptr<AudioBackend> backend);
    ~AudioModule() override;

    // The module installed in the current engine (Engine::TryGet), or null. A source plays
    // through the module of its own object's engine.
    static AudioModule* Current();
    // OpenAL on the default device (silent if there is none), with this many voices.
    static std::unique_ptr<AudioBackend> DefaultBackend();
    static constexpr int kDefaultVoiceCount = 32;

    AudioBackend& backend() { return *backend_; }
    int ActiveVoiceCount() const;

    void Advance(float dt, float unscaledDt) override;

    // Called by AudioSource. A voice handle pairs a slot with the serial of the play that
    // took it, so a handle kept past the voice's end (or reuse) reads as finished.
    struct VoiceHandle {
        int slot = -1;
        uint64_t serial = 0;
    };
    VoiceHandle Play(AudioSource& source, const std::shared_ptr<AudioClip>& clip, float volumeScale,
                     bool loop, bool oneShot, double position);
    void Pause(const AudioSource& source);
    void UnPause(const AudioSource& source);
    void Stop(const AudioSource& source);
    bool IsPlaying(VoiceHandle handle) const;
    bool IsLive(VoiceHandle handle) const;     // playing or paused
    double Position(VoiceHandle handle) const; // 0 once finished
    void Seek(VoiceHandle handle, double position);
    void StopVoice(VoiceHandle handle);

private:
    struct Voice {
        ObjectId owner;
        std::shared_ptr<AudioClip> clip;
        double position = 0.0;
        double length = 0.0;
        float volumeScale = 1.0f;
        float gain = 0.0f; // last gain sent to the backend
        uint64_t serial = 0;
        bool active = false;
        bool paused = false;
        bool loop = false;
        bool oneShot = false;
    };

    int TakeSlot(bool oneShot);
    float GainFor(const Voice& voice, const AudioSource* source) const;
    void Release(int slot);
    Voice* Find(VoiceHandle handle);
    const Voice* Find(VoiceHandle handle) const;

    std::unique_ptr<AudioBackend> backend_;
    std::vector<Voice> voices_;
    uint64_t nextSerial_ = 1;
    bool warnedFull_ = false;
};

} // namespace rf
