#include "platform/services/Analytics.hpp"

#include "platform/services/AppServices.hpp"
#include "platform/services/detail/JsonLines.hpp"

namespace rf {
namespace {

constexpr std::string_view kFileName = "analytics.jsonl";

void FormatEventInto(std::string& line, std::string_view name,
                     std::span<const AnalyticsParameter> parameters) {
    line.assign("{\"event\": ");
    AppendJsonText(line, name);
    line += ", \"params\": [";
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (i > 0) line += ", ";
        line += '[';
        AppendJsonText(line, parameters[i].name);
        line += ", ";
        AppendJsonText(line, parameters[i].value);
        line += ']';
    }
    line += "], \"time\": ";
    AppendJsonWallClock(line);
    line += '}';
}

} // namespace

std::filesystem::path Analytics::File() {
    const std::filesystem::path dir = AppServices::DataDirectory();
    return dir.empty() ? dir : dir / kFileName;
}

void Analytics::Flush() {
    FlushJsonLines();
}

std::string Analytics::FormatEvent(std::string_view name, std::span<const AnalyticsParameter> parameters) {
    std::string line;
    FormatEventInto(line, name, parameters);
    return line;
}

void Analytics::LogEvent(std::string_view name, std::span<const AnalyticsParameter> parameters) {
    // Kept per thread: an event raised in a frame (a game over) takes nothing from the heap once
    // these have room, and the writer thread does the file work.
    thread_local std::string file;
    thread_local std::string line;
    if (!AppServices::CollectsAnalytics() || !AppServices::DataFilePath(kFileName, file)) return;
    FormatEventInto(line, name, parameters);
    QueueJsonLine(file, line);
}

} // namespace rf
