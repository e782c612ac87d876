#include "app/CommandLine.hpp"

#include <charconv>
#include <string_view>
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
    if (!options.screenshot.empty()) throw UsageError("--replay does not take --screenshot");
    if (!options.record.empty() && options.record.lexically_normal() == options.replay.lexically_normal())
        throw UsageError("--record would overwrite the file being replayed");
}

} // namespace

Options ParseCommandLine(int argc, const char* const* argv) {
    Options options;
    std::vector<std::string_view> args(argv + 1, argv + argc);
    size_t i = 0;
    if (!args.empty() && (args[0] == "prefs" || args[0] == "tower" || args[0] == "icon")) {
        options.command = args[0] == "prefs"   ? Command::Prefs
                          : args[0] == "tower" ? Command::Tower
                                               : Command::Icon;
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
        else if (play && arg == "--startup-report")
            options.startupReport = true;
        else if (play && arg == "--replay")
            options.replay = std::string(value(arg));
        else if (options.command == Command::Prefs && arg == "--reset")
            options.reset = true;
        else if (options.command == Command::Tower && arg == "--level")
            options.level = ParseNumber<int>(arg, value(arg), 1);
        else if (options.command == Command::Icon && arg == "--size")
            options.iconSize = ParseNumber<int>(arg, value(arg), 16);
        else if (options.command == Command::Icon && arg == "--theme")
            options.iconTheme = std::string(value(arg));
        else if (options.command == Command::Icon && arg == "--out")
            options.iconOut = std::string(value(arg));
        else
            throw UsageError("unknown argument '" + std::string(arg) + "'");
    }
    CheckReplay(options);
    return options;
}

const char* UsageText() {
    return R"(usage: ringfall [options]                 play (a window, or headless when there is no display)
       ringfall prefs [--data-dir DIR] [--reset] list (or clear) the stored preferences
       ringfall tower --level L [--seed S]       print a level's tower as JSON
       ringfall icon --size PX --out FILE.png [--theme NAME]   draw the app icon (the web build's)
options:
  --headless            run without a window
  --frames N            headless: stop after N frames
  --clock real|manual   headless: real time, or 1/60 s per frame as fast as possible (default)
  --seed S              seed every random draw, so a run repeats exactly
  --data-dir DIR        where preferences, logs and reports live
                        (default $XDG_DATA_HOME/ringfall or ~/.local/share/ringfall)
  --window WxH          window size (default 540x960)
  --fullscreen          fill the screen
  --screenshot FILE.png --after-frames N   save a picture of frame N, then quit
  --startup-report      print the time from start-up to the first drawn frame of the game, then quit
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
