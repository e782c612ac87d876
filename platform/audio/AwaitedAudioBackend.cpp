#include "platform/audio/AwaitedAudioBackend.hpp"

#include "platform/audio/NullAudioBackend.hpp"

namespace rf {

AwaitedAudioBackend::AwaitedAudioBackend(std::future<std::unique_ptr<AudioBackend>> opening, int voices)
    : opening_(std::move(opening)), voices_(voices) {}

// The opening thread is joined here at the latest, whether or not a sound was ever played.
AwaitedAudioBackend::~AwaitedAudioBackend() = default;

AudioBackend& AwaitedAudioBackend::Opened() const {
    if (!opened_) {
        opened_ = opening_.valid() ? opening_.get() : nullptr;
        // A backend with another pool would take commands for voices it does not have.
        if (!opened_ || opened_->VoiceCount() != voices_)
            opened_ = std::make_unique<NullAudioBackend>(voices_);
    }
    return *opened_;
}

bool AwaitedAudioBackend::IsSilent() const {
    return Opened().IsSilent();
}
void AwaitedAudioBackend::CreateBuffer(const AudioClip& clip) {
    Opened().CreateBuffer(clip);
}
void AwaitedAudioBackend::ReleaseBuffer(const AudioClip& clip) {
    Opened().ReleaseBuffer(clip);
}
void AwaitedAudioBackend::Start(const VoiceStart& start) {
    Opened().Start(start);
}
void AwaitedAudioBackend::Pause(int voice, double position) {
    Opened().Pause(voice, position);
}
void AwaitedAudioBackend::Resume(int voice, double position) {
    Opened().Resume(voice, position);
}
void AwaitedAudioBackend::Stop(int voice, double position) {
    Opened().Stop(voice, position);
}
void AwaitedAudioBackend::Seek(int voice, double position) {
    Opened().Seek(voice, position);
}
void AwaitedAudioBackend::SetGain(int voice, float gain) {
    Opened().SetGain(voice, gain);
}
void AwaitedAudioBackend::SetLoop(int voice, bool loop) {
    Opened().SetLoop(voice, loop);
}

} // namespace rf
