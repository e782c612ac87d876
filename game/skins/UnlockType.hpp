#pragma once
// How a ball skin is unlocked. The values are stored with the catalogue, so they never change.
#include <cstdint>

namespace game {

enum class UnlockType : int32_t {
    Score = 0, // the stored running score reaches the threshold
    Ads = 1,   // the player watches that many rewarded adverts in the shop
    Level = 2, // the stored level number reaches the threshold
};

} // namespace game
