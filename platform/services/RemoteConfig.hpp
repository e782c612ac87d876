#pragma once
// The remote-configuration client, simulated: a fetch completes on a worker thread as the
// settings say (success, error, throttled, canceled or pending), and activation makes the
// fetched values the ones read.
#include "platform/services/ServiceTask.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rf {

enum class FetchTaskOutcome { Completed, Canceled, Faulted };
enum class LastFetchStatus { NoFetchYet, Success, Failure, Pending };
enum class FetchFailureReason { None, Error, Throttled, Unknown };

struct ConfigInfo {
    LastFetchStatus lastFetchStatus = LastFetchStatus::NoFetchYet;
    FetchFailureReason lastFetchFailureReason = FetchFailureReason::None;
    std::chrono::system_clock::time_point throttledEndTime{};
    std::chrono::system_clock::time_point fetchTime{};
};

class RemoteConfig {
public:
    // A successful fetch younger than maxCacheAge is reused without a new fetch.
    static ServiceTask<FetchTaskOutcome> FetchAsync(std::chrono::seconds maxCacheAge);
    // Completes with true when fetched values were waiting and are now the active ones.
    static ServiceTask<bool> ActivateAsync();
    static ConfigInfo Info();
    static std::optional<std::string> GetValue(std::string_view name);
    // Forgets fetched and active values (a new run in the same process).
    static void Reset();
};

} // namespace rf
