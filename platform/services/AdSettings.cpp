/*
 * Holds the names, defaults and parsing of the advert settings, and maps ad units to slots. Apply
 * reads the "ads" section over the current values, slot by slot, gathers the faults, then reports
 * and returns them. SlotForUnit is the lookup the network uses to decide whether a requested unit
 * belongs to the app. The name tables and the slots array are indexed by enum value, so their
 * order must follow the enums.
 */
#include "platform/services/AdSettings.hpp"

#include "platform/services/detail/SettingsReader.hpp"

#include <cctype>

namespace rf {
namespace {

// These names serve both as the JSON keys of the slots and as the names AdSlotName returns, so
// renaming one changes the settings format too.
constexpr std::array<std::string_view, kAdSlotCount> kSlotNames{"appOpen", "banner", "interstitial",
                                                                "interstitialOpen", "rewarded"};
constexpr std::array<std::string_view, 4> kFormatNames{"appOpen", "banner", "interstitial", "rewarded"};

// An empty text passes, so the caller has to check the length. The cast matters because isdigit is
// undefined for negative char values.
bool Digits(std::string_view text) {
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The fields accepted depend on the slot's format. Each Known list matches the fields read below
// it for that format, so a new field has to be added in both places.
void ApplySlot(const JsonSection& fields, AdSlot slot, AdSlotSettings& out) {
    const AdFormat format = FormatOfSlot(slot);
    const bool fullScreen = format != AdFormat::Banner;
    const bool rewarded = format == AdFormat::Rewarded;
    if (rewarded)
        fields.Known({"unitId", "loadSeconds", "fillRate", "loadError", "paidMicros", "showError",
                      "watchSeconds", "rewardAmount", "rewardType"});
    else if (fullScreen)
        fields.Known(
            {"unitId", "loadSeconds", "fillRate", "loadError", "paidMicros", "showError", "watchSeconds"});
    else
        fields.Known({"unitId", "loadSeconds", "fillRate", "loadError", "paidMicros"});
    // The check is passed in as a function, so the reader can apply the ad unit pattern without
    // knowing about it.
    fields.Identifier("unitId", out.unitId, &AdSettings::IsAdUnitId,
                      "an ad unit id (ca-app-pub-, 16 digits, a slash, 10 digits)");
    fields.Delay("loadSeconds", out.load);
    fields.Fraction("fillRate", out.fillRate);
    fields.Flag("loadError", out.loadError);
    fields.Whole("paidMicros", out.paidMicros, 0, 1'000'000'000);
    if (!fullScreen) return; // a banner is not shown by the game, and never counts down
    fields.Flag("showError", out.showError);
    fields.Number("watchSeconds", out.watchSeconds, 0.5, 600.0);
    if (!rewarded) return;
    fields.Number("rewardAmount", out.rewardAmount, 0.0, 1e6);
    fields.Text("rewardType", out.rewardType);
}

} // namespace

// The index is not range-checked; the value must be one of the named formats.
std::string_view AdFormatName(AdFormat format) {
    return kFormatNames[size_t(format)];
}

std::string_view AdSlotName(AdSlot slot) {
    return kSlotNames[size_t(slot)];
}

// The match is exact and case-sensitive: "appOpen" is found, "AppOpen" is not.
std::optional<AdSlot> AdSlotFromName(std::string_view name) {
    for (size_t i = 0; i < kSlotNames.size(); ++i)
        if (kSlotNames[i] == name) return AdSlot(i);
    return std::nullopt;
}

// Two slots share the interstitial format, so a format alone does not identify a slot.
AdFormat FormatOfSlot(AdSlot slot) {
    switch (slot) {
    case AdSlot::AppOpen:
        return AdFormat::AppOpen;
    case AdSlot::Banner:
        return AdFormat::Banner;
    case AdSlot::Interstitial:
    case AdSlot::InterstitialOpen:
        return AdFormat::Interstitial;
    case AdSlot::Rewarded:
        return AdFormat::Rewarded;
    }
    // Reached only by a value outside the enum, for instance from a cast.
    return AdFormat::Interstitial;
}

// Sets only what differs between slots; anything not assigned here keeps the default from
// AdSlotSettings.
std::array<AdSlotSettings, kAdSlotCount> AdSettings::DefaultSlots() {
    std::array<AdSlotSettings, kAdSlotCount> slots;
    slots[size_t(AdSlot::AppOpen)].watchSeconds = 4.0;
    slots[size_t(AdSlot::AppOpen)].paidMicros = 2000;
    slots[size_t(AdSlot::Banner)].paidMicros = 300;
    slots[size_t(AdSlot::Interstitial)].paidMicros = 4000;
    slots[size_t(AdSlot::InterstitialOpen)].paidMicros = 4000;
    slots[size_t(AdSlot::Rewarded)].watchSeconds = 10.0;
    slots[size_t(AdSlot::Rewarded)].paidMicros = 12000;
    return slots;
}

// The format must match as well as the unit, so a rewarded unit requested as an interstitial finds
// nothing. The empty check keeps an empty request from matching a slot that has no unit.
std::optional<AdSlot> AdSettings::SlotForUnit(AdFormat format, std::string_view unitId) const {
    if (unitId.empty()) return std::nullopt;
    for (size_t i = 0; i < slots.size(); ++i)
        if (FormatOfSlot(AdSlot(i)) == format && slots[i].unitId == unitId) return AdSlot(i);
    return std::nullopt;
}

bool AdSettings::IsAdUnitId(std::string_view text) {
    constexpr std::string_view kScheme = "ca-app-pub-";
    // The length must be 11 + 16 + 1 + 10 = 38. Checking it first keeps the fixed offsets below in
    // range: 16 digits, the slash at index 16, then 10 digits from index 17.
    if (text.size() != kScheme.size() + 16 + 1 + 10 || !text.starts_with(kScheme)) return false;
    const std::string_view rest = text.substr(kScheme.size());
    return Digits(rest.substr(0, 16)) && rest[16] == '/' && Digits(rest.substr(17));
}

std::vector<std::string> AdSettings::Apply(std::string_view text, std::string_view fileName) {
    std::vector<std::string> faults;
    const JsonFieldReader read = SettingsReader(fileName, faults);
    // If parsing yields nothing, the same reads run on a default JSON value, so there is no
    // separate failure path.
    const JsonFieldReader::Json top = JsonFieldReader::TryParse(text).value_or(JsonFieldReader::Json());
    const JsonSection ads = read.Section(top, "ads");
    ads.Known({"initializeSeconds", "initNeverCompletes", "impressionSeconds", "currency", "slots"});
    ads.Delay("initializeSeconds", initialize);
    ads.Flag("initNeverCompletes", initNeverCompletes);
    ads.Seconds("impressionSeconds", impressionSeconds);
    ads.Text("currency", currency);
    const JsonSection slotFields = ads.Child("slots");
    slotFields.Known({"appOpen", "banner", "interstitial", "interstitialOpen", "rewarded"});
    // Copied before the slots are read, so that a rejected duplicate can get its earlier unit
    // back.
    const std::array<AdSlotSettings, kAdSlotCount> before = slots;
    for (size_t i = 0; i < slots.size(); ++i) ApplySlot(slotFields.Child(kSlotNames[i]), AdSlot(i), slots[i]);
    // Two slots of one format with one unit could not be told apart in the ad log.
    for (size_t i = 0; i < slots.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (FormatOfSlot(AdSlot(i)) == FormatOfSlot(AdSlot(j)) && !slots[i].unitId.empty() &&
                slots[i].unitId == slots[j].unitId) {
                // Each pair is compared once and the later slot takes the blame. If interstitial
                // and interstitialOpen name the same unit, interstitialOpen is reported and
                // restored, and interstitial keeps the new one.
                faults.push_back(std::string(fileName) + ": ads.slots." + std::string(kSlotNames[i]) +
                                 ".unitId: the same unit as slot " + std::string(kSlotNames[j]));
                slots[i].unitId = before[i].unitId;
            }
    ReportSettingsFaults(faults);
    return faults;
}

} // namespace rf
