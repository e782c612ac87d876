#pragma once
// A perspective camera. It looks along its transform's forward axis (+Z) in the left-handed,
// Y-up world; screen points are in pixels with the origin at the bottom left.
#include "platform/core/Core.hpp"

namespace rf {

struct Ray {
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1}; // unit length
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Behaviour<Camera> {
public:
    Camera() = default;
    Camera(const Camera& other);
    ~Camera() override;

    void OnEnable() override;
    void OnDisable() override;

    float fieldOfView = 60.0f; // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};

    // The current engine's (Engine::TryGet) first enabled camera in an active object, in the
    // order they were enabled, or null.
    static Camera* main();
    static Camera* MainOf(Engine& engine);

    // Width over height of the screen it draws to.
    float aspect() const;
    Mat4 ViewMatrix() const;
    Mat4 ProjectionMatrix() const;
    // x, y in screen pixels; z is the distance in front of the camera along its forward axis.
    Vec3 WorldToScreenPoint(Vec3 world) const;
    // z is the distance in front of the camera at which to place the point.
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Ray ScreenPointToRay(Vec2 screen) const;

private:
    Registry<Camera>::Slot slot_;
};

} // namespace rf
