#pragma once
// Pictures painted from signed distance functions: shapes in picture pixels (negative inside,
// y up) and a painter that blends them with anti-aliased edges. PaintedLater makes a sprite
// whose picture is painted the first time it is drawn.
#include "platform/core/Math.hpp"
#include "platform/render/Texture.hpp"
#include "platform/ui/Sprite.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace content {

using rf::Vec2;

inline float Circle(Vec2 p, Vec2 centre, float radius) {
    return glm::length(p - centre) - radius;
}

inline float RoundBox(Vec2 p, Vec2 centre, Vec2 half, float radius) {
    const Vec2 q = glm::abs(p - centre) - half + Vec2(radius);
    return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

inline float Segment(Vec2 p, Vec2 a, Vec2 b, float radius) {
    const Vec2 pa = p - a, ba = b - a;
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - radius;
}

// Any simple polygon (winding test for the sign).
inline float Polygon(Vec2 p, const std::vector<Vec2>& v) {
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const Vec2 e = v[j] - v[i], w = p - v[i];
        const Vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// A band of the given width along a circle, limited to the angles from..to (degrees,
// counter-clockwise from +x).
inline float Arc(Vec2 p, Vec2 centre, float radius, float width, float from, float to) {
    const Vec2 d = p - centre;
    float angle = std::atan2(d.y, d.x) * 57.2957795f;
    while (angle < from) angle += 360.0f;
    if (angle <= to) return std::fabs(glm::length(d) - radius) - width * 0.5f;
    const auto end = [&](float degrees) {
        const float r = degrees / 57.2957795f;
        return glm::length(p - (centre + radius * Vec2(std::cos(r), std::sin(r)))) - width * 0.5f;
    };
    return std::min(end(from), end(to));
}

// A picture painted from signed distances with anti-aliased edges.
class Painter {
public:
    Painter(int width, int height);

    int width() const { return w_; }
    int height() const { return h_; }
    Vec2 centre() const { return {w_ * 0.5f, h_ * 0.5f}; }

    // Paints colour over the picture where sdf < 0; softness widens the edge (shadows).
    template <class Sdf>
    void Fill(const Sdf& sdf, rf::Color colour, float softness = 1.0f) {
        ForEach(sdf, softness, [&](rf::Color& dst, float coverage) {
            const float a = colour.a * coverage;
            const float out = a + dst.a * (1.0f - a);
            if (out <= 0.0f) return;
            const float keep = dst.a * (1.0f - a);
            dst = {(colour.r * a + dst.r * keep) / out, (colour.g * a + dst.g * keep) / out,
                   (colour.b * a + dst.b * keep) / out, out};
        });
    }
    // Cuts the shape out of what is painted.
    template <class Sdf>
    void Erase(const Sdf& sdf) {
        ForEach(sdf, 1.0f, [](rf::Color& dst, float coverage) { dst.a *= 1.0f - coverage; });
    }
    // A gradient multiplied into the alpha.
    template <class AlphaAt>
    void Alpha(const AlphaAt& alphaAt) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) px_[size_t(y * w_ + x)].a *= alphaAt(Vec2(x + 0.5f, y + 0.5f));
    }

    // RGBA8 bytes, rows bottom to top.
    std::vector<uint8_t> Pixels() const;
    std::shared_ptr<rf::Sprite> ToSprite() const;

private:
    template <class Sdf, class Blend>
    void ForEach(const Sdf& sdf, float softness, const Blend& blend) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const float d = sdf(Vec2(x + 0.5f, y + 0.5f));
                const float coverage = std::clamp(0.5f - d / softness, 0.0f, 1.0f);
                if (coverage > 0.0f) blend(px_[size_t(y * w_ + x)], coverage);
            }
    }

    int w_, h_;
    std::vector<rf::Color> px_;
};

// A sprite of a width x height picture that paint(Painter&) fills the first time it is drawn
// (or warmed). The painter is kept until then, so it must hold what it needs by value.
template <class Paint>
std::shared_ptr<rf::Sprite> PaintedLater(int width, int height, Paint paint) {
    return rf::Sprite::FromTexture(rf::Texture::Deferred(width, height, rf::TextureFormat::Rgba8, [=] {
        Painter painter(width, height);
        paint(painter);
        return painter.Pixels();
    }));
}

} // namespace content
