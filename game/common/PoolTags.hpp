#pragma once
// The game's tags in the object pool: the scene lists them on its pool, the ball and the
// rings use them.
namespace game {

inline constexpr const char* kSplashPoolTag = "splash";       // bounce splashes, handed out and returned
inline constexpr const char* kPlatformsPoolTag = "Platforms"; // broken rings, parked
inline constexpr const char* kStackPoolTag = "Stack";         // whole stacks, parked

} // namespace game
