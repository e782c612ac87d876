/*
 * Keeps a fixed pool of voices and moves their positions forward itself, sending the backend each
 * start, pause, seek, gain change and stop. Play claims a slot and stamps it with a fresh serial;
 * the handle it returns works only while that slot is active with the same serial. Advance then
 * follows each voice's source for loop and gain, moves the position and frees the slot at the
 * clip's end. Slots are freed through Release alone, so the backend's stop and the slot's state
 * stay in step. The listener volume lives in the engine and is multiplied into each voice's gain.
 */
#include "platform/audio/AudioModule.hpp"

#include "platform/audio/AudioListener.hpp"
#include "platform/audio/AudioSource.hpp"
#ifdef __EMSCRIPTEN__
#include "platform/audio/WebAudioBackend.hpp"
#else
#include "platform/audio/OpenALBackend.hpp"
#endif
#include "platform/core/Log.hpp"

#include <algorithm>
#include <cmath>

namespace rf {

namespace {
// The listener's volume, kept per engine.
struct ListenerVolume {
    float value = 1.0f;
};
} // namespace

float AudioListener::VolumeOf(Engine& engine) {
    return engine.Extension<ListenerVolume>().value;
}
float AudioListener::volume() {
    Engine* engine = Engine::TryGet();
    return engine ? VolumeOf(*engine) : 1.0f;
}
void AudioListener::SetVolume(float volume) {
    // Without a current engine the new volume is dropped, and volume() goes on reading 1.
    if (Engine* engine = Engine::TryGet()) engine->Extension<ListenerVolume>().value = volume;
}

// The voice count is read from backend_, not from the parameter, which has been moved from by
// then; this relies on backend_ being declared before voices_.
AudioModule::AudioModule(std::unique_ptr<AudioBackend> backend)
    : backend_(std::move(backend)), voices_(size_t(backend_->VoiceCount())) {}

// Runs while backend_ is still alive, so each active voice gets its Stop before the members are
// destroyed.
AudioModule::~AudioModule() {
    for (size_t slot = 0; slot < voices_.size(); ++slot)
        if (voices_[slot].active) Release(int(slot));
}

AudioModule* AudioModule::Current() {
    Engine* engine = Engine::TryGet();
    return engine ? engine->Module<AudioModule>() : nullptr;
}

std::unique_ptr<AudioBackend> AudioModule::DefaultBackend() {
#ifdef __EMSCRIPTEN__
    return std::make_unique<WebAudioBackend>(kDefaultVoiceCount);
#else
    return std::make_unique<OpenALBackend>(OpenALSettings{.voices = kDefaultVoiceCount});
#endif
}

int AudioModule::ActiveVoiceCount() const {
    return int(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& voice) { return voice.active; }));
}

float AudioModule::GainFor(const Voice& voice, const AudioSource* source) const {
    if (!source || source->mute) return 0.0f;
    const float listener = engine() ? AudioListener::VolumeOf(*engine()) : AudioListener::volume();
    // Only the lower end is clamped. For example, source volume 0.5, scale 0.8 and listener 0.5
    // give 0.2.
    return std::max(0.0f, source->volume * voice.volumeScale * listener);
}

// A free slot; when none is free, the oldest one-shot gives way (a missed tail of an old
// effect is less noticeable than a missing new one). Music and other main voices are kept.
int AudioModule::TakeSlot(bool oneShot) {
    int oldest = -1;
    for (size_t slot = 0; slot < voices_.size(); ++slot) {
        const Voice& voice = voices_[slot];
        if (!voice.active) return int(slot);
        // Serials only grow, so the lowest one marks the oldest play.
        if (voice.oneShot && (oldest < 0 || voice.serial < voices_[size_t(oldest)].serial))
            oldest = int(slot);
    }
    if (oldest >= 0) {
        Release(oldest);
        return oldest;
    }
    if (!warnedFull_) {
        warnedFull_ = true;
        Log::Warning(oneShot ? "audio: every voice is busy; a one-shot was dropped"
                             : "audio: every voice is busy; a source could not play");
    }
    return -1;
}

AudioModule::VoiceHandle AudioModule::Play(AudioSource& source, const std::shared_ptr<AudioClip>& clip,
                                           float volumeScale, bool loop, bool oneShot, double position) {
    // An empty clip is refused too: its length of 0 could not serve as the divisor when a loop
    // wraps in Advance. The default handle has slot -1, which Find rejects.
    if (!clip || clip->frames() == 0) return {};
    const int slot = TakeSlot(oneShot);
    if (slot < 0) return {};
    Voice& voice = voices_[size_t(slot)];
    voice.owner = source.Id();
    voice.clip = clip;
    voice.length = clip->lengthAsDouble();
    voice.position = std::clamp(position, 0.0, voice.length);
    voice.volumeScale = volumeScale;
    voice.serial = nextSerial_++;
    voice.active = true;
    voice.paused = false;
    voice.loop = loop;
    voice.oneShot = oneShot;
    voice.gain = GainFor(voice, &source);
    backend_->Start({slot, clip.get(), voice.gain, voice.position, loop, oneShot});
    return {slot, voice.serial};
}

// Expects an active slot. The backend is stopped before the clip reference is dropped, as that may
// be the last one. Clearing active is enough to make old handles read as finished.
void AudioModule::Release(int slot) {
    Voice& voice = voices_[size_t(slot)];
    backend_->Stop(slot, voice.position);
    voice.active = false;
    voice.paused = false;
    voice.clip.reset();
}

// Covers the source's one-shots as well as its main voice. Paused voices stay active, so they keep
// their slots.
void AudioModule::Pause(const AudioSource& source) {
    for (size_t slot = 0; slot < voices_.size(); ++slot) {
        Voice& voice = voices_[slot];
        if (voice.active && !voice.paused && voice.owner == source.Id()) {
            voice.paused = true;
            backend_->Pause(int(slot), voice.position);
        }
    }
}

void AudioModule::UnPause(const AudioSource& source) {
    for (size_t slot = 0; slot < voices_.size(); ++slot) {
        Voice& voice = voices_[slot];
        if (voice.active && voice.paused && voice.owner == source.Id()) {
            voice.paused = false;
            backend_->Resume(int(slot), voice.position);
        }
    }
}

void AudioModule::Stop(const AudioSource& source) {
    for (size_t slot = 0; slot < voices_.size(); ++slot)
        if (voices_[slot].active && voices_[slot].owner == source.Id()) Release(int(slot));
}

AudioModule::Voice* AudioModule::Find(VoiceHandle handle) {
    if (handle.slot < 0 || size_t(handle.slot) >= voices_.size()) return nullptr;
    Voice& voice = voices_[size_t(handle.slot)];
    // After slot 3 is reused, a handle with serial 7 no longer matches the slot's serial 12 and
    // yields null.
    return voice.active && voice.serial == handle.serial ? &voice : nullptr;
}

const AudioModule::Voice* AudioModule::Find(VoiceHandle handle) const {
    return const_cast<AudioModule*>(this)->Find(handle);
}

bool AudioModule::IsPlaying(VoiceHandle handle) const {
    const Voice* voice = Find(handle);
    return voice && !voice->paused;
}

bool AudioModule::IsLive(VoiceHandle handle) const {
    return Find(handle) != nullptr;
}

double AudioModule::Position(VoiceHandle handle) const {
    const Voice* voice = Find(handle);
    return voice ? voice->position : 0.0;
}

void AudioModule::Seek(VoiceHandle handle, double position) {
    if (Voice* voice = Find(handle)) {
        // A voice that does not loop, when moved to its very end, is released by the next Advance
        // unless paused.
        voice->position = std::clamp(position, 0.0, voice->length);
        backend_->Seek(handle.slot, voice->position);
    }
}

void AudioModule::StopVoice(VoiceHandle handle) {
    if (Find(handle)) Release(handle.slot);
}

void AudioModule::Advance(float /*dt*/, float unscaledDt) {
    for (size_t index = 0; index < voices_.size(); ++index) {
        Voice& voice = voices_[index];
        if (!voice.active) continue;
        const int slot = int(index);
        auto* source =
            static_cast<AudioSource*>(engine() ? engine()->objects().Resolve(voice.owner) : nullptr);
        if (!source) { // the source was destroyed without being disabled first
            Release(slot);
            continue;
        }
        // One-shots keep the loop flag they started with.
        if (!voice.oneShot && voice.loop != source->loop) {
            voice.loop = source->loop;
            backend_->SetLoop(slot, voice.loop);
        }
        const float gain = GainFor(voice, source);
        if (gain != voice.gain) {
            voice.gain = gain;
            backend_->SetGain(slot, gain);
        }
        // Checked after loop and gain, so changes to those reach paused voices too.
        if (voice.paused) continue;
        voice.position += double(unscaledDt);
        if (voice.position < voice.length) continue;
        if (voice.loop) {
            // Keeps the overshoot: length 2.0 and position 2.15 wrap to 0.15, and a step longer
            // than the clip still lands inside it.
            voice.position = std::fmod(voice.position, voice.length);
        } else {
            // Trims the overshoot so the backend's Stop receives the exact end.
            voice.position = voice.length;
            Release(slot);
        }
    }
}

} // namespace rf
