#pragma once
// How the simulated ad network behaves, from the "ads" section of the settings file:
//   { "ads": {
//       "initializeSeconds": 0.3,         // seconds, or a range [min, max] drawn per use
//       "initNeverCompletes": false,      // initialisation is requested and never answers
//       "impressionSeconds": 1.0,         // on screen this long before an impression counts
//                                         // (a rewarded advert's counts when watched to the end)
//       "currency": "USD",                // of the "paid" values
//       "slots": {                        // appOpen, banner, interstitial, interstitialOpen, rewarded
//         "rewarded": { "unitId": "ca-app-pub-<16 digits>/<10 digits>",
//                       "loadSeconds": [0.2, 0.6], "fillRate": 1, "loadError": false,
//                       "showError": false, "watchSeconds": 10, "paidMicros": 12000,
//                       "rewardAmount": 1, "rewardType": "Reward" } } } }
// Banner slots have no showError, watchSeconds or reward; only rewarded slots have a reward.
// Unit identifiers are configuration: kept here and matched against the game's requests,
// never written to a log line or to the ad log.
#include "platform/services/Latency.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rf {

enum class AdFormat { AppOpen, Banner, Interstitial, Rewarded };
// The game's five slots; the interstitial-open slot uses the interstitial format.
enum class AdSlot { AppOpen, Banner, Interstitial, InterstitialOpen, Rewarded };
inline constexpr size_t kAdSlotCount = 5;

std::string_view AdFormatName(AdFormat format);
std::string_view AdSlotName(AdSlot slot);
std::optional<AdSlot> AdSlotFromName(std::string_view name);
AdFormat FormatOfSlot(AdSlot slot);

struct AdSlotSettings {
    std::string unitId;
    Latency load{0.2, 0.6};
    float fillRate = 1.0f;
    bool loadError = false;    // every load fails with a network error
    bool showError = false;    // every show fails to open
    double watchSeconds = 5.0; // length of the test advert, counted down on screen
    int64_t paidMicros = 1000; // what one impression earns, in millionths of the currency
    double rewardAmount = 1.0;
    std::string rewardType = "Reward";
};

struct AdSettings {
    Latency initialize = Latency::Fixed(0.3);
    bool initNeverCompletes = false;
    double impressionSeconds = 1.0;
    std::string currency = "USD";
    std::array<AdSlotSettings, kAdSlotCount> slots = DefaultSlots();

    AdSlotSettings& slot(AdSlot which) { return slots[size_t(which)]; }
    const AdSlotSettings& slot(AdSlot which) const { return slots[size_t(which)]; }
    // The slot configured with this unit for this format; none for an unknown unit.
    std::optional<AdSlot> SlotForUnit(AdFormat format, std::string_view unitId) const;

    // Applies the "ads" section of a settings file over these settings, field by field. Each
    // faulty field is logged (file and field) and keeps its value; the faults are returned.
    std::vector<std::string> Apply(std::string_view text, std::string_view fileName);

    // Test adverts a player would sit through: short ones between levels, a longer rewarded one.
    static std::array<AdSlotSettings, kAdSlotCount> DefaultSlots();

    // The network's unit form: "ca-app-pub-", 16 digits, "/", 10 digits.
    static bool IsAdUnitId(std::string_view text);
};

} // namespace rf
