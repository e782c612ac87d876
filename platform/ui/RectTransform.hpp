#pragma once
// The layout rectangle of an interface element, kept beside the object's Transform. The
// rectangle is placed inside the parent's rectangle by its anchors; the pivot is the point
// the element scales and turns about (Transform's local scale and Z rotation).
#include "platform/core/Component.hpp"
#include "platform/core/Math.hpp"
#include "platform/ui/Rect.hpp"

namespace rf {

// A 2D affine map: p' = x * p.x + y * p.y + t.
struct Affine2 {
    Vec2 x{1, 0}, y{0, 1}, t{0, 0};

    Vec2 Apply(Vec2 p) const { return x * p.x + y * p.y + t; }
    Affine2 operator*(const Affine2& inner) const {
        return {x * inner.x.x + y * inner.x.y, x * inner.y.x + y * inner.y.y, Apply(inner.t)};
    }
    // False when the map collapses the plane (an element scaled to zero).
    bool Inverse(Affine2& out) const;
    static Affine2 Scale(float s) { return {{s, 0}, {0, s}, {0, 0}}; }
};

// Final for the same reason as CanvasGroup: the interface walk looks it up on every object.
class RectTransform final : public Behaviour<RectTransform> {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    // The rectangle in this element's own units, relative to its pivot.
    Rect rect() const;
    // The rectangle in canvas units (ignoring scale and rotation), origin at the canvas's
    // bottom-left corner.
    Rect canvasRect() const;
    Vec2 size() const { return rect().size(); }

    // Sets the size along an axis whatever the anchors (0 = horizontal, 1 = vertical).
    void SetSizeWithCurrentAnchors(int axis, float size);

    // Layout against a known parent rectangle (in the parent's local units).
    struct Placement {
        Rect rect;          // relative to the pivot
        Vec2 pivotInParent; // where the pivot sits in the parent's local units
    };
    Placement Place(const Rect& parentRect) const;

    // Element-local to parent-local, using the Transform's local scale and Z rotation.
    Affine2 LocalToParent(Vec2 pivotInParent) const;

private:
    // The parent's rectangle in the parent's local units.
    Rect ParentRect() const;
};

} // namespace rf
