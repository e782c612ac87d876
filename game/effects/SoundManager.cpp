#include "game/effects/SoundManager.hpp"

namespace game {

void SoundManager::Awake() {
    _audioSource = GetComponent<rf::AudioSource>();
    if (instance) {
        // A reload of the game scene brings a new copy: the one from the first load stays.
        if (instance.Get() != this) rf::Destroy(gameObject());
        return;
    }
    instance = this;
    rf::DontDestroyOnLoad(gameObject());
}

void SoundManager::PlaySoundEffect(const std::shared_ptr<rf::AudioClip>& clip, float volume) {
    if (_soundPlay && _audioSource) _audioSource->PlayOneShot(clip, volume);
}

void SoundManager::SoundOnOff() {
    _soundPlay = !_soundPlay;
}

void SoundManager::HapticOnOff() {
    isHaptic = !isHaptic;
}

} // namespace game
