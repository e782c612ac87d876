#pragma once
// Shakes the camera for a moment about its resting place (a death): a quick sway that dies
// away. The sway is a fixed pattern, not a random one, so a shake draws nothing from the
// random source and a seeded run plays the same with or without it.
#include "platform/core/Core.hpp"

#include <utility>

namespace game {

struct CameraShakeDesc {
    float duration = 0.35f;  // game seconds until the camera is at rest again
    float amplitude = 0.12f; // world units at the start of a shake
    float frequency = 22.0f; // sways per game second
};

class CameraShake : public rf::Behaviour<CameraShake>, private CameraShakeDesc {
public:
    explicit CameraShake(CameraShakeDesc desc = {}) : CameraShakeDesc(std::move(desc)) {}

    void Awake() override { _rest = transform().localPosition(); }
    void Update() override;

    // Starts a shake, or starts the one under way again at full strength.
    void Shake() { _age = 0.0f; }
    bool IsShaking() const { return _age < duration; }
    // The offset from the resting place at a time into a shake.
    rf::Vec3 OffsetAt(float age) const;

private:
    rf::Vec3 _rest{0, 0, 0};
    float _age = 1e9f; // game seconds since the last shake began; at rest when past duration
};

} // namespace game
