#include "platform/core/Math.hpp"

#include <algorithm>
#include <cmath>

namespace rf {

Quat AngleAxis(float degrees, Vec3 axis) {
    return glm::angleAxis(degrees * kDeg2Rad, glm::normalize(axis));
}

// The turns about the unit axes need no normalised axis (normalising one gives it back), and
// the products and the normalising run four lanes at a time with glm's own sums.
Quat EulerToQuat(Vec3 degrees) {
    const Quat qx = glm::angleAxis(degrees.x * kDeg2Rad, Vec3{1, 0, 0});
    const Quat qy = glm::angleAxis(degrees.y * kDeg2Rad, Vec3{0, 1, 0});
    const Quat qz = glm::angleAxis(degrees.z * kDeg2Rad, Vec3{0, 0, 1});
    using namespace lanes;
    return ToQuat(Normalized(Product(Product(Load(qy), Load(qx)), Load(qz))));
}

float Wrap360(float degrees) {
    // Within a turn either way the remainder is the angle itself, so the division is skipped.
    float wrapped = std::fabs(degrees) < 360.0f ? degrees : std::fmod(degrees, 360.0f);
    if (wrapped < 0.0f) wrapped += 360.0f;
    if (wrapped >= 360.0f) wrapped -= 360.0f;
    return wrapped;
}

Quat RotateTowards(Quat from, Quat to, float maxDegrees) {
    const float d = std::min(std::fabs(glm::dot(from, to)), 1.0f);
    const float angle = d > 0.999999f ? 0.0f : 2.0f * std::acos(d) * 57.29578f;
    if (angle == 0.0f) return to;
    const float t = std::min(maxDegrees / angle, 1.0f);
    // A step that reaches the goal lands on it exactly rather than within rounding of it;
    // glm's slerp takes the short way round, as the angle above does.
    return t >= 1.0f ? to : glm::slerp(from, to, t);
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

double MoveTowards(double current, double target, double maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Vec3 QuatToEuler(Quat q) {
    // Rotation matrix of q = qy * qx * qz; read X from m[2][1] = -sin(x), then Y and Z.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    const float sinX = -m[2][1];
    float x, y, z;
    if (std::abs(sinX) < 0.99999f) {
        x = std::asin(sinX);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else { // gimbal lock: put the whole turn about the vertical into Y
        x = sinX > 0 ? kPi / 2 : -kPi / 2;
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

Color Color::FromRgba8(unsigned rgba) {
    return {float((rgba >> 24) & 0xff) / 255.0f, float((rgba >> 16) & 0xff) / 255.0f,
            float((rgba >> 8) & 0xff) / 255.0f, float(rgba & 0xff) / 255.0f};
}

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

std::optional<Color> Color::FromHex(std::string_view text, bool allowAlpha) {
    if (text.empty() || text[0] != '#') return std::nullopt;
    text.remove_prefix(1);
    if (text.size() != 6 && !(allowAlpha && text.size() == 8)) return std::nullopt;
    float channels[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        channels[i / 2] = float(high * 16 + low) / 255.0f;
    }
    return Color{channels[0], channels[1], channels[2], channels[3]};
}

} // namespace rf
