#pragma once
// The analytics client: each event becomes one line of <data-dir>/analytics.jsonl,
//   {"event": NAME, "params": [[NAME, VALUE], ...], "time": SECONDS}
// with the parameters in the order given and every value a text.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace rf {

struct AnalyticsParameter {
    std::string name;
    std::string value;
};

class Analytics {
public:
    // Any thread. Written only once the services know their data directory and while
    // collection is enabled in the settings.
    static void LogEvent(std::string_view name, std::span<const AnalyticsParameter> parameters = {});
    static std::filesystem::path File(); // empty until the data directory is known
    static std::string FormatEvent(std::string_view name, std::span<const AnalyticsParameter> parameters);
};

} // namespace rf
