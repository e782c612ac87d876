#pragma once
// The autoplay bot: plays level attempts through the real screens (taps to start, holds and
// releases over the tower, lets the revive offer go, taps the finish and game-over panels) and
// prints one line per attempt and a summary. A run with one seed repeats exactly.
#include "app/CommandLine.hpp"

namespace app {

// Plays options.autoplay attempts on the manual clock: headless, or in a window when a display
// is there and a screenshot is asked for. Progress is kept in memory only, so the player's
// stored levels and scores are neither used nor changed.
int RunAutoplay(const Options& options);

} // namespace app
