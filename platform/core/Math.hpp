#pragma once
// Vector types for the whole engine: glm, with helpers for the conventions the game uses
// (left-handed Y-up world, Euler angles in degrees applied Z, then X, then Y).
#include <cmath>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <string_view>

namespace rf {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

inline Quat QuatIdentity() {
    return Quat(1.0f, 0.0f, 0.0f, 0.0f);
}
Quat AngleAxis(float degrees, Vec3 axis);

// Poses four floats at a time, for the code that makes many world poses and matrices (a
// transform's own, the draw walk's): position and scale as (x, y, z, 0), the rotation as
// (x, y, z, w). Each lane multiplies and sums in the order glm's scalar code does, and the
// build never fuses a product into a sum, so every result is glm's to the bit.
namespace lanes {

using Lanes = float __attribute__((vector_size(16)));
using Mask = int __attribute__((vector_size(16)));

inline Lanes Load(Vec3 v) {
    return Lanes{v.x, v.y, v.z, 0.0f};
}
inline Lanes Load(Quat q) {
    return Lanes{q.x, q.y, q.z, q.w};
}
inline Lanes Splat(float f) {
    return Lanes{f, f, f, f};
}
inline Vec3 ToVec3(Lanes v) {
    return {v[0], v[1], v[2]};
}
inline Quat ToQuat(Lanes q) {
    return Quat(q[3], q[0], q[1], q[2]); // glm takes w first
}
inline Lanes XyzOnly(Lanes v) {
    return Lanes(Mask(v) & Mask{-1, -1, -1, 0});
}
// Each lane from b where the mask is set, else from a.
inline Lanes Pick(Lanes a, Lanes b, Mask fromB) {
    return Lanes((Mask(a) & ~fromB) | (Mask(b) & fromB));
}
inline Lanes Cross(Lanes u, Lanes v) {
    return __builtin_shufflevector(u, u, 1, 2, 0, 3) * __builtin_shufflevector(v, v, 2, 0, 1, 3) -
           __builtin_shufflevector(v, v, 1, 2, 0, 3) * __builtin_shufflevector(u, u, 2, 0, 1, 3);
}
// p * q as glm multiplies quaternions; a subtraction is the sum with the negated product, which
// IEEE arithmetic makes exactly the same.
inline Lanes Product(Lanes p, Lanes q) {
    const Lanes flip{1, 1, 1, -1};
    const Lanes a = Splat(p[3]) * q;
    const Lanes b = __builtin_shufflevector(p, p, 0, 1, 2, 0) * __builtin_shufflevector(q, q, 3, 3, 3, 0);
    const Lanes c = __builtin_shufflevector(p, p, 1, 2, 0, 1) * __builtin_shufflevector(q, q, 2, 0, 1, 1);
    const Lanes d = __builtin_shufflevector(p, p, 2, 0, 1, 2) * __builtin_shufflevector(q, q, 1, 2, 0, 2);
    return ((a + flip * b) + flip * c) - d;
}
// glm::normalize of a quaternion: the squares summed as glm's dot sums them, identity at zero.
inline Lanes Normalized(Lanes q) {
    const Lanes square = q * q;
    const float length = std::sqrt((square[3] + square[0]) + (square[1] + square[2]));
    if (length <= 0.0f) return Lanes{0, 0, 0, 1};
    return q * Splat(1.0f / length);
}
// q * v for a vector v, as glm turns a vector by a quaternion.
inline Lanes Rotated(Lanes q, Lanes v) {
    const Lanes uv = Cross(q, v), uuv = Cross(q, uv);
    return v + ((uv * Splat(q[3])) + uuv) * Splat(2.0f);
}

struct Pose {
    Lanes position{0, 0, 0, 0};
    Lanes rotation{0, 0, 0, 1};
    Lanes scale{1, 1, 1, 0};

    static Pose Of(Vec3 position, Quat rotation, Vec3 scale) {
        return {Load(position), Load(rotation), Load(scale)};
    }

    // The pose of a child at the given local pose: moved by the scaled, turned local position,
    // turned by the normalised product of the rotations, scaled by both scales.
    [[gnu::always_inline]] Pose Child(Vec3 localPosition, Quat localRotation, Vec3 localScale) const {
        Pose child;
        child.position = position + Rotated(rotation, scale * Load(localPosition));
        child.rotation = Normalized(Product(rotation, Load(localRotation)));
        child.scale = scale * Load(localScale);
        return child;
    }

    // The matrix that scales, then rotates, then moves: glm::mat4_cast of the rotation (each
    // product and sum the same), each column scaled, then the position. A diagonal entry is
    // 1 - 2s, made as -2s + 1 (the same bits); the others are 2s - 0, which keeps a -0.
    [[gnu::always_inline]] Mat4 Matrix() const {
        const Lanes r = rotation;
        // (yy + zz, xy + wz, xz - wy), (xy - wz, xx + zz, yz + wx), (xz + wy, yz - wx, xx + yy).
        const Lanes s0 =
            __builtin_shufflevector(r, r, 1, 0, 0, 3) * __builtin_shufflevector(r, r, 1, 1, 2, 3) +
            Lanes{1, 1, -1, 0} *
                (__builtin_shufflevector(r, r, 2, 3, 3, 3) * __builtin_shufflevector(r, r, 2, 2, 1, 3));
        const Lanes s1 =
            __builtin_shufflevector(r, r, 0, 0, 1, 3) * __builtin_shufflevector(r, r, 1, 0, 2, 3) +
            Lanes{-1, 1, 1, 0} *
                (__builtin_shufflevector(r, r, 3, 2, 3, 3) * __builtin_shufflevector(r, r, 2, 2, 0, 3));
        const Lanes s2 =
            __builtin_shufflevector(r, r, 0, 1, 0, 3) * __builtin_shufflevector(r, r, 2, 2, 0, 3) +
            Lanes{1, -1, 1, 0} *
                (__builtin_shufflevector(r, r, 3, 3, 1, 3) * __builtin_shufflevector(r, r, 1, 0, 1, 3));
        const float nz = -0.0f;
        const Lanes columns[4] = {
            XyzOnly(Lanes{-2, 2, 2, 0} * s0 + Lanes{1, nz, nz, nz}) * Splat(scale[0]),
            XyzOnly(Lanes{2, -2, 2, 0} * s1 + Lanes{nz, 1, nz, nz}) * Splat(scale[1]),
            XyzOnly(Lanes{2, 2, -2, 0} * s2 + Lanes{nz, nz, 1, nz}) * Splat(scale[2]),
            Lanes(Mask(XyzOnly(position)) | Mask(Lanes{0, 0, 0, 1})),
        };
        Mat4 matrix;
        static_assert(sizeof matrix == sizeof columns);
        std::memcpy(&matrix, columns, sizeof matrix);
        return matrix;
    }
};

} // namespace lanes

// The matrix that scales, then rotates, then moves: a transform's pose as one matrix (inline:
// drawing makes one per visited transform).
inline Mat4 PoseMatrix(Vec3 position, Quat rotation, Vec3 scale) {
    return lanes::Pose::Of(position, rotation, scale).Matrix();
}
// Rotation from Euler angles in degrees: Z first, then X, then Y.
Quat EulerToQuat(Vec3 degrees);
// The inverse, each angle reported in [0, 360).
Vec3 QuatToEuler(Quat rotation);
// Wraps an angle in degrees into [0, 360).
float Wrap360(float degrees);
// The standard quaternion step: from toward to by at most maxDegrees. Within a millionth of
// the goal (or at it) the result is the goal itself, so repeated steps settle exactly.
Quat RotateTowards(Quat from, Quat to, float maxDegrees);
// current moved towards target by at most maxDelta, landing exactly on it.
float MoveTowards(float current, float target, float maxDelta);
double MoveTowards(double current, double target, double maxDelta);

struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    friend bool operator==(const Color&, const Color&) = default;
    static Color White() { return {1, 1, 1, 1}; }
    static Color Black() { return {0, 0, 0, 1}; }
    static Color Clear() { return {0, 0, 0, 0}; }
    static Color FromRgba8(unsigned rgba); // 0xRRGGBBAA
    // The one reader of written colours: "#RRGGBB", or also "#RRGGBBAA" where allowAlpha (hex
    // digits in either case); null for anything else.
    static std::optional<Color> FromHex(std::string_view text, bool allowAlpha);
};

} // namespace rf
