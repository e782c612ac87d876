/*
 * Simulates remote configuration in two steps: a fetch brings values in, and an activation makes
 * them readable. FetchAsync has Finish run on the services' worker after the configured delay; a
 * success leaves its values in `fetched`. ActivateAsync moves them to `active`, the only map
 * GetValue reads, so fetched values stay unseen until then. All of this state sits in one
 * ConfigState behind one mutex.
 */
#include "platform/services/RemoteConfig.hpp"

#include "platform/services/AppServices.hpp"

#include <map>
#include <mutex>

namespace rf {
namespace {

using Values = std::map<std::string, std::string, std::less<>>;

struct ConfigState {
    std::mutex mutex;
    ConfigInfo info;
    std::optional<Values> fetched; // waiting for activation
    Values active;
};

ConfigState& State() {
    static ConfigState state;
    return state;
}

// What a finished fetch leaves behind, by the simulated result.
FetchTaskOutcome Finish(const RemoteConfigSettings& settings) {
    ConfigState& state = State();
    const auto now = std::chrono::system_clock::now();
    std::lock_guard guard(state.mutex);
    ConfigInfo& info = state.info;
    info.lastFetchFailureReason = FetchFailureReason::None;
    switch (settings.fetchResult) {
    case SimulatedFetch::Success:
        info.lastFetchStatus = LastFetchStatus::Success;
        info.fetchTime = now;
        // Replaces values still waiting from an earlier fetch; the two sets are not merged.
        state.fetched = settings.values;
        return FetchTaskOutcome::Completed;
    case SimulatedFetch::Pending:
        // The task counts as completed although no values came in, so a caller has to look at Info
        // to tell this from a success.
        info.lastFetchStatus = LastFetchStatus::Pending;
        return FetchTaskOutcome::Completed;
    case SimulatedFetch::Throttled:
        info.lastFetchStatus = LastFetchStatus::Failure;
        info.lastFetchFailureReason = FetchFailureReason::Throttled;
        // The setting is a fractional number of seconds, so it is cast to the clock's own unit
        // before it is added.
        info.throttledEndTime = now + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                          std::chrono::duration<double>(settings.throttleSeconds));
        return FetchTaskOutcome::Faulted;
    case SimulatedFetch::Canceled:
        info.lastFetchStatus = LastFetchStatus::Failure;
        info.lastFetchFailureReason = FetchFailureReason::Unknown;
        return FetchTaskOutcome::Canceled;
    case SimulatedFetch::Error:
        // Leaves the switch for the common failure below.
        break;
    }
    info.lastFetchStatus = LastFetchStatus::Failure;
    info.lastFetchFailureReason = FetchFailureReason::Error;
    return FetchTaskOutcome::Faulted;
}

bool FreshInCache(std::chrono::seconds maxCacheAge) {
    ConfigState& state = State();
    std::lock_guard guard(state.mutex);
    // An age of zero or less always fetches. With an age of 3600 seconds, a success 600 seconds
    // ago is still fresh; a failed or pending fetch after it changes the status, so the next call
    // fetches again.
    return maxCacheAge.count() > 0 && state.info.lastFetchStatus == LastFetchStatus::Success &&
           std::chrono::system_clock::now() - state.info.fetchTime < maxCacheAge;
}

} // namespace

ServiceTask<FetchTaskOutcome> RemoteConfig::FetchAsync(std::chrono::seconds maxCacheAge) {
    ServiceTask<FetchTaskOutcome> task;
    if (FreshInCache(maxCacheAge)) {
        task.Complete(FetchTaskOutcome::Completed);
        return task;
    }
    // A copy, which the worker's function carries along: settings changed during the delay do not
    // alter this fetch.
    const RemoteConfigSettings settings = AppServices::Settings().remoteConfig;
    AppServices::RunOnWorker(settings.fetchSeconds, [task, settings] { task.Complete(Finish(settings)); });
    return task;
}

ServiceTask<bool> RemoteConfig::ActivateAsync() {
    ServiceTask<bool> task;
    ConfigState& state = State();
    bool activated = false;
    {
        std::lock_guard guard(state.mutex);
        if (state.fetched) {
            // The whole set is exchanged, so a name missing from the new values is gone. With the
            // waiting set cleared, a second activation without a new fetch gives false.
            state.active = std::move(*state.fetched);
            state.fetched.reset();
            activated = true;
        }
    }
    // Done after the mutex is released, so code that runs on completion can call Info or GetValue,
    // which lock it again.
    task.Complete(activated);
    return task;
}

ConfigInfo RemoteConfig::Info() {
    ConfigState& state = State();
    std::lock_guard guard(state.mutex);
    return state.info;
}

std::optional<std::string> RemoteConfig::GetValue(std::string_view name) {
    ConfigState& state = State();
    std::lock_guard guard(state.mutex);
    // The map's transparent comparison lets a string_view be looked up without building a string.
    auto it = state.active.find(name);
    if (it == state.active.end()) return std::nullopt;
    // Returned as a copy, so it stays valid when a later activation replaces the map.
    return it->second;
}

void RemoteConfig::Reset() {
    ConfigState& state = State();
    std::lock_guard guard(state.mutex);
    state.info = ConfigInfo{};
    state.fetched.reset();
    state.active.clear();
}

} // namespace rf
