#include "game/play/CameraFollow.hpp"

namespace game {

// The camera stops for good once it is within this height above the finish platform.
static constexpr float kStopAboveFinish = 4.0f;

void CameraFollow::FollowTheBall() {
    if (!_lastPlatform)
        if (rf::GameObject* finish = rf::GameObject::Find(kFinishPlatformName))
            _lastPlatform = &finish->transform();
    if (!_lastPlatform || !_player) return;

    const rf::Vec3 camera = transform().position();
    const float ballY = _player->position().y;
    if (camera.y > ballY && camera.y > _lastPlatform->position().y + kStopAboveFinish)
        _camPosition = rf::Vec3(camera.x, ballY, camera.z);
    transform().SetPosition(rf::Vec3(camera.x, _camPosition.y, -_cameraDistance));
}

} // namespace game
