/*
 * Lays command-line overrides over loaded settings, and turns the texts of flags into the values
 * those overrides hold. The parse functions keep no state and return an empty optional for a text
 * they do not accept. The host stores their results in the fields and calls ApplyTo once the
 * settings are loaded; applied earlier, the overrides would be overwritten by the files.
 */
#include "platform/services/ServiceOverrides.hpp"

namespace rf {

// An unset optional leaves the loaded setting alone, and a false flag means "not given", so a bool
// override can turn a fault on but never off. An override of 0 still counts, since the tests ask
// whether the optional holds a value: an adsFillRate of 0 sets every slot's rate to 0.
void ServiceOverrides::ApplyTo(AdSettings& ads, ConsentSettings& consentSettings,
                               AttributionSettings& attribution) const {
    for (AdSlotSettings& slot : ads.slots) {
        if (adsFillRate) slot.fillRate = *adsFillRate;
        if (adsLatencySeconds) slot.load = Latency::Fixed(*adsLatencySeconds);
        if (adsLengthSeconds) slot.watchSeconds = *adsLengthSeconds;
    }
    if (adsInitNeverCompletes) ads.initNeverCompletes = true;
    for (AdSlot slot : adsLoadErrorSlots) ads.slot(slot).loadError = true;
    for (AdSlot slot : adsShowErrorSlots) ads.slot(slot).showError = true;
    if (consent) {
        consentSettings.geography = consent->geography;
        consentSettings.answer = consent->answer;
    }
    if (consentUpdateError) consentSettings.updateError = true;
    if (consentFormError) consentSettings.formError = true;
    if (attributionConversion) attribution.conversionOutcome = *attributionConversion;
}

// One unknown name rejects the whole list, so half a list is never applied. Repeated names are
// kept; ApplyTo then merely sets the same flag twice.
std::optional<std::vector<AdSlot>> ServiceOverrides::ParseSlots(std::string_view text) {
    std::vector<AdSlot> slots;
    if (text == "all") {
        for (size_t i = 0; i < kAdSlotCount; ++i) slots.push_back(AdSlot(i));
        return slots;
    }
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::optional<AdSlot> slot = AdSlotFromName(text.substr(0, comma));
        if (!slot) return std::nullopt;
        slots.push_back(*slot);
        // With "banner,rewarded" the first pass takes "banner" and leaves "rewarded"; the second
        // finds no comma, takes the rest and empties the view, which ends the loop. One trailing
        // comma is therefore accepted.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    if (slots.empty()) return std::nullopt;
    return slots;
}

std::optional<ConsentOverride> ServiceOverrides::ParseConsent(std::string_view text) {
    if (text == "required") return ConsentOverride{ConsentGeography::EEA, ConsentAnswer::None};
    if (text == "not-required") return ConsentOverride{ConsentGeography::NotEEA, ConsentAnswer::None};
    if (text == "obtained") return ConsentOverride{ConsentGeography::EEA, ConsentAnswer::Consented};
    return std::nullopt;
}

std::optional<AttributionOutcome> ServiceOverrides::ParseAttribution(std::string_view text) {
    if (text == "success") return AttributionOutcome::Success;
    if (text == "failure") return AttributionOutcome::Failure;
    return std::nullopt;
}

const char* ServiceOverrides::HelpText() {
    return "Adverts, consent and attribution (simulated; see also <data-dir>/settings.json):\n"
           "  --ads-fill RATE          fill rate of every advert slot, 0 to 1 (0: every load fails, no "
           "fill)\n"
           "  --ads-latency SECONDS    load latency of every slot\n"
           "  --ads-length SECONDS     length of every full-screen test advert\n"
           "  --ads-init-never         the ad network never finishes initialising\n"
           "  --ads-load-error SLOTS   loads of these slots fail (appOpen,banner,interstitial,\n"
           "                           interstitialOpen,rewarded, or all)\n"
           "  --ads-show-error SLOTS   these slots' adverts fail to open\n"
           "  --consent required|not-required|obtained\n"
           "                           the player is in the EEA (the consent form on first start), or\n"
           "                           not; obtained: in the EEA and answered on an earlier start\n"
           "  --consent-update-error   the consent-information update fails\n"
           "  --consent-form-error     the consent form fails to load\n"
           "  --attribution success|failure     what the conversion-data request returns\n";
}

} // namespace rf
