#pragma once
// How the simulated install-attribution service behaves, from the "attribution" section:
//   { "attribution": {
//       "devKey": "...", "appId": "...",     // what the service accepts; never logged
//       "conversionSeconds": [0.4, 0.8],     // from start to the conversion data
//       "conversion": "success",             // or "failure"
//       "conversionData": { "af_status": "Organic", ... },
//       "appOpenAttribution": "none",        // none, success or failure, after the conversion
//       "attributionData": { ... } } }
#include "platform/services/Latency.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace rf {

enum class AttributionOutcome { None, Success, Failure };

struct AttributionSettings {
    std::string devKey;
    std::string appId;
    Latency conversion{0.4, 0.8};
    AttributionOutcome conversionOutcome = AttributionOutcome::Success;
    std::string conversionData =
        R"({"af_status":"Organic","af_message":"organic install","is_first_launch":true})";
    AttributionOutcome appOpenAttribution = AttributionOutcome::None;
    std::string attributionData = R"({"af_dp":"ringfall://open","link":"ringfall://open"})";

    // Applies the "attribution" section of a settings file, field by field; faulty fields are
    // logged (file and field), keep their values, and are returned.
    std::vector<std::string> Apply(std::string_view text, std::string_view fileName);
};

} // namespace rf
