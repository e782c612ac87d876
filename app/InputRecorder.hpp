#pragma once
// Writes a run's seed, starting preferences and pointer events (and, on a real clock, every
// frame's length) in the text form InputRecording reads. Steady play neither allocates nor
// touches the file: lines go into a buffer made once and reach the file when it fills and
// when the run ends.
#include "app/CommandLine.hpp"
#include "content/Scenes.hpp"
#include "platform/core/Core.hpp"
#include "platform/services/PhoneServices.hpp"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

class InputRecorder {
public:
    // The recorder options.record asks for, or none. Call it once the run's preference store
    // is bound and its phone services (if any) are made: the stored preferences, the run's
    // service flags and the consent answer the services start from are what it starts from.
    // startScene: the scene the run begins on (the loading screen, but for replays of files that
    // began on the game scene).
    static std::unique_ptr<InputRecorder> ForRun(const Options& options, uint64_t seed,
                                                 const rf::PhoneServices* services, ClockKind clock,
                                                 int startScene = content::kLoadingSceneIndex);
    // The service flags that make a replay start as this run did: the run's own, and, when the
    // player had answered the consent form on an earlier start, "--consent obtained".
    static std::vector<std::string> ServiceArgsOf(const Options& options, const rf::PhoneServices* services);

    // Opens the file at once (throws std::runtime_error when it cannot be written) and writes
    // the seed, the scene the run begins on, the preferences and the service flags it starts
    // from. frameTimes: the run is on a real clock, so each frame's length is written too.
    InputRecorder(const std::filesystem::path& file, uint64_t seed, const rf::PrefsStore& startingPrefs,
                  bool frameTimes, const std::vector<std::string>& serviceArgs = {},
                  int startScene = content::kLoadingSceneIndex);
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // After each engine frame: that frame's presses and releases, and its length when the
    // run is on a real clock or when frameSeconds gives it (a replayed frame time).
    void Capture(rf::Engine& engine, std::optional<double> frameSeconds = std::nullopt);
    // Writes the end line and closes the file; false (with the reason logged) when any write
    // failed.
    bool Finish(uint64_t frames);

    const std::filesystem::path& file() const { return file_; }

private:
    void Append(const char* text, int size);
    void Flush();

    std::filesystem::path file_;
    std::FILE* out_ = nullptr;
    std::string buffer_;
    bool frameTimes_;
    bool failed_ = false;
};

} // namespace app
