#include "app/Session.hpp"

#include "app/ShutdownSignals.hpp"
#include "content/ServicesBuilder.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Paths.hpp"
#include "platform/services/AppServices.hpp"

#include <chrono>
#include <optional>

namespace app {

std::filesystem::path ResolveDataDir(const Options& options) {
    return options.dataDir.empty() ? rf::DefaultDataDirectory() : options.dataDir;
}

namespace {

// The settings a run's services start from; a --settings file that cannot be read or whose
// app-services section is faulty is a bad argument.
rf::ServiceSettings RunSettings(const Options& options, const std::filesystem::path& dataDir) {
    rf::ServiceSettings settings =
        rf::ServiceSettings::Load(content::ShippedSettingsFile(), dataDir / "settings.json");
    if (!options.settingsFile.empty()) {
        const std::optional<std::string> text = rf::ReadWholeFile(options.settingsFile);
        if (!text) throw UsageError("--settings: cannot read " + options.settingsFile.string());
        try {
            settings.Apply(*text, options.settingsFile.string());
        } catch (const rf::SettingsError& error) {
            throw UsageError(std::string("--settings: ") + error.what());
        }
    }
    options.services.ApplyTo(settings.ads, settings.consent, settings.attribution);
    return settings;
}

} // namespace

Session::Session(const Options& options, ClockKind clock, PrefsKind prefs)
    : dataDir_(ResolveDataDir(options)) {
    std::error_code error;
    std::filesystem::create_directories(dataDir_, error);
    if (error)
        throw std::runtime_error("cannot create the data directory " + dataDir_.string() + ": " +
                                 error.message());
    rf::Log::OpenFile(dataDir_ / "ringfall.log");
    settings_ = RunSettings(options, dataDir_); // before anything a bad --settings would leave behind
    prefs_ = prefs == PrefsKind::File ? std::make_unique<rf::PrefsStore>(dataDir_ / "prefs.json")
                                      : std::make_unique<rf::PrefsStore>();
    rf::AppServices::Configure(dataDir_, settings_);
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
    engine_->SeedRandom(seed_);
    engine_->AddApplicationListener(this);
#if !defined(__EMSCRIPTEN__)
    // A shutdown signal ends the run at the end of a frame, through the same quit as a window close.
    signalWatch_ = std::make_unique<ShutdownSignalWatch>();
    engine_->AddModule(static_cast<ShutdownSignalWatch*>(signalWatch_.get()));
#endif
}

rf::PhoneServicesDesc Session::Services(bool keepConsent) const {
    rf::PhoneServicesDesc desc;
    desc.dataDir = dataDir_;
    desc.keepConsent = keepConsent;
    desc.ads = settings_.ads;
    desc.consent = settings_.consent;
    desc.attribution = settings_.attribution;
    desc.seed = seed_;
    return desc;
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
