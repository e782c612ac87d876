#pragma once
// Lowers the camera with the ball, never raises it, and stops it above the finish platform.
#include "platform/core/Core.hpp"

namespace game {

inline constexpr const char* kFinishPlatformName = "WinPlatform(Clone)";

class CameraFollow : public rf::Behaviour<CameraFollow> {
public:
    void Update() override { FollowTheBall(); }

    void VisitRefs(rf::RefVisitor& visit) override {
        visit(_player);
        visit(_lastPlatform);
    }

    rf::Vec3 _camPosition{0, 0, 0}; // only its height is used
    rf::Ref<rf::Transform> _player;
    rf::Ref<rf::Transform> _lastPlatform;
    float _cameraDistance = 5.0f;

private:
    void FollowTheBall();
};

} // namespace game
