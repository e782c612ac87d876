/*
 * Builds one JSON object as text for each ad call or event and appends it to the log file. The
 * public methods differ only in the kind and fields they pass to Write, which adds keys in a fixed
 * order and leaves out the absent ones.
 */
#include "platform/services/AdLog.hpp"

#include "platform/services/detail/JsonLines.hpp"

#include <cstdio>

namespace rf {
namespace {

// Three decimals keep the text stable: 12.5174 becomes 12.517. Reward amounts use it too, so 10 is
// written as 10.000.
std::string Seconds(double time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", time);
    return text;
}

} // namespace

void AdLog::Call(double time, std::string_view call, std::optional<AdFormat> format,
                 std::optional<AdSlot> slot) const {
    Write(time, "call", call, format, slot, Extra{});
}

void AdLog::Event(double time, std::string_view event, AdFormat format, std::optional<AdSlot> slot,
                  const Extra& extra) const {
    Write(time, "event", event, format, slot, extra);
}

void AdLog::Initialized(double time) const {
    Write(time, "event", "initialized", std::nullopt, std::nullopt, Extra{});
}

void AdLog::Write(double time, std::string_view kind, std::string_view name, std::optional<AdFormat> format,
                  std::optional<AdSlot> slot, const Extra& extra) const {
    if (file_.empty()) return;
    std::string line = "{\"time\": " + Seconds(time) + ", \"" + std::string(kind) + "\": " + JsonText(name);
    if (format) line += ", \"format\": " + JsonText(AdFormatName(*format));
    // Tied to format, not to slot: a missing slot is written as "unknown", while a line without a
    // format has neither key.
    if (format) line += ", \"slot\": " + JsonText(slot ? AdSlotName(*slot) : "unknown");
    if (!extra.error.empty()) line += ", \"error\": " + JsonText(extra.error);
    if (extra.valueMicros) line += ", \"valueMicros\": " + std::to_string(*extra.valueMicros);
    if (!extra.currency.empty()) line += ", \"currency\": " + JsonText(extra.currency);
    if (extra.rewardAmount) line += ", \"rewardAmount\": " + Seconds(*extra.rewardAmount);
    line += '}';
    AppendJsonLine(file_, line);
}

} // namespace rf
