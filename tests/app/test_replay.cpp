// Recorded input: the text form, the recorder, and replays of it through the real game.
#include "app/Autoplay.hpp"
#include "app/Commands.hpp"
#include "app/InputRecorder.hpp"
#include "app/InputRecording.hpp"
#include "platform/render/Screen.hpp"
#include "support/EngineHarness.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>
#include <iostream>
#include <sstream>

namespace {

// Plays recorded input through the app's own replay and autoplay commands and judges each run by
// its exit code and what it printed. Replay builds the options and runs the command inside
// Capture; LinesStartingWith and AttemptSeconds then pick the printed text apart. The parser is
// tested on strings, and the recorder on a harness engine whose file is read back with the real
// reader. Runs that are compared with each other share one temporary data directory.
const std::filesystem::path kQuickTap = std::filesystem::path(RINGFALL_TEST_DATA) / "quick_tap.replay";

struct Outcome {
    int code;
    std::string out, err;
};

// Points cout and cerr at local buffers while run executes, so it catches stream output from this
// process but not printf. The old buffers must go back before the return, because the local ones
// are destroyed there and the streams would be left pointing at them. The callable must return the
// exit code as an int.
template <class F>
Outcome Capture(F&& run) {
    std::stringstream out, err;
    auto* oldOut = std::cout.rdbuf(out.rdbuf());
    auto* oldErr = std::cerr.rdbuf(err.rdbuf());
    const int code = run();
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    return {code, out.str(), err.str()};
}

// rfind with start 0 can match only at the beginning of the line, which makes it a starts-with
// test. Lines keep their printed order and lose their newline.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

app::Options ReplayOf(const std::filesystem::path& file, const std::filesystem::path& dataDir) {
    app::Options options;
    options.headless = true;
    options.replay = file;
    options.dataDir = dataDir;
    return options;
}

Outcome Replay(const std::filesystem::path& file, const std::filesystem::path& dataDir) {
    return Capture([&] { return app::RunReplay(ReplayOf(file, dataDir)); });
}

// The game seconds of the first attempt line.
float AttemptSeconds(const std::string& out) {
    const std::vector<std::string> lines = LinesStartingWith(out, "attempt ");
    // Returns -1 when no attempt was printed, a value no real time can have.
    if (lines.empty()) return -1;
    // Takes the last "time " in the line and skips its 5 characters; stof then reads the number
    // and stops at the first character that cannot belong to it, so text after the time does no
    // harm.
    const size_t at = lines.front().rfind("time ");
    return std::stof(lines.front().substr(at + 5));
}

// The attempt cut off by the end of the file gets its own line but is not counted in the summary,
// which is why one broken ring and best score 1 stand next to 0 attempts and 0.00 game seconds.
// The second run uses the same data directory, so anything the first one left there must not
// change the output.
TEST(Replay, QuickTapFileBreaksOneRingAndRepeatsExactly) {
    rf::test::TempDir dir;
    const Outcome first = Replay(kQuickTap, dir.Path());
    EXPECT_EQ(first.code, 0) << first.err;
    // The file stops mid-attempt: the attempt so far, then the summary.
    EXPECT_NE(first.out.find("attempt 1: level 1 unfinished rings 1/"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("replay: 0 attempts, 0 finished, 0 dead, best score 1, 0.00 game seconds, 400 "
                             "frames, seed 5"),
              std::string::npos)
        << first.out;
    const Outcome second = Replay(kQuickTap, dir.Path());
    EXPECT_EQ(second.out, first.out);
}

// Records four bot attempts and replays the file. The attempt lines must match in text and order,
// so a replay that drifts from the original run shows up as a differing line.
TEST(Replay, TheBotsRecordedRunReplaysToTheSameAttempts) {
    rf::test::TempDir dir;
    app::Options autoplay;
    autoplay.headless = true;
    autoplay.autoplay = 4;
    autoplay.seed = 5;
    autoplay.dataDir = dir.Path();
    autoplay.record = dir / "bot.replay";
    const Outcome played = Capture([&] { return app::RunAutoplay(autoplay); });
    ASSERT_EQ(played.code, 0) << played.err;
    const Outcome replayed = Replay(autoplay.record, dir.Path());
    ASSERT_EQ(replayed.code, 0) << replayed.err;

    const std::vector<std::string> attempts = LinesStartingWith(played.out, "attempt ");
    ASSERT_EQ(attempts.size(), 4u) << played.out;
    EXPECT_EQ(LinesStartingWith(replayed.out, "attempt "), attempts);
    const std::vector<std::string> botSummary = LinesStartingWith(played.out, "autoplay: ");
    const std::vector<std::string> replaySummary = LinesStartingWith(replayed.out, "replay: ");
    ASSERT_EQ(botSummary.size(), 1u);
    ASSERT_EQ(replaySummary.size(), 1u);
    // The two summaries differ only in their leading word, so it is cut off before comparing:
    // "replay: " is 8 characters and "autoplay: " is 10.
    EXPECT_EQ(replaySummary[0].substr(8), botSummary[0].substr(10)) << "the same counts, frames and seed";

    const std::string text = rf::test::ReadFile(autoplay.record);
    EXPECT_EQ(text.rfind("seed 5\nscene 0\n", 0), 0u) << "the run began on the loading screen";
    EXPECT_EQ(text.find(" dt "), std::string::npos) << "the manual clock steps 1/60 s: no frame times";
    EXPECT_NE(text.find(" end\n"), std::string::npos);
}

// Lengthens two frames of the quick tap and expects the attempt to grow by just that much: 2 x
// (0.2 - 0.0167) x 1.5 = 0.55 game seconds. The tolerance of 0.011 is slightly more than two times
// rounded to hundredths can be off together, 0.005 + 0.005.
TEST(Replay, FrameTimesInTheFileAreUsed) {
    rf::test::TempDir dir;
    std::string text = rf::test::ReadFile(kQuickTap);
    // Event lines must not go back in frame number, so the new ones go directly before the end
    // line; this works as long as the file's other events are at frame 200 or earlier. If "400
    // end" were missing, find would return npos and insert would throw.
    text.insert(text.find("400 end"), "200 dt 0.2\n201 dt 0.2\n");
    rf::test::WriteFile(dir / "slow.replay", text);
    const float steady = AttemptSeconds(Replay(kQuickTap, dir.Path()).out);
    app::Options again = ReplayOf(dir / "slow.replay", dir.Path());
    // Replaying and recording at once: the second file is written from what the engine was fed by
    // the first.
    again.record = dir / "again.replay";
    const Outcome slow = Capture([&] { return app::RunReplay(again); });
    // Two frames of 0.2 s instead of 1/60 s, at the game's time scale of 1.5.
    EXPECT_NEAR(AttemptSeconds(slow.out) - steady, 2 * (0.2f - 1.0f / 60.0f) * 1.5f, 0.011f);

    // Recorded while replayed, the run comes out as it went in.
    const app::InputRecording original = app::InputRecording::Read(dir / "slow.replay");
    const app::InputRecording copy = app::InputRecording::Read(again.record);
    EXPECT_EQ(copy.seed, original.seed);
    EXPECT_EQ(copy.scene, original.scene) << "a file from before the loading screen stays one";
    EXPECT_EQ(copy.frames, original.frames);
    // Must be an ASSERT, because the loop below indexes both lists by the copy's size.
    ASSERT_EQ(copy.lines.size(), original.lines.size());
    for (size_t i = 0; i < copy.lines.size(); ++i) {
        EXPECT_EQ(copy.lines[i].frame, original.lines[i].frame) << i;
        EXPECT_EQ(copy.lines[i].kind, original.lines[i].kind) << i;
        EXPECT_EQ(copy.lines[i].position, original.lines[i].position) << i;
        // Compared without a tolerance, so the writer has to print enough digits for the same
        // double to be read back.
        EXPECT_EQ(copy.lines[i].seconds, original.lines[i].seconds) << i;
    }
}

TEST(Replay, AMissingOrBadFileIsAOneLineErrorWithExitCodeTwo) {
    rf::test::TempDir dir;
    const Outcome missing = Replay(dir / "none.replay", dir.Path());
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("none.replay: could not open it"), std::string::npos) << missing.err;
    rf::test::WriteFile(dir / "bad.replay", "seed 1\n5 down 10 10\n6 jump 10 10\n");
    const Outcome bad = Replay(dir / "bad.replay", dir.Path());
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("bad.replay:3: unknown event 'jump'"), std::string::npos) << bad.err;
    // One newline in all means one message on one line, with no second report from a caller
    // further up.
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
    EXPECT_TRUE(bad.out.empty()) << "nothing runs";
}

TEST(InputRecording, RefusesBadLinesNamingThem) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "f:1: the first line must be 'seed S'"},
        {"# only a comment\n", "f:1: the first line must be 'seed S'"},
        {"5 down 1 2\n", "f:1: the first line must be 'seed S'"},
        {"seed -1\n", "f:1: 'seed' needs one whole number"},
        {"seed 1 2\n", "f:1: 'seed' needs one whole number"},
        {"seed 1\nseed 2\n", "f:2: a second seed line"},
        {"seed 1\n0 down 1 2\n", "f:2: '0' is not a frame number"},
        {"seed 1\nx down 1 2\n", "f:2: 'x' is not a frame number"},
        {"seed 1\n5 down 1\n", "f:2: 'down' needs a position X Y"},
        {"seed 1\n5 up 1 nan\n", "f:2: 'up' needs a position X Y"},
        {"seed 1\n5 down 1 2 3\n", "f:2: 'down' needs a position X Y"},
        {"seed 1\n5\n", "f:2: a frame number needs an event"},
        {"seed 1\n5 hold 1 2\n", "f:2: unknown event 'hold'"},
        {"seed 1\n5 down 1 2\n\n4 up 1 2\n", "f:4: frame 4 comes after frame 5"},
        {"seed 1\n5 dt -0.1\n", "f:2: 'dt' needs the frame's length in seconds"},
        {"seed 1\n5 dt 0.1\n5 dt 0.2\n", "f:3: a second dt line for frame 5"},
        {"seed 1\n9 end\n10 down 1 2\n", "f:3: nothing may follow the end line"},
        {"seed 1\n9 end now\n", "f:2: 'end' takes nothing after it"},
        {"seed 1\n1 down 1 2\npref int Level 2\n", "f:3: pref lines come before the first frame"},
        {"seed 1\nscene 2\n", "f:2: 'scene' needs 0 (the loading screen) or 1 (the game scene)"},
        {"seed 1\nscene\n", "f:2: 'scene' needs 0"},
        {"seed 1\nscene 0\nscene 1\n", "f:3: a second scene line"},
        {"seed 1\n3 down 1 2\nscene 0\n", "f:3: the scene line comes before the first frame"},
        {"seed 1\npref int Level two\n", "f:2: an int preference needs a whole number"},
        {"seed 1\npref bool sound 1\n", "f:2: unknown preference type 'bool'"},
        {"seed 1\nservices --ads-fill 7\n", "f:2: --ads-fill needs a number from 0 to 1"},
        {"seed 1\nservices --popups\n", "f:2: unknown service flag '--popups'"},
        {"seed 1\nservices L\x7f\x15~\n", "f:2: unknown service flag 'L\\x7F\\x15~'"},
        {"seed 1\n3 down 1 2\nservices --ads-fill 0\n",
         "f:3: the services line comes before the first frame"},
        {"seed 1\nservices --ads-fill 0\nservices --ads-fill 1\n", "f:3: a second services line"},
    };
    for (const auto& [text, reason] : cases) {
        std::istringstream in(text);
        try {
            app::InputRecording::Parse(in, "f");
            // ADD_FAILURE does not leave the test, so the remaining cases still run after a text
            // is wrongly accepted.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const app::RecordingError& error) {
            // Only the beginning has to match, which lets a case give a shortened reason such as
            // "'scene' needs 0". The leading "f" is the name passed to Parse.
            EXPECT_EQ(std::string(error.what()).rfind(reason, 0), 0u) << error.what() << "\nfor: " << text;
        }
    }
}

TEST(InputRecording, ReadsAHandWrittenFile) {
    // Covers what a hand-edited file may hold: a comment, a Windows line ending, extra spaces
    // around the frame number, and the largest 64-bit seed. The double space inside the string
    // preference belongs to its value and must survive.
    std::istringstream in("# by hand\r\nseed 18446744073709551615\npref string note two  words\n"
                          "  3   down 10.5 20\n3 up 10.5 20\n7 dt 0.25\n");
    const app::InputRecording recording = app::InputRecording::Parse(in, "f");
    EXPECT_EQ(recording.seed, 18446744073709551615ull);
    ASSERT_EQ(recording.prefs.size(), 1u);
    EXPECT_EQ(recording.prefs[0].value, "two  words");
    ASSERT_EQ(recording.lines.size(), 3u);
    EXPECT_EQ(recording.lines[0].kind, app::InputRecording::Kind::Down);
    EXPECT_EQ(recording.lines[0].position, rf::Vec2(10.5f, 20.0f));
    EXPECT_EQ(recording.lines[2].seconds, 0.25);
    EXPECT_EQ(recording.frames, 7) << "without an end line the run lasts to the last frame named";
    EXPECT_EQ(recording.scene, content::kGameSceneIndex)
        << "a file without a scene line began on the game scene";
    std::istringstream loading("seed 2\nscene 0\n5 down 1 1\n");
    EXPECT_EQ(app::InputRecording::Parse(loading, "f").scene, content::kLoadingSceneIndex);
}

TEST(InputRecorder, WritesWhatTheReaderReads) {
    rf::test::TempDir dir;
    // Twice the 540 x 960 screen that recorded positions are given on, so each coordinate is
    // halved in the file: 540, 1056 becomes 270, 528. The size is global state and is reset
    // further down, so that later tests do not inherit it.
    rf::Screen::SetSize(1080, 1920);
    rf::PrefsStore prefs;
    prefs.SetInt("Level", 3);
    prefs.SetFloat("timeplaylevel", 1.25f);
    // The file holds one preference per line, so a newline in a value has to be escaped, and then
    // the backslash too, or the reader could not tell the two apart.
    prefs.SetString("note", "back\\slash and\nnew line");
    rftest::EngineHarness harness;
    std::vector<double> frameTimes;
    {
        app::InputRecorder recorder(dir / "run.replay", 42, prefs, true,
                                    {"--ads-fill", "0", "--ads-init-never"});
        harness.engine.input().PushDown({540, 1056});
        harness.engine.input().PushMove({600, 700}); // moves are not recorded
        harness.engine.input().PushUp({541.1f, 1056.25f});
        harness.Step();
        // Capture runs once after each step, while the engine still holds that frame's input and
        // delta. The delta is noted here as well, so the check compares the file with the engine's
        // own value and not with a literal 0.05.
        recorder.Capture(harness.engine);
        frameTimes.push_back(harness.engine.time().unscaledDelta);
        harness.Step(1, 0.05);
        recorder.Capture(harness.engine);
        frameTimes.push_back(harness.engine.time().unscaledDelta);
        EXPECT_TRUE(recorder.Finish(harness.engine.frameCount()));
    }
    rf::Screen::ResetToDefaults();
    const app::InputRecording read = app::InputRecording::Read(dir / "run.replay");
    EXPECT_EQ(read.seed, 42u);
    // The preferences come back as Level, note, timeplaylevel, not in the order they were set
    // above; the indexes below follow that order.
    ASSERT_EQ(read.prefs.size(), 3u);
    EXPECT_EQ(read.prefs[0].key, "Level");
    EXPECT_EQ(read.prefs[0].value, "3");
    EXPECT_EQ(read.prefs[1].value, "back\\slash and\nnew line");
    EXPECT_EQ(read.prefs[2].value, "1.25");
    using Kind = app::InputRecording::Kind;
    // Frame 1 gives its frame time, then the down and the up; frame 2 gives only its frame time.
    // The move in between adds no line.
    ASSERT_EQ(read.lines.size(), 4u);
    EXPECT_EQ(read.lines[0].kind, Kind::FrameTime);
    EXPECT_EQ(read.lines[0].seconds, frameTimes[0]) << "frame times read back to the bit";
    EXPECT_EQ(read.lines[1].kind, Kind::Down);
    EXPECT_EQ(read.lines[1].position, rf::Vec2(270, 528)) << "on the 540 x 960 screen";
    EXPECT_EQ(read.lines[2].kind, Kind::Up);
    // Halving a float is exact here, so a mismatch would come from the trip through text and not
    // from the division.
    EXPECT_EQ(read.lines[2].position, rf::Vec2(541.1f / 2, 1056.25f / 2)) << "positions read back to the bit";
    EXPECT_EQ(read.lines[3].frame, 2);
    EXPECT_EQ(read.lines[3].seconds, frameTimes[1]);
    EXPECT_EQ(read.frames, 2);
    EXPECT_EQ(read.services, (std::vector<std::string>{"--ads-fill", "0", "--ads-init-never"}));
}

// A stored consent answer affects a run without appearing on its command line, so the recorder
// turns it into a flag. Without one, a replay could not know that the question had already been
// answered. A consent flag given to the run itself takes precedence and is not doubled.
TEST(InputRecorder, ARunThatStartedWithAConsentAnswerRecordsIt) {
    struct Case {
        const char* name;
        std::vector<std::string> flags;
        rf::ConsentAnswer stored;
        std::vector<std::string> recorded;
    };
    const Case cases[] = {
        {"first start", {"--ads-fill", "0"}, rf::ConsentAnswer::None, {"--ads-fill", "0"}},
        {"answered on an earlier start", {}, rf::ConsentAnswer::Declined, {"--consent", "obtained"}},
        {"the run's own consent flag wins",
         {"--consent", "not-required"},
         rf::ConsentAnswer::Consented,
         {"--consent", "not-required"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const char*> argv{"ringfall"};
        // These pointers refer into the case's own strings, which outlive the parse. Index 0 holds
        // the program name, as in a real argv.
        for (const std::string& flag : c.flags) argv.push_back(flag.c_str());
        const app::Options options = app::ParseCommandLine(int(argv.size()), argv.data());
        rf::PhoneServicesDesc desc;
        desc.consent.answer = c.stored; // what consent.json would have held
        const rf::PhoneServices services(desc);
        EXPECT_EQ(app::InputRecorder::ServiceArgsOf(options, &services), c.recorded);
    }
}

} // namespace
