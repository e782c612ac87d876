// The command line: what is accepted, and the one-line reasons for what is not.
#include "app/CommandLine.hpp"
#include "app/Commands.hpp"
#include "app/ScreenSimulation.hpp"
#include "app/Session.hpp"
#include "app/TowerCommand.hpp"
#include "game/tower/LevelSpawner.hpp"
#include "platform/core/Core.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Prefs.hpp"
#include "platform/render/Screen.hpp"
#include "support/TempDir.hpp"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

using app::ParseCommandLine;

namespace {
// The program name goes in as argv[0], so a test lists only what a user would type after it.
// `args` is a copy, so the insert leaves the caller's list alone, which the table of refused
// arguments relies on. An app::UsageError passes straight through to the caller.
app::Options Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "ringfall");
    return ParseCommandLine(int(args.size()), args.data());
}
} // namespace

// Options that cannot be given together are spread over separate Parse calls. Each call starts
// from fresh defaults, so nothing set by one carries into the next.
TEST(CommandLine, AcceptsTheDocumentedOptions) {
    const app::Options play = Parse({"--headless", "--frames", "30", "--seed", "42", "--data-dir", "/tmp/x",
                                     "--clock", "real", "--window", "720x1280"});
    EXPECT_TRUE(play.headless);
    EXPECT_EQ(play.frames, 30);
    EXPECT_EQ(play.seed, 42u);
    EXPECT_EQ(play.dataDir, "/tmp/x");
    EXPECT_EQ(play.clock, app::ClockKind::Real);
    EXPECT_EQ(play.windowWidth, 720);
    EXPECT_EQ(play.windowHeight, 1280);
    const app::Options prefs = Parse({"prefs", "--reset"});
    EXPECT_EQ(prefs.command, app::Command::Prefs);
    EXPECT_TRUE(prefs.reset);
    EXPECT_EQ(Parse({"tower", "--level", "7"}).level, 7);
    const app::Options icon = Parse({"icon", "--size", "192", "--theme", "Ocean", "--out", "icon.png"});
    EXPECT_EQ(icon.command, app::Command::Icon);
    EXPECT_EQ(icon.iconSize, 192);
    EXPECT_EQ(icon.iconTheme, "Ocean");
    EXPECT_EQ(icon.iconOut, "icon.png");
    EXPECT_EQ(Parse({"--version"}).command, app::Command::Version);
    const app::Options replay = Parse({"--headless", "--replay", "run.replay", "--record", "again.replay"});
    EXPECT_EQ(replay.replay, "run.replay");
    EXPECT_EQ(replay.record, "again.replay");
    // A bot run can be recorded without --headless, while playing a recording back needs it and
    // cannot be combined with --autoplay, as the table of refused arguments shows.
    EXPECT_EQ(Parse({"--autoplay", "3", "--record", "bot.replay"}).record, "bot.replay");
    const app::Options bot =
        Parse({"--autoplay", "5", "--level", "3", "--reaction-ms", "250", "--no-revive", "--bot", "careful"});
    EXPECT_EQ(bot.startLevel, 3);
    EXPECT_EQ(bot.reactionMs, 250);
    EXPECT_FALSE(bot.revive);
    EXPECT_EQ(bot.botPlay, app::BotPlay::Careful);
    // botPlay holds a style only when --bot is given, so this checks that it is empty, not which
    // style it names. Giving it a default style here would take the choice away from the run.
    EXPECT_FALSE(Parse({"--autoplay", "1"}).botPlay) << "unset: the run picks the bot for where it plays";
    EXPECT_TRUE(Parse({"--headless", "--startup-report"}).startupReport);
    // How the simulated adverts and consent behave, for one run.
    const app::Options services = Parse({"--settings", "ads.json", "--ads-fill", "0", "--consent", "obtained",
                                         "--ads-show-error", "rewarded,appOpen", "--consent-form-error"});
    EXPECT_EQ(services.settingsFile, "ads.json");
    EXPECT_EQ(services.services.adsFillRate, 0.0f);
    // The answer is read through `consent` on the next line, so an empty one has to end the test
    // here.
    ASSERT_TRUE(services.services.consent);
    EXPECT_EQ(services.services.consent->answer, rf::ConsentAnswer::Consented);
    // The comma-separated slot names become one entry each, in the order they were typed, because
    // the vectors are compared element by element.
    EXPECT_EQ(services.services.adsShowErrorSlots,
              (std::vector<rf::AdSlot>{rf::AdSlot::Rewarded, rf::AdSlot::AppOpen}));
    EXPECT_TRUE(services.services.consentFormError);
    // Seven words are kept: --ads-fill, --consent and --ads-show-error with one value each make
    // six, and --consent-form-error stands alone. --settings and its file name are not among them.
    EXPECT_EQ(services.serviceArgs.size(), 7u) << "kept as given, for a recording";
}

// The first --after-frames belongs to the first --screenshot and the second to the second,
// wherever they stand on the line. Here 90 comes before late.png and 5 comes after early.png, and
// they still pair that way. The list keeps the order typed and is not sorted by frame.
TEST(CommandLine, ScreenshotsPairWithTheirFramesInOrder) {
    const app::Options one = Parse({"--screenshot", "a.png"});
    ASSERT_EQ(one.screenshots.size(), 1u);
    EXPECT_EQ(one.screenshots[0].afterFrames, 60) << "a single picture keeps the default frame";
    const app::Options two = Parse({"--after-frames", "90", "--screenshot", "late.png", "--screenshot",
                                    "early.png", "--after-frames", "5"});
    ASSERT_EQ(two.screenshots.size(), 2u);
    EXPECT_EQ(two.screenshots[0].file, "late.png");
    EXPECT_EQ(two.screenshots[0].afterFrames, 90);
    EXPECT_EQ(two.screenshots[1].file, "early.png");
    EXPECT_EQ(two.screenshots[1].afterFrames, 5);
}

// --orientation swaps the sides only when the window has the other shape: the default 540x960
// becomes 960x540, while 600x1000 is already portrait and stays. --safe-area is measured in the
// window that results, so the two options have to be resolved in that order.
TEST(CommandLine, OrientationShapesTheWindowAndTheSafeAreaBecomesItsInsets) {
    const app::Options wide = Parse({"--orientation", "landscape", "--safe-area", "44,0,872,520"});
    EXPECT_EQ(wide.windowWidth, 960);
    EXPECT_EQ(wide.windowHeight, 540);
    const rf::WindowDesc window = app::WindowFor(wide);
    // The area starts at x 44 and is 872 wide, which leaves 960 - 44 - 872 = 44 on the right. Its
    // y counts from the bottom edge: it starts at 0 and is 520 high, which leaves 540 - 520 = 20
    // at the top.
    EXPECT_EQ(window.insets.left, 44.0f);
    EXPECT_EQ(window.insets.right, 44.0f);
    EXPECT_EQ(window.insets.bottom, 0.0f);
    EXPECT_EQ(window.insets.top, 20.0f);
    // A window already of the shape asked for keeps its sides.
    const app::Options tall = Parse({"--window", "600x1000", "--orientation", "portrait"});
    EXPECT_EQ(tall.windowWidth, 600);
    EXPECT_EQ(tall.windowHeight, 1000);
}

// The safe area is given in window pixels, but the simulated screen is larger, so the rectangle is
// scaled with it. The default 540x960 window stands for 1080x1920, a factor of 2, which turns
// 0,30,540,900 into 0,60,1080,1800.
TEST(CommandLine, AHeadlessScreenGetsTheSameShareOfItSafe) {
    rf::ManualClock clock;
    rf::Engine engine(&clock);
    // The screen's values are static and outlive a test. They are reset here so that earlier tests
    // cannot affect the result, and again at the end so that later tests do not inherit the
    // landscape screen.
    rf::Screen::ResetToDefaults();
    app::SimulateHeadlessScreen(Parse({"--headless", "--safe-area", "0,30,540,900"}));
    EXPECT_EQ(rf::Screen::safeArea(), (rf::ScreenRect{0, 60, 1080, 1800}));
    // With no --safe-area the whole screen is safe. This second call also has to replace the area
    // set by the first one, or the old 1080x1800 rectangle would remain on a 1920x1080 screen.
    app::SimulateHeadlessScreen(Parse({"--headless", "--orientation", "landscape"}));
    EXPECT_EQ(rf::Screen::width(), 1920);
    EXPECT_EQ(rf::Screen::height(), 1080);
    EXPECT_EQ(rf::Screen::orientation(), rf::ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(rf::Screen::safeArea(), (rf::ScreenRect{0, 0, 1920, 1080}));
    rf::Screen::ResetToDefaults();
}

TEST(CommandLine, FpsShowsTheFrameTimeOverlay) {
    EXPECT_TRUE(Parse({"--fps"}).fps);
    EXPECT_FALSE(Parse({}).fps);
}

// The overlay shows when either the flag or the setting asks for it. A false setting does not
// switch the flag off, and a value of the wrong type counts as not set.
TEST(Session, TheFrameTimeOverlayComesWithFpsOrTheSettingsSwitch) {
    struct Case {
        const char* name;
        bool fps;
        const char* settings; // <data-dir>/settings.json, or none
        bool shown;
    };
    const Case cases[] = {
        {"off by default", false, nullptr, false},
        {"--fps", true, nullptr, true},
        {"the switch", false, R"({"display": {"frameTime": true}})", true},
        {"a faulty switch changes nothing", false, R"({"display": {"frameTime": "yes"}})", false},
        {"--fps wins over the switch", true, R"({"display": {"frameTime": false}})", true},
    };
    // Each case has its own folder, so a settings.json written for one case is gone for the next.
    // The file has to be there before the Session is built, because the overlay choice is read
    // from the finished session.
    for (const Case& c : cases) {
        rf::test::TempDir dir;
        if (c.settings) rf::test::WriteFile(dir.Path() / "settings.json", c.settings);
        app::Options options;
        options.fps = c.fps;
        options.dataDir = dir.Path();
        const app::Session session(options, app::ClockKind::Manual, app::PrefsKind::Memory);
        EXPECT_EQ(session.sceneOptions().frameTimeOverlay, c.shown) << c.name;
    }
}

TEST(CommandLine, RejectsBadArgumentsWithAReason) {
    // Each reason is looked up as part of the message, so an entry may give only the piece that
    // matters. Numbers are tried just past their limits: 18446744073709551616 is 2^64, one more
    // than a 64-bit seed holds, and 2147483648 is one more than the largest int. The longer run of
    // nines for --frames fits no 64-bit integer and must still get the range message. For
    // --safe-area, 10 + 540 = 550 is wider than the 540 pixel window. The pairs a.png with ./a.png
    // and r with ./r show that two spellings of one path count as the same file.
    const std::vector<std::pair<std::vector<const char*>, std::string>> cases = {
        {{"--bogus"}, "unknown argument '--bogus'"},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "0"}, "--frames needs a whole number from 1 to 10000000, got '0'"},
        {{"--frames", "10000001"}, "--frames needs a whole number from 1 to 10000000"},
        {{"--frames", "99999999999999999999999"}, "--frames needs a whole number from 1 to 10000000"},
        {{"--autoplay", "100001"}, "--autoplay needs a whole number from 1 to 100000"},
        {{"--autoplay", "1", "--reaction-ms", "1001"}, "--reaction-ms needs a whole number from 0 to 1000"},
        {{"--autoplay", "1", "--level", "0"}, "--level needs a whole number from 1 to 2147483647"},
        {{"--autoplay", "1", "--bot", "lucky"}, "--bot is 'glance', 'careful' or 'hold'"},
        {{"--level", "3"}, "--level steers the autoplay bot: add --autoplay N"},
        {{"--reaction-ms", "200"}, "--reaction-ms steers the autoplay bot"},
        {{"--no-revive"}, "--no-revive steers the autoplay bot"},
        {{"--bot", "glance"}, "--bot steers the autoplay bot"},
        {{"--window", "100000x960"}, "--window needs a whole number from 64 to 16384"},
        {{"--screenshot", "a.png", "--after-frames", "-1"}, "--after-frames needs a whole number from 1"},
        {{"--after-frames", "20"}, "--after-frames needs --screenshot FILE.png"},
        {{"--screenshot", "a.png", "--screenshot", "b.png", "--after-frames", "20"},
         "give each --screenshot its own --after-frames (2 pictures, 1 frames)"},
        {{"--screenshot", "a.png", "--after-frames", "20", "--after-frames", "30"},
         "give each --screenshot its own --after-frames"},
        {{"--screenshot", "a.png", "--after-frames", "20", "--screenshot", "./a.png", "--after-frames", "30"},
         "--screenshot './a.png' is given twice"},
        {{"--headless", "--replay", "r", "--screenshot", "a.png"}, "--replay does not take --screenshot"},
        {{"--seed", "18446744073709551616"}, "--seed needs a whole number from 0 to 18446744073709551615"},
        {{"--frames", "12abc"}, "--frames needs a whole number"},
        {{"--seed", "-3"}, "--seed needs a whole number"},
        {{"--window", "wide"}, "--window needs WIDTHxHEIGHT"},
        {{"--clock", "fast"}, "--clock is 'real' or 'manual'"},
        {{"prefs", "--headless"}, "unknown argument '--headless'"},
        {{"tower", "--level", "0"}, "--level needs a whole number from 1 to 2147483647"},
        {{"tower", "--level", "2147483648"}, "--level needs a whole number from 1 to 2147483647"},
        {{"--record"}, "--record needs a value"},
        {{"--replay", "r"}, "--replay plays back headless: add --headless"},
        {{"--headless", "--replay", "r", "--autoplay", "2"},
         "--replay and --autoplay both drive the pointer"},
        {{"--headless", "--replay", "r", "--seed", "2"}, "--replay takes its seed from the file"},
        {{"--headless", "--replay", "r", "--clock", "real"}, "--replay runs on the manual clock"},
        {{"--headless", "--replay", "r", "--frames", "9"}, "--replay runs as many frames as the file names"},
        {{"--headless", "--replay", "r", "--record", "./r"},
         "--record would overwrite the file being replayed"},
        {{"tower", "--record", "r"}, "unknown argument '--record'"},
        {{"icon", "--size", "8"}, "--size needs a whole number from 16 to 4096"},
        {{"icon", "--size", "100000"}, "--size needs a whole number from 16 to 4096"},
        {{"icon", "--level", "2"}, "unknown argument '--level'"},
        {{"--ads-fill", "2"}, "--ads-fill needs a number from 0 to 1"},
        {{"--ads-length", "0"}, "--ads-length needs a number from 0.5 to 600"},
        {{"--consent", "maybe"}, "--consent is 'required', 'not-required' or 'obtained'"},
        {{"--ads-load-error", "popup"}, "--ads-load-error needs slot names"},
        {{"--consent"}, "--consent needs a value"},
        {{"--headless", "--replay", "r", "--ads-fill", "0"},
         "--replay takes the advert and consent flags from the file"},
        {{"--safe-area", "0,40,540"}, "--safe-area needs X,Y,W,H in pixels"},
        {{"--safe-area", "0,40,540,880,1"}, "--safe-area needs X,Y,W,H in pixels"},
        {{"--safe-area", "0,40,0,880"}, "--safe-area needs a whole number from 1 to"},
        {{"--safe-area", "-1,40,540,880"}, "--safe-area needs a whole number from 0 to"},
        {{"--safe-area", "10,40,540,880"}, "--safe-area 10,40,540,880 does not fit the 540x960 window"},
        {{"--orientation", "landscape", "--safe-area", "0,0,540,880"}, "does not fit the 960x540 window"},
        {{"--orientation", "sideways"}, "--orientation is 'portrait' or 'landscape'"},
        {{"--headless", "--replay", "r", "--safe-area", "0,0,540,900"},
         "--replay plays on the screen it was recorded on"},
    };
    // Only UsageError is caught, so another kind of exception fails the test and skips the cases
    // after it. An argument list that is wrongly accepted is reported without stopping the loop.
    for (const auto& [args, reason] : cases) {
        try {
            Parse(args);
            ADD_FAILURE() << "accepted: " << args.front();
        } catch (const app::UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
        }
    }
    // An argument is quoted by a short prefix, however long it is.
    const std::string huge(1'000'000, '9');
    // The million nines are tried as an unknown argument and as a value that is out of range,
    // since the two messages are worded differently. Both must stay under 120 characters, so
    // neither may repeat its input in full.
    for (const std::vector<const char*>& args :
         {std::vector<const char*>{huge.c_str()}, std::vector<const char*>{"--frames", huge.c_str()}}) {
        try {
            Parse(args);
            ADD_FAILURE() << "accepted";
        } catch (const app::UsageError& error) {
            EXPECT_LT(std::string(error.what()).size(), 120u);
        }
    }
}

TEST(PrefsCommand, ListsStoredKeysAndResetMovesTheFileAside) {
    rf::test::TempDir dir;
    {
        // The inner scope ends the store's life before the command runs, so the command works from
        // the saved file alone and not beside a second open store.
        rf::PrefsStore store(dir.Path() / "prefs.json");
        store.SetInt("Level", 3);
        store.SetFloat("timeplaylevel", 1.5f);
        ASSERT_TRUE(store.Save());
    }
    app::Options options;
    options.command = app::Command::Prefs;
    options.dataDir = dir.Path();
    std::stringstream out;
    // std::cout writes into `out` until the old buffer is put back. The checks in between are
    // EXPECT and not ASSERT, because an early return would leave std::cout pointing at a stream
    // that no longer exists. The other tests that swap a stream's buffer follow the same rule.
    auto* old = std::cout.rdbuf(out.rdbuf());
    EXPECT_EQ(app::RunPrefsCommand(options), 0);
    // The same options are used again with only `reset` added. `out` goes on collecting, so the
    // listing from the first call is still there for the checks below.
    options.reset = true;
    EXPECT_EQ(app::RunPrefsCommand(options), 0);
    std::cout.rdbuf(old);
    // A listing line is the key, the type and the value, separated by tabs.
    EXPECT_NE(out.str().find("Level\tint\t3"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("timeplaylevel\tfloat\t1.5"), std::string::npos) << out.str();
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "prefs.json"));
    // Opening a store whose file is gone gives an empty store, so after a reset the game starts
    // with no entries.
    EXPECT_TRUE(rf::PrefsStore(dir.Path() / "prefs.json").Entries().empty());
}

// Listing only reads. For a store it cannot parse it returns 1 and names the file on standard
// error, and moving the file is left to an explicit --reset.
TEST(PrefsCommand, ListingACorruptStoreReportsItAndMovesNothing) {
    rf::test::TempDir dir;
    const auto file = dir.Path() / "prefs.json";
    // The text stops where the value of `entries` should begin, so it is not valid JSON, and it is
    // short enough to compare byte for byte afterwards.
    rf::test::WriteFile(file, "{\"version\": 1, \"entries\": ");
    app::Options options;
    options.command = app::Command::Prefs;
    options.dataDir = dir.Path();
    std::stringstream out, err;
    auto* oldOut = std::cout.rdbuf(out.rdbuf());
    auto* oldErr = std::cerr.rdbuf(err.rdbuf());
    const int listed = app::RunPrefsCommand(options);
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    EXPECT_EQ(listed, 1);
    EXPECT_NE(err.str().find(file.string() + " is unreadable ("), std::string::npos) << err.str();
    EXPECT_EQ(rf::test::ReadFile(file), "{\"version\": 1, \"entries\": ") << "the file is left as it was";
    // The folder must still hold one entry, prefs.json itself. A copy set aside under another name
    // would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "nothing set aside";

    // A reset does not need a readable store: it succeeds on the same broken file and keeps its
    // exact bytes as prefs.json.reset, so nothing the player had is lost.
    options.reset = true;
    oldOut = std::cout.rdbuf(out.rdbuf());
    EXPECT_EQ(app::RunPrefsCommand(options), 0);
    std::cout.rdbuf(oldOut);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(rf::test::ReadFile(dir.Path() / "prefs.json.reset"), "{\"version\": 1, \"entries\": ");
}

// The data folder starts empty, so the log and the preferences found in it afterwards must come
// from this run.
TEST(Headless, RunsTheRequestedFramesAndStoresPreferencesOnQuit) {
    rf::test::TempDir dir;
    app::Options options;
    options.headless = true;
    options.frames = 30;
    options.seed = 5;
    options.dataDir = dir.Path();
    std::stringstream out;
    auto* old = std::cout.rdbuf(out.rdbuf());
    const int code = app::RunHeadless(options);
    std::cout.rdbuf(old);
    EXPECT_EQ(code, 0);
    EXPECT_NE(out.str().find("ran 30 frames"), std::string::npos) << out.str();
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "ringfall.log"));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "prefs.json")) << "the session saves on quit";
}

// Pictures given out of frame order are all saved, the run ends at the last of them, and a
// picture whose frame never comes fails the run.
TEST(Headless, SavesEveryPictureAskedForAndFailsWhenOneIsNeverReached) {
    rf::test::TempDir dir;
    app::Options options = Parse({"--headless", "--seed", "5", "--screenshot", "late.png", "--after-frames",
                                  "12", "--screenshot", "early.png", "--after-frames", "3"});
    options.dataDir = dir.Path();
    // The pictures were named without a folder on the command line. Each is moved into the
    // temporary folder, through a reference so that the options themselves change.
    for (app::Screenshot& shot : options.screenshots) shot.file = dir.Path() / shot.file;
    std::stringstream out;
    auto* old = std::cout.rdbuf(out.rdbuf());
    // No --frames is given, so the length comes from the pictures: the later of frames 3 and 12
    // ends the run at 12.
    EXPECT_EQ(app::RunHeadless(options), 0);
    const std::string text = out.str();
    // Pictures are saved as their frames come up, 3 before 12, although the command line names
    // late.png first.
    EXPECT_LT(text.find("early.png at frame 3"), text.find("late.png at frame 12")) << text;
    EXPECT_NE(text.find("ran 12 frames"), std::string::npos) << text;
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "early.png"));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "late.png"));

    // A frame count given explicitly is not stretched to reach a picture. The run stops after 5
    // frames, the picture wants frame 8, so the run returns 1 and writes no file.
    options.frames = 5;
    options.screenshots = {{dir.Path() / "never.png", 8}};
    std::stringstream err;
    auto* oldErr = std::cerr.rdbuf(err.rdbuf());
    EXPECT_EQ(app::RunHeadless(options), 1);
    std::cerr.rdbuf(oldErr);
    std::cout.rdbuf(old);
    EXPECT_NE(err.str().find("ended before frame 8"), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "never.png"));
}

// The inspector at the largest level a command line can ask for: level 300's tower, the level
// reported as asked, and no error line on the way.
TEST(TowerCommand, ALevelPastTheLargestTowerBuildsThatTowerAndReportsTheLevelAsked) {
    rf::test::TempDir dir;
    std::vector<std::string> errors;
    // The test judges log lines through the listener below, so the console level is raised to keep
    // the output quiet and set back to Info at the end.
    rf::Log::SetConsoleLevel(rf::LogType::Exception);
    const int token = rf::Log::AddListener([&](const rf::LogMessage& m) {
        // Errors and anything more severe are kept, warnings are not. The text is stored as a
        // string of its own so that it can be shown after the run.
        if (m.type >= rf::LogType::Error) errors.emplace_back(m.message);
    });
    // The expected number of stacks is worked out from the game's own tables for the largest
    // tower, so a change to those tables needs no change here. Both levels are held to this one
    // number.
    const game::LevelCounts largest = game::CountsForLevel(game::kLargestTowerLevel);
    for (const int level : {game::kLargestTowerLevel, INT_MAX}) {
        // Parse takes pointers to text, so the two levels are spelled out as literals. The "300"
        // has to match kLargestTowerLevel: if the constant moves, the level check below fails
        // until the literal moves with it.
        app::Options options =
            Parse({"tower", "--level", level == INT_MAX ? "2147483647" : "300", "--seed", "3"});
        options.dataDir = dir.Path();
        std::stringstream out;
        EXPECT_EQ(app::RunTowerCommand(options, out), 0);
        // The output has to be one JSON document and nothing else, because parse throws on any
        // extra text around it.
        const nlohmann::json tower = nlohmann::json::parse(out.str());
        EXPECT_EQ(tower["level"], level);
        EXPECT_EQ(tower["stacks"].size(), size_t(game::StacksBuiltFor(largest.ezPattern))) << level;
    }
    // The listener writes to `errors` by reference, so it is removed before that vector goes out
    // of scope.
    rf::Log::RemoveListener(token);
    rf::Log::SetConsoleLevel(rf::LogType::Info);
    // errors.front() is evaluated only when the check fails, and then the list has at least one
    // entry.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// No frame count is set, so the report alone decides when the run ends.
TEST(Headless, TheStartupReportEndsTheRunAtTheFirstDrawnFrameOfTheGame) {
    rf::test::TempDir dir;
    app::Options options;
    options.headless = true;
    options.startupReport = true;
    options.dataDir = dir.Path();
    std::stringstream out;
    auto* old = std::cout.rdbuf(out.rdbuf());
    const int code = app::RunHeadless(options);
    std::cout.rdbuf(old);
    EXPECT_EQ(code, 0);
    // The loading screen is drawn from the first frame; the game scene comes in behind it.
    const std::string text = out.str();
    EXPECT_NE(text.find("first frame drawn "), std::string::npos) << text;
    const size_t game = text.find("first game frame drawn ");
    ASSERT_NE(game, std::string::npos) << text;
    // The search starts at the game line, so the number read belongs to that line and not to the
    // earlier one about the first frame drawn.
    const size_t frame = text.find("(frame ", game);
    ASSERT_NE(frame, std::string::npos) << text;
    // "(frame " is 7 characters long, so the number starts 7 past the match, and stol stops at the
    // first character that is not a digit. The ASSERTs above matter here, since adding 7 to npos
    // would wrap round to the start of the text.
    const long drawnIn = std::stol(text.substr(frame + 7));
    // Frame 1 shows only the loading screen, so the game's first frame has to be a later one. The
    // run must then stop on exactly that frame.
    EXPECT_GT(drawnIn, 1);
    EXPECT_NE(text.find("ran " + std::to_string(drawnIn) + " frames"), std::string::npos) << text;
}
