#include "platform/services/Analytics.hpp"

#include "platform/services/AppServices.hpp"
#include "platform/services/detail/JsonLines.hpp"

namespace rf {

std::filesystem::path Analytics::File() {
    const std::filesystem::path dir = AppServices::DataDirectory();
    return dir.empty() ? dir : dir / "analytics.jsonl";
}

std::string Analytics::FormatEvent(std::string_view name, std::span<const AnalyticsParameter> parameters) {
    std::string line = "{\"event\": " + JsonText(name) + ", \"params\": [";
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (i > 0) line += ", ";
        line += '[' + JsonText(parameters[i].name) + ", " + JsonText(parameters[i].value) + ']';
    }
    line += "], \"time\": " + JsonWallClock() + '}';
    return line;
}

void Analytics::LogEvent(std::string_view name, std::span<const AnalyticsParameter> parameters) {
    const std::filesystem::path file = File();
    if (file.empty() || !AppServices::Settings().analyticsEnabled) return;
    AppendJsonLine(file, FormatEvent(name, parameters));
}

} // namespace rf
