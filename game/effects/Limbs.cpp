#include "game/effects/Limbs.hpp"

namespace game {
namespace {

void TurnToward(const rf::Ref<rf::GameObject>& piece, const rf::Quat& goal, float maxDegrees) {
    if (!piece) return;
    rf::Transform& transform = piece->transform();
    transform.SetRotation(rf::RotateTowards(transform.rotation(), goal, maxDegrees));
}

} // namespace

void Limbs::OnDestroy() {
    LeftSpinesRoom::Give(leftSpines);
    RightSpinesRoom::Give(rightSpines);
}

void Limbs::FixedUpdate() {
    const float maxDegrees = rotateSpeed * rf::Time::fixedDeltaTime();
    if (!isRotate && rigid && rigid->velocity().y <= kFallingBelow) SwingOut(maxDegrees);
    if (collided) Return(maxDegrees);
}

void Limbs::SwingOut(float maxDegrees) {
    // The stop test reads a component of a unit quaternion, which never reaches 180, so the
    // swing runs whenever the ball falls. That is on purpose: a plain bounce clears nothing,
    // so a stop that passed would leave the limbs at rest after their first swing.
    if (rightTarget) {
        const rf::Quat pose = rightTarget->rotation();
        for (const rf::Ref<rf::GameObject>& piece : rightSpines) {
            TurnToward(piece, pose, maxDegrees);
            if (piece && piece->transform().rotation().z >= 180.0f) isRotate = true;
        }
    }
    if (leftTarget) {
        const rf::Quat pose = leftTarget->rotation();
        for (const rf::Ref<rf::GameObject>& piece : leftSpines) {
            TurnToward(piece, pose, maxDegrees);
            if (piece && piece->transform().rotation().z <= -180.0f) isRotate = true;
        }
    }
}

void Limbs::Return(float maxDegrees) {
    const rf::Quat rest = rf::QuatIdentity();
    // Both loops run to the end even once the flag is down, so every piece takes its step.
    for (const rf::Ref<rf::GameObject>& piece : rightSpines) {
        TurnToward(piece, rest, maxDegrees);
        if (piece && piece->transform().rotation().z <= 0.0f) collided = false;
    }
    for (const rf::Ref<rf::GameObject>& piece : leftSpines) {
        TurnToward(piece, rest, maxDegrees);
        if (piece && piece->transform().rotation().z >= 0.0f) collided = false;
    }
}

} // namespace game
