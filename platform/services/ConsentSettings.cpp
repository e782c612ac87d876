/*
 * Reads the "consent" section of a settings text into ConsentSettings and turns its enums into
 * names. Apply passes each field to a section reader that collects faults, then reports and
 * returns them. The name tables serve both directions: Apply looks up a value by its name, and the
 * name functions index by enum value.
 */
#include "platform/services/ConsentSettings.hpp"

#include "platform/services/detail/SettingsReader.hpp"

#include <array>
#include <utility>

namespace rf {
namespace {

// Entries here and in the two tables below must stay in enum order, because the name functions use
// the value as an index without searching.
constexpr std::array<std::pair<ConsentGeography, std::string_view>, 2> kGeographies{{
    {ConsentGeography::EEA, "EEA"},
    {ConsentGeography::NotEEA, "notEEA"},
}};

constexpr std::array<std::pair<DebugGeography, std::string_view>, 3> kDebugGeographies{{
    {DebugGeography::Disabled, "disabled"},
    {DebugGeography::EEA, "EEA"},
    {DebugGeography::NotEEA, "notEEA"},
}};

constexpr std::array<std::pair<ConsentAnswer, std::string_view>, 3> kAnswers{{
    {ConsentAnswer::None, "none"},
    {ConsentAnswer::Consented, "consented"},
    {ConsentAnswer::Declined, "declined"},
}};

} // namespace

std::string_view ConsentAnswerName(ConsentAnswer answer) {
    return kAnswers[size_t(answer)].second;
}

std::string_view ConsentGeographyName(ConsentGeography geography) {
    return kGeographies[size_t(geography)].second;
}

std::string_view DebugGeographyName(DebugGeography geography) {
    return kDebugGeographies[size_t(geography)].second;
}

std::vector<std::string> ConsentSettings::Apply(std::string_view text, std::string_view fileName) {
    std::vector<std::string> faults;
    const JsonFieldReader read = SettingsReader(fileName, faults);
    // Text that does not parse becomes a default Json instead of ending the call, so the steps
    // below still run.
    const JsonFieldReader::Json top = JsonFieldReader::TryParse(text).value_or(JsonFieldReader::Json());
    const JsonSection consent = read.Section(top, "consent");
    // Lists the same eight keys that are read below; a new setting has to be added in both places.
    consent.Known({"geography", "debugGeography", "testDeviceIds", "updateSeconds", "formLoadSeconds",
                   "updateError", "formError", "answer"});
    consent.Choice("geography", kGeographies, geography);
    consent.Choice("debugGeography", kDebugGeographies, debugGeography);
    consent.IdentifierList("testDeviceIds", testDeviceIds);
    consent.Delay("updateSeconds", update);
    consent.Delay("formLoadSeconds", formLoad);
    consent.Flag("updateError", updateError);
    consent.Flag("formError", formError);
    consent.Choice("answer", kAnswers, answer);
    ReportSettingsFaults(faults);
    return faults;
}

} // namespace rf
