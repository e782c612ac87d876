/*
 * Moves values of scene objects over time, using a pool of slots. The Tweens functions pack the
 * goal into a Vec4 and call Start, which fills a slot and returns a handle made of module serial,
 * index and generation; the handle's setters find the slot again through Resolve and do nothing
 * once the tween is over. Advance counts the delay down, reads the start value with Capture,
 * writes blended values with Apply and ends in Finish. Every ending goes through Free, which bumps
 * the generation and so retires the handles to that tween.
 */
#include "platform/tween/Tween.hpp"

#include "platform/core/Log.hpp"
#include "platform/core/SlotTable.hpp"
#include "platform/core/Transform.hpp"
#include "platform/ui/CanvasGroup.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"

#include <cmath>

namespace rf {

struct TweenSlot {
    // Starts at 1 so that a default handle, whose generation is 0, matches no fresh slot.
    uint32_t generation = 1;
    bool active = false;
    bool started = false;
    bool unscaled = false;
    bool skipAdvance = false; // made during an advance: its first step is next frame
    TweenModule::Kind kind = TweenModule::Kind::Scale;
    Ease ease = Ease::OutQuad;
    RefBase target;
    // Scale and rotation use x, y and z, an anchored position x and y, an alpha x alone. `from`
    // means nothing until Capture has run.
    Vec4 from{0}, to{0};
    float duration = 0, delay = 0, elapsed = 0;
    std::function<void()> onComplete;
};

namespace {

// fmod keeps the sign, so the result lies within -180 to 180: 270 becomes -90 and -190 becomes
// 170.
float Wrap180(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

Vec3 Lerp(Vec4 a, Vec4 b, float t) {
    return Vec3(a) + (Vec3(b) - Vec3(a)) * t;
}

} // namespace

// --- handle

TweenSlot* Tween::Resolve() const {
    TweenModule* module = TweenModule::Current();
    // Index and generation could match a slot of another module by chance; the serial tells them
    // apart.
    if (!module || module->serial_ != module_) return nullptr;
    return module->At(index_, generation_);
}

Tween& Tween::SetEase(Ease ease) {
    if (TweenSlot* slot = Resolve()) slot->ease = ease;
    return *this;
}
// Works on a running tween too: Advance then holds it at its present value until the delay is
// over.
Tween& Tween::SetDelay(float seconds) {
    if (TweenSlot* slot = Resolve()) slot->delay = seconds;
    return *this;
}
Tween& Tween::SetUnscaled(bool unscaled) {
    if (TweenSlot* slot = Resolve()) slot->unscaled = unscaled;
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> callback) {
    if (TweenSlot* slot = Resolve()) slot->onComplete = std::move(callback);
    return *this;
}
void Tween::Kill(bool complete) {
    // Finish takes a bare index, so the handle must be checked first or it could end a newer tween
    // in the same slot.
    if (Resolve()) TweenModule::Current()->Finish(index_, complete);
}
bool Tween::IsActive() const {
    return Resolve() != nullptr;
}

// --- module

TweenModule::TweenModule() : serial_(NextInstanceSerial()) {
    slots_.reserve(64);
    free_.reserve(64);
}

TweenModule::~TweenModule() = default;

TweenModule* TweenModule::Current() {
    Engine* engine = Engine::TryGet();
    return engine ? engine->Module<TweenModule>() : nullptr;
}

// The pointer is good only until slots_ grows; do not keep it across a Start.
TweenSlot* TweenModule::At(uint32_t index, uint32_t generation) {
    if (index >= slots_.size()) return nullptr;
    TweenSlot& slot = slots_[index];
    return slot.active && slot.generation == generation ? &slot : nullptr;
}

// A slot may have served before, so its settings go back to their defaults here; onComplete was
// cleared by Free, and the start value is left to Capture. A negative duration counts as 0, which
// ends the tween in its first step.
Tween TweenModule::Start(Kind kind, Object& target, Vec4 to, float duration) {
    const uint32_t index = TakeSlot(slots_, free_);
    TweenSlot& slot = slots_[index];
    slot.active = true;
    slot.started = false;
    slot.unscaled = false;
    slot.skipAdvance = advancing_;
    slot.kind = kind;
    slot.ease = Ease::OutQuad;
    slot.target.Reset(&target);
    slot.to = to;
    slot.duration = std::fmax(duration, 0.0f);
    slot.delay = 0;
    slot.elapsed = 0;
    Tween handle;
    handle.module_ = serial_;
    handle.index_ = index;
    handle.generation_ = slot.generation;
    return handle;
}

// Runs at the first step after the delay, not in Start, so the tween leaves from where the object
// stands then. The casts rely on kind and target type matching, as they do in the Tweens
// functions.
void TweenModule::Capture(TweenSlot& slot, Object& target) {
    switch (slot.kind) {
    case Kind::Scale:
        slot.from = Vec4(static_cast<Transform&>(target).localScale(), 0);
        break;
    case Kind::Fade:
        slot.from.x = static_cast<Graphic&>(target).color.a;
        break;
    case Kind::GroupFade:
        slot.from.x = static_cast<CanvasGroup&>(target).alpha;
        break;
    case Kind::AnchorMove:
        slot.from = Vec4(static_cast<RectTransform&>(target).anchoredPosition, 0, 0);
        break;
    // From 350 to 10 degrees the difference of -340 wraps to 20, so the end is stored as 370 and
    // the object turns 20 forward, not 340 back.
    case Kind::Rotate:
    case Kind::LocalRotate: {
        const Transform& transform = static_cast<Transform&>(target);
        const Vec3 start = slot.kind == Kind::Rotate ? transform.eulerAngles() : transform.localEulerAngles();
        slot.from = Vec4(start, 0);
        // Store the end as start plus the short way round on each axis.
        for (int axis = 0; axis < 3; ++axis)
            slot.to[axis] = start[axis] + Wrap180(slot.to[axis] - start[axis]);
        break;
    }
    }
}

void TweenModule::Apply(const TweenSlot& slot, Object& target, float eased) {
    switch (slot.kind) {
    case Kind::Scale:
        static_cast<Transform&>(target).SetLocalScale(Lerp(slot.from, slot.to, eased));
        break;
    case Kind::GroupFade:
        static_cast<CanvasGroup&>(target).alpha = slot.from.x + (slot.to.x - slot.from.x) * eased;
        break;
    case Kind::Fade: {
        Graphic& graphic = static_cast<Graphic&>(target);
        graphic.color.a = slot.from.x + (slot.to.x - slot.from.x) * eased;
        break;
    }
    case Kind::AnchorMove:
        static_cast<RectTransform&>(target).anchoredPosition = Vec2(Lerp(slot.from, slot.to, eased));
        break;
    case Kind::Rotate:
        static_cast<Transform&>(target).SetRotation(EulerToQuat(Lerp(slot.from, slot.to, eased)));
        break;
    case Kind::LocalRotate:
        static_cast<Transform&>(target).SetLocalRotation(EulerToQuat(Lerp(slot.from, slot.to, eased)));
        break;
    }
}

void TweenModule::Free(uint32_t index) {
    TweenSlot& slot = slots_[index];
    slot.active = false;
    ++slot.generation;
    slot.target.Reset(nullptr);
    slot.onComplete = nullptr;
    free_.push_back(index);
}

void TweenModule::Finish(uint32_t index, bool complete) {
    TweenSlot& slot = slots_[index];
    Object* target = slot.target.GetObject();
    if (!complete || !target) {
        Free(index);
        return;
    }
    // A tween killed before its first step has no start value yet, and a rotation has not had its
    // end angles worked out.
    if (!slot.started) Capture(slot, *target);
    Apply(slot, *target, 1.0f);
    // Taken out of the slot because Free clears it. The slot reference must not be used after the
    // call, as a tween started there may grow slots_.
    std::function<void()> callback = std::move(slot.onComplete);
    Free(index); // first, so the callback may start tweens in this very slot
    if (callback) callback();
}

void TweenModule::Advance(float dt, float unscaledDt) {
    advancing_ = true;
    const size_t count = slots_.size(); // tweens started by callbacks wait for the next frame
    for (size_t i = 0; i < count; ++i) {
        TweenSlot& slot = slots_[i];
        if (!slot.active) continue;
        if (slot.skipAdvance) {
            slot.skipAdvance = false;
            continue;
        }
        Object* target = slot.target.GetObject();
        if (!target) {
            Free(uint32_t(i));
            continue;
        }
        float step = slot.unscaled ? unscaledDt : dt;
        if (slot.delay > 0) {
            // Time left over from the delay goes into the run: a delay of 0.05 and a step of 0.08
            // leave 0.03 to advance by.
            slot.delay -= step;
            if (slot.delay > 0) continue;
            step = -slot.delay;
            slot.delay = 0;
        }
        if (!slot.started) {
            Capture(slot, *target);
            slot.started = true;
        }
        slot.elapsed += step;
        // Testing the duration first keeps a zero length out of the division. Halfway through,
        // OutQuad already gives 0.75.
        if (slot.duration > 0 && slot.elapsed < slot.duration) {
            Apply(slot, *target, Evaluate(slot.ease, slot.elapsed / slot.duration));
            continue;
        }
        Finish(uint32_t(i), true);
    }
    advancing_ = false;
}

int TweenModule::activeCount() const {
    int active = 0;
    for (const TweenSlot& slot : slots_) active += slot.active ? 1 : 0;
    return active;
}

// Compares the ids of the tweened objects themselves, so a fade is found by its graphic, not by
// the transform beside it.
int TweenModule::Kill(const Object& target, bool complete) {
    int killed = 0;
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].active && slots_[i].target.Id() == target.Id()) {
            Finish(uint32_t(i), complete);
            ++killed;
        }
    return killed;
}

// No end value is written and no completion runs.
void TweenModule::KillAll() {
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].active) Free(uint32_t(i));
}

// --- starting

namespace Tweens {
namespace {

Tween StartOnCurrent(TweenModule::Kind kind, Object& target, Vec4 to, float duration) {
    TweenModule* module = TweenModule::Current();
    if (!module) {
        static bool warned = false;
        if (!warned) Log::Error("Tween started with no TweenModule added to the engine; it does nothing");
        warned = true;
        return {};
    }
    return module->Start(kind, target, to, duration);
}

} // namespace

Tween Scale(Transform& target, Vec3 scale, float duration) {
    return StartOnCurrent(TweenModule::Kind::Scale, target, Vec4(scale, 0), duration);
}
Tween Scale(Transform& target, float uniformScale, float duration) {
    return Scale(target, Vec3(uniformScale), duration);
}
Tween Fade(Graphic& target, float alpha, float duration) {
    return StartOnCurrent(TweenModule::Kind::Fade, target, Vec4(alpha, 0, 0, 0), duration);
}
// A kind of its own because Capture and Apply cast the target by its kind.
Tween Fade(CanvasGroup& target, float alpha, float duration) {
    return StartOnCurrent(TweenModule::Kind::GroupFade, target, Vec4(alpha, 0, 0, 0), duration);
}
Tween AnchorMove(RectTransform& target, Vec2 anchoredPosition, float duration) {
    return StartOnCurrent(TweenModule::Kind::AnchorMove, target, Vec4(anchoredPosition, 0, 0), duration);
}
Tween Rotate(Transform& target, Vec3 eulerDegrees, float duration) {
    return StartOnCurrent(TweenModule::Kind::Rotate, target, Vec4(eulerDegrees, 0), duration);
}
Tween LocalRotate(Transform& target, Vec3 eulerDegrees, float duration) {
    return StartOnCurrent(TweenModule::Kind::LocalRotate, target, Vec4(eulerDegrees, 0), duration);
}
int Kill(const Object& target, bool complete) {
    TweenModule* module = TweenModule::Current();
    return module ? module->Kill(target, complete) : 0;
}

} // namespace Tweens
} // namespace rf
