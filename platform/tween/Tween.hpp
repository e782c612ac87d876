#pragma once
// Tweens: a value of a scene object (scale, alpha, anchored position, rotation) eased from
// where it stands to a target over game seconds. They are advanced by TweenModule after the
// frame's routines, stop with the time scale at 0, and stop silently (no completion) once
// their target is destroyed. Storage is pooled, so starting tweens in steady play reuses slots.
#include "platform/core/Engine.hpp"
#include "platform/tween/Ease.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace rf {

class CanvasGroup;
class Graphic;
class RectTransform;
class TweenModule;
struct TweenSlot;

// A handle to a running tween; reads inactive once the tween has finished or been killed.
class Tween {
public:
    Tween() = default;

    Tween& SetEase(Ease ease);
    Tween& SetDelay(float seconds);
    // Runs on real time instead of game time.
    Tween& SetUnscaled(bool unscaled = true);
    // Called once, when the tween reaches its end (not when killed without completing, nor
    // when its target has gone).
    Tween& OnComplete(std::function<void()> callback);
    // With complete the target jumps to the end value and the completion runs.
    void Kill(bool complete = false);
    bool IsActive() const;

private:
    friend class TweenModule;
    TweenSlot* Resolve() const;

    uint32_t module_ = 0; // serial of the module that made it: a handle never reaches another
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

class TweenModule final : public EngineModule {
public:
    TweenModule();
    ~TweenModule() override;

    // The module installed in the current engine (Engine::TryGet), or null: what the Tweens
    // functions start on and what handles resolve through.
    static TweenModule* Current();

    void Advance(float dt, float unscaledDt) override;

    int activeCount() const;
    // Kills every tween whose target is this object; returns how many.
    int Kill(const Object& target, bool complete = false);
    void KillAll();

    enum class Kind : uint8_t { Scale, Fade, GroupFade, AnchorMove, Rotate, LocalRotate };
    Tween Start(Kind kind, Object& target, Vec4 to, float duration);

private:
    friend class Tween;
    TweenSlot* At(uint32_t index, uint32_t generation);
    void Capture(TweenSlot& slot, Object& target);
    void Apply(const TweenSlot& slot, Object& target, float eased);
    void Finish(uint32_t index, bool complete);
    void Free(uint32_t index);

    std::vector<TweenSlot> slots_;
    std::vector<uint32_t> free_;
    uint32_t serial_;
    bool advancing_ = false;
};

namespace Tweens {

Tween Scale(Transform& target, Vec3 scale, float duration);
Tween Scale(Transform& target, float uniformScale, float duration);
// Alpha of an image's or text's colour.
Tween Fade(Graphic& target, float alpha, float duration);
// Alpha of a whole group of the interface.
Tween Fade(CanvasGroup& target, float alpha, float duration);
Tween AnchorMove(RectTransform& target, Vec2 anchoredPosition, float duration);
// World rotation by Euler angles in degrees, each axis the short way round (a half turn
// goes forward).
Tween Rotate(Transform& target, Vec3 eulerDegrees, float duration);
Tween LocalRotate(Transform& target, Vec3 eulerDegrees, float duration);
int Kill(const Object& target, bool complete = false);

} // namespace Tweens

} // namespace rf
