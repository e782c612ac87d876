#pragma once
#include <cstdint>

namespace game {

// The ball's state: the screens read it every frame to choose what to show.
enum class PlayerState : int32_t {
    Prepare = 0, // before the first press; the ball bounces on the top ring
    Play = 1,
    Revived = 2, // playing again after a revive; behaves as Play
    Dead = 3,
    Finish = 4,
};

} // namespace game
