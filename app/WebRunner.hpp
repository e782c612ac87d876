#pragma once
// The browser runner: the game on the page's canvas, one engine frame per animation frame of
// the browser, paused while the page is hidden, its progress kept in the browser's storage.
#include "app/CommandLine.hpp"

namespace app {

// Where the web build's preferences, log and reports live in the page's in-memory files.
inline constexpr const char* kWebDataDir = "/ringfall";
// Where the packed data files are (stacks, skins, settings).
inline constexpr const char* kWebContentDir = "/content";

// Sets the game up and hands it to the browser's frame loop; returns at once with 0, or with
// 1 after telling the page why the game cannot run (no WebGL 2, bad packed content).
int RunWeb(const Options& options);

} // namespace app
