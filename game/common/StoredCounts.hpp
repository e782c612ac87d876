#pragma once
// Counts and levels read back from the preference store hold whatever the file held, up to the
// whole int range: adding to them saturates at the ends of the range instead of overflowing.
#include <cstdint>
#include <limits>

namespace game {

inline int32_t SaturatingAdd(int32_t value, int32_t amount) {
    int32_t sum = 0;
    if (!__builtin_add_overflow(value, amount, &sum)) return sum;
    return amount > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
}

} // namespace game
