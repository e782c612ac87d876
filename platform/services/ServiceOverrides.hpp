#pragma once
// Settings a command line can override for one run, so a person can see every advert,
// consent and attribution path without editing a settings file. The host fills the fields
// from its flags and applies them over the loaded settings:
//   --ads-fill RATE            fill rate of every slot, 0 to 1 (0: every load is "No fill")
//   --ads-latency SECONDS      load latency of every slot
//   --ads-length SECONDS       length of every full-screen test advert
//   --ads-init-never           initialisation is requested and never completes
//   --ads-load-error SLOTS     loads of these slots fail (comma-separated slot names, or "all")
//   --ads-show-error SLOTS     shows of these slots fail to open
//   --consent required|not-required|obtained   the player is in the EEA or not; obtained: in the
//                              EEA and answered on an earlier start (no form, ads at once)
//   --consent-update-error     the consent-information update fails
//   --consent-form-error       the consent form fails to load
//   --attribution success|failure     what the conversion-data request returns
// Slot names: appOpen, banner, interstitial, interstitialOpen, rewarded.
#include "platform/services/AdSettings.hpp"
#include "platform/services/AttributionSettings.hpp"
#include "platform/services/ConsentSettings.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rf {

// What --consent chooses.
struct ConsentOverride {
    ConsentGeography geography = ConsentGeography::EEA;
    ConsentAnswer answer = ConsentAnswer::None; // the answer an earlier start left
};

struct ServiceOverrides {
    std::optional<float> adsFillRate;
    std::optional<double> adsLatencySeconds;
    std::optional<double> adsLengthSeconds;
    bool adsInitNeverCompletes = false;
    std::vector<AdSlot> adsLoadErrorSlots;
    std::vector<AdSlot> adsShowErrorSlots;
    std::optional<ConsentOverride> consent;
    bool consentUpdateError = false;
    bool consentFormError = false;
    std::optional<AttributionOutcome> attributionConversion;

    void ApplyTo(AdSettings& ads, ConsentSettings& consentSettings, AttributionSettings& attribution) const;

    // Flag values, parsed; each returns nothing for a value it does not know (the host then
    // reports the flag and its allowed values).
    static std::optional<std::vector<AdSlot>> ParseSlots(std::string_view text); // "banner,rewarded" or "all"
    static std::optional<ConsentOverride>
    ParseConsent(std::string_view text); // required, not-required, obtained
    static std::optional<AttributionOutcome> ParseAttribution(std::string_view text); // success, failure

    // The lines above, for the program's --help.
    static const char* HelpText();
};

} // namespace rf
