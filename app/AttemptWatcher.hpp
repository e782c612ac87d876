#pragma once
// Sees level attempts end as a player would: the finish panel, or the game-over panel once
// the revive offer is gone, with the pointer let go. The autoplay bot's runs and replays of
// recorded input both report through it, so a replay prints the lines its run printed.
#include "game/screens/GameUI.hpp"
#include "platform/core/Core.hpp"

#include <string>

namespace app {

struct Attempt {
    enum class Outcome { Finish, Dead, Unfinished };
    int level = 0;
    Outcome outcome = Outcome::Unfinished;
    int broken = 0, total = 0;
    int score = 0, best = 0;
    double seconds = 0;   // game time, in whole milliseconds
    bool revived = false; // a rewarded advert brought the ball back in this attempt
};

class AttemptWatcher {
public:
    // Looks at the game before a frame runs; true when an attempt has just ended (last()).
    bool Watch(const rf::InputState& input);
    // For a run that stops now: an ended attempt still under a held pointer is counted here
    // (Outcome::Finish or Dead); otherwise an attempt under way is described as Unfinished,
    // and not counted. False when there is nothing to report.
    bool WatchLast(const rf::InputState& input);

    const Attempt& last() const { return last_; }
    // The loaded scene's attempt has ended and been counted.
    bool ended() const { return ended_; }
    int attempts() const { return finished_ + dead_; }
    int finished() const { return finished_; }
    int dead() const { return dead_; }
    double seconds() const { return seconds_; } // game time of the ended attempts

private:
    bool Look(const rf::InputState& input, bool pointerMayBeHeld);
    void Describe(Attempt::Outcome outcome);

    rf::Ref<game::GameUI> ui_; // the screen controller of the attempt being watched
    bool ended_ = false;
    double startTime_ = 0;
    int finished_ = 0, dead_ = 0;
    double seconds_ = 0;
    Attempt last_;
};

// "attempt 3: level 1 dead rings 12/46 score 12 best 12 time 4.60 s", and " revived" after
// an attempt in which the ball was revived
std::string AttemptLine(int number, const Attempt& attempt);
// "<mode>: 12 attempts, 2 finished, 10 dead, best score 99, 77.28 game seconds, 3764 frames, seed 5"
std::string SummaryLine(const char* mode, const AttemptWatcher& watcher, int best, long frames,
                        uint64_t seed);

} // namespace app
