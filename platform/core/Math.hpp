#pragma once
// Vector types for the whole engine: glm, with helpers for the conventions the game uses
// (left-handed Y-up world, Euler angles in degrees applied Z, then X, then Y).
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

// The matrix that scales, then rotates, then moves: a transform's pose as one matrix (inline:
// drawing makes one per visited transform).
inline Mat4 PoseMatrix(Vec3 position, Quat rotation, Vec3 scale) {
    Mat4 matrix = glm::mat4_cast(rotation);
    matrix[0] *= scale.x;
    matrix[1] *= scale.y;
    matrix[2] *= scale.z;
    matrix[3] = Vec4(position, 1.0f);
    return matrix;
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
