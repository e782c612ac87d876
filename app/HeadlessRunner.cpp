// The headless runner: the real game scene on a manual (or real) clock, no window, no sound.
#include "app/Commands.hpp"
#include "app/InputRecorder.hpp"
#include "app/Modules.hpp"
#include "app/ScreenSimulation.hpp"
#include "app/ScreenshotPlan.hpp"
#include "app/Session.hpp"
#include "app/StartupReport.hpp"
#include "content/Scenes.hpp"

#include <iostream>
#include <thread>

namespace app {

// Returns 0 when the recording, if there is one, and the pictures both finish well, otherwise 1.
int RunHeadless(const Options& options) {
    const ClockKind clock = options.clock.value_or(ClockKind::Manual);
    Session session(options, clock);
    rf::Engine& engine = session.engine();
    Modules modules(engine, Presentation::Headless, session.Services(true));
    SimulateHeadlessScreen(options);
    content::RegisterScenes(engine.scenes(), session.sceneOptions());
    ScreenshotPlan shots(options.screenshots);
    // Without --frames a run for pictures lasts until its last picture.
    const long frames = options.frames.value_or(shots.empty() ? 300 : shots.lastFrame());
    engine.LoadStartScene(content::kLoadingSceneIndex);
    std::unique_ptr<InputRecorder> recorder =
        InputRecorder::ForRun(options, session.seed(), modules.phoneServices(), clock);

    StartupReport startup(options.startedAt, options.startupReport);
    // One frame's step in seconds: the default 300 frames advance a manual clock by 5 s, however
    // fast they really run.
    constexpr double kFrame = 1.0 / 60.0;
    const auto start = std::chrono::steady_clock::now();
    long frame = 0;
    for (; frame < frames && !engine.quitRequested(); ++frame) {
        // The clock moves before the frame runs. On a real clock there is no manual one, and each
        // deadline counts from start, so delays don't add up: frame index 59 waits until start + 1
        // s, and a late frame shortens the next wait.
        if (rf::ManualClock* manual = session.manualClock())
            manual->Advance(kFrame);
        else
            std::this_thread::sleep_until(start + std::chrono::duration<double>(kFrame * double(frame + 1)));
        engine.Frame();
        if (recorder) recorder->Capture(engine);
        if (startup.AfterFrame(engine, modules.render(), std::cout)) {
            // The break skips the loop's own increment, so this counts the frame just run.
            ++frame;
            break;
        }
        // Pictures count frames from 1: one due after frame 60 is taken at index 59.
        if (shots.AfterFrame(frame + 1, modules.render(), std::cout)) {
            ++frame;
            break;
        }
    }
    engine.DeliverQuit();
    const bool recorded = !recorder || recorder->Finish(engine.frameCount());
    // Finished apart from the recorder, so a failed recording can't short-circuit this call.
    const bool pictured = shots.Finish(std::cerr);
    std::cout << "Ringfall: ran " << frame << " frames headless (" << rf::Time::time()
              << " s of game time, seed " << session.seed() << ")\n";
    return recorded && pictured ? 0 : 1;
}

} // namespace app
