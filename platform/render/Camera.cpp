/*
 * Builds view and projection matrices from a camera's transform and lens settings, and uses them
 * to convert between world points and screen pixels. Both matrices are made afresh on each call
 * from the current pose and Screen size. WorldToScreenPoint applies them forwards,
 * ScreenPointToRay applies their inverse, and ScreenToWorldPoint builds on that ray.
 */
#include "platform/render/Camera.hpp"

#include "platform/render/Screen.hpp"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

namespace rf {

// The slot is not copied, so a copy joins the live list only when it is enabled itself.
Camera::Camera(const Camera& other)
    : Behaviour<Camera>(other), fieldOfView(other.fieldOfView), nearClipPlane(other.nearClipPlane),
      farClipPlane(other.farClipPlane), backgroundColor(other.backgroundColor) {}

Camera::~Camera() = default;

void Camera::OnEnable() {
    gameObject().engine().Live<Camera>().Add(*this, slot_);
}
void Camera::OnDisable() {
    slot_.LeaveKeepingOrder(); // the enable order picks the main camera
}

Camera* Camera::MainOf(Engine& engine) {
    for (Camera* camera : engine.Live<Camera>().items())
        if (camera->IsAlive()) return camera;
    return nullptr;
}

Camera* Camera::main() {
    Engine* engine = Engine::TryGet();
    return engine ? MainOf(*engine) : nullptr;
}

float Camera::aspect() const {
    return Screen::height() > 0 ? float(Screen::width()) / float(Screen::height()) : 1.0f;
}

Mat4 Camera::ViewMatrix() const {
    // Scale is ignored: a camera's view never stretches.
    const Mat4 pose =
        glm::translate(Mat4(1.0f), transform().position()) * glm::mat4_cast(transform().rotation());
    return glm::inverse(pose);
}

Mat4 Camera::ProjectionMatrix() const {
    return glm::perspectiveLH_NO(fieldOfView * kDeg2Rad, aspect(), nearClipPlane, farClipPlane);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    const Vec4 clip = ProjectionMatrix() * ViewMatrix() * Vec4(world, 1.0f);
    const float depth = glm::dot(world - transform().position(), transform().forward());
    // w is zero for a point in the camera's own plane, where the divide below has no result.
    if (clip.w == 0.0f) return {0, 0, depth};
    const Vec2 ndc = Vec2(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * float(Screen::width()), (ndc.y * 0.5f + 0.5f) * float(Screen::height()),
            depth};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    const Ray ray = ScreenPointToRay(Vec2(screen));
    // The ray's direction is not along forward, so scale the distance to land on the depth plane.
    const float along = glm::dot(ray.direction, transform().forward());
    // The ray's line passes through the camera's position, so the distance counts from there: with
    // along at 0.5, a depth of 10 takes 20 units.
    return transform().position() + ray.direction * (along > 0.0f ? screen.z / along : screen.z);
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
    const Vec2 ndc{screen.x / float(Screen::width()) * 2.0f - 1.0f,
                   screen.y / float(Screen::height()) * 2.0f - 1.0f};
    const Mat4 inverse = glm::inverse(ProjectionMatrix() * ViewMatrix());
    // Clip depth runs from -1 (near) to 1 (far), matching the _NO projection.
    Vec4 nearPoint = inverse * Vec4(ndc, -1.0f, 1.0f);
    Vec4 farPoint = inverse * Vec4(ndc, 1.0f, 1.0f);
    nearPoint /= nearPoint.w;
    farPoint /= farPoint.w;
    // Rays start on the near plane.
    return {Vec3(nearPoint), glm::normalize(Vec3(farPoint) - Vec3(nearPoint))};
}

} // namespace rf
