#pragma once
// A sound output that is still being opened on another thread (opening a device waits on the
// sound server): the audio module can be made at once, with its voice pool, and the first
// frame drawn without waiting; the first command that needs the device waits for it then.
// Every command reaches the opened backend in the order it was given.
#include "platform/audio/AudioBackend.hpp"

#include <future>
#include <memory>

namespace rf {

class AwaitedAudioBackend final : public AudioBackend {
public:
    // voices: how many the backend being opened will have (the pool is sized before it is ready).
    AwaitedAudioBackend(std::future<std::unique_ptr<AudioBackend>> opening, int voices);
    ~AwaitedAudioBackend() override;

    int VoiceCount() const override { return voices_; }
    bool IsSilent() const override;
    void CreateBuffer(const AudioClip& clip) override;
    void ReleaseBuffer(const AudioClip& clip) override;
    void Start(const VoiceStart& start) override;
    void Pause(int voice, double position) override;
    void Resume(int voice, double position) override;
    void Stop(int voice, double position) override;
    void Seek(int voice, double position) override;
    void SetGain(int voice, float gain) override;
    void SetLoop(int voice, bool loop) override;

private:
    // The opened backend, waited for on first use.
    AudioBackend& Opened() const;

    mutable std::future<std::unique_ptr<AudioBackend>> opening_;
    mutable std::unique_ptr<AudioBackend> opened_;
    int voices_;
};

} // namespace rf
