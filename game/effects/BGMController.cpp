#include "game/effects/BGMController.hpp"

namespace game {

void BGMController::Awake() {
    _audioSource = GetComponent<rf::AudioSource>();
    // A reload of the game scene brings a new copy: the music of the first load plays on.
    instance.KeepFirst(*this, {.later = LaterCopy::DestroysItself, .survivesLoads = true});
}

void BGMController::Update() {
    if (!_audioSource) return;
    // Both calls leave a voice already in the wanted state alone.
    if (_bgmPlay)
        _audioSource->UnPause();
    else
        _audioSource->Pause();
}

void BGMController::BGMOnOff() {
    _bgmPlay = !_bgmPlay;
}

} // namespace game
