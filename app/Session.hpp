#pragma once
// Everything one run of the program sets up around the engine: the data directory, the log
// file, the preference store, the random seed, the services' settings and the engine itself.
// The session owns the store, so it is the one that saves it: on pause, on quit and when the
// window closes (which the runners deliver as quit, as they do a shutdown signal), as the
// engine tells it.
#include "app/CommandLine.hpp"
#include "content/Scenes.hpp"
#include "platform/core/Core.hpp"
#include "platform/services/PhoneServices.hpp"
#include "platform/services/ServiceSettings.hpp"

#include <filesystem>
#include <memory>

namespace app {

// Where the run keeps preferences: the player's file, or memory only (the bot and the tower
// inspector, which must not touch the player's progress).
enum class PrefsKind { File, Memory };

class Session final : public rf::ApplicationListener {
public:
    Session(const Options& options, ClockKind clock, PrefsKind prefs = PrefsKind::File);
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    rf::Engine& engine() { return *engine_; }
    rf::ManualClock* manualClock() { return manualClock_; }
    rf::PrefsStore& prefs() { return *prefs_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    uint64_t seed() const { return seed_; }
    // The shipped service settings, then <data-dir>/settings.json, --settings FILE and the flags.
    const rf::ServiceSettings& settings() const { return settings_; }
    // The phone services of this run, seeded by its seed. keepConsent false: the consent answer
    // lives in memory (runs that must repeat exactly).
    rf::PhoneServicesDesc Services(bool keepConsent) const;
    // What the run's scenes show: the frame-time overlay with --fps or the settings switch.
    const content::SceneOptions& sceneOptions() const { return sceneOptions_; }

    void OnApplicationEvent(rf::ApplicationEvent event) override;

private:
    std::filesystem::path dataDir_;
    uint64_t seed_ = 0;
    rf::ServiceSettings settings_;
    content::SceneOptions sceneOptions_;
    std::unique_ptr<rf::PrefsStore> prefs_; // outlives the engine, which reads it to the end
    std::unique_ptr<rf::Clock> clock_;
    rf::ManualClock* manualClock_ = nullptr;
    std::unique_ptr<rf::Engine> engine_;
    std::unique_ptr<rf::EngineModule> signalWatch_; // desktop: shutdown signals quit (ShutdownSignals)
};

std::filesystem::path ResolveDataDir(const Options& options);

} // namespace app
