#pragma once
// The ringfall command line: what to run and with which settings.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace app {

// Upper bounds of what a command line may ask for: about 46 hours of frames at 60 a second,
// a hundred thousand attempts, the largest GL surface side, an icon of 64 MB of pixels.
inline constexpr long kMaxFrames = 10'000'000;
inline constexpr int kMaxAttempts = 100'000;
inline constexpr int kMaxWindowSide = 16384;
inline constexpr int kMaxIconSize = 4096;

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
};

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws UsageError with a one-line reason.
Options ParseCommandLine(int argc, const char* const* argv);
const char* UsageText();

} // namespace app
