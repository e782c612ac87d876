#include "platform/services/ServiceSettings.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/JsonFieldReader.hpp"
#include "platform/core/Log.hpp"

#include <array>
#include <nlohmann/json.hpp>

namespace rf {
namespace {

using Json = nlohmann::json;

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

constexpr std::array<std::pair<SimulatedFetch, std::string_view>, 5> kFetchNames{{
    {SimulatedFetch::Success, "success"},
    {SimulatedFetch::Error, "error"},
    {SimulatedFetch::Throttled, "throttled"},
    {SimulatedFetch::Canceled, "canceled"},
    {SimulatedFetch::Pending, "pending"},
}};

using Reader = JsonFieldReader<SettingsError>;

void ApplyRemoteConfig(const Reader& read, const Json& section, RemoteConfigSettings& out) {
    const std::string path = "appServices.remoteConfig";
    read.Section(section, path, {"fetchResult", "fetchSeconds", "throttleSeconds", "values"});
    read.OptionalChoice(section, path, "fetchResult", kFetchNames, out.fetchResult);
    read.OptionalSeconds(section, path, "fetchSeconds", out.fetchSeconds);
    read.OptionalSeconds(section, path, "throttleSeconds", out.throttleSeconds);
    if (const Json* values = Reader::Find(section, "values")) {
        const std::string valuesPath = Reader::Join(path, "values");
        if (!values->is_object()) read.Fail(valuesPath, "expected an object of texts");
        std::map<std::string, std::string, std::less<>> parsed;
        for (const auto& [key, value] : values->items()) {
            if (!value.is_string()) read.Fail(Reader::Join(valuesPath, key), "expected a text");
            parsed[key] = value.get<std::string>();
        }
        out.values = std::move(parsed);
    }
}

// Applies one file; on a fault logs it and leaves `settings` as it was.
void ApplyFile(ServiceSettings& settings, const std::filesystem::path& file, bool required) {
    const std::optional<std::string> text = ReadWholeFile(file);
    if (!text) {
        if (required) Log::Error("settings: cannot read " + file.string() + "; using the built-in defaults");
        return;
    }
    try {
        settings.Apply(*text, file.string());
    } catch (const SettingsError& error) {
        Log::Error(std::string("settings: ") + error.what() + "; using the defaults");
    }
}

} // namespace

std::string_view DependencyStatusName(DependencyStatus status) {
    for (const auto& [choice, name] : kStatusNames)
        if (choice == status) return name;
    return "UnavailableOther";
}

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

void ServiceSettings::Apply(std::string_view text, std::string_view fileName) {
    const Reader read(fileName);
    const Json root = read.ParseWithoutQuoting(text);
    if (!root.is_object()) read.Fail("", "expected an object at the top");
    ads.Apply(text, fileName);
    consent.Apply(text, fileName);
    attribution.Apply(text, fileName);
    const Json* section = Reader::Find(root, "appServices");
    if (!section) return;

    ServiceSettings next = *this; // all or nothing: a fault leaves *this untouched
    const std::string path = "appServices";
    read.Section(*section, path,
                 {"projectId", "appId", "apiKey", "dependencyStatus", "dependencyCheckSeconds",
                  "analyticsEnabled", "crashReportsEnabled", "remoteConfig"});
    read.OptionalText(*section, path, "projectId", next.options.projectId);
    read.OptionalText(*section, path, "appId", next.options.appId);
    read.OptionalText(*section, path, "apiKey", next.options.apiKey);
    read.OptionalChoice(*section, path, "dependencyStatus", kStatusNames, next.dependencyStatus);
    read.OptionalSeconds(*section, path, "dependencyCheckSeconds", next.dependencyCheckSeconds);
    read.OptionalFlag(*section, path, "analyticsEnabled", next.analyticsEnabled);
    read.OptionalFlag(*section, path, "crashReportsEnabled", next.crashReportsEnabled);
    if (const Json* remote = Reader::Find(*section, "remoteConfig"))
        ApplyRemoteConfig(read, *remote, next.remoteConfig);
    *this = std::move(next);
}

ServiceSettings ServiceSettings::Load(const std::filesystem::path& shippedDefaults,
                                      const std::filesystem::path& overrides) {
    ServiceSettings settings;
    ApplyFile(settings, shippedDefaults, true);
    ApplyFile(settings, overrides, false);
    return settings;
}

} // namespace rf
