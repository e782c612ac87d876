#pragma once
// Triangle meshes (shared assets) and axis-aligned bounds.
#include "platform/core/Math.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace rf {

struct Bounds {
    Vec3 center{0, 0, 0};
    Vec3 extents{0, 0, 0}; // half the size

    static Bounds FromMinMax(Vec3 min, Vec3 max) { return {(min + max) * 0.5f, (max - min) * 0.5f}; }
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.0f; }
    bool Contains(Vec3 point) const;
    void Encapsulate(Vec3 point);
    // The box around this one after a transform (exact for the box's eight corners).
    Bounds Transformed(const Mat4& matrix) const;
};

class Mesh {
public:
    Mesh();

    // Setting positions recomputes the bounds; the other streams may be empty (normals then
    // default to up, uv to zero, colours to white).
    void SetPositions(std::vector<Vec3> positions);
    void SetNormals(std::vector<Vec3> normals) { normals_ = std::move(normals), Touch(); }
    void SetUv(std::vector<Vec2> uv) { uv_ = std::move(uv), Touch(); }
    void SetColors(std::vector<Color> colors) { colors_ = std::move(colors), Touch(); }
    void SetIndices(std::vector<uint32_t> indices);
    // Flat-ish normals from the triangles, averaged per vertex.
    void RecalculateNormals();

    const std::vector<Vec3>& positions() const { return positions_; }
    const std::vector<Vec3>& normals() const { return normals_; }
    const std::vector<Vec2>& uv() const { return uv_; }
    const std::vector<Color>& colors() const { return colors_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    const Bounds& bounds() const { return bounds_; }

    // Unique for the mesh's lifetime (never reused), so backends can key GPU copies on it.
    uint64_t serial() const { return serial_; }
    uint64_t version() const { return version_; }

    // Simple shapes for tests, tools and placeholder content.
    static std::shared_ptr<Mesh> Cube(float size = 1.0f);
    static std::shared_ptr<Mesh> Quad(float size = 1.0f); // in the XY plane, facing -Z
    static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 16);

private:
    void Touch() { ++version_; }

    std::vector<Vec3> positions_, normals_;
    std::vector<Vec2> uv_;
    std::vector<Color> colors_;
    std::vector<uint32_t> indices_;
    Bounds bounds_;
    uint64_t serial_;
    uint64_t version_ = 1;
};

} // namespace rf
