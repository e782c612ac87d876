#pragma once
// The triangles one graphic produces, in its own local units; the canvas maps them to
// pixels and appends them to the frame's batch. Reused between graphics and frames.
#include "platform/render/UiBatch.hpp"
#include "platform/ui/Rect.hpp"

#include <cstdint>
#include <vector>

namespace rf {

struct UiMesh {
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;
    const Texture* texture = nullptr;

    void Clear() {
        vertices.clear();
        indices.clear();
        texture = nullptr;
    }
    uint32_t AddVertex(Vec2 position, Vec2 uv, Color color) {
        vertices.push_back({position, uv, color});
        return uint32_t(vertices.size() - 1);
    }
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
        indices.push_back(a);
        indices.push_back(b);
        indices.push_back(c);
    }
    // An axis-aligned quad; uv follows the same corners.
    void AddQuad(Rect area, Vec2 uvMin, Vec2 uvMax, Color color);
    // Sum of the triangles' areas (for tests and sanity checks).
    float Area() const;
};

} // namespace rf
