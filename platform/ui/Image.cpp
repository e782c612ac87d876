/*
 * Turns a sprite or a plain colour into triangles: one quad for a whole image, a cropped quad for
 * a straight fill, or a fan for a radial one. Positions and texture coordinates are cut by the
 * same fraction, so a partial fill uncovers the picture instead of squeezing it.
 */
#include "platform/ui/Image.hpp"

#include <algorithm>
#include <cmath>

namespace rf {

Vec2 Sprite::uvMin() const {
    // Without a texture or with an empty rectangle, this and uvMax together give the full 0 to 1
    // range.
    if (!texture || rect.width <= 0 || rect.height <= 0) return {0, 0};
    return {rect.x / float(texture->width()), rect.y / float(texture->height())};
}
Vec2 Sprite::uvMax() const {
    if (!texture || rect.width <= 0 || rect.height <= 0) return {1, 1};
    return {rect.xMax() / float(texture->width()), rect.yMax() / float(texture->height())};
}

void Image::SetFillAmount(float amount) {
    fillAmount_ = std::clamp(amount, 0.0f, 1.0f);
}

void Image::PopulateMesh(UiMesh& mesh, const Rect& rect, float /*pixelsPerUnit*/) const {
    mesh.texture = sprite ? sprite->texture.get() : nullptr;
    const Vec2 uvMin = sprite ? sprite->uvMin() : Vec2{0, 0};
    const Vec2 uvMax = sprite ? sprite->uvMax() : Vec2{1, 1};
    // A simple image ignores its fill amount.
    if (type == Type::Simple || fillAmount_ >= 1.0f) {
        mesh.AddQuad(rect, uvMin, uvMax, color);
        return;
    }
    if (fillAmount_ <= 0.0f) return;
    if (fillMethod == FillMethod::Radial360) {
        AddRadial(mesh, rect, uvMin, uvMax);
        return;
    }
    const int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
    const bool fromMax = fillOrigin == 1;
    Rect area = rect;
    Vec2 lo = uvMin, hi = uvMax;
    const float span = (axis == 0 ? rect.width : rect.height) * fillAmount_;
    const float uvSpan = (uvMax[axis] - uvMin[axis]) * fillAmount_;
    if (axis == 0)
        area.width = span;
    else
        area.height = span;
    // At width 200 and amount 0.25, filling from the far edge starts 150 in and samples the last
    // quarter of the texture range.
    if (fromMax) {
        if (axis == 0)
            area.x = rect.xMax() - span;
        else
            area.y = rect.yMax() - span;
        lo[axis] = uvMax[axis] - uvSpan;
    } else {
        hi[axis] = uvMin[axis] + uvSpan;
    }
    mesh.AddQuad(area, lo, hi, color);
}

// A fan from the centre, swept on the unit square and stretched onto the rectangle, so a
// quarter of the amount always reaches the next edge middle whatever the aspect.
void Image::AddRadial(UiMesh& mesh, const Rect& rect, Vec2 uvMin, Vec2 uvMax) const {
    constexpr float kTwoPi = 2.0f * kPi;
    static constexpr float kOriginAngle[4] = {-0.5f * kPi, 0.0f, 0.5f * kPi, kPi};
    const float start = kOriginAngle[std::clamp(fillOrigin, 0, 3)];
    const float sweep = fillAmount_ * kTwoPi;
    const float direction = fillClockwise ? -1.0f : 1.0f;

    auto addPoint = [&](float angle) {
        const Vec2 d{std::cos(angle), std::sin(angle)};
        // Dividing by the larger component moves a circle point out to the square: 45 degrees,
        // about (0.71, 0.71), becomes (1, 1).
        const Vec2 unit = d / std::max(std::fabs(d.x), std::fabs(d.y)); // on the square's edge
        const Vec2 n = unit * 0.5f + Vec2{0.5f, 0.5f};
        return mesh.AddVertex(rect.min() + n * rect.size(), uvMin + n * (uvMax - uvMin), color);
    };

    const uint32_t centre = mesh.AddVertex(rect.center(), (uvMin + uvMax) * 0.5f, color);
    // Corners lie at odd multiples of 45 degrees; visit those inside the sweep in order.
    float corners[4];
    int count = 0;
    for (int k = 0; k < 4; ++k) {
        const float corner = kPi * 0.25f + float(k) * kPi * 0.5f;
        // Angle from the start, measured along the sweep and wrapped to be non-negative: clockwise
        // from -90 degrees, the corner at 225 gives -315, then 45.
        float rel = std::fmod(direction * (corner - start), kTwoPi);
        if (rel < 0) rel += kTwoPi;
        if (rel <= 1e-6f || rel >= sweep) continue;
        int slot = count++;
        // Insertion sort, since the wrapped angles need not come in order and the fan must meet
        // the corners as the sweep does. Without these points its outer edge would cut straight
        // across them.
        for (; slot > 0 && corners[slot - 1] > rel; --slot) corners[slot] = corners[slot - 1];
        corners[slot] = rel;
    }
    uint32_t previous = addPoint(start);
    for (int i = 0; i < count; ++i) {
        const uint32_t next = addPoint(start + direction * corners[i]);
        mesh.AddTriangle(centre, previous, next);
        previous = next;
    }
    mesh.AddTriangle(centre, previous, addPoint(start + direction * sweep));
}

} // namespace rf
