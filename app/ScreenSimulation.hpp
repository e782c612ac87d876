#pragma once
// A phone's notch and rotation on the desktop, from --orientation and --safe-area, so the way
// the screens fit round them can be seen in a window and checked headless.
#include "app/CommandLine.hpp"
#include "platform/render/Window.hpp"

namespace app {

// The window a run opens: the size and shape asked for, with the simulated safe area turned
// into insets from its edges (kept when the window is resized).
rf::WindowDesc WindowFor(const Options& options);

// Headless runs: the engine's screen (1080 x 1920, or turned) with the same share of it safe
// as --safe-area gives the window. Without either option the screen is left as it is.
void SimulateHeadlessScreen(const Options& options);

} // namespace app
