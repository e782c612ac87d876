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
    // collection is enabled in the settings, by the services' writer thread in the order
    // logged.
    static void LogEvent(std::string_view name, std::span<const AnalyticsParameter> parameters = {});
    // Returns once every event logged before the call is in the file (readers of the file).
    static void Flush();
    static std::filesystem::path File(); // empty until the data directory is known
    static std::string FormatEvent(std::string_view name, std::span<const AnalyticsParameter> parameters);
};

} // namespace rf
