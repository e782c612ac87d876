#pragma once
// What a careful player reads off the tower: the rings under the ball, where the ball will
// meet each of them and whether a dark part will be there by then. The tower turns at a
// steady speed and the ball falls by simple rules (driven down at a fixed speed while held,
// otherwise flying under gravity and bouncing off the ring it lands on), so both can be
// carried forward in time, as a player who knows the game's rhythm does.
#include "game/play/Platforms.hpp"
#include "game/play/Player.hpp"
#include "game/tower/LevelSpawner.hpp"
#include "platform/core/Core.hpp"

#include <array>

namespace app {

class TowerView {
public:
    // The next rings under the ball that it reads, at most.
    static constexpr int kRings = 32;

    // Takes in the ball, the tower and its whole rings below the ball; held: the pointer is
    // down; margin: degrees either side of the ball's width that must be clear too (what the
    // player's timing may be off by). False when the scene lacks one of them or game time
    // stands still.
    bool Read(const game::Player& player, const game::LevelSpawner& builder, const game::Platforms& tower,
              bool held, float margin = 0.0f);
    // Carries the ball and the tower `seconds` of game time forward with the pointer as it
    // is: held, the ball breaks every ring it is driven into; released, it bounces, breaking
    // a ring only through a pending tap.
    void Forecast(float seconds);
    // The pointer at the forecast moment: held or let go, or a tap (a press let go at once,
    // which breaks the next good ring the ball lands on).
    void Hold(bool held) { held_ = held; }
    void Tap();
    // How many of the next rings (up to `rings`) are free of dark parts where the ball, held
    // from the forecast moment on, will meet them. The foot of the tower counts as clear.
    int ClearHeld(int rings) const;
    // Whether the ring the ball lands on next, tapped at the forecast moment, is free of dark
    // parts where it will meet it.
    bool ClearTapped() const;

private:
    // Game seconds until the ball's bottom has fallen `drop`, pressed at the forecast moment.
    float SecondsToFall(float drop, bool driven) const;
    // Whether ring `index` is free of dark parts across the ball's width when the ball meets
    // it `seconds` after the forecast moment.
    bool ClearAt(int index, float seconds) const;

    rf::Vec3 ball_{0, 0, 0};           // the ball's centre (only its height moves)
    float radius_ = 0, halfWidth_ = 0; // halfWidth_: degrees looked at either side of the ball's centre
    float rise_ = 0;                   // vertical speed, game units per game second
    bool held_ = false, pendingTap_ = false;
    float fallSpeed_ = 0, speedLimit_ = 0, bounceSpeed_ = 0, gravity_ = 0;
    float turnSpeed_ = 0; // degrees per game second
    float lag_ = 0;       // game seconds before a press reaches the ball
    float turned_ = 0;    // degrees the tower has turned in the forecast
    float halfThickness_ = 0;
    std::array<float, kRings> ringY_{}; // centres of the whole rings below, top to bottom
    int rings_ = 0;
    int next_ = 0; // the first ring the forecast ball has not broken
};

} // namespace app
