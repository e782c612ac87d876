#pragma once
// A background cloud: drifts sideways, rises while the screen is held (the ball dives, the
// sky seems to climb), and wraps round: sideways in world x, upward in local y.
#include "platform/core/Core.hpp"

#include <utility>

namespace game {

struct MovingCloudDesc {
    float speedX = 1.0f; // sideways drift, units per second
    float speedY = 0.1f; // upward drift while the screen is held, units per second
    float minX = 0.0f;   // world x the cloud jumps back to
    float maxX = 0.0f;   // world x beyond which it jumps back
    float minY = 0.0f;   // local y the cloud jumps back to
    float maxY = 0.0f;   // local y beyond which it jumps back
};

class MovingCloud : public rf::Behaviour<MovingCloud>, private MovingCloudDesc {
public:
    explicit MovingCloud(MovingCloudDesc desc = {}) : MovingCloudDesc(std::move(desc)) {}
    const MovingCloudDesc& desc() const { return *this; }

    void Update() override;
};

} // namespace game
