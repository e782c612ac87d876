/*
 * Turns a progress from 0 to 1 into an eased progress. Evaluate pins the ends, then picks the
 * curve. Most families are written once as an in curve, from which Out and InOut make the other
 * two by mirroring; bounce starts from its out form instead, and the in-out back and elastic
 * curves have formulas of their own. No state is kept, so the order of calls does not matter.
 */
#include "platform/tween/Ease.hpp"

#include "platform/core/Math.hpp"

#include <cmath>

namespace rf {
namespace {

// Four parabolas of one steepness, each reaching 1 where it hands over to the next, since n is d
// squared. The second has its low point 0.75 at t = 1.5 / d; both its ends lie 0.5 / d away, which
// adds 0.25 and gives 1 again.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// In-out curves run the in curve over the first half and its mirror over the second.
template <class In>
float InOut(float t, In in) {
    // With a quadratic `in`, t = 0.25 gives 0.25 * 0.5 = 0.125 and t = 0.75 gives 1 - 0.125 =
    // 0.875; the halves meet at 0.5.
    return t < 0.5f ? in(2 * t) * 0.5f : 1 - in(2 - 2 * t) * 0.5f;
}
template <class In>
float Out(float t, In in) {
    return 1 - in(1 - t);
}

float InSine(float t) {
    return 1 - std::cos(t * kPi * 0.5f);
}
float InPower(float t, int power) {
    float r = 1;
    for (int i = 0; i < power; ++i) r *= t;
    return r;
}
float InExpo(float t) {
    // The power alone would give 2^-10, about 0.001, at 0.
    return t <= 0 ? 0 : std::pow(2.0f, 10 * t - 10);
}
float InCirc(float t) {
    return 1 - std::sqrt(std::fmax(0.0f, 1 - t * t));
}
float InBack(float t) {
    // Negative until t reaches overshoot / (overshoot + 1), about 0.63: the pull back before the
    // move.
    return t * t * ((kBackOvershoot + 1) * t - kBackOvershoot);
}
float InElastic(float t) {
    // The wave is not quite 0 at t = 0 (about -0.0005), so the ends are pinned.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    constexpr float period = 2 * kPi / 3;
    return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * period);
}
float InBounce(float t) {
    return 1 - OutBounce(1 - t);
}

// The in-out back and elastic curves use their own overshoot and period, as is customary.
float InOutBack(float t) {
    constexpr float s = kBackOvershoot * 1.525f;
    if (t < 0.5f) {
        const float x = 2 * t;
        return x * x * ((s + 1) * x - s) * 0.5f;
    }
    const float x = 2 * t - 2;
    return (x * x * ((s + 1) * x + s) + 2) * 0.5f;
}
float InOutElastic(float t) {
    constexpr float period = 2 * kPi / 4.5f;
    // Both halves give 0.5 at t = 0.5, where the sine is -1.
    if (t < 0.5f) return -std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * period) * 0.5f;
    return std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * period) * 0.5f + 1;
}

} // namespace

float Evaluate(Ease ease, float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    auto quad = [](float x) { return InPower(x, 2); };
    auto cubic = [](float x) { return InPower(x, 3); };
    auto quart = [](float x) { return InPower(x, 4); };
    auto quint = [](float x) { return InPower(x, 5); };
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InSine:
        return InSine(t);
    case Ease::OutSine:
        return Out(t, InSine);
    case Ease::InOutSine:
        return InOut(t, InSine);
    case Ease::InQuad:
        return quad(t);
    case Ease::OutQuad:
        return Out(t, quad);
    case Ease::InOutQuad:
        return InOut(t, quad);
    case Ease::InCubic:
        return cubic(t);
    case Ease::OutCubic:
        return Out(t, cubic);
    case Ease::InOutCubic:
        return InOut(t, cubic);
    case Ease::InQuart:
        return quart(t);
    case Ease::OutQuart:
        return Out(t, quart);
    case Ease::InOutQuart:
        return InOut(t, quart);
    case Ease::InQuint:
        return quint(t);
    case Ease::OutQuint:
        return Out(t, quint);
    case Ease::InOutQuint:
        return InOut(t, quint);
    case Ease::InExpo:
        return InExpo(t);
    case Ease::OutExpo:
        return Out(t, InExpo);
    case Ease::InOutExpo:
        return InOut(t, InExpo);
    case Ease::InCirc:
        return InCirc(t);
    case Ease::OutCirc:
        return Out(t, InCirc);
    case Ease::InOutCirc:
        return InOut(t, InCirc);
    case Ease::InBack:
        return InBack(t);
    case Ease::OutBack:
        return Out(t, InBack);
    case Ease::InOutBack:
        return InOutBack(t);
    case Ease::InElastic:
        return InElastic(t);
    case Ease::OutElastic:
        return Out(t, InElastic);
    case Ease::InOutElastic:
        return InOutElastic(t);
    case Ease::InBounce:
        return InBounce(t);
    case Ease::OutBounce:
        return OutBounce(t);
    case Ease::InOutBounce:
        return InOut(t, InBounce);
    }
    // Reached only by a value outside the enumeration, which then runs linear.
    return t;
}

} // namespace rf
