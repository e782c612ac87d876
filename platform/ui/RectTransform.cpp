/*
 * Places an interface element inside its parent from anchors, size and pivot, and builds the 2D
 * map that carries its scale and turn. Place holds the layout formula; rect and canvasRect feed it
 * the rectangle found by ParentRect, which asks the parent for its own rect, so a query climbs the
 * hierarchy afresh on each call. A parentless object with a Canvas takes the canvas's rectangle,
 * whatever its own anchors say.
 */
#include "platform/ui/RectTransform.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Transform.hpp"
#include "platform/ui/Canvas.hpp"

#include <cmath>

namespace rf {

// Leaves out untouched when it returns false. out must not be this same map, as x and y are still
// read after out.x is written.
bool Affine2::Inverse(Affine2& out) const {
    const float det = x.x * y.y - y.x * x.y;
    if (std::fabs(det) < 1e-12f) return false;
    const float inv = 1.0f / det;
    out.x = Vec2{y.y, -x.y} * inv;
    out.y = Vec2{-y.x, x.x} * inv;
    out.t = -(out.x * t.x + out.y * t.y);
    return true;
}

// Along one axis, a parent spanning 0..200 with anchors 0 and 1, sizeDelta -20 and pivot 0.5 gives
// size 180, a local minimum of -90 and the pivot at 100.
RectTransform::Placement RectTransform::Place(const Rect& parentRect) const {
    const Vec2 lo = parentRect.min() + anchorMin * parentRect.size();
    const Vec2 hi = parentRect.min() + anchorMax * parentRect.size();
    const Vec2 size = hi - lo + sizeDelta;
    const Vec2 reference = lo + (hi - lo) * pivot;
    return {Rect{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y}, reference + anchoredPosition};
}

Affine2 RectTransform::LocalToParent(Vec2 pivotInParent) const {
    const Transform& t = transform();
    const Vec3 scale = t.localScale();
    // The element only turns in the screen plane: read the angle off the rotated X axis.
    const Vec3 axis = t.localRotation() * Vec3{1, 0, 0};
    // Most elements are not turned: atan2 of (+-0, x > 0) is that zero, whose cosine is 1 and
    // sine the zero itself, so they skip the three library calls and get the same bits.
    const bool straight = axis.y == 0.0f && axis.x > 0.0f;
    const float angle = straight ? axis.y : std::atan2(axis.y, axis.x);
    const float c = straight ? 1.0f : std::cos(angle), s = straight ? axis.y : std::sin(angle);
    // Each axis is scaled before it is turned, so the scale follows the element's own axes, not
    // the parent's.
    return {Vec2{c, s} * scale.x, Vec2{-s, c} * scale.y, pivotInParent};
}

Rect RectTransform::ParentRect() const {
    const Transform* parent = transform().parent();
    if (!parent) {
        if (const Canvas* canvas = GetComponent<Canvas>()) return canvas->canvasRect();
        // With an empty parent rectangle the anchors span nothing and the size is sizeDelta alone.
        return {};
    }
    const GameObject& owner = parent->gameObject();
    if (const RectTransform* parentRect = owner.GetComponent<RectTransform>()) {
        if (!parent->parent())
            if (const Canvas* canvas = owner.GetComponent<Canvas>()) return canvas->canvasRect();
        return parentRect->rect();
    }
    if (const Canvas* canvas = owner.GetComponent<Canvas>()) return canvas->canvasRect();
    return {};
}

Rect RectTransform::rect() const {
    if (!transform().parent())
        if (const Canvas* canvas = GetComponent<Canvas>()) return canvas->canvasRect();
    return Place(ParentRect()).rect;
}

Rect RectTransform::canvasRect() const {
    if (!transform().parent())
        if (const Canvas* canvas = GetComponent<Canvas>()) return canvas->canvasRect();
    const Transform* parent = transform().parent();
    const RectTransform* parentRect = parent ? parent->gameObject().GetComponent<RectTransform>() : nullptr;
    const Placement placed = Place(ParentRect());
    // The parent's pivot in canvas units: its canvas rectangle minus its own local minimum.
    Vec2 parentPivot{0, 0};
    if (parentRect) {
        const Rect outer = parentRect->canvasRect();
        const Rect local = parentRect->rect();
        // A parent whose canvas minimum is 100 and local minimum -50 has its pivot at 150.
        parentPivot = outer.min() - local.min();
    }
    const Vec2 origin = parentPivot + placed.pivotInParent + placed.rect.min();
    return {origin.x, origin.y, placed.rect.width, placed.rect.height};
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    const Rect parent = ParentRect();
    // Place adds the anchor span back, so it is taken off here: size 200 across a full span of 300
    // stores -100.
    const float span = (anchorMax[axis] - anchorMin[axis]) * (axis == 0 ? parent.width : parent.height);
    sizeDelta[axis] = size - span;
}

} // namespace rf
