/*
 * Builds quads from indexed triangles and sums triangle areas.
 */
#include "platform/ui/UiMesh.hpp"

#include <cmath>

namespace rf {

void UiMesh::AddQuad(Rect area, Vec2 uvMin, Vec2 uvMax, Color color) {
    const uint32_t a = AddVertex(area.min(), uvMin, color);
    const uint32_t b = AddVertex({area.xMax(), area.y}, {uvMax.x, uvMin.y}, color);
    const uint32_t c = AddVertex(area.max(), uvMax, color);
    const uint32_t d = AddVertex({area.x, area.yMax()}, {uvMin.x, uvMax.y}, color);
    // Both triangles share the diagonal from a to c and wind the same way, so four vertices are
    // enough.
    AddTriangle(a, b, c);
    AddTriangle(a, c, d);
}

float UiMesh::Area() const {
    float total = 0;
    // Stops before an incomplete triple. The absolute value makes winding irrelevant, and overlaps
    // count twice; a 10 by 4 quad gives 20 + 20 = 40.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const Vec2 p = vertices[indices[i]].position;
        const Vec2 q = vertices[indices[i + 1]].position;
        const Vec2 r = vertices[indices[i + 2]].position;
        total += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) * 0.5f;
    }
    return total;
}

} // namespace rf
