#include "game/play/CameraShake.hpp"

#include <algorithm>
#include <cmath>

namespace game {

rf::Vec3 CameraShake::OffsetAt(float age) const {
    if (age >= duration || duration <= 0.0f) return rf::Vec3(0.0f);
    const float left = 1.0f - std::clamp(age / duration, 0.0f, 1.0f);
    const float strength = amplitude * left * left; // strongest at once, then quickly calmer
    const float phase = 2.0f * rf::kPi * frequency * age;
    // Side and up at unrelated rates, so the camera jolts rather than swings on a line.
    return {strength * std::sin(phase), strength * 0.7f * std::sin(phase * 1.37f + 1.1f), 0.0f};
}

void CameraShake::Update() {
    if (_age > duration) return; // at rest: the camera's place is not touched
    _age += rf::Time::deltaTime();
    transform().SetLocalPosition(_rest + OffsetAt(_age));
}

} // namespace game
