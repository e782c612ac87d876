#pragma once
// How the simulated app services behave on this machine, read from the settings file: the
// defaults shipped with the game, overridden field by field by <data-dir>/settings.json.
// Identifiers and keys are kept here only; nothing prints them.
//
// Shape of the "appServices" section (every field optional in the override file):
//   { "appServices": {
//       "projectId": "...", "appId": "...", "apiKey": "...",
//       "dependencyStatus": "Available",          // or one of the Unavailable... names
//       "dependencyCheckSeconds": 0.1,            // how long the check takes, real seconds (at most 600)
//       "analyticsEnabled": true, "crashReportsEnabled": true,
//       "remoteConfig": { "fetchResult": "success", // error, throttled, canceled, pending
//                         "fetchSeconds": 0.2,      // at most 600
//                         "throttleSeconds": 3600,  // at most a day
//                         "values": { "name": "text" } } } } // at most 256, texts of at most 4 KB
// Texts are at most 256 bytes; the file at most kMaxFileBytes.
// The "ads", "consent" and "attribution" sections are read by AdSettings, ConsentSettings and
// AttributionSettings, field by field; other top-level sections are left alone here.
#include "platform/services/AdSettings.hpp"
#include "platform/services/AttributionSettings.hpp"
#include "platform/services/ConsentSettings.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rf {

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdating,
    UnavailableUpdateRequired,
    UnavailableOther,
};
std::string_view DependencyStatusName(DependencyStatus status);
std::optional<DependencyStatus> DependencyStatusFromName(std::string_view name);

// What the next remote-configuration fetch does.
enum class SimulatedFetch { Success, Error, Throttled, Canceled, Pending };
std::string_view SimulatedFetchName(SimulatedFetch fetch);

struct AppOptions {
    std::string projectId;
    std::string appId;
    std::string apiKey;
};

struct RemoteConfigSettings {
    static constexpr double kMaxThrottleSeconds = 24 * 3600.0;
    static constexpr size_t kMaxValues = 256;
    static constexpr size_t kMaxValueBytes = 4096;

    SimulatedFetch fetchResult = SimulatedFetch::Success;
    double fetchSeconds = 0.0;
    double throttleSeconds = 3600.0;
    std::map<std::string, std::string, std::less<>> values;
};

struct ServiceSettings {
    static constexpr size_t kMaxFileBytes = 1 << 20;

    AppOptions options;
    DependencyStatus dependencyStatus = DependencyStatus::Available;
    double dependencyCheckSeconds = 0.0;
    bool analyticsEnabled = true;
    bool crashReportsEnabled = true;
    RemoteConfigSettings remoteConfig;
    AdSettings ads;
    ConsentSettings consent;
    AttributionSettings attribution;

    // Applies the fields present in `text` on top of these settings. A fault in the app
    // services' section throws SettingsError naming `fileName` and the field, and that section
    // is then unchanged; the ads, consent and attribution sections log their own faults.
    void Apply(std::string_view text, std::string_view fileName);

    // The shipped defaults, then the override file when it exists. A missing or faulty
    // shipped file leaves the built-in defaults; a faulty override is ignored as a whole.
    // Each fault is logged as an error naming the file and the field.
    static ServiceSettings Load(const std::filesystem::path& shippedDefaults,
                                const std::filesystem::path& overrides);
};

struct SettingsError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace rf
