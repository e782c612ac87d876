/*
 * Builds the service settings from two JSON files, the second laid over the first, and maps two
 * enums to and from their names in those files. Load starts from the built-in values and runs
 * ApplyFile on each file, which reads the text and hands it to ServiceSettings::Apply. Apply lets
 * the ads, consent and attribution settings read their own sections, then reads "appServices" into
 * a copy that replaces the settings only if no field is at fault. Faults there travel as
 * SettingsError up to ApplyFile, which logs them, so a bad file does not stop the start.
 */
#include "platform/services/ServiceSettings.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/Log.hpp"
#include "platform/services/detail/SettingsReader.hpp"

#include <array>
#include <nlohmann/json.hpp>

namespace rf {
namespace {

using Json = nlohmann::json;

// Serves both name lookups and the reading of "dependencyStatus", so a name changed here also
// changes what the files must say. A new enumerator needs a row and a larger array size; without a
// row its name comes out as "UnavailableOther".
constexpr std::array<std::pair<DependencyStatus, std::string_view>, 8> kStatusNames{{
    {DependencyStatus::Available, "Available"},
    {DependencyStatus::UnavailableDisabled, "UnavailableDisabled"},
    {DependencyStatus::UnavailableInvalid, "UnavailableInvalid"},
    {DependencyStatus::UnavailableMissing, "UnavailableMissing"},
    {DependencyStatus::UnavailablePermission, "UnavailablePermission"},
    {DependencyStatus::UnavailableUpdating, "UnavailableUpdating"},
    {DependencyStatus::UnavailableUpdateRequired, "UnavailableUpdateRequired"},
    {DependencyStatus::UnavailableOther, "UnavailableOther"},
}};

// These are the texts that "fetchResult" accepts; SimulatedFetchName reads the same table.
constexpr std::array<std::pair<SimulatedFetch, std::string_view>, 5> kFetchNames{{
    {SimulatedFetch::Success, "success"},
    {SimulatedFetch::Error, "error"},
    {SimulatedFetch::Throttled, "throttled"},
    {SimulatedFetch::Canceled, "canceled"},
    {SimulatedFetch::Pending, "pending"},
}};

// A fault in the app services' section ends its read: the file's section applies whole or not at all.
JsonFieldReader Throwing(std::string_view fileName) {
    return JsonFieldReader(fileName, &JsonFieldReader::RaiseAs<SettingsError>);
}

// Writes field by field straight into `out`, so a fault can leave it half filled. The caller must
// pass a copy it can throw away, as Apply does.
void ApplyRemoteConfig(const JsonSection& section, RemoteConfigSettings& out) {
    section.Known({"fetchResult", "fetchSeconds", "throttleSeconds", "values"});
    section.Choice("fetchResult", kFetchNames, out.fetchResult);
    section.Seconds("fetchSeconds", out.fetchSeconds);
    section.Seconds("throttleSeconds", out.throttleSeconds, RemoteConfigSettings::kMaxThrottleSeconds);
    section.TextMap("values", out.values, RemoteConfigSettings::kMaxValues,
                    RemoteConfigSettings::kMaxValueBytes);
}

// Applies one file; on a fault logs it and leaves `settings` as it was. Only a missing override
// is quiet: an override that cannot be read (a folder, say) is reported and ignored.
void ApplyFile(ServiceSettings& settings, const std::filesystem::path& file, bool required) {
    std::string reason;
    const std::optional<std::string> text = ReadWholeFile(file, &reason, ServiceSettings::kMaxFileBytes);
    if (!text) {
        std::error_code error;
        // symlink_status looks at the link itself, so an override that is a link to a missing
        // target counts as present and is reported. The error_code overload keeps a failed check
        // from throwing.
        const bool missing = !std::filesystem::exists(std::filesystem::symlink_status(file, error));
        if (required)
            Log::Error("settings: cannot read " + file.string() + " (" + reason +
                       "); using the built-in defaults");
        else if (!missing)
            Log::Error("settings: cannot read " + file.string() + " (" + reason + "); it is ignored");
        return;
    }
    try {
        settings.Apply(*text, file.string());
    } catch (const SettingsError& error) {
        Log::Error(std::string("settings: ") + error.what() + "; using the defaults");
    }
}

} // namespace

// The returned view points at a string literal, so it stays valid for the whole run.
std::string_view DependencyStatusName(DependencyStatus status) {
    for (const auto& [choice, name] : kStatusNames)
        if (choice == status) return name;
    return "UnavailableOther";
}

// The match is exact, including case: "Available" is found, "available" is not.
std::optional<DependencyStatus> DependencyStatusFromName(std::string_view name) {
    for (const auto& [choice, text] : kStatusNames)
        if (text == name) return choice;
    return std::nullopt;
}

std::string_view SimulatedFetchName(SimulatedFetch fetch) {
    for (const auto& [choice, name] : kFetchNames)
        if (choice == fetch) return name;
    return "error";
}

// The order matters. Text that does not parse, or has no object at the top, fails before anything
// changes. The three sections that report their own faults are then applied directly to these
// settings, so a later fault in "appServices" does not undo them; only the fields read into `next`
// are discarded.
void ServiceSettings::Apply(std::string_view text, std::string_view fileName) {
    const JsonFieldReader read = Throwing(fileName);
    const Json root = read.Parse(text);
    if (!root.is_object()) read.Fail("", "expected an object at the top");
    ads.Apply(text, fileName);
    consent.Apply(text, fileName);
    attribution.Apply(text, fileName);
    const JsonSection section = read.Section(root, "appServices");
    // A file without this section is valid and leaves the app services' fields as they are.
    if (!section.present()) return;

    ServiceSettings next = *this; // all or nothing: a fault leaves *this untouched
    section.Known({"projectId", "appId", "apiKey", "dependencyStatus", "dependencyCheckSeconds",
                   "analyticsEnabled", "crashReportsEnabled", "remoteConfig"});
    section.Text("projectId", next.options.projectId);
    section.Text("appId", next.options.appId);
    section.Text("apiKey", next.options.apiKey);
    section.Choice("dependencyStatus", kStatusNames, next.dependencyStatus);
    section.Seconds("dependencyCheckSeconds", next.dependencyCheckSeconds);
    section.Flag("analyticsEnabled", next.analyticsEnabled);
    section.Flag("crashReportsEnabled", next.crashReportsEnabled);
    const JsonSection remote = section.Child("remoteConfig");
    if (remote.present()) ApplyRemoteConfig(remote, next.remoteConfig);
    *this = std::move(next);
}

void ReportSettingsFaults(const std::vector<std::string>& faults) {
    for (const std::string& fault : faults) Log::Error("settings: " + fault + "; the previous value is kept");
}

// The shipped file must come first, because the later one wins field by field. If the shipped file
// sets dependencyCheckSeconds to 0.1 and the override names only "projectId", 0.1 stays. The
// override is still applied when the shipped file could not be read, then on top of the built-in
// values.
ServiceSettings ServiceSettings::Load(const std::filesystem::path& shippedDefaults,
                                      const std::filesystem::path& overrides) {
    ServiceSettings settings;
    ApplyFile(settings, shippedDefaults, true);
    ApplyFile(settings, overrides, false);
    return settings;
}

} // namespace rf
