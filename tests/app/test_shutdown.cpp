// Ending the real program: a shutdown signal ends it as closing the window does, saving the
// preferences first, and no simulated service delay is ever waited out on the way down.
#include "platform/core/Prefs.hpp"
#include "support/ChildProcess.hpp"
#include "support/TempDir.hpp"

#include <csignal>
#include <gtest/gtest.h>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kProgram = RINGFALL_BINARY;

bool LogHas(const fs::path& log, const std::string& text) {
    std::error_code error;
    if (!fs::exists(log, error)) return false;
    return rf::test::ReadFile(log).find(text) != std::string::npos;
}

TEST(Shutdown, TermIntAndHupEndARunningGameWithItsPreferencesSaved) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        rf::test::TempDir dir;
        const fs::path data = dir / "data";
        // Half an hour of frames on the real clock: only the signal ends this run.
        rf::test::ChildProcess game(
            kProgram, {"--headless", "--clock", "real", "--frames", "100000", "--data-dir", data.string()},
            dir.Path());
        // The services report ready from inside the frame loop.
        ASSERT_TRUE(
            game.WaitFor([&] { return LogHas(data / "ringfall.log", "App services initialized"); }, 60s));
        ASSERT_FALSE(fs::exists(data / "prefs.json")) << "nothing saves before the end of this run";
        game.Signal(signal);
        const rf::test::ChildResult result = game.Finish(60s);
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.signal, 0) << "ended by the signal itself, unsaved";
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.out.find("Ringfall: ran "), std::string::npos) << result.out;
        EXPECT_TRUE(LogHas(data / "ringfall.log", "quit application")) << "the components saw the quit";
        const rf::PrefsStore saved(data / "prefs.json");
        EXPECT_EQ(saved.GetInt("Level", 0), 1) << "the store was saved on the way out";
        EXPECT_TRUE(saved.HasKey("ball_Id"));
    }
}

TEST(Shutdown, NoSimulatedServiceDelayIsWaitedOut) {
    rf::test::TempDir dir;
    const fs::path data = dir / "data";
    fs::create_directories(data);
    // Every service of the simulation as slow as its settings allow: ten minutes.
    rf::test::WriteFile(data / "settings.json", R"({
        "appServices": {"dependencyCheckSeconds": 600, "remoteConfig": {"fetchSeconds": 600}},
        "ads": {"initializeSeconds": 600, "slots": {"rewarded": {"loadSeconds": 600}, "banner": {"loadSeconds": 600}}},
        "consent": {"updateSeconds": 600, "formLoadSeconds": 600},
        "attribution": {"conversionSeconds": 600}})");
    const rf::test::ChildResult result = rf::test::RunChild(
        kProgram, {"--headless", "--clock", "real", "--frames", "30", "--data-dir", data.string()},
        dir.Path(), {}, 120s);
    ASSERT_FALSE(result.timedOut) << "the run waited on a simulated delay";
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err.find("[error]"), std::string::npos) << result.err;
}

} // namespace
