/*
 * Turns calls on a game object's sound source into requests to its engine's audio module. The
 * source keeps only a handle to its main voice and a start time for the next Play; one-shots are
 * started without keeping their handles, so only the calls that match voices by owner, Pause,
 * UnPause and Stop, reach them.
 */
#include "platform/audio/AudioSource.hpp"

#include <algorithm>

namespace rf {

namespace {
// The module of the source's own engine: a source never plays through another engine's.
AudioModule* ModuleOf(const Component& source) {
    return source.HasOwner() ? source.gameObject().engine().Module<AudioModule>() : nullptr;
}
} // namespace

// voice_ stays at its default, since with a copied handle the copy's Play would stop the
// original's voice.
AudioSource::AudioSource(const AudioSource& other)
    : Behaviour(other), clip(other.clip), volume(other.volume), loop(other.loop),
      playOnAwake(other.playOnAwake), mute(other.mute) {}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

// A disabled or destroyed source falls silent (its one-shots too).
void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::Play() {
    AudioModule* audio = ModuleOf(*this);
    if (!audio || !clip) return;
    // Ends the main voice alone; one-shots play on.
    audio->StopVoice(voice_);
    const double start = std::clamp(startAt_, 0.0, clip->lengthAsDouble());
    // A start time serves one Play; the next begins at 0 again.
    startAt_ = 0.0;
    voice_ = audio->Play(*this, clip, 1.0f, loop, false, start);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    AudioModule* audio = ModuleOf(*this);
    if (!audio || !oneShot) return;
    audio->Play(*this, oneShot, volumeScale, false, true, 0.0);
}

void AudioSource::Pause() {
    if (AudioModule* audio = ModuleOf(*this)) audio->Pause(*this);
}

void AudioSource::UnPause() {
    if (AudioModule* audio = ModuleOf(*this)) audio->UnPause(*this);
}

void AudioSource::Stop() {
    // Drops a pending start time too, so SetTime counts only when called after Stop.
    startAt_ = 0.0;
    if (AudioModule* audio = ModuleOf(*this)) audio->Stop(*this);
    voice_ = {};
}

bool AudioSource::isPlaying() const {
    const AudioModule* audio = ModuleOf(*this);
    return audio && audio->IsPlaying(voice_);
}

bool AudioSource::isPaused() const {
    const AudioModule* audio = ModuleOf(*this);
    return audio && audio->IsLive(voice_) && !audio->IsPlaying(voice_);
}

float AudioSource::time() const {
    const AudioModule* audio = ModuleOf(*this);
    if (audio && audio->IsLive(voice_)) return float(audio->Position(voice_));
    return float(startAt_);
}

void AudioSource::SetTime(float seconds) {
    AudioModule* audio = ModuleOf(*this);
    if (audio && audio->IsLive(voice_)) {
        audio->Seek(voice_, double(seconds));
        return;
    }
    // Only the lower end is limited here; Play limits the upper one against the clip it then has.
    startAt_ = std::max(0.0, double(seconds));
}

} // namespace rf
