#include "game/effects/SoundManager.hpp"

namespace game {

void SoundManager::Awake() {
    _audioSource = GetComponent<rf::AudioSource>();
    // A reload of the game scene brings a new copy: the one from the first load stays.
    instance.KeepFirst(*this, {.later = LaterCopy::DestroysItself, .survivesLoads = true});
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
