#include "app/Session.hpp"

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
    sceneOptions_.frameTimeOverlay =
        options.fps || content::FrameTimeSwitch(content::ShippedSettingsFile(), dataDir_ / "settings.json");
    // Play is seeded from the clock; --seed makes a run repeatable.
    seed_ = options.seed.value_or(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    if (clock == ClockKind::Manual) {
        auto manual = std::make_unique<rf::ManualClock>();
        manualClock_ = manual.get();
        clock_ = std::move(manual);
    } else if (clock == ClockKind::Browser) {
        clock_ = std::make_unique<rf::BrowserClock>();
    } else {
        clock_ = std::make_unique<rf::RealClock>();
    }
    engine_ = std::make_unique<rf::Engine>(clock_.get());
    engine_->UsePrefs(prefs_.get());
    engine_->random().Seed(seed_);
    engine_->AddApplicationListener(this);
}

Session::~Session() {
    engine_.reset();
    rf::Log::CloseFile();
}

// What the components stored in their pause or quit callbacks reaches the disk now; resuming
// has nothing new to keep.
void Session::OnApplicationEvent(rf::ApplicationEvent event) {
    if (event != rf::ApplicationEvent::Resume) prefs_->Save();
}

} // namespace app
