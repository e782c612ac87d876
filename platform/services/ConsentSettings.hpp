#pragma once
// How the simulated consent service behaves, from the "consent" section of the settings file:
//   { "consent": {
//       "geography": "EEA",            // where the player is: EEA (consent required) or notEEA
//       "debugGeography": "disabled",  // what the game's consent request asks for: disabled, EEA, notEEA
//       "testDeviceIds": [],           // hashed test-device ids the request carries
//       "updateSeconds": [0.2, 0.4],   // consent-information update, seconds or [min, max]
//       "formLoadSeconds": [0.2, 0.4], // loading a form before it shows
//       "updateError": false,          // every update fails
//       "formError": false } }         // every form fails to load
// Test-device ids are identifiers: kept here, never written to a log line or a file.
#include "platform/services/Latency.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace rf {

enum class ConsentGeography { EEA, NotEEA };
// The values are those of the consent SDK's debug geography.
enum class DebugGeography { Disabled = 0, EEA = 1, NotEEA = 2 };

std::string_view ConsentGeographyName(ConsentGeography geography);
std::string_view DebugGeographyName(DebugGeography geography);

struct ConsentSettings {
    ConsentGeography geography = ConsentGeography::EEA;
    DebugGeography debugGeography = DebugGeography::Disabled;
    std::vector<std::string> testDeviceIds;
    Latency update{0.2, 0.4};
    Latency formLoad{0.2, 0.4};
    bool updateError = false;
    bool formError = false;

    // Applies the "consent" section of a settings file, field by field; faulty fields are
    // logged (file and field), keep their values, and are returned.
    std::vector<std::string> Apply(std::string_view text, std::string_view fileName);
};

} // namespace rf
