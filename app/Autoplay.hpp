#pragma once
// The autoplay bot: plays level attempts through the real screens (taps to start, holds and
// releases over the tower, lets the revive offer go, taps the finish and game-over panels) and
// prints one line per attempt and a summary. A run with one seed repeats exactly.
#include "app/CommandLine.hpp"

namespace app {

// Plays options.autoplay attempts: in a window at real speed when a display is there (an
// attract mode), otherwise (or for a screenshot) on the manual clock as fast as it can.
// Progress is kept in memory only, so the player's stored levels and scores are neither used
// nor changed; options.startLevel sets the first level.
int RunAutoplay(const Options& options);

} // namespace app
