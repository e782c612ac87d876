/*
 * Waits for the player's Finish state, fixes the start and goal of the move once, then eases place
 * and pitch together over duration.
 */
#include "game/play/FinishFraming.hpp"

#include "game/play/Player.hpp"
#include "platform/tween/Ease.hpp"

#include <algorithm>
#include <cmath>

namespace game {

float FinishFraming::PitchToward(rf::Vec3 from, rf::Vec3 at) {
    const float down = from.y - at.y;
    // The floor keeps the angle below 90 degrees for a point level or behind: 1 down over 0.01
    // gives about 89.4.
    const float ahead = std::max(at.z - from.z, 0.01f);
    return std::atan2(down, ahead) / rf::kDeg2Rad;
}

void FinishFraming::Begin() {
    _started = true;
    _age = 0.0f;
    _fromPosition = transform().localPosition();
    _fromPitch = transform().localEulerAngles().x;
    const rf::Transform* rig = transform().parent();
    // The pitch is taken from the final place, so the aim fits once the move ends.
    const rf::Vec3 framedPlace = rig ? rig->position() + offset : transform().position();
    const rf::Vec3 aim = player->transform().position() + rf::Vec3(0, aimAbove, 0);
    _toPitch = PitchToward(framedPlace, aim);
}

void FinishFraming::Update() {
    if (!player) return;
    if (!_started) {
        if (player->playerState != PlayerState::Finish) return;
        Begin();
    }
    if (_age >= duration) return;
    // Capped so the last step lands on t = 1.
    _age = std::min(_age + rf::Time::deltaTime(), duration);
    const float t = rf::Evaluate(rf::Ease::InOutQuad, duration > 0.0f ? _age / duration : 1.0f);
    transform().SetLocalPosition(_fromPosition + (offset - _fromPosition) * t);
    transform().SetLocalEulerAngles(rf::Vec3(_fromPitch + (_toPitch - _fromPitch) * t, 0.0f, 0.0f));
}

} // namespace game
