#pragma once
// The standard easing curves: each maps 0 to 0 and 1 to 1; back, elastic and bounce leave
// 0..1 on the way.
namespace rf {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};
inline constexpr int kEaseCount = int(Ease::InOutBounce) + 1;
inline constexpr float kBackOvershoot = 1.70158f;

float Evaluate(Ease ease, float t);

} // namespace rf
