#pragma once
// A sound output opened on a thread of its own (opening a device waits on the sound server,
// and its work would slow what is started beside it): the audio module can be made at once,
// with its voice pool, and the opening begun when the start-up's busiest part is over. The
// first command that needs the device waits for it then (or opens it, if not yet begun).
// Every command reaches the opened backend in the order it was given.
#include "platform/audio/AudioBackend.hpp"

#include <functional>
#include <future>
#include <memory>

namespace rf {

class AwaitedAudioBackend final : public AudioBackend {
public:
    using Opener = std::function<std::unique_ptr<AudioBackend>()>;
    // voices: how many the backend `open` makes will have (the pool is sized before it exists).
    AwaitedAudioBackend(Opener open, int voices);
    ~AwaitedAudioBackend() override;

    // Starts opening on a thread of its own (once; later calls do nothing).
    void BeginOpening();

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
    AudioBackend& Opened() const;

    Opener open_;
    mutable std::future<std::unique_ptr<AudioBackend>> opening_;
    mutable std::unique_ptr<AudioBackend> opened_;
    int voices_;
};

} // namespace rf
