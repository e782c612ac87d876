#pragma once
// How the simulated consent service behaves, from the "consent" section of the settings file:
//   { "consent": {
//       "geography": "EEA",            // where the player is: EEA (consent required) or notEEA
//       "debugGeography": "disabled",  // what the game's consent request asks for: disabled, EEA, notEEA
//       "testDeviceIds": [],           // hashed test-device ids the request carries
//       "updateSeconds": [0.2, 0.4],   // consent-information update, seconds or [min, max]
//       "formLoadSeconds": [0.2, 0.4], // loading a form before it shows
//       "updateError": false,          // every update fails
//       "formError": false,            // every form fails to load
//       "answer": "none" } }           // with nothing stored: none (first start), or the answer
//                                      // given on an earlier start, consented or declined
// Test-device ids are identifiers: kept here, never written to a log line or a file.
#include "platform/services/Latency.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace rf {

enum class ConsentGeography { EEA, NotEEA };
// The values are those of the consent SDK's debug geography.
enum class DebugGeography { Disabled = 0, EEA = 1, NotEEA = 2 };
// What the player has answered; kept across runs.
enum class ConsentAnswer { None, Consented, Declined };

std::string_view ConsentGeographyName(ConsentGeography geography);
std::string_view DebugGeographyName(DebugGeography geography);
std::string_view ConsentAnswerName(ConsentAnswer answer); // "none", "consented", "declined"

struct ConsentSettings {
    ConsentGeography geography = ConsentGeography::EEA;
    DebugGeography debugGeography = DebugGeography::Disabled;
    std::vector<std::string> testDeviceIds;
    Latency update{0.2, 0.4};
    Latency formLoad{0.2, 0.4};
    bool updateError = false;
    bool formError = false;
    // The answer the service starts from when none is stored: a run can begin as a later start
    // of a player who answered before (a replay of such a run, or a person trying that path).
    ConsentAnswer answer = ConsentAnswer::None;

    // Applies the "consent" section of a settings file, field by field; faulty fields are
    // logged (file and field), keep their values, and are returned.
    std::vector<std::string> Apply(std::string_view text, std::string_view fileName);
};

} // namespace rf
