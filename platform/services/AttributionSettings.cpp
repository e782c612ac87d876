/*
 * Reads the "attribution" section over the current settings: the text is parsed, unknown names are
 * checked against a fixed list, and each field is read into its own member. One fault list is
 * shared by the reader, the log report and the caller.
 */
#include "platform/services/AttributionSettings.hpp"

#include "platform/services/detail/SettingsReader.hpp"

#include <array>
#include <utility>

namespace rf {
namespace {

// None has no name here, as a conversion always ends one way or the other; app-open attribution
// may be left out.
constexpr std::array<std::pair<AttributionOutcome, std::string_view>, 2> kConversionOutcomes{{
    {AttributionOutcome::Success, "success"},
    {AttributionOutcome::Failure, "failure"},
}};

constexpr std::array<std::pair<AttributionOutcome, std::string_view>, 3> kOpenOutcomes{{
    {AttributionOutcome::None, "none"},
    {AttributionOutcome::Success, "success"},
    {AttributionOutcome::Failure, "failure"},
}};

bool NotEmpty(std::string_view text) {
    return !text.empty();
}

} // namespace

std::vector<std::string> AttributionSettings::Apply(std::string_view text, std::string_view fileName) {
    std::vector<std::string> faults;
    const JsonFieldReader read = SettingsReader(fileName, faults);
    // Text that does not parse becomes a default Json value, so the field calls below still run.
    const JsonFieldReader::Json top = JsonFieldReader::TryParse(text).value_or(JsonFieldReader::Json());
    const JsonSection section = read.Section(top, "attribution");
    // A new field must be added to this list as well as read below.
    section.Known({"devKey", "appId", "conversionSeconds", "conversion", "conversionData",
                   "appOpenAttribution", "attributionData"});
    section.Identifier("devKey", devKey, &NotEmpty, "a non-empty text");
    section.Identifier("appId", appId, &NotEmpty, "a non-empty text");
    section.Delay("conversionSeconds", conversion);
    section.Choice("conversion", kConversionOutcomes, conversionOutcome);
    section.JsonText("conversionData", conversionData);
    section.Choice("appOpenAttribution", kOpenOutcomes, appOpenAttribution);
    section.JsonText("attributionData", attributionData);
    ReportSettingsFaults(faults);
    return faults;
}

} // namespace rf
