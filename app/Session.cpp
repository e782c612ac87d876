#include "app/Session.hpp"

#include "content/ServicesBuilder.hpp"
#include "platform/core/Paths.hpp"
#include "platform/services/AppServices.hpp"

#include <chrono>

namespace app {

std::filesystem::path ResolveDataDir(const Options& options) {
    return options.dataDir.empty() ? rf::DefaultDataDirectory() : options.dataDir;
}

Session::Session(const Options& options, ClockKind clock) : dataDir_(ResolveDataDir(options)) {
    std::error_code error;
    std::filesystem::create_directories(dataDir_, error);
    if (error)
        throw std::runtime_error("cannot create the data directory " + dataDir_.string() + ": " +
                                 error.message());
    rf::Log::OpenFile(dataDir_ / "ringfall.log");
    prefs_ = std::make_unique<rf::PrefsStore>(dataDir_ / "prefs.json");
    rf::Prefs::Use(prefs_.get());
    rf::AppServices::Configure(
        dataDir_, rf::ServiceSettings::Load(content::ShippedSettingsFile(), dataDir_ / "settings.json"));
    // Play is seeded from the clock; --seed makes a run repeatable.
    seed_ = options.seed.value_or(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    rf::Random::InitState(seed_);
    if (clock == ClockKind::Manual) {
        auto manual = std::make_unique<rf::ManualClock>();
        manualClock_ = manual.get();
        clock_ = std::move(manual);
    } else {
        clock_ = std::make_unique<rf::RealClock>();
    }
    engine_ = std::make_unique<rf::Engine>(clock_.get());
}

Session::~Session() {
    engine_.reset();
    rf::Prefs::Use(nullptr);
    rf::Log::CloseFile();
}

} // namespace app
