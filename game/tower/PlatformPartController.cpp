#include "game/tower/PlatformPartController.hpp"

#include "game/tower/PlatformController.hpp"

#include <algorithm>

namespace game {

void PlatformPartController::Awake() {
    _rb = GetComponent<rf::Rigidbody>();
    _mr = GetComponent<rf::MeshRenderer>();
    _collider = GetComponent<rf::Collider>();
    rf::Transform* ring = transform().parent();
    platformController = ring ? ring->gameObject().GetComponent<PlatformController>() : nullptr;
}

void PlatformPartController::BreakingPlatforms() {
    if (_rb) _rb->SetIsKinematic(false);
    if (_collider) _collider->SetEnabled(false);

    rf::Transform* ring = transform().parent();
    const rf::Vec3 centre = ring ? ring->position() : transform().position();
    const float boundsX = _mr ? _mr->bounds().center.x : transform().position().x;
    // A part on the ring's axis or left of it flies left, one right of it flies right.
    const rf::Vec3 side = (centre.x - boundsX >= 0.0f) ? rf::Vec3(-1, 0, 0) : rf::Vec3(1, 0, 0);
    const rf::Vec3 raw = side + rf::Vec3(0, 1, 0) * _moveSpeed;
    const float length = glm::length(raw);
    const rf::Vec3 direction = length > 0.00001f ? raw / length : rf::Vec3(0);

    const int force = rf::Random::Range(25, 39);
    const int torque = rf::Random::Range(110, 179);
    if (!_rb) return;
    // Breaks happen inside physics steps, which never run at time scale 0.
    _rb->AddForceAtPosition(direction * float(force) / rf::Time::timeScale(), centre, rf::ForceMode::Impulse);
    _rb->AddTorque(rf::Vec3(-float(torque), 0, 0));
    _rb->SetVelocity(rf::Vec3(0, -1, 0));
    if (!_shrinking) {
        _shrinking = true;
        StartCoroutine(ShrinkAway());
    }
}

float PlatformPartController::ShrinkAt(float secondsSinceLaunch) const {
    const float span = std::max(_shrinkUntil - _shrinkFrom, 1e-4f);
    const float t = std::clamp((secondsSinceLaunch - _shrinkFrom) / span, 0.0f, 1.0f);
    // Steadily from whole to nothing; never quite zero, which would leave the part no shape.
    return std::max(1.0f - t, 0.01f);
}

rf::Routine PlatformPartController::ShrinkAway() {
    const rf::Vec3 size = transform().localScale();
    float age = 0.0f;
    while (age < _shrinkUntil) {
        co_await rf::NextFrame{};
        age += rf::Time::deltaTime();
        transform().SetLocalScale(size * ShrinkAt(age));
    }
}

void PlatformPartController::RemoveAllChildPlatforms() {
    while (transform().childCount() > 0) transform().GetChild(0).SetParent(nullptr, true);
}

} // namespace game
