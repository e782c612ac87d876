#pragma once
// Starts the app services once per run, turns the game's error lines into crash reports and
// sends the game's analytics events. Events sent before the services are ready, or after
// they turned out to be unavailable, are dropped, never queued.
#include "game/common/SingleInstance.hpp"
#include "platform/core/Core.hpp"
#include "platform/services/AppServices.hpp"
#include "platform/services/RemoteConfig.hpp"

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class GameFirebase : public rf::Behaviour<GameFirebase> {
public:
    static GameFirebase* Get() { return api.Get(); }

    // Parameters are a flat list: name, value, name, value, ... An odd count sends nothing.
    static void SendEvent(std::string_view nameEvent, const std::vector<std::string>& parameters);
    // Records the exception as a non-fatal crash report.
    void LogCaughtException(const std::exception& exception);

    // Fetches the remote configuration and activates it; nothing in the game reads a value yet,
    // so nothing starts it.
    void LoadRemoteConfig();

    void Awake() override;
    void Start() override { InitFirebase(); }
    void OnDestroy() override;

    static bool IsInitialized() { return firebaseInitialized; }
    // What a value looks like on the wire: a trailing ".0" goes ("12.0" is sent as "12").
    static std::string EventValue(std::string value);
    // Forgets that the services started, for a host that begins a second run in one process.
    static void ResetForNewRun() { firebaseInitialized = false; }

private:
    void InitFirebase();
    void InitializeFirebase();
    static void SendEventFirebase(std::string_view nameEvent, const std::vector<std::string>& parameters);
    static void HandleLog(const rf::LogMessage& line);
    void FetchDataComplete(rf::FetchTaskOutcome outcome);

    static inline SingleInstance<GameFirebase> api;
    static inline bool firebaseInitialized = false;
    std::shared_ptr<const rf::AppInstance> appFirebase;
    int logListener_ = 0;
};

} // namespace game
