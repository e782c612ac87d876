// `ringfall --headless --replay FILE`: a recorded run played back through the pointer, on the
// manual clock, reporting its attempts as the autoplay bot's runs do.
#include "app/AttemptWatcher.hpp"
#include "app/Commands.hpp"
#include "app/InputRecorder.hpp"
#include "app/InputRecording.hpp"
#include "app/Modules.hpp"
#include "app/Session.hpp"
#include "content/GameScene.hpp"
#include "content/Scenes.hpp"
#include "game/play/ScoreHandler.hpp"
#include "platform/render/Screen.hpp"

#include <cstdlib>
#include <iostream>
#include <optional>

namespace app {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// Pushes each frame's recorded events before the frame runs, scaled from the recording's
// 540 x 960 screen to this one, and gives the frame's recorded length if it has one.
class Playback {
public:
    explicit Playback(const InputRecording& recording) : lines_(recording.lines) {}

    std::optional<double> Feed(rf::InputState& input, long frame) {
        const rf::Vec2 screen = rf::Screen::size();
        const rf::Vec2 scale{screen.x / InputRecording::kWidth, screen.y / InputRecording::kHeight};
        std::optional<double> seconds;
        for (; next_ < lines_.size() && lines_[next_].frame == frame; ++next_) {
            const InputRecording::Line& line = lines_[next_];
            switch (line.kind) {
            case InputRecording::Kind::Down:
                input.PushDown(line.position * scale);
                break;
            case InputRecording::Kind::Up:
                input.PushUp(line.position * scale);
                break;
            case InputRecording::Kind::FrameTime:
                seconds = line.seconds;
                break;
            }
        }
        return seconds;
    }

private:
    const std::vector<InputRecording::Line>& lines_;
    size_t next_ = 0;
};

} // namespace

int RunReplay(const Options& options) {
    InputRecording recording;
    try {
        recording = InputRecording::Read(options.replay);
    } catch (const RecordingError& error) {
        std::cerr << "ringfall: " << error.what() << "\n";
        return 2;
    }
    // Like the bot's runs, a replay keeps its progress in memory, starting from the
    // preferences the recorded run started from; the player's own store is left alone.
    Options seeded = options;
    seeded.seed = recording.seed;
    // The advert and consent flags the recorded run had (checked when the file was read).
    seeded.serviceArgs = recording.services;
    ParseServiceFlags(seeded.serviceArgs, seeded.services);
    Session session(seeded, ClockKind::Manual, PrefsKind::Memory);
    rf::PrefsStore& memoryPrefs = session.prefs();
    for (const InputRecording::Pref& pref : recording.prefs) {
        if (pref.type == "int")
            memoryPrefs.SetInt(pref.key, std::atoi(pref.value.c_str()));
        else if (pref.type == "float")
            memoryPrefs.SetFloat(pref.key, std::strtof(pref.value.c_str(), nullptr));
        else
            memoryPrefs.SetString(pref.key, pref.value);
    }
    rf::Engine& engine = session.engine();
    Modules modules(engine, Presentation::Headless, session.Services(false));
    content::RegisterScenes(engine.scenes(), session.sceneOptions());
    // As the recorded run began: on the loading screen from the first frame, or (a file from
    // before the loading screen) with the game scene loading at the end of the first frame.
    if (recording.scene == content::kLoadingSceneIndex)
        engine.LoadStartScene(recording.scene);
    else
        engine.scenes().LoadScene(recording.scene);
    std::unique_ptr<InputRecorder> recorder = InputRecorder::ForRun(
        seeded, session.seed(), modules.phoneServices(), ClockKind::Manual, recording.scene);

    AttemptWatcher watcher;
    Playback playback(recording);
    long frame = 0;
    while (frame < recording.frames && !engine.quitRequested()) {
        ++frame;
        const bool ended = watcher.Watch(engine.input());
        const std::optional<double> seconds = playback.Feed(engine.input(), frame);
        session.manualClock()->Advance(seconds.value_or(kFrame));
        engine.Frame();
        if (recorder) recorder->Capture(engine, seconds);
        if (ended) std::cout << AttemptLine(watcher.attempts(), watcher.last()) << "\n";
    }
    // A recording may stop in the middle of an attempt: say how far it had gone.
    if (watcher.WatchLast(engine.input())) {
        const bool counted = watcher.last().outcome != Attempt::Outcome::Unfinished;
        std::cout << AttemptLine(watcher.attempts() + (counted ? 0 : 1), watcher.last()) << "\n";
    }
    engine.DeliverQuit();
    const bool recorded = !recorder || recorder->Finish(engine.frameCount());
    std::cout << SummaryLine("replay", watcher, memoryPrefs.GetInt(game::kHighscorePref, 0), frame,
                             session.seed())
              << "\n";
    return recorded ? 0 : 1;
}

} // namespace app
