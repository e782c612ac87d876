#pragma once
// The kind of a ring part. Rings and the stack catalogue keep one byte per part; a code other
// than Bad or Good leaves the part as its template made it.
#include <cstdint>

namespace game {

enum class PartKind : uint8_t {
    Bad = 0,  // tagged "BadPlatform": kills a pressing ball unless it is overpowered
    Good = 1, // tagged "GoodPlatform": breaks its ring under a pressed or overpowered ball
    Gap = 9,  // catalogue only: no part is built in this sector
};

constexpr uint8_t KindCode(PartKind kind) {
    return static_cast<uint8_t>(kind);
}

} // namespace game
