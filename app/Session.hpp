#pragma once
// Everything one run of the program sets up around the engine: the data directory, the log
// file, the preference store, the random seed and the engine itself.
#include "app/CommandLine.hpp"
#include "platform/core/Core.hpp"

#include <filesystem>
#include <memory>

namespace app {

class Session {
public:
    Session(const Options& options, ClockKind clock);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    rf::Engine& engine() { return *engine_; }
    rf::ManualClock* manualClock() { return manualClock_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    uint64_t seed() const { return seed_; }

private:
    std::filesystem::path dataDir_;
    uint64_t seed_ = 0;
    std::unique_ptr<rf::PrefsStore> prefs_;
    std::unique_ptr<rf::Clock> clock_;
    rf::ManualClock* manualClock_ = nullptr;
    std::unique_ptr<rf::Engine> engine_;
};

std::filesystem::path ResolveDataDir(const Options& options);

} // namespace app
