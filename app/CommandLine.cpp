/*
 * Turns the program's arguments into one Options value, or throws UsageError with a message for
 * the person who typed them. ParseCommandLine walks the arguments once from left to right, filling
 * in options and setting screenshots and service flags aside as lists. After the walk the lists
 * are paired and parsed, and then the checks between flags run, so conflicts are found whatever
 * order the flags came in. ParseServiceFlags and IsServiceFlag can also be called by themselves,
 * and UsageText builds the help.
 */
#include "app/CommandLine.hpp"

#include "platform/core/JsonFieldReader.hpp"

#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

namespace app {
namespace {

// An argument as a message shows it: a short prefix, control characters escaped.
std::string Shown(std::string_view text) {
    // The outer quote characters that QuoteShort puts round the text are cut off and replaced by
    // single quotes. This relies on the result being at least two characters long.
    const std::string quoted = rf::QuoteShort(text, 40);
    return "'" + quoted.substr(1, quoted.size() - 2) + "'";
}

// Reads a whole number of type T and refuses anything outside minimum to maximum, both included.
// from_chars skips no spaces and takes no plus sign, and a number too large for T comes back as an
// error instead of wrapping round.
template <class T>
T ParseNumber(std::string_view flag, std::string_view text, T minimum, T maximum) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses trailing text: for "12x" the parse succeeds with 12 but stops at the x.
    // Empty text is caught by the error code.
    if (error != std::errc() || end != text.data() + text.size() || value < minimum || value > maximum)
        throw UsageError(std::string(flag) + " needs a whole number from " + std::to_string(minimum) +
                         " to " + std::to_string(maximum) + ", got " + Shown(text));
    return value;
}

// strtod, not from_chars: the web toolchain's library has no floating-point from_chars.
double ParseReal(std::string_view flag, std::string_view text, double minimum, double maximum,
                 std::string_view range) {
    // strtod needs a terminating zero, which a string_view does not promise, so it works on a
    // copy.
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // Empty text needs its own test, since strtod would stop at its start, which is also its end,
    // and give 0. strtod also reads "inf" and "nan"; isfinite is what stops NaN, as both range
    // comparisons are false for it. The range argument is wording for the message only and has to
    // be kept in step with minimum and maximum by hand.
    if (copy.empty() || end != copy.c_str() + copy.size() || !std::isfinite(value) || value < minimum ||
        value > maximum)
        throw UsageError(std::string(flag) + " needs a number from " + std::string(range) + ", got " +
                         Shown(text));
    return value;
}

struct ServiceFlag {
    std::string_view name;
    bool takesValue;
};
// Decides which arguments count as service flags and whether the next argument belongs to them. A
// new entry also needs a branch in ApplyServiceFlag, or it would be accepted and do nothing. The
// array size must match the list: a larger one would add entries with an empty name, which an
// empty argument would match.
constexpr std::array<ServiceFlag, 10> kServiceFlags{{
    {"--ads-fill", true},
    {"--ads-latency", true},
    {"--ads-length", true},
    {"--ads-init-never", false},
    {"--ads-load-error", true},
    {"--ads-show-error", true},
    {"--consent", true},
    {"--consent-update-error", false},
    {"--consent-form-error", false},
    {"--attribution", true},
}};

// Expects a flag already found in kServiceFlags, as there is no final else to report an unknown
// one. value is empty for the flags that take none, and their branches do not read it.
void ApplyServiceFlag(std::string_view flag, std::string_view value, rf::ServiceOverrides& out) {
    // Called from the two branches that take slot lists, so other values are not parsed as slot
    // names.
    const auto slots = [&] {
        std::optional<std::vector<rf::AdSlot>> list = rf::ServiceOverrides::ParseSlots(value);
        if (!list)
            throw UsageError(std::string(flag) + " needs slot names (appOpen, banner, interstitial, "
                                                 "interstitialOpen, rewarded) joined by commas, or 'all'");
        return *list;
    };
    if (flag == "--ads-fill") {
        out.adsFillRate = float(ParseReal(flag, value, 0.0, 1.0, "0 to 1"));
    } else if (flag == "--ads-latency") {
        out.adsLatencySeconds = ParseReal(flag, value, 0.0, 600.0, "0 to 600 (seconds)");
    } else if (flag == "--ads-length") {
        out.adsLengthSeconds = ParseReal(flag, value, 0.5, 600.0, "0.5 to 600 (seconds)");
    } else if (flag == "--ads-init-never") {
        out.adsInitNeverCompletes = true;
    } else if (flag == "--ads-load-error") {
        out.adsLoadErrorSlots = slots();
    } else if (flag == "--ads-show-error") {
        out.adsShowErrorSlots = slots();
    } else if (flag == "--consent") {
        out.consent = rf::ServiceOverrides::ParseConsent(value);
        // An empty result from ParseConsent means the word was not recognised; --attribution below
        // is tested the same way.
        if (!out.consent) throw UsageError("--consent is 'required', 'not-required' or 'obtained'");
    } else if (flag == "--consent-update-error") {
        out.consentUpdateError = true;
    } else if (flag == "--consent-form-error") {
        out.consentFormError = true;
    } else if (flag == "--attribution") {
        out.attributionConversion = rf::ServiceOverrides::ParseAttribution(value);
        if (!out.attributionConversion) throw UsageError("--attribution is 'success' or 'failure'");
    }
}

// Splits at the first lower-case x, so "540x960" gives 540 and 960. In "540x960x2" the height
// would be "960x2", which ParseNumber refuses because of the text left over.
void ParseWindowSize(std::string_view text, Options& options) {
    const size_t x = text.find('x');
    if (x == std::string_view::npos) throw UsageError("--window needs WIDTHxHEIGHT, got " + Shown(text));
    options.windowWidth = ParseNumber<int>("--window", text.substr(0, x), 64, kMaxWindowSide);
    options.windowHeight = ParseNumber<int>("--window", text.substr(x + 1), 64, kMaxWindowSide);
}

// X,Y,W,H in pixels of the window, which it must fit inside.
SimulatedSafeArea ParseSafeArea(std::string_view text) {
    int values[4] = {0, 0, 0, 0};
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        // The first three values end at a comma and the last at the end of the text. For
        // "0,40,540,880" the values start at 0, 2, 5 and 9.
        const size_t comma = i < 3 ? text.find(',', start) : text.size();
        // The second half catches a fifth value: once the last number is reached, another comma is
        // an error.
        if (comma == std::string_view::npos || (i == 3 && text.find(',', start) != std::string_view::npos))
            throw UsageError("--safe-area needs X,Y,W,H in pixels, got " + Shown(text));
        // X and Y may be 0, but width and height must be at least 1, so an empty area is refused
        // here.
        values[i] =
            ParseNumber<int>("--safe-area", text.substr(start, comma - start), i < 2 ? 0 : 1, kMaxWindowSide);
        start = comma + 1;
    }
    return {values[0], values[1], values[2], values[3]};
}

// The window takes the shape asked for; a safe area must lie inside the window it is for.
void FitScreen(Options& options) {
    // This comes before the safe area test, so the area is measured against the turned window. A
    // 540x960 window asked to be landscape becomes 960x540; one that already has the shape keeps
    // its sides, and a square looks the same either way.
    if (options.orientation) {
        const bool wide = *options.orientation == ScreenShape::Landscape;
        if ((options.windowWidth > options.windowHeight) != wide)
            std::swap(options.windowWidth, options.windowHeight);
    }
    // The sums are made in 64 bits so that they cannot overflow an int. Touching the edge is
    // allowed: in a window 960 high, y 40 with height 920 fits, while y 100 with height 900
    // reaches 1000 and is refused.
    if (const auto& area = options.safeArea; area && (int64_t(area->x) + area->width > options.windowWidth ||
                                                      int64_t(area->y) + area->height > options.windowHeight))
        throw UsageError("--safe-area " + std::to_string(area->x) + "," + std::to_string(area->y) + "," +
                         std::to_string(area->width) + "," + std::to_string(area->height) +
                         " does not fit the " + std::to_string(options.windowWidth) + "x" +
                         std::to_string(options.windowHeight) + " window");
}

// The k-th --after-frames goes with the k-th --screenshot; a single picture may leave its
// frame to the default.
std::vector<Screenshot> PairScreenshots(const std::vector<std::string_view>& files,
                                        const std::vector<long>& frames) {
    // Tested before the counts are compared, so that frames without a picture get the more helpful
    // message.
    if (files.empty() && !frames.empty()) throw UsageError("--after-frames needs --screenshot FILE.png");
    // Two pictures with one frame are refused, because nothing says which picture the frame
    // belongs to.
    if (frames.size() != files.size() && !(files.size() == 1 && frames.empty()))
        throw UsageError("give each --screenshot its own --after-frames (" + std::to_string(files.size()) +
                         " pictures, " + std::to_string(frames.size()) + " frames)");
    std::vector<Screenshot> shots;
    for (size_t i = 0; i < files.size(); ++i) {
        // Compares with the pictures before it, by the text of the normalised path: "a.png" and
        // "./a.png" count as the same file. The disk is not looked at, so the files need not exist
        // yet.
        for (size_t j = 0; j < i; ++j)
            if (std::filesystem::path(files[j]).lexically_normal() ==
                std::filesystem::path(files[i]).lexically_normal())
                throw UsageError("--screenshot " + Shown(files[i]) + " is given twice");
        // Pairs keep the order of the command line; they are not sorted by frame here.
        shots.push_back({std::string(files[i]), frames.empty() ? Screenshot{}.afterFrames : frames[i]});
    }
    return shots;
}

// A replay brings its own seed and pointer and runs on the manual clock: options that would
// change any of those are refused rather than quietly ignored.
void CheckReplay(const Options& options) {
    // Help, version and the other commands leave here, so a clash between play flags does not keep
    // the help from being shown.
    if (options.command != Command::Play || options.replay.empty()) return;
    if (!options.headless) throw UsageError("--replay plays back headless: add --headless");
    if (options.autoplay) throw UsageError("--replay and --autoplay both drive the pointer: choose one");
    if (options.seed) throw UsageError("--replay takes its seed from the file: drop --seed");
    // Asking for the manual clock by name is accepted, as a replay runs on it anyway.
    if (options.clock == ClockKind::Real)
        throw UsageError("--replay runs on the manual clock: drop --clock real");
    if (options.frames) throw UsageError("--replay runs as many frames as the file names: drop --frames");
    if (options.safeArea || options.orientation)
        throw UsageError(
            "--replay plays on the screen it was recorded on: drop --safe-area and --orientation");
    if (!options.screenshots.empty()) throw UsageError("--replay does not take --screenshot");
    // Recording during a replay is allowed as long as it goes to another file. The paths are
    // compared as normalised text, as for screenshots.
    if (!options.record.empty() && options.record.lexically_normal() == options.replay.lexically_normal())
        throw UsageError("--record would overwrite the file being replayed");
    // The first entry is a flag name and not a value, because ParseCommandLine stores the name
    // ahead of its value.
    if (!options.serviceArgs.empty())
        throw UsageError("--replay takes the advert and consent flags from the file: drop " +
                         options.serviceArgs.front());
}

// The bot's flags steer the bot: without it they would be quietly ignored.
void CheckBotFlags(const Options& options) {
    if (options.command != Command::Play || options.autoplay) return;
    // Names the first misplaced flag in this order, not the order typed. The reaction time is
    // judged by its value, so --reaction-ms 0 passes without the bot, while --bot glance is
    // noticed although it names a default.
    const char* flag = options.startLevel        ? "--level"
                       : options.reactionMs != 0 ? "--reaction-ms"
                       : !options.revive         ? "--no-revive"
                       : options.botPlay         ? "--bot"
                                                 : nullptr;
    if (flag) throw UsageError(std::string(flag) + " steers the autoplay bot: add --autoplay N");
}

} // namespace

// takesValue is written only when the flag is found, so callers give it a starting value.
bool IsServiceFlag(std::string_view arg, bool& takesValue) {
    for (const ServiceFlag& flag : kServiceFlags)
        if (flag.name == arg) {
            takesValue = flag.takesValue;
            return true;
        }
    return false;
}

// Reads a flat list in which a value follows the flag it belongs to. With "--ads-fill", "0",
// "--ads-init-never", the first turn uses two entries and the second starts at index 2. A flag
// given twice keeps the later value. Settings made before a bad entry stay in out when this
// throws.
void ParseServiceFlags(const std::vector<std::string>& args, rf::ServiceOverrides& out) {
    for (size_t i = 0; i < args.size(); ++i) {
        bool takesValue = false;
        if (!IsServiceFlag(args[i], takesValue)) throw UsageError("unknown service flag " + Shown(args[i]));
        // Whatever comes next is taken as the value, even if it looks like a flag; the flag's own
        // parser then judges it.
        if (takesValue && i + 1 >= args.size()) throw UsageError(Shown(args[i]) + " needs a value");
        ApplyServiceFlag(args[i], takesValue ? std::string_view(args[i + 1]) : std::string_view(), out);
        if (takesValue) ++i;
    }
}

// Needs argc to be at least 1, since the arguments are read from argv + 1. The views made here
// point into argv and last for this call, while the paths and texts put into the result are
// copies.
Options ParseCommandLine(int argc, const char* const* argv) {
    Options options;
    std::vector<std::string_view> shotFiles;
    std::vector<long> shotFrames;
    std::vector<std::string_view> args(argv + 1, argv + argc);
    size_t i = 0;
    // A command word counts only in first place; later on it is an unknown argument. Without one,
    // the command keeps its default from Options.
    if (!args.empty() && (args[0] == "prefs" || args[0] == "tower" || args[0] == "icon")) {
        options.command = args[0] == "prefs"   ? Command::Prefs
                          : args[0] == "tower" ? Command::Tower
                                               : Command::Icon;
        i = 1;
    }
    // Moves i on to the value, and the loop's own step then passes it. Each call uses up another
    // argument, so a branch must call it just once per value.
    auto value = [&](std::string_view flag) -> std::string_view {
        if (i + 1 >= args.size()) throw UsageError(std::string(flag) + " needs a value");
        return args[++i];
    };
    for (; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Worked out again for each argument because --help and --version change the command: the
        // play flags are not recognised after them. It also lets --level mean the bot's first
        // level in play and the level to print for the tower command.
        const bool play = options.command == Command::Play;
        if (arg == "--help" || arg == "-h")
            options.command = Command::Help;
        else if (arg == "--version")
            options.command = Command::Version;
        else if (arg == "--data-dir")
            options.dataDir = std::string(value(arg));
        else if (arg == "--seed")
            options.seed = ParseNumber<uint64_t>(arg, value(arg), 0, UINT64_MAX);
        else if (play && arg == "--headless")
            options.headless = true;
        else if (play && arg == "--frames")
            options.frames = ParseNumber<long>(arg, value(arg), 1, kMaxFrames);
        else if (play && arg == "--clock") {
            // Kept in a local because it is compared several times, and a second call to value
            // would take the next argument.
            const std::string_view kind = value(arg);
            if (kind != "real" && kind != "manual") throw UsageError("--clock is 'real' or 'manual'");
            options.clock = kind == "real" ? ClockKind::Real : ClockKind::Manual;
        } else if (play && arg == "--window")
            ParseWindowSize(value(arg), options);
        else if (play && arg == "--fullscreen")
            options.fullscreen = true;
        else if (play && arg == "--screenshot")
            shotFiles.emplace_back(value(arg));
        else if (play && arg == "--after-frames")
            shotFrames.push_back(ParseNumber<long>(arg, value(arg), 1, kMaxFrames));
        else if (play && arg == "--autoplay")
            options.autoplay = ParseNumber<int>(arg, value(arg), 1, kMaxAttempts);
        else if (play && arg == "--level")
            options.startLevel = ParseNumber<int>(arg, value(arg), 1, INT_MAX);
        else if (play && arg == "--reaction-ms")
            options.reactionMs = ParseNumber<int>(arg, value(arg), 0, kMaxReactionMs);
        else if (play && arg == "--no-revive")
            options.revive = false;
        else if (play && arg == "--bot") {
            const std::string_view how = value(arg);
            if (how != "glance" && how != "careful" && how != "hold")
                throw UsageError("--bot is 'glance', 'careful' or 'hold'");
            // Other words were refused above, so the last case can only be glance.
            options.botPlay = how == "hold"      ? BotPlay::Hold
                              : how == "careful" ? BotPlay::Careful
                                                 : BotPlay::Glance;
        } else if (play && arg == "--record")
            options.record = std::string(value(arg));
        else if (play && arg == "--startup-report")
            options.startupReport = true;
        else if (play && arg == "--replay")
            options.replay = std::string(value(arg));
        else if (play && arg == "--settings")
            options.settingsFile = std::string(value(arg));
        else if (bool takesValue = false; play && IsServiceFlag(arg, takesValue)) {
            // Kept as text, name first and then value, which is the form ParseServiceFlags reads.
            // CheckReplay also needs the list to tell whether such flags were given.
            options.serviceArgs.emplace_back(arg);
            // A missing value is reported here, but a bad one only after the loop, when the list
            // is parsed.
            if (takesValue) options.serviceArgs.emplace_back(value(arg));
        } else if (play && arg == "--safe-area")
            options.safeArea = ParseSafeArea(value(arg));
        else if (play && arg == "--orientation") {
            const std::string_view shape = value(arg);
            if (shape != "portrait" && shape != "landscape")
                throw UsageError("--orientation is 'portrait' or 'landscape'");
            // Only noted here; FitScreen turns the window once its final size is known, so
            // --window may come before or after.
            options.orientation = shape == "portrait" ? ScreenShape::Portrait : ScreenShape::Landscape;
        } else if (play && arg == "--fps")
            options.fps = true;
        else if (options.command == Command::Prefs && arg == "--reset")
            options.reset = true;
        else if (options.command == Command::Tower && arg == "--level")
            options.level = ParseNumber<int>(arg, value(arg), 1, INT_MAX);
        else if (options.command == Command::Icon && arg == "--size")
            options.iconSize = ParseNumber<int>(arg, value(arg), 16, kMaxIconSize);
        else if (options.command == Command::Icon && arg == "--theme")
            options.iconTheme = std::string(value(arg));
        else if (options.command == Command::Icon && arg == "--out")
            options.iconOut = std::string(value(arg));
        else
            throw UsageError("unknown argument " + Shown(arg));
    }
    // Pairing waits for the end of the loop, as an --after-frames may stand before its
    // --screenshot. It has to come before CheckReplay, which looks at options.screenshots.
    options.screenshots = PairScreenshots(shotFiles, shotFrames);
    ParseServiceFlags(options.serviceArgs, options.services);
    CheckReplay(options);
    CheckBotFlags(options);
    // Comes after the other checks and may swap the window's sides, so windowWidth and
    // windowHeight are final only from here on.
    FitScreen(options);
    return options;
}

// The raw strings print as they stand, line breaks and indents included. Limits and defaults are
// typed out by hand, so a change to kMaxFrames, kMaxAttempts, kMaxReactionMs, kMaxIconSize or
// kMaxWindowSide has to be made in this text too.
std::string UsageText() {
    std::string text =
        R"(usage: ringfall [options]                 play (a window, or headless when there is no display)
       ringfall prefs [--data-dir DIR] [--reset] list (or clear) the stored preferences
       ringfall tower --level L [--seed S]       print a level's tower as JSON (levels past 300
                                                 build level 300's tower)
       ringfall icon --size PX --out FILE.png [--theme NAME]   draw the app icon (the web build's;
                                                 16 to 4096 pixels)
options:
  --headless            run without a window
  --frames N            headless: stop after N frames (at most 10000000)
  --clock real|manual   headless: real time, or 1/60 s per frame as fast as possible (default)
  --seed S              seed every random draw, so a run repeats exactly
  --data-dir DIR        where preferences, logs and reports live
                        (default $XDG_DATA_HOME/ringfall or ~/.local/share/ringfall)
  --window WxH          window size (default 540x960; each side 64 to 16384)
  --fullscreen          fill the screen
  --orientation portrait|landscape
                        turn the screen as a phone would (the window's sides swap to fit)
  --safe-area X,Y,W,H   simulate a phone's notch and bars: only this part of the window, in
                        pixels from its bottom-left corner, is safe for the screens (headless:
                        the same share of the 1080x1920 screen)
  --screenshot FILE.png --after-frames N   save a picture of frame N, then quit; give several
                        pairs to save several frames of one run (it quits after the last)
  --startup-report      print the times from start-up to the first drawn frame and to the first
                        drawn frame of the game, then quit
  --fps                 show the frame time and rate (also "display": {"frameTime": true} in
                        <data-dir>/settings.json)
  --autoplay N          a bot plays N level attempts, at most 100000 (it answers the consent
                        form, watches and closes the adverts, and revives once per attempt by a
                        rewarded advert);
                        in a window it plays at real speed for the player to watch, headless
                        (or with --screenshot) on the manual clock as fast as it can
  --level L             with --autoplay: the bot starts at level L (default 1)
  --reaction-ms N       with --autoplay: the bot acts on what it saw N ms earlier, give or take
                        a fifth, as a player's reactions would (default 0, at most 1000)
  --no-revive           with --autoplay: the bot declines every revive advert
  --bot glance|careful|hold
                        with --autoplay: hold while the part under the ball is breakable
                        (the default headless); hold while the way down is clear for a few
                        rings, the tower's turn allowed for (the default in a window); or hold
                        from the start of an attempt to its end
  --record FILE         any mode: write the seed, the starting preferences, the advert and
                        consent flags and every press and release with its frame number (and
                        each frame's length on a real clock)
  --replay FILE         with --headless: play FILE back through the pointer on the manual clock
                        and print attempt lines and a summary as --autoplay does. FILE is text:
                        'seed S', optional 'scene 0' (the run began on the loading screen;
                        without it, on the game scene), optional 'services FLAGS' (the advert
                        and consent flags below), then 'FRAME down X Y' / 'FRAME up X Y' (pixels
                        of a 540x960 screen, frames from 1), optional 'FRAME dt SECONDS' and
                        'FRAME end'
  --settings FILE       how the simulated adverts, consent and attribution behave, over
                        content/data/settings.json and <data-dir>/settings.json (same form)
  --help, --version
)";
    // The help for the service flags comes from ServiceOverrides, which also parses their slot,
    // consent and attribution words. The examples that follow rely on it having been added first.
    text += rf::ServiceOverrides::HelpText();
    text += R"(  For example: --consent not-required --ads-fill 0 (no consent form, no advert ever fills),
  --ads-show-error rewarded (the revive advert fails to open), --ads-length 2 (short adverts).
  The bot's runs and replays keep the consent answer in memory; other runs keep it in
  <data-dir>/consent.json, so the form shows on the first start only.
)";
    return text;
}

} // namespace app
