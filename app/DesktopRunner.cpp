// The desktop runner: a GLFW window with an OpenGL ES 3 context, on the real clock.
#include "app/Commands.hpp"
#include "app/InputRecorder.hpp"
#include "app/Modules.hpp"
#include "app/ScreenSimulation.hpp"
#include "app/ScreenshotPlan.hpp"
#include "app/Session.hpp"
#include "app/StartupReport.hpp"
#include "content/Scenes.hpp"
#include "platform/render/Window.hpp"

#include <iostream>

namespace app {

int RunDesktop(const Options& options) {
    Session session(options, ClockKind::Real);
    rf::Engine& engine = session.engine();
    std::unique_ptr<rf::Window> window = rf::Window::Open(WindowFor(options), engine);
    if (!window) {
        std::cerr << "ringfall: could not open a window (no OpenGL ES 3 display?); try --headless\n";
        return 1;
    }
    Modules modules(engine, Presentation::Window, session.Services(true));
    std::unique_ptr<InputRecorder> recorder =
        InputRecorder::ForRun(options, session.seed(), modules.phoneServices(), ClockKind::Real);
    content::RegisterScenes(engine.scenes(), session.sceneOptions());
    engine.LoadStartScene(content::kLoadingSceneIndex);

    StartupReport startup(options.startedAt, options.startupReport);
    ScreenshotPlan shots(options.screenshots);
    long frame = 0;
    while (!window->ShouldClose() && !engine.quitRequested()) {
        window->PollEvents();
        engine.Frame();
        if (recorder) recorder->Capture(engine);
        ++frame;
        if (shots.AfterFrame(frame, modules.render(), std::cout)) engine.RequestQuit();
        window->SwapBuffers();
        if (startup.AfterFrame(engine, modules.render(), std::cout)) engine.RequestQuit();
    }
    engine.DeliverQuit();
    const bool recorded = !recorder || recorder->Finish(engine.frameCount());
    return shots.Finish(std::cerr) && recorded ? 0 : 1;
}

} // namespace app
