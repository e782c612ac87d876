#include "app/Session.hpp"

#include "app/ShutdownSignals.hpp"
#include "content/ServicesBuilder.hpp"
#include "platform/core/Paths.hpp"
#include "platform/services/AppServices.hpp"

#include <chrono>

namespace app {

std::filesystem::path ResolveDataDir(const Options& options) {
    return options.dataDir.empty() ? rf::DefaultDataDirectory() : options.dataDir;
}

Session::Session(const Options& options, ClockKind clock, PrefsKind prefs)
    : dataDir_(ResolveDataDir(options)) {
    std::error_code error;
    std::filesystem::create_directories(dataDir_, error);
    if (error)
        throw std::runtime_error("cannot create the data directory " + dataDir_.string() + ": " +
                                 error.message());
    rf::Log::OpenFile(dataDir_ / "ringfall.log");
    prefs_ = prefs == PrefsKind::File ? std::make_unique<rf::PrefsStore>(dataDir_ / "prefs.json")
                                      : std::make_unique<rf::PrefsStore>();
    rf::AppServices::Configure(
        dataDir_, rf::ServiceSettings::Load(content::ShippedSettingsFile(), dataDir_ / "settings.json"));
    // Play is seeded from the clock; --seed makes a run repeatable.
    seed_ = options.seed.value_or(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    if (clock == ClockKind::Manual) {
        auto manual = std::make_unique<rf::ManualClock>();
        manualClock_ = manual.get();
        clock_ = std::move(manual);
    } else {
        clock_ = std::make_unique<rf::RealClock>();
    }
    engine_ = std::make_unique<rf::Engine>(clock_.get());
    engine_->UsePrefs(prefs_.get());
    engine_->random().Seed(seed_);
    engine_->AddApplicationListener(this);
#if !defined(__EMSCRIPTEN__)
    // A shutdown signal ends the run at the end of a frame, through the same quit as a window close.
    signalWatch_ = std::make_unique<ShutdownSignalWatch>();
    engine_->AddModule(static_cast<ShutdownSignalWatch*>(signalWatch_.get()));
#endif
}

Session::~Session() {
    // No simulated service delay is waited out on the way down.
    rf::AppServices::StopWorkers();
    engine_.reset();
    rf::Log::CloseFile();
}

// What the components stored in their pause or quit callbacks reaches the disk now; resuming
// has nothing new to keep.
void Session::OnApplicationEvent(rf::ApplicationEvent event) {
    if (event != rf::ApplicationEvent::Resume) prefs_->Save();
}

} // namespace app
