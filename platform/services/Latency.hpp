#pragma once
// A simulated latency: a fixed number of seconds, or a range that each use draws from.
#include "platform/core/Random.hpp"

namespace rf {

struct Latency {
    double min = 0.0;
    double max = 0.0;

    // Always draws once, even for a fixed latency, so that changing a range in the settings
    // never shifts the draws that follow it.
    double Draw(RandomSource& random) const {
        const float t = random.Value();
        return min + (max - min) * double(t);
    }
    static Latency Fixed(double seconds) { return {seconds, seconds}; }
    friend bool operator==(const Latency&, const Latency&) = default;
};

} // namespace rf
