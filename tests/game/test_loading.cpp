// The loading screen's bar and scene switch, the frame pacer's waits on a manual clock, the
// frame-time overlay, and the attribution start-up with and without a receiver.
#include "content/LoadingScene.hpp"
#include "content/Scenes.hpp"
#include "game/screens/AsyncLoader.hpp"
#include "game/screens/FPSDisplay.hpp"
#include "game/screens/FrameRateManager.hpp"
#include "game/services/GameAppsFlyer.hpp"
#include "platform/render/Screen.hpp"
#include "platform/services/PhoneServices.hpp"
#include "platform/ui/Gui.hpp"
#include "platform/ui/UiModule.hpp"
#include "support/EngineHarness.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Every log line of one type while it lives.
struct LogLines {
    // The listener captures this, so the object has to stay at one address from here until the
    // destructor removes the listener. Declare it before the action under test, because lines
    // logged earlier are not collected.
    explicit LogLines(rf::LogType type) : type(type) {
        token = rf::Log::AddListener([this](const rf::LogMessage& line) {
            // Inside the constructor the bare name type means the parameter, which the lambda does
            // not capture, hence this->type.
            if (line.type == this->type) lines.emplace_back(line.message);
        });
    }
    ~LogLines() { rf::Log::RemoveListener(token); }
    // Counts lines that begin with start, not lines that merely contain it: rfind with position 0
    // can match only at the front, and each match adds 1 through the bool.
    // "didReceiveConversionData: " therefore does not count a "didReceiveConversionDataWithError:
    // " line.
    size_t Count(std::string_view start) const {
        size_t count = 0;
        for (const std::string& line : lines) count += line.rfind(start, 0) == 0;
        return count;
    }
    rf::LogType type;
    int token = 0;
    std::vector<std::string> lines;
};

TEST(Loading, TheBarFillsAtMostOneBarPerSecondAndTheGameComesInTheFrameItShowsNinetyPercent) {
    struct Case {
        const char* name;
        std::vector<double> frames; // the first frames' lengths; then each frame repeats the last
        int steps;                  // of the loaded scene (one a frame)
        int activationFrame;
    };
    // activationFrame is one frame for the first step plus the frames needed to fill 0.9 of the
    // bar. At 30 fps that is 1 + 27 = 28. With the stall, frame 2 adds 1/3, the remaining 0.5667
    // takes 34 frames of 1/60 s, and 2 + 34 = 36. With 80 steps the bar could be full enough at
    // frame 55, but the load ends in frame 80 and the switch follows in frame 81.
    const Case cases[] = {
        // Frame 1 takes the first step; 54 frames of 1/60 s fill 0.9 of the bar.
        {"60 fps, a scene that reports 0.9 after its one step", {1.0 / 60.0}, 1, 55},
        {"60 fps, the bar waits for the steps", {1.0 / 60.0}, 6, 55},
        {"30 fps", {1.0 / 30.0}, 3, 28},
        // The stall counts as a third of a second of game time (the engine's clamp).
        {"a 2 s stall, then 60 fps", {1.0 / 60.0, 2.0, 1.0 / 60.0}, 2, 36},
        {"the bar waits for a slow load", {1.0 / 60.0}, 80, 81},
    };
    for (const Case& c : cases) {
        rftest::EngineHarness h;
        int built = 0;
        // The vector starts as identical builders that only count; the last one is then replaced
        // by one that also makes GameWorld. Finding GameWorld thus proves the whole list ran, and
        // every case needs at least one step for back() to be valid.
        std::vector<rf::SceneBuilder> steps(size_t(c.steps), [&](rf::Scene&) { ++built; });
        steps.back() = [&](rf::Scene& scene) {
            ++built;
            scene.CreateObject("GameWorld");
        };
        h.engine.scenes().Register(content::kLoadingSceneIndex, "Loading", content::BuildLoadingScene);
        h.engine.scenes().Register(content::kGameSceneIndex, "Game", steps);
        h.engine.LoadStartScene(content::kLoadingSceneIndex);
        // These references go empty when their objects are destroyed, so the loop below uses the
        // loader itself as the sign that the loading scene has gone.
        const rf::Ref<game::AsyncLoader> loader = h.engine.FindObjectOfType<game::AsyncLoader>();
        const rf::Ref<rf::Image> bar = rf::GameObject::Find("LoadingFill")->GetComponent<rf::Image>();
        ASSERT_TRUE(loader && bar) << c.name;

        int frame = 0;
        double shown = 0.0;
        // The cap of 200 frames is well above the longest case, 81, so a loader that never
        // finishes fails the frame check instead of hanging the test.
        while (loader && frame < 200) {
            // The index stops at the last entry: with the stall case, frame 0 takes 1/60 s, frame
            // 1 takes 2 s, and every later frame takes 1/60 s again.
            const double length = c.frames[std::min(size_t(frame), c.frames.size() - 1)];
            h.Step(1, length);
            ++frame;
            // The loader can vanish during the step just made, so this check has to come before
            // shownProgress() is read.
            if (!loader) break;
            // A frame may move the bar by its game time only, so the 2 s frame is allowed the
            // engine's maximum delta and not 2.0.
            const double step = std::min(length, double(rf::Time::maximumDeltaTime()));
            EXPECT_LE(loader->shownProgress() - shown, step + 1e-6) << c.name << ", frame " << frame;
            shown = loader->shownProgress();
            EXPECT_LT(shown, 0.9) << c.name << ": at 0.9 the game scene comes in that frame";
            EXPECT_FLOAT_EQ(bar->fillAmount(), float(shown)) << c.name;
            // Steps that have already run must stay invisible to Find. In the first case the only
            // step runs in frame 1, yet GameWorld may not turn up before frame 55.
            EXPECT_EQ(rf::GameObject::Find("GameWorld"), nullptr) << c.name;
        }
        EXPECT_EQ(frame, c.activationFrame) << c.name;
        // Each step ran once: a repeated step would push the count above c.steps, a skipped one
        // would leave it below.
        EXPECT_EQ(built, c.steps) << c.name;
        EXPECT_NE(rf::GameObject::Find("GameWorld"), nullptr) << c.name;
        EXPECT_EQ(rf::GameObject::Find("LoadingUI"), nullptr) << c.name << ": the loading screen is gone";
        EXPECT_NE(rf::GameObject::Find("GameAppsFlyer"), nullptr)
            << c.name << ": the attribution receiver stays";
    }
}

// A pacer made at `start` seconds on the clock; the engine's own cap is taken out of the way
// so that only the pacer's waits are counted.
struct PacedEngine {
    rftest::EngineHarness h;
    rf::Ref<game::FrameRateManager> pacer;

    PacedEngine(float rate, double start) {
        // The clock moves before the pacer exists, so the pacer's first deadline is counted from
        // start and not from zero.
        h.clock.Advance(start);
        pacer =
            &h.scene()
                 .CreateObject("FrameRate")
                 .AddComponent<game::FrameRateManager>(game::FrameRateManagerDesc{.targetFrameRate = rate});
        // Written after the pacer is added, so this is the last value set before a frame runs.
        rf::Time::SetTargetFrameRate(-1);
    }
    struct Waits {
        double slept, spun;
    };
    // One frame whose work takes `seconds`; what the pacer waited after it.
    Waits Frame(double seconds) {
        // The clock's counters run on from frame to frame, so the waits of one frame are the
        // differences across its step.
        const double slept = h.clock.sleptSeconds(), spun = h.clock.spunSeconds();
        h.Step(1, seconds);
        return {h.clock.sleptSeconds() - slept, h.clock.spunSeconds() - spun};
    }
};

TEST(FramePacing, SleepsAllButTheLastTenMillisecondsAndSpinsTheRest) {
    struct Case {
        const char* name;
        float rate;
        double start, work;
        double slept, spun;
    };
    // The time left is 1/rate minus the work. At 50 fps a frame is 20 ms, so 5 ms of work leaves
    // 15: 5 slept and 10 spun. At 150 fps a frame is 6.67 ms, so 10 ms of work is already late.
    // The ten-hour case guards precision: near 36000 s a float can only step by about 4 ms, too
    // coarse for these waits.
    const Case cases[] = {
        {"2 ms early: no sleep, a 2 ms spin", 150, 0, 1.0 / 150 - 0.002, 0, 0.002},
        {"15 ms early: a 5 ms sleep, then the rest spun", 50, 0, 0.005, 0.005, 0.010},
        {"late: no wait at all", 150, 0, 0.010, 0, 0},
        {"the same after ten hours of play", 50, 36000, 0.005, 0.005, 0.010},
    };
    for (const Case& c : cases) {
        PacedEngine paced(c.rate, c.start);
        // A pacer with a positive rate runs with vertical sync off, or the display would add waits
        // of its own; compare the rate of zero below, where the count stays 1.
        EXPECT_EQ(rf::Time::vSyncCount(), 0) << c.name;
        const PacedEngine::Waits waits = paced.Frame(c.work);
        EXPECT_NEAR(waits.slept, c.slept, 1e-9) << c.name;
        EXPECT_NEAR(waits.spun, c.spun, 1e-9) << c.name;
        // The frame ends on its deadline if the work was short, otherwise when the work ends.
        EXPECT_NEAR(paced.h.clock.Now(), std::max(c.start + c.work, c.start + 1.0 / c.rate), 1e-9) << c.name;
    }
    // Whole milliseconds, truncated.
    EXPECT_EQ(game::FrameRateManager::SleepMilliseconds(0.0159), 5);
    // 9.9 ms is less than the ten kept for spinning, so the answer is 0 and never a negative
    // sleep.
    EXPECT_EQ(game::FrameRateManager::SleepMilliseconds(0.0099), 0);
}

TEST(FramePacing, AfterAStallFramesRunUnpacedUntilTheDeadlineHasCaughtUp) {
    PacedEngine paced(150, 0);
    for (int i = 0; i < 10; ++i) paced.Frame(0.001);
    // Despite its name, this field holds a time on the clock in seconds: the deadline of the
    // latest frame. After a paced frame it equals Now().
    const double before = paced.pacer->currentFrameRate;
    const PacedEngine::Waits stall = paced.Frame(0.2);
    EXPECT_EQ(stall.slept + stall.spun, 0.0);
    // Starts at 1 because the stall frame itself also ran without a wait.
    int unpaced = 1;
    while (unpaced < 100) {
        const PacedEngine::Waits waits = paced.Frame(0.001);
        if (waits.slept + waits.spun > 0) break;
        ++unpaced;
    }
    // The frame after the 200 ms one ends 0.2 - 2/150 s past its deadline, and each 1 ms frame
    // takes back 1/150 - 0.001 s of it: 32.9, so the 33rd frame after the stall waits again.
    EXPECT_EQ(unpaced, 33);
    // The extra 1 is the frame that waited and ended the loop. Had the pacer restarted its
    // deadline from the current time, the difference would not be a whole number of 1/150 s
    // frames.
    EXPECT_NEAR(paced.pacer->currentFrameRate - before, (unpaced + 1) / 150.0, 1e-9)
        << "the deadline moved by whole frames, never re-aligned with the clock";
    EXPECT_NEAR(paced.h.clock.Now(), paced.pacer->currentFrameRate, 1e-9) << "paced again";
}

// A rate of zero gives no frame length to wait for, so the pacer must neither wait nor touch
// vertical sync.
TEST(FramePacing, ARateOfZeroLeavesTheFramesAlone) {
    rftest::EngineHarness h;
    h.scene()
        .CreateObject("FrameRate")
        .AddComponent<game::FrameRateManager>(game::FrameRateManagerDesc{.targetFrameRate = 0});
    h.Step(3, 0.001);
    EXPECT_EQ(h.clock.sleptSeconds() + h.clock.spunSeconds(), 0.0);
    EXPECT_EQ(rf::Time::vSyncCount(), 1);
}

struct Overlay : ::testing::Test {
    rftest::EngineHarness h;
    rf::UiModule ui;
    rf::Ref<game::FPSDisplay> display;

    Overlay() {
        h.engine.AddModule(&ui);
        display = &h.scene().CreateObject("FrameRate").AddComponent<game::FPSDisplay>();
    }
    ~Overlay() override {
        // The module is a member declared after the harness, so it is destroyed first. The engine
        // has to shut down and let go of it here, while both still exist.
        h.engine.Shutdown();
        h.engine.RemoveModule(&ui);
        // The screen size is shared static state; without the reset, the sizes set by one test
        // would reach the next.
        rf::Screen::ResetToDefaults();
    }
};

// Copies the frame's overlay labels as the overlay pass sees them.
struct LabelCatcher : rf::EngineModule {
    std::vector<rf::GuiLabel> labels;
    // Pending returns null past the last label, which ends the loop. The list is cleared every
    // frame, so it holds the latest frame's labels only.
    void Overlay() override {
        labels.clear();
        for (int i = 0; const rf::GuiLabel* label = rf::Gui::Pending(i); ++i) labels.push_back(*label);
    }
};

TEST_F(Overlay, TheLabelSizeFollowsTheScreenHeight) {
    LabelCatcher catcher;
    h.engine.AddModule(&catcher);
    struct Case {
        int width, height;
        int fontSize, labelHeight;
    };
    // The font is a thirtieth of the height and the label a fiftieth, both truncated: 2532 gives
    // 84.4 and 50.64, so 84 and 50. At 59 they are 1.97 and 1.18, so 1 and 1.
    const Case cases[] = {{1080, 1920, 64, 38}, {540, 960, 32, 19}, {1170, 2532, 84, 50}, {40, 59, 1, 1}};
    for (const Case& c : cases) {
        rf::Screen::SetSize(c.width, c.height);
        h.Step();
        ASSERT_EQ(catcher.labels.size(), 1u) << c.height;
        const rf::GuiLabel& label = catcher.labels[0];
        EXPECT_EQ(label.style.fontSize, c.fontSize) << c.height;
        EXPECT_EQ(label.style.alignment, rf::Alignment::UpperLeft);
        EXPECT_EQ(label.style.color, (rf::Color{1, 0, 0, 1}));
        EXPECT_EQ(label.rect.x, 200.0f);
        EXPECT_EQ(label.rect.y, 50.0f);
        EXPECT_EQ(label.rect.width, float(c.width));
        EXPECT_EQ(label.rect.height, float(c.labelHeight)) << c.height;
    }
    // Steady 60 fps, at the game's time scale of 1.5 or while an advert stops game time.
    for (const float scale : {1.5f, 0.0f}) {
        // The reading must come from real time: with game time the label would be half as large
        // again at 1.5 and stuck at scale 0.
        rf::Time::SetTimeScale(scale);
        // The value shown is smoothed, so it gets 200 frames to settle on 16.67 ms.
        h.Step(200);
        EXPECT_EQ(catcher.labels.at(0).text, "16.7 ms (60 fps)") << "time scale " << scale;
    }
    // The catcher is a local and dies before the fixture shuts the engine down, so it is taken off
    // here.
    h.engine.RemoveModule(&catcher);
}

TEST_F(Overlay, EveryDrawWhileTheSmoothedRateIsBelowTenLogsAnError) {
    LogLines errors(rf::LogType::Error);
    h.Step(30);
    EXPECT_TRUE(errors.lines.empty());
    // Half-second frames: the average passes 0.1 s (10 fps) on the second.
    h.Step(1, 0.5);
    EXPECT_TRUE(errors.lines.empty()) << display->deltaTime;
    h.Step(4, 0.5);
    // Four slow frames give four lines: the error is logged at each draw, not once when the rate
    // drops.
    ASSERT_EQ(errors.Count("low FPS  "), 4u);
    const std::string& line = errors.lines.back();
    EXPECT_NE(line.find(" --  "), std::string::npos) << line;
    display->SetEnabled(false); // the overlay is off unless asked for
    h.Step(4, 0.5);
    EXPECT_EQ(errors.Count("low FPS  "), 4u);
}

// The attribution start-up in a scene with the simulated phone services.
struct Attribution : ::testing::Test {
    rftest::EngineHarness h;
    std::unique_ptr<rf::PhoneServices> services;
    // The simulated service is given this key and Start uses it by default, so a start is accepted
    // unless a test passes another key.
    static constexpr const char* kKey = "TestDevKey4471";
    static constexpr const char* kApp = "app.test.loading";

    Attribution() {
        rf::PhoneServicesDesc desc;
        desc.attribution.devKey = kKey;
        desc.attribution.appId = kApp;
        desc.attribution.conversion = rf::Latency::Fixed(0.5);
        desc.attribution.appOpenAttribution = rf::AttributionOutcome::Success;
        // Without a worker thread the results do not depend on thread timing. The conversion
        // answer takes 0.5 s, and the 120 frames each test steps are 2 s.
        desc.workerThread = false;
        services = std::make_unique<rf::PhoneServices>(desc);
        h.engine.AddModule(services.get());
    }
    ~Attribution() override {
        // The same order as in the overlay fixture: the services are destroyed before the harness,
        // so the engine must drop them first.
        h.engine.Shutdown();
        h.engine.RemoveModule(services.get());
    }
    void Start(bool getConversionData, const char* key = kKey) {
        h.scene()
            .CreateObject("GameAppsFlyer")
            .AddComponent<game::GameAppsFlyer>(game::GameAppsFlyerDesc{
                .devKey = key, .appID = kApp, .isDebug = true, .getConversionData = getConversionData});
    }
};

TEST_F(Attribution, WithAReceiverEveryResultIsLoggedUnderItsTagOnce) {
    LogLines info(rf::LogType::Info);
    Start(true);
    h.Step(120);
    EXPECT_TRUE(services->attribution().IsStarted());
    EXPECT_EQ(info.Count("didReceiveConversionData: {"), 1u);
    EXPECT_EQ(info.Count("onAppOpenAttribution: {"), 1u);
    // The key may not appear in any info line, even though Start turns debug on.
    for (const std::string& line : info.lines) EXPECT_EQ(line.find(kKey), std::string::npos) << line;
}

TEST_F(Attribution, ARefusedKeyIsLoggedAsTheConversionError) {
    LogLines info(rf::LogType::Info);
    Start(true, "NotTheKey");
    h.Step(120);
    EXPECT_EQ(info.Count("didReceiveConversionDataWithError: "), 1u);
    EXPECT_EQ(info.Count("didReceiveConversionData: "), 0u);
}

TEST_F(Attribution, WithoutAReceiverTheServiceStartsAndNothingIsCalled) {
    LogLines info(rf::LogType::Info);
    LogLines warnings(rf::LogType::Warning);
    Start(false);
    h.Step(120);
    EXPECT_TRUE(services->attribution().IsStarted());
    // Without the colon the first tag also matches the error line, so neither a success nor a
    // failure may have been logged.
    for (const char* tag : {"didReceiveConversionData", "onAppOpenAttribution"})
        EXPECT_EQ(info.Count(tag), 0u) << tag;
    EXPECT_TRUE(warnings.lines.empty()) << "no message was sent to anyone";
}

} // namespace
