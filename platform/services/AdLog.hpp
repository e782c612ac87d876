#pragma once
// What an ad network's dashboard would see: every call the game makes and every event the
// network raises, one JSON object per line of <data-dir>/ads.jsonl:
//   {"time": 12.517, "call": "load", "format": "rewarded", "slot": "rewarded"}
//   {"time": 12.901, "event": "load failed", "format": "rewarded", "slot": "rewarded", "error": "No fill."}
// "time" is the service clock (the engine's real time since start-up), so two runs with one
// seed on a manual clock write the same lines. Unit ids never reach this file: a request is
// recorded by the slot its unit belongs to ("unknown" for a unit the settings do not know).
// Calls: initialize, load, show, destroy, create banner, show banner, hide banner.
// Events: initialized, loaded, load failed, full-screen content opened, full-screen content
// closed, full-screen content failed, impression, paid, reward earned, clicked.
#include "platform/services/AdSettings.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rf {

class AdLog {
public:
    // An empty path writes nothing.
    explicit AdLog(std::filesystem::path file) : file_(std::move(file)) {}

    struct Extra {
        std::string_view error = {};
        std::optional<int64_t> valueMicros = {};
        std::string_view currency = {};
        std::optional<double> rewardAmount = {};
    };

    void Call(double time, std::string_view call, std::optional<AdFormat> format = {},
              std::optional<AdSlot> slot = {}) const;
    void Event(double time, std::string_view event, AdFormat format, std::optional<AdSlot> slot,
               const Extra& extra) const;
    void Event(double time, std::string_view event, AdFormat format, std::optional<AdSlot> slot) const {
        Event(time, event, format, slot, Extra{});
    }
    void Initialized(double time) const;

    const std::filesystem::path& file() const { return file_; }

private:
    void Write(double time, std::string_view kind, std::string_view name, std::optional<AdFormat> format,
               std::optional<AdSlot> slot, const Extra& extra) const;

    std::filesystem::path file_;
};

} // namespace rf
