#pragma once
// Plays clips on a game object: a main voice (Play / Pause / UnPause / Stop, optionally
// looping) and any number of overlapping one-shots. Needs an AudioModule installed in its
// object's engine; without one, requests to play are ignored.
#include "platform/audio/AudioClip.hpp"
#include "platform/audio/AudioModule.hpp"
#include "platform/core/Component.hpp"

#include <memory>

namespace rf {

class AudioSource : public Behaviour<AudioSource> {
public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1.0f;
    bool loop = false;
    bool playOnAwake = true; // plays clip whenever the source becomes enabled
    bool mute = false;

    AudioSource() = default;
    AudioSource(const AudioSource& other); // settings only; a copy starts silent

    void OnEnable() override;
    void OnDisable() override;

    // Starts clip from the beginning (or from a time set while stopped).
    void Play();
    // Plays clip once at volume × volumeScale over whatever is already playing.
    void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1.0f);
    // Pause and UnPause act on the main voice and the one-shots; the position is kept.
    void Pause();
    void UnPause();
    void Stop();

    bool isPlaying() const; // the main voice, not paused
    bool isPaused() const;
    float time() const; // seconds into clip on the main voice
    void SetTime(float seconds);

private:
    AudioModule::VoiceHandle voice_;
    double startAt_ = 0.0; // where the next Play starts, set by SetTime while stopped
};

} // namespace rf
