#include "app/CommandLine.hpp"

#include <charconv>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace app {
namespace {

template <class T>
T ParseNumber(std::string_view flag, std::string_view text, T minimum) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < minimum)
        throw UsageError(std::string(flag) + " needs a whole number of at least " + std::to_string(minimum) +
                         ", got '" + std::string(text) + "'");
    return value;
}

void ParseWindowSize(std::string_view text, Options& options) {
    const size_t x = text.find('x');
    if (x == std::string_view::npos)
        throw UsageError("--window needs WIDTHxHEIGHT, got '" + std::string(text) + "'");
    options.windowWidth = ParseNumber<int>("--window", text.substr(0, x), 64);
    options.windowHeight = ParseNumber<int>("--window", text.substr(x + 1), 64);
}

// X,Y,W,H in pixels of the window, which it must fit inside.
SimulatedSafeArea ParseSafeArea(std::string_view text) {
    int values[4] = {0, 0, 0, 0};
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = i < 3 ? text.find(',', start) : text.size();
        if (comma == std::string_view::npos || (i == 3 && text.find(',', start) != std::string_view::npos))
            throw UsageError("--safe-area needs X,Y,W,H in pixels, got '" + std::string(text) + "'");
        values[i] = ParseNumber<int>("--safe-area", text.substr(start, comma - start), i < 2 ? 0 : 1);
        start = comma + 1;
    }
    return {values[0], values[1], values[2], values[3]};
}

// The window takes the shape asked for; a safe area must lie inside the window it is for.
void FitScreen(Options& options) {
    if (options.orientation) {
        const bool wide = *options.orientation == ScreenShape::Landscape;
        if ((options.windowWidth > options.windowHeight) != wide)
            std::swap(options.windowWidth, options.windowHeight);
    }
    if (const auto& area = options.safeArea; area && (int64_t(area->x) + area->width > options.windowWidth ||
                                                      int64_t(area->y) + area->height > options.windowHeight))
        throw UsageError("--safe-area " + std::to_string(area->x) + "," + std::to_string(area->y) + "," +
                         std::to_string(area->width) + "," + std::to_string(area->height) +
                         " does not fit the " + std::to_string(options.windowWidth) + "x" +
                         std::to_string(options.windowHeight) + " window");
}

// A replay brings its own seed and pointer and runs on the manual clock: options that would
// change any of those are refused rather than quietly ignored.
void CheckReplay(const Options& options) {
    if (options.command != Command::Play || options.replay.empty()) return;
    if (!options.headless) throw UsageError("--replay plays back headless: add --headless");
    if (options.autoplay) throw UsageError("--replay and --autoplay both drive the pointer: choose one");
    if (options.seed) throw UsageError("--replay takes its seed from the file: drop --seed");
    if (options.clock == ClockKind::Real)
        throw UsageError("--replay runs on the manual clock: drop --clock real");
    if (options.frames) throw UsageError("--replay runs as many frames as the file names: drop --frames");
    if (options.safeArea || options.orientation)
        throw UsageError(
            "--replay plays on the screen it was recorded on: drop --safe-area and --orientation");
    if (!options.screenshot.empty()) throw UsageError("--replay does not take --screenshot");
    if (!options.record.empty() && options.record.lexically_normal() == options.replay.lexically_normal())
        throw UsageError("--record would overwrite the file being replayed");
}

} // namespace

Options ParseCommandLine(int argc, const char* const* argv) {
    Options options;
    std::vector<std::string_view> args(argv + 1, argv + argc);
    size_t i = 0;
    if (!args.empty() && (args[0] == "prefs" || args[0] == "tower")) {
        options.command = args[0] == "prefs" ? Command::Prefs : Command::Tower;
        i = 1;
    }
    auto value = [&](std::string_view flag) -> std::string_view {
        if (i + 1 >= args.size()) throw UsageError(std::string(flag) + " needs a value");
        return args[++i];
    };
    for (; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        const bool play = options.command == Command::Play;
        if (arg == "--help" || arg == "-h")
            options.command = Command::Help;
        else if (arg == "--version")
            options.command = Command::Version;
        else if (arg == "--data-dir")
            options.dataDir = std::string(value(arg));
        else if (arg == "--seed")
            options.seed = ParseNumber<uint64_t>(arg, value(arg), 0);
        else if (play && arg == "--headless")
            options.headless = true;
        else if (play && arg == "--frames")
            options.frames = ParseNumber<long>(arg, value(arg), 1);
        else if (play && arg == "--clock") {
            const std::string_view kind = value(arg);
            if (kind != "real" && kind != "manual") throw UsageError("--clock is 'real' or 'manual'");
            options.clock = kind == "real" ? ClockKind::Real : ClockKind::Manual;
        } else if (play && arg == "--window")
            ParseWindowSize(value(arg), options);
        else if (play && arg == "--fullscreen")
            options.fullscreen = true;
        else if (play && arg == "--screenshot")
            options.screenshot = std::string(value(arg));
        else if (play && arg == "--after-frames")
            options.screenshotAfterFrames = ParseNumber<long>(arg, value(arg), 1);
        else if (play && arg == "--autoplay")
            options.autoplay = ParseNumber<int>(arg, value(arg), 1);
        else if (play && arg == "--record")
            options.record = std::string(value(arg));
        else if (play && arg == "--replay")
            options.replay = std::string(value(arg));
        else if (play && arg == "--safe-area")
            options.safeArea = ParseSafeArea(value(arg));
        else if (play && arg == "--orientation") {
            const std::string_view shape = value(arg);
            if (shape != "portrait" && shape != "landscape")
                throw UsageError("--orientation is 'portrait' or 'landscape'");
            options.orientation = shape == "portrait" ? ScreenShape::Portrait : ScreenShape::Landscape;
        } else if (options.command == Command::Prefs && arg == "--reset")
            options.reset = true;
        else if (options.command == Command::Tower && arg == "--level")
            options.level = ParseNumber<int>(arg, value(arg), 1);
        else
            throw UsageError("unknown argument '" + std::string(arg) + "'");
    }
    CheckReplay(options);
    FitScreen(options);
    return options;
}

const char* UsageText() {
    return R"(usage: ringfall [options]                 play (a window, or headless when there is no display)
       ringfall prefs [--data-dir DIR] [--reset] list (or clear) the stored preferences
       ringfall tower --level L [--seed S]       print a level's tower as JSON
options:
  --headless            run without a window
  --frames N            headless: stop after N frames
  --clock real|manual   headless: real time, or 1/60 s per frame as fast as possible (default)
  --seed S              seed every random draw, so a run repeats exactly
  --data-dir DIR        where preferences, logs and reports live
                        (default $XDG_DATA_HOME/ringfall or ~/.local/share/ringfall)
  --window WxH          window size (default 540x960)
  --fullscreen          fill the screen
  --orientation portrait|landscape
                        turn the screen as a phone would (the window's sides swap to fit)
  --safe-area X,Y,W,H   simulate a phone's notch and bars: only this part of the window, in
                        pixels from its bottom-left corner, is safe for the screens (headless:
                        the same share of the 1080x1920 screen)
  --screenshot FILE.png --after-frames N   save a picture of frame N, then quit
  --autoplay N          a bot plays N level attempts
  --record FILE         any mode: write the seed, the starting preferences and every press and
                        release with its frame number (and each frame's length on a real clock)
  --replay FILE         with --headless: play FILE back through the pointer on the manual clock
                        and print attempt lines and a summary as --autoplay does. FILE is text:
                        'seed S', then 'FRAME down X Y' / 'FRAME up X Y' (pixels of a 540x960
                        screen, frames from 1), optional 'FRAME dt SECONDS' and 'FRAME end'
  --help, --version
)";
}

} // namespace app
