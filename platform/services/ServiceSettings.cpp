#include "platform/services/ServiceSettings.hpp"

#include "platform/core/FileText.hpp"
#include "platform/core/Log.hpp"

#include <array>
#include <iterator>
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

// Reads one section of the file; every fault names the file and the field's full path.
class Reader {
public:
    Reader(std::string_view fileName, std::string path) : fileName_(fileName), path_(std::move(path)) {}

    [[noreturn]] void Fail(std::string_view field, std::string_view what) const {
        throw SettingsError(std::string(fileName_) + ": " + Path(field) + ": " + std::string(what));
    }
    std::string Path(std::string_view field) const { return path_ + "." + std::string(field); }

    void OnlyFields(const Json& object, std::initializer_list<std::string_view> known) const {
        if (!object.is_object())
            throw SettingsError(std::string(fileName_) + ": " + path_ + ": expected an object");
        for (const auto& [key, value] : object.items()) {
            bool found = false;
            for (std::string_view name : known) found = found || name == key;
            if (!found) Fail(key, "unknown field");
        }
    }

    void Text(const Json& object, std::string_view field, std::string& out) const {
        if (const Json* value = Find(object, field)) {
            if (!value->is_string()) Fail(field, "expected a text");
            out = value->get<std::string>();
        }
    }
    void Flag(const Json& object, std::string_view field, bool& out) const {
        if (const Json* value = Find(object, field)) {
            if (!value->is_boolean()) Fail(field, "expected true or false");
            out = value->get<bool>();
        }
    }
    void Seconds(const Json& object, std::string_view field, double& out) const {
        if (const Json* value = Find(object, field)) {
            if (!value->is_number()) Fail(field, "expected a number of seconds");
            const double seconds = value->get<double>();
            if (!(seconds >= 0.0)) Fail(field, "must not be negative");
            out = seconds;
        }
    }
    template <class E, size_t N>
    void Choice(const Json& object, std::string_view field,
                const std::array<std::pair<E, std::string_view>, N>& names, E& out) const {
        const Json* value = Find(object, field);
        if (!value) return;
        if (!value->is_string()) Fail(field, "expected a text");
        const std::string text = value->get<std::string>();
        for (const auto& [choice, name] : names) {
            if (name == text) {
                out = choice;
                return;
            }
        }
        std::string allowed;
        for (const auto& entry : names) allowed += (allowed.empty() ? "" : ", ") + std::string(entry.second);
        Fail(field, "unknown value \"" + text + "\" (one of " + allowed + ")");
    }

    static const Json* Find(const Json& object, std::string_view field) {
        auto it = object.find(field);
        return it == object.end() ? nullptr : &*it;
    }

private:
    std::string_view fileName_;
    std::string path_;
};

void ApplyRemoteConfig(const Json& section, std::string_view fileName, RemoteConfigSettings& out) {
    const Reader read(fileName, "appServices.remoteConfig");
    read.OnlyFields(section, {"fetchResult", "fetchSeconds", "throttleSeconds", "values"});
    read.Choice(section, "fetchResult", kFetchNames, out.fetchResult);
    read.Seconds(section, "fetchSeconds", out.fetchSeconds);
    read.Seconds(section, "throttleSeconds", out.throttleSeconds);
    if (const Json* values = Reader::Find(section, "values")) {
        if (!values->is_object()) read.Fail("values", "expected an object of texts");
        std::map<std::string, std::string, std::less<>> parsed;
        for (const auto& [key, value] : values->items()) {
            if (!value.is_string()) read.Fail("values." + key, "expected a text");
            parsed[key] = value.get<std::string>();
        }
        out.values = std::move(parsed);
    }
}

std::string Position(std::string_view text, size_t byte) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Applies one file; on a fault logs it and leaves `settings` as it was.
void ApplyFile(ServiceSettings& settings, const std::filesystem::path& file, bool required) {
    const std::optional<std::string> text = ReadFileText(file);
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
    Json root;
    try {
        root = Json::parse(text);
    } catch (const Json::parse_error& error) {
        // Only the position: the parser's own message quotes the text it read, which may be a key.
        throw SettingsError(std::string(fileName) + ": not valid JSON at " + Position(text, error.byte));
    }
    if (!root.is_object()) throw SettingsError(std::string(fileName) + ": expected an object at the top");
    ads.Apply(text, fileName);
    consent.Apply(text, fileName);
    attribution.Apply(text, fileName);
    const Json* section = Reader::Find(root, "appServices");
    if (!section) return;

    ServiceSettings next = *this; // all or nothing: a fault leaves *this untouched
    const Reader read(fileName, "appServices");
    read.OnlyFields(*section, {"projectId", "appId", "apiKey", "dependencyStatus", "dependencyCheckSeconds",
                               "analyticsEnabled", "crashReportsEnabled", "remoteConfig"});
    read.Text(*section, "projectId", next.options.projectId);
    read.Text(*section, "appId", next.options.appId);
    read.Text(*section, "apiKey", next.options.apiKey);
    read.Choice(*section, "dependencyStatus", kStatusNames, next.dependencyStatus);
    read.Seconds(*section, "dependencyCheckSeconds", next.dependencyCheckSeconds);
    read.Flag(*section, "analyticsEnabled", next.analyticsEnabled);
    read.Flag(*section, "crashReportsEnabled", next.crashReportsEnabled);
    if (const Json* remote = Reader::Find(*section, "remoteConfig"))
        ApplyRemoteConfig(*remote, fileName, next.remoteConfig);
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
