/*
 * Turns a run's starting state and its presses into recording text. ForRun gives null when no
 * recording was asked for; otherwise the constructor opens the file and writes the header lines at
 * once. Capture then adds each frame's lines to a shared buffer, which Flush hands to the file
 * when it is full. Finish adds the end line and closes the file. A failed write does not stop the
 * run: failed_ remembers it and Finish reports it.
 */
#include "app/InputRecorder.hpp"

#include "app/InputRecording.hpp"
#include "platform/render/Screen.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace app {
namespace {

// About a minute of window play (a frame-time line every frame) between writes.
constexpr size_t kBufferBytes = 64 * 1024;
// Append copies as many bytes as snprintf reports, and snprintf also counts text that did not fit,
// so this must stay above the longest line printed here.
constexpr size_t kLongestLine = 96;

// The shortest text that reads back as the same float, so a replay presses exactly there.
int PrintFloat(char* out, size_t size, float value) {
    int written = 0;
    // Six digits are enough for many values (270.5 prints as "270.5"), and nine always tell two
    // floats apart, so the last try needs no fallback.
    for (int digits = 6; digits <= 9; ++digits) {
        written = std::snprintf(out, size, "%.*g", digits, double(value));
        if (std::strtof(out, nullptr) == value) break;
    }
    return written;
}

} // namespace

std::unique_ptr<InputRecorder> InputRecorder::ForRun(const Options& options, uint64_t seed,
                                                     const rf::PhoneServices* services, ClockKind clock,
                                                     int startScene) {
    if (options.record.empty()) return nullptr;
    return std::make_unique<InputRecorder>(options.record, seed, rf::Prefs::Store(),
                                           clock != ClockKind::Manual, ServiceArgsOf(options, services),
                                           startScene);
}

std::vector<std::string> InputRecorder::ServiceArgsOf(const Options& options,
                                                      const rf::PhoneServices* services) {
    std::vector<std::string> args = options.serviceArgs;
    const bool answered = services && services->consent().Answer() != rf::ConsentAnswer::None;
    if (answered && !options.services.consent) {
        args.emplace_back("--consent");
        args.emplace_back("obtained");
    }
    return args;
}

InputRecorder::InputRecorder(const std::filesystem::path& file, uint64_t seed,
                             const rf::PrefsStore& startingPrefs, bool frameTimes,
                             const std::vector<std::string>& serviceArgs, int startScene)
    : file_(file), frameTimes_(frameTimes) {
    out_ = std::fopen(file.string().c_str(), "wb");
    if (!out_)
        throw std::runtime_error("cannot write the recording " + file.string() + ": " + std::strerror(errno));
    buffer_.reserve(kBufferBytes);
    buffer_.append("seed " + std::to_string(seed) + "\n");
    // A file without the line began on the game scene: only the loading screen's is written.
    if (startScene != content::kGameSceneIndex) buffer_.append("scene " + std::to_string(startScene) + "\n");
    for (const rf::PrefsStore::Entry& entry : startingPrefs.Entries())
        buffer_.append("pref " + entry.type + " " + entry.key + " " + EscapePrefValue(entry.value) + "\n");
    if (!serviceArgs.empty()) {
        buffer_.append("services");
        for (const std::string& arg : serviceArgs) buffer_.append(" " + arg);
        buffer_.append("\n");
    }
    Flush(); // the seed is on disk even if the run never ends cleanly
}

// The file is still open only when Finish was not called: the buffered lines are saved without an
// end line, and a reader takes the last frame named as the run's length.
InputRecorder::~InputRecorder() {
    if (!out_) return;
    Flush();
    std::fclose(out_);
}

void InputRecorder::Append(const char* text, int size) {
    if (size <= 0) return;
    // Writing out first keeps the buffer within its capacity, so the append never reallocates.
    if (buffer_.size() + size_t(size) > buffer_.capacity()) Flush();
    buffer_.append(text, size_t(size));
}

void InputRecorder::Capture(rf::Engine& engine, std::optional<double> frameSeconds) {
    const unsigned long long frame = engine.frameCount();
    char line[kLongestLine];
    // A length passed in wins over the engine's own; on a manual clock with none passed, no dt
    // line is written.
    if (frameTimes_ && !frameSeconds) frameSeconds = engine.time().unscaledDelta;
    // What the reader accepts: a frame longer than that (a machine asleep a whole day) is cut.
    if (frameSeconds) frameSeconds = std::min(*frameSeconds, InputRecording::kMaxFrameSeconds);
    if (frameSeconds) Append(line, std::snprintf(line, sizeof line, "%llu dt %.17g\n", frame, *frameSeconds));
    // Positions go into the file on a 540 x 960 screen whatever the window's size.
    const rf::Vec2 screen = rf::Screen::size();
    // In a 1080 x 1920 window both factors are 0.5, so a press at (540, 960) is written as 270
    // 480.
    const rf::Vec2 scale{InputRecording::kWidth / screen.x, InputRecording::kHeight / screen.y};
    for (const rf::PointerEvent& event : engine.input().frameEvents()) {
        if (event.action == rf::PointerAction::Move) continue;
        char x[24], y[24];
        PrintFloat(x, sizeof x, event.position.x * scale.x);
        PrintFloat(y, sizeof y, event.position.y * scale.y);
        const int size = std::snprintf(line, sizeof line, "%llu %s %s %s\n", frame,
                                       event.action == rf::PointerAction::Down ? "down" : "up", x, y);
        Append(line, size);
    }
}

void InputRecorder::Flush() {
    if (!out_ || buffer_.empty()) return;
    // fflush is checked too, because fwrite may only have filled the stream's own buffer. After a
    // failure the lines are dropped, so the buffer cannot grow.
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size() || std::fflush(out_) != 0) {
        if (!failed_)
            rf::Log::Error("could not write the recording " + file_.string() + ": " + std::strerror(errno));
        failed_ = true;
    }
    buffer_.clear(); // keeps its capacity
}

bool InputRecorder::Finish(uint64_t frames) {
    if (!out_) return !failed_;
    // Frame numbers start at 1, and the reader refuses "0 end".
    if (frames > 0) {
        char line[kLongestLine];
        Append(line, std::snprintf(line, sizeof line, "%llu end\n", static_cast<unsigned long long>(frames)));
    }
    Flush();
    if (std::fclose(out_) != 0 && !failed_) {
        rf::Log::Error("could not write the recording " + file_.string() + ": " + std::strerror(errno));
        failed_ = true;
    }
    // The stream is gone even when fclose fails; the null keeps the destructor from closing it
    // again and lets a second Finish repeat the result.
    out_ = nullptr;
    return !failed_;
}

} // namespace app
