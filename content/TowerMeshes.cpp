#include "content/TowerMeshes.hpp"

#include <algorithm>
#include <cmath>

namespace content {
namespace {

// One point of the cross-section: distance from the axis, height, and the normal in that plane.
struct ProfilePoint {
    float radius, y;
    float normalOut, normalUp;
};

// The cross-section as a closed loop, anticlockwise seen with the axis on the left. The top
// corners are quarter circles; the bottom ones, which the camera above never sees, one point
// each with the normal half way round. Every point has one normal, so the loop shares its
// vertices and the surface is smooth all round.
std::vector<ProfilePoint> RoundedProfile(const RingShape& shape, float bevel) {
    const float half = shape.thickness * 0.5f;
    const float b = std::clamp(bevel, 0.0f, std::min(half, (shape.outerRadius - shape.innerRadius) * 0.5f));
    constexpr int kSteps = 3; // per quarter circle
    constexpr float kDiagonal = 0.70710678f;
    std::vector<ProfilePoint> loop;
    loop.push_back({shape.outerRadius, -half, kDiagonal, -kDiagonal});
    // Top corners: centre and the angle each arc starts from (0 = outward, 90 = up).
    const struct {
        float radius, startDegrees;
    } corners[2] = {{shape.outerRadius - b, 0.0f}, {shape.innerRadius + b, 90.0f}};
    for (const auto& corner : corners)
        for (int i = 0; i <= kSteps; ++i) {
            const float radians = (corner.startDegrees + 90.0f * float(i) / float(kSteps)) * rf::kDeg2Rad;
            const float out = std::cos(radians), up = std::sin(radians);
            loop.push_back({corner.radius + b * out, half - b + b * up, out, up});
        }
    loop.push_back({shape.innerRadius, -half, -kDiagonal, -kDiagonal});
    return loop;
}

rf::Vec3 Around(float radius, float radians, float y) {
    return {radius * std::sin(radians), y, radius * std::cos(radians)};
}

// Closes a sector's end with a fan over its (convex) cross-section, facing `normal`.
void Cap(const std::vector<ProfilePoint>& loop, float radians, rf::Vec3 normal,
         std::vector<rf::Vec3>& positions, std::vector<rf::Vec3>& normals, std::vector<uint32_t>& indices) {
    const auto centre = uint32_t(positions.size());
    float radius = 0, y = 0;
    for (const ProfilePoint& p : loop) radius += p.radius, y += p.y;
    positions.push_back(Around(radius / float(loop.size()), radians, y / float(loop.size())));
    normals.push_back(normal);
    for (const ProfilePoint& p : loop) {
        positions.push_back(Around(p.radius, radians, p.y));
        normals.push_back(normal);
    }
    const auto n = uint32_t(loop.size());
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t a = centre + 1 + i, b = centre + 1 + (i + 1) % n;
        const rf::Vec3 faceNormal =
            glm::cross(positions[a] - positions[centre], positions[b] - positions[centre]);
        if (glm::dot(faceNormal, normal) >= 0)
            indices.insert(indices.end(), {centre, a, b});
        else
            indices.insert(indices.end(), {centre, b, a});
    }
}

} // namespace

int SectorSegments(float sweepDegrees) {
    return std::max(4, int(std::ceil(sweepDegrees / 9.0f)));
}

std::shared_ptr<rf::Mesh> BevelledSectorMesh(const RingShape& shape, float sweepDegrees, int segments,
                                             float bevel) {
    const std::vector<ProfilePoint> loop = RoundedProfile(shape, bevel);
    const auto ring = uint32_t(loop.size());
    // Parts turned into place round a ring meet along rounded-off edges; each reaches a hair
    // past its sector so no pixel of the sky shows through the seam between two of them.
    constexpr float kSeamOverlapDegrees = 0.05f;
    const bool closed = sweepDegrees >= 360.0f;
    const float sweep =
        (closed ? 360.0f : std::max(sweepDegrees, 0.0f) + 2.0f * kSeamOverlapDegrees) * rf::kDeg2Rad;
    const float start = -sweep * 0.5f;
    segments = std::max(segments, 1);
    std::vector<rf::Vec3> positions, normals;
    std::vector<uint32_t> indices;
    for (int s = 0; s <= segments; ++s) {
        const float radians = start + sweep * float(s) / float(segments);
        for (const ProfilePoint& p : loop) {
            positions.push_back(Around(p.radius, radians, p.y));
            normals.push_back(
                rf::Vec3(p.normalOut * std::sin(radians), p.normalUp, p.normalOut * std::cos(radians)));
        }
    }
    // Anticlockwise seen from outside (a step along the loop, then one round the tower), so
    // the faces turned away from the camera can be culled.
    for (int s = 0; s < segments; ++s)
        for (uint32_t i = 0; i < ring; ++i) {
            const uint32_t a = uint32_t(s) * ring + i, b = uint32_t(s) * ring + (i + 1) % ring;
            const uint32_t c = b + ring, d = a + ring;
            indices.insert(indices.end(), {a, c, b, a, d, c});
        }
    if (!closed) {
        Cap(loop, start, Around(1, start - rf::kPi * 0.5f, 0), positions, normals, indices);
        Cap(loop, start + sweep, Around(1, start + sweep + rf::kPi * 0.5f, 0), positions, normals, indices);
    }
    auto mesh = std::make_shared<rf::Mesh>();
    mesh->SetPositions(std::move(positions));
    mesh->SetNormals(std::move(normals));
    mesh->SetIndices(std::move(indices));
    return mesh;
}

std::shared_ptr<rf::Mesh> ColumnMesh(int sides) {
    sides = std::max(sides, 3);
    std::vector<rf::Vec3> positions, normals;
    std::vector<uint32_t> indices;
    for (int i = 0; i <= sides; ++i) {
        const float radians = 2.0f * rf::kPi * float(i) / float(sides);
        const rf::Vec3 out = Around(1, radians, 0);
        positions.insert(positions.end(),
                         {out * 0.5f + rf::Vec3(0, -0.5f, 0), out * 0.5f + rf::Vec3(0, 0.5f, 0)});
        normals.insert(normals.end(), {out, out});
    }
    // Every face anticlockwise seen from outside, so the far side can be culled.
    for (uint32_t i = 0; i < uint32_t(sides); ++i) {
        const uint32_t a = i * 2, b = a + 1, c = a + 3, d = a + 2;
        indices.insert(indices.end(), {a, c, b, a, d, c});
    }
    for (const float y : {-0.5f, 0.5f}) {
        const auto centre = uint32_t(positions.size());
        positions.push_back({0, y, 0});
        normals.push_back({0, y > 0 ? 1.0f : -1.0f, 0});
        for (int i = 0; i < sides; ++i) {
            positions.push_back(Around(0.5f, 2.0f * rf::kPi * float(i) / float(sides), y));
            normals.push_back(normals[centre]);
        }
        for (uint32_t i = 0; i < uint32_t(sides); ++i) {
            const uint32_t a = centre + 1 + i, b = centre + 1 + (i + 1) % uint32_t(sides);
            if (y > 0)
                indices.insert(indices.end(), {centre, a, b});
            else
                indices.insert(indices.end(), {centre, b, a});
        }
    }
    auto mesh = std::make_shared<rf::Mesh>();
    mesh->SetPositions(std::move(positions));
    mesh->SetNormals(std::move(normals));
    mesh->SetIndices(std::move(indices));
    return mesh;
}

} // namespace content
