// The desktop runner: a GLFW window with an OpenGL ES 3 context, on the real clock.
#include "app/Commands.hpp"
#include "app/InputRecorder.hpp"
#include "app/Modules.hpp"
#include "app/ScreenSimulation.hpp"
#include "app/ScreenshotPlan.hpp"
#include "app/Session.hpp"
#include "app/StartupHeap.hpp"
#include "app/StartupReport.hpp"
#include "content/LoadingScene.hpp"
#include "content/Scenes.hpp"
#include "platform/audio/AwaitedAudioBackend.hpp"
#include "platform/render/Screen.hpp"
#include "platform/render/Window.hpp"

#include <future>
#include <iostream>

namespace app {

namespace {
// About what the main thread takes from its heap until the first frame is shown.
constexpr size_t kStartupHeapBytes = 12u << 20;
} // namespace

int RunDesktop(const Options& options) {
    // Room for the driver's start-up, its pages mapped on a worker while the window opens.
    StartupHeap heap(kStartupHeapBytes);
    Session session(options, ClockKind::Real);
    rf::Engine& engine = session.engine();
    std::unique_ptr<rf::Window> window = rf::Window::Open(WindowFor(options), engine);
    if (!window) {
        std::cerr << "ringfall: could not open a window (no OpenGL ES 3 display?); try --headless\n";
        return 1;
    }
    // While the driver links the first GL program, paint the loading screen (its pictures and
    // the font atlases of its texts, at the window's size) on a thread of its own. Started
    // only once the window is open: beside the window's own start-up it slows it more than it
    // saves.
    std::future<void> loadingArt = std::async(std::launch::async, [screen = rf::Screen::size()] {
        content::PaintLoadingArt();
        content::PaintLoadingText(screen);
    });
    // The sound device is opened once the first frame is shown (the loading screen plays
    // nothing): on few cores its work would otherwise slow the frame's link, draw and swap.
    rf::AwaitedAudioBackend* soundDevice = nullptr;
    Modules modules(engine, Presentation::Window, session.Services(true), [&soundDevice] {
        auto device = std::make_unique<rf::AwaitedAudioBackend>(&rf::AudioModule::DefaultBackend,
                                                                rf::AudioModule::kDefaultVoiceCount);
        soundDevice = device.get();
        return device;
    });
    std::unique_ptr<InputRecorder> recorder =
        InputRecorder::ForRun(options, session.seed(), modules.phoneServices(), ClockKind::Real);
    content::RegisterScenes(engine.scenes(), session.sceneOptions());
    loadingArt.get();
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
        if (frame == 1) {
            heap.Release();
            soundDevice->BeginOpening();
        }
        if (startup.AfterFrame(engine, modules.render(), std::cout)) engine.RequestQuit();
    }
    engine.DeliverQuit();
    const bool recorded = !recorder || recorder->Finish(engine.frameCount());
    return shots.Finish(std::cerr) && recorded ? 0 : 1;
}

} // namespace app
