#pragma once
// Lowers the camera with the ball, never raises it, and stops it above the finish platform.
#include "platform/core/Core.hpp"

#include <utility>

namespace game {

inline constexpr const char* kFinishPlatformName = "WinPlatform(Clone)";

struct CameraFollowDesc {
    rf::Vec3 _camPosition{0, 0, 0}; // the starting target; only its height is used
    rf::Ref<rf::Transform> _player{};
    float _cameraDistance = 5.0f;

    void VisitRefs(rf::RefVisitor& visit) { visit(_player); }
};

class CameraFollow : public rf::Behaviour<CameraFollow>, private CameraFollowDesc {
public:
    explicit CameraFollow(CameraFollowDesc desc = {}) : CameraFollowDesc(std::move(desc)) {}

    void Update() override { FollowTheBall(); }
    void VisitRefs(rf::RefVisitor& visit) override {
        CameraFollowDesc::VisitRefs(visit);
        visit(_lastPlatform);
    }

private:
    void FollowTheBall();

    rf::Ref<rf::Transform> _lastPlatform; // the finish platform, looked up until found
};

} // namespace game
