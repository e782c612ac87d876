#pragma once
// The app-services suite, simulated: a bootstrap that checks the services' dependencies on a
// worker thread, and the default app instance that holds the project's identifiers. The
// analytics client, the crash reporter and the remote configuration (their own headers) write
// under the data directory given here.
#include "platform/services/ServiceSettings.hpp"
#include "platform/services/ServiceTask.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace rf {

struct AppInstance {
    std::string name = "[DEFAULT]";
    AppOptions options; // identifiers: kept here, never logged
};

class AppServices {
public:
    // The host says where the services write and how they behave; called before the game
    // scene starts. Any thread, but normally once at start-up.
    static void Configure(const std::filesystem::path& dataDir, const ServiceSettings& settings);
    static std::filesystem::path DataDirectory(); // empty until configured: nothing is written
    static ServiceSettings Settings();
    // What an event raised in a frame needs, without copying the settings: whether analytics
    // are written, and <data-dir>/name in `out` (kept room; false while no folder is known).
    static bool CollectsAnalytics();
    static bool DataFilePath(std::string_view name, std::string& out);

    // Completes on a worker thread after the configured delay with the configured status.
    static ServiceTask<DependencyStatus> CheckAndFixDependenciesAsync();
    static std::shared_ptr<const AppInstance> DefaultInstance();

    // Runs `work` on a worker thread after `delaySeconds` of real time (in the browser, which
    // has no worker threads here, at once on the calling thread).
    static void RunOnWorker(double delaySeconds, std::function<void()> work);
    // Joins every worker started so far once each has done its work (tests between cases).
    static void WaitForWorkers();
    // Shutting down: wakes every worker still waiting out its delay, drops its work, and joins
    // them all, so no simulated delay is ever waited out; then waits until every queued
    // analytics line is in its file. Hosts call it before tearing down;
    // the program's exit does it too.
    static void StopWorkers();
};

} // namespace rf
