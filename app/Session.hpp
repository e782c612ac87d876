#pragma once
// Everything one run of the program sets up around the engine: the data directory, the log
// file, the preference store, the random seed, the services' settings and the engine itself.
#include "app/CommandLine.hpp"
#include "platform/core/Core.hpp"
#include "platform/services/PhoneServices.hpp"
#include "platform/services/ServiceSettings.hpp"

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
    // The shipped service settings, then <data-dir>/settings.json, --settings FILE and the flags.
    const rf::ServiceSettings& settings() const { return settings_; }
    // The phone services of this run, seeded by its seed. keepConsent false: the consent answer
    // lives in memory (runs that must repeat exactly).
    rf::PhoneServicesDesc Services(bool keepConsent) const;

private:
    std::filesystem::path dataDir_;
    uint64_t seed_ = 0;
    rf::ServiceSettings settings_;
    std::unique_ptr<rf::PrefsStore> prefs_;
    std::unique_ptr<rf::Clock> clock_;
    rf::ManualClock* manualClock_ = nullptr;
    std::unique_ptr<rf::Engine> engine_;
};

std::filesystem::path ResolveDataDir(const Options& options);

} // namespace app
