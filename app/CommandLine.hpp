#pragma once
// The ringfall command line: what to run and with which settings.
#include "platform/services/ServiceOverrides.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// Upper bounds of what a command line may ask for: about 46 hours of frames at 60 a second,
// a hundred thousand attempts, the largest GL surface side, an icon of 64 MB of pixels.
inline constexpr long kMaxFrames = 10'000'000;
inline constexpr int kMaxAttempts = 100'000;
inline constexpr int kMaxWindowSide = 16384;
inline constexpr int kMaxIconSize = 4096;

enum class Command { Play, Prefs, Tower, Icon, Help, Version };
// Browser: real time in a page, whose animation frames pace the loop (nothing blocks there).
enum class ClockKind { Manual, Real, Browser };
enum class ScreenShape { Portrait, Landscape };
// How the autoplay bot plays a level. Glance: holds while the part straight under the ball is
// breakable. Careful: holds while the ball's way down is clear for a few rings, the tower's
// turn allowed for, as a careful player would. Hold: holds from the start to the end.
enum class BotPlay { Glance, Careful, Hold };

// A phone's safe area simulated on the desktop: pixels of the window (origin bottom-left).
struct SimulatedSafeArea {
    int x = 0, y = 0, width = 0, height = 0;
};

// A picture a run saves: the file, and the frame (counted from 1) it shows.
struct Screenshot {
    std::filesystem::path file;
    long afterFrames = 60;
};

// The slowest reaction the bot is given: a second, far beyond a player's.
inline constexpr int kMaxReactionMs = 1000;

struct Options {
    Command command = Command::Play;
    bool headless = false;
    std::optional<long> frames; // headless: stop after this many frames
    std::optional<uint64_t> seed;
    std::filesystem::path dataDir;  // empty: the default data directory
    std::optional<ClockKind> clock; // headless default: manual
    int windowWidth = 540, windowHeight = 960;
    bool fullscreen = false;
    // --screenshot FILE --after-frames N, once or as several pairs (the first --after-frames
    // goes with the first --screenshot); the run quits after the last picture.
    std::vector<Screenshot> screenshots;
    std::optional<int> autoplay;    // number of level attempts
    std::optional<int> startLevel;  // autoplay --level: the bot's first level
    int reactionMs = 0;             // autoplay: the bot acts on what it saw this long ago
    bool revive = true;             // autoplay: the bot asks for the revive advert
    std::optional<BotPlay> botPlay; // autoplay --bot; unset: glance, careful in a watched window
    std::filesystem::path record;   // write the run's seed and pointer events here
    std::filesystem::path replay;   // headless: play a recorded run back
    bool fps = false;               // the frame-time overlay
    bool reset = false;             // prefs --reset
    int level = 1;                  // tower --level
    int iconSize = 512;             // icon --size
    std::string iconTheme;          // icon --theme (empty: the first theme)
    std::filesystem::path iconOut;  // icon --out
    // How the simulated adverts, consent and attribution behave in this run: a settings file
    // over the shipped and data-directory settings, then the flags over both.
    std::filesystem::path settingsFile;
    rf::ServiceOverrides services;
    std::vector<std::string> serviceArgs; // the service flags as given, for a recording
    // The screen turned to this shape (the window's sides swapped when they do not fit it).
    std::optional<ScreenShape> orientation;
    // The part of the window clear of simulated notches and bars; kept at the same distance
    // from each edge when the window is resized.
    std::optional<SimulatedSafeArea> safeArea;
    // Print how long the first drawn frame, and the first drawn frame of the game, took from
    // start-up, then quit.
    bool startupReport = false;
    std::chrono::steady_clock::time_point startedAt = std::chrono::steady_clock::now();
};

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws UsageError with a one-line reason.
Options ParseCommandLine(int argc, const char* const* argv);
// Whether arg is one of the service flags (--ads-..., --consent..., --attribution) and takes a value.
bool IsServiceFlag(std::string_view arg, bool& takesValue);
// Applies service flags and their values (as IsServiceFlag splits them); throws UsageError.
void ParseServiceFlags(const std::vector<std::string>& args, rf::ServiceOverrides& out);
std::string UsageText();

} // namespace app
