#pragma once
// The ringfall command line: what to run and with which settings.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace app {

enum class Command { Play, Prefs, Tower, Icon, Help, Version };
enum class ClockKind { Manual, Real };

struct Options {
    Command command = Command::Play;
    bool headless = false;
    std::optional<long> frames; // headless: stop after this many frames
    std::optional<uint64_t> seed;
    std::filesystem::path dataDir;  // empty: the default data directory
    std::optional<ClockKind> clock; // headless default: manual
    int windowWidth = 540, windowHeight = 960;
    bool fullscreen = false;
    std::filesystem::path screenshot;
    long screenshotAfterFrames = 60;
    std::optional<int> autoplay;   // number of level attempts
    std::filesystem::path record;  // write the run's seed and pointer events here
    std::filesystem::path replay;  // headless: play a recorded run back
    bool reset = false;            // prefs --reset
    int level = 1;                 // tower --level
    int iconSize = 512;            // icon --size
    std::string iconTheme;         // icon --theme (empty: the first theme)
    std::filesystem::path iconOut; // icon --out
    // Print how long the first drawn frame of the game took from start-up, then quit.
    bool startupReport = false;
    std::chrono::steady_clock::time_point startedAt = std::chrono::steady_clock::now();
};

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws UsageError with a one-line reason.
Options ParseCommandLine(int argc, const char* const* argv);
const char* UsageText();

} // namespace app
