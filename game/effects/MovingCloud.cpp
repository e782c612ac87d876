/*
 * Moves the cloud in local space each frame, then wraps it sideways before upward, so the second
 * wrap starts from the first one's result.
 */
#include "game/effects/MovingCloud.hpp"

namespace game {

void MovingCloud::Update() {
    const bool held = rf::Input::GetMouseButton(0);
    const float t = rf::Time::deltaTime();
    rf::Transform& transform = this->transform();
    const rf::Vec3 local = transform.localPosition();
    transform.SetLocalPosition({local.x + speedX * t, held ? local.y + speedY * t : local.y, local.z});
    const rf::Vec3 world = transform.position();
    if (world.x > maxX) transform.SetPosition({minX, world.y, world.z});
    // Read again because the sideways wrap may have changed local x.
    const rf::Vec3 after = transform.localPosition();
    if (after.y > maxY) transform.SetLocalPosition({after.x, minY, after.z});
}

} // namespace game
