#include "platform/audio/AwaitedAudioBackend.hpp"

#include "platform/audio/NullAudioBackend.hpp"

namespace rf {

AwaitedAudioBackend::AwaitedAudioBackend(Opener open, int voices) : open_(std::move(open)), voices_(voices) {}

// An opening still under way is waited for here (the future joins its thread).
AwaitedAudioBackend::~AwaitedAudioBackend() = default;

void AwaitedAudioBackend::BeginOpening() {
    // The future is valid from launch until Opened() takes its result; from then on opened_
    // prevents a second launch.
    if (opening_.valid() || opened_ || !open_) return;
    opening_ = std::async(std::launch::async, std::move(open_));
}

AudioBackend& AwaitedAudioBackend::Opened() const {
    // Runs the choice once: with voices_ 32, an opener returning null or a 16-voice backend leaves
    // a 32-voice null backend for good.
    if (!opened_) {
        if (opening_.valid())
            opened_ = opening_.get();
        else if (open_)
            opened_ = open_();
        // A backend with another pool would take commands for voices it does not have.
        if (!opened_ || opened_->VoiceCount() != voices_)
            opened_ = std::make_unique<NullAudioBackend>(voices_);
    }
    return *opened_;
}

// Even this query waits for the device, since silence is known only once it has opened.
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
