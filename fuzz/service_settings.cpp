// A settings override (<data-dir>/settings.json) from any bytes, over the built-in defaults:
// every value that applies keeps its documented bound, every fault is a SettingsError or a
// logged fault in one short line; nothing else.
#include "FuzzChecks.hpp"
#include "platform/core/JsonFieldReader.hpp"
#include "platform/core/Log.hpp"
#include "platform/services/ServiceSettings.hpp"

#include <cstdint>

namespace {

// NaN fails both comparisons, so it is reported like a value out of range.
void RequireSeconds(double seconds, const char* what) {
    fuzz::Require(seconds >= 0.0 && seconds <= rf::JsonSection::kMaxSeconds, what);
}
// Each end is checked by itself and then against the other: 2 to 1 fails the last check even where
// both ends are in range. Equal ends pass and give a fixed delay.
void RequireDelay(const rf::Latency& latency, const char* what) {
    RequireSeconds(latency.min, what);
    RequireSeconds(latency.max, what);
    fuzz::Require(latency.min <= latency.max, what);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    rf::Log::SetConsoleLevel(rf::LogType::Exception); // faults are logged as errors: not on the console
    return 0;
}

// The same bytes are read in two ways: once into the whole settings, where a fault may be thrown,
// and once into three separate sections, which return their faults as lists. The bounds below are
// checked on the whole settings.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    rf::ServiceSettings settings;
    try {
        settings.Apply(text, "settings.json");
    } catch (const rf::SettingsError& error) {
        // The run goes on after a refusal, so whatever was applied before the throw, and the
        // defaults left in place, must keep the bounds as well.
        fuzz::RequireShortMessage(error.what());
    }
    // The sections read field by field, for their faults.
    rf::AdSettings ads;
    rf::ConsentSettings consent;
    rf::AttributionSettings attribution;
    // The list is built before the first pass, so all three sections have been applied before any
    // fault text is checked. The loop keeps the list alive until it ends.
    for (const std::vector<std::string>& faults :
         {ads.Apply(text, "settings.json"), consent.Apply(text, "settings.json"),
          attribution.Apply(text, "settings.json")})
        for (const std::string& fault : faults) fuzz::RequireShortMessage(fault);
    RequireSeconds(settings.dependencyCheckSeconds, "dependency check");
    RequireSeconds(settings.remoteConfig.fetchSeconds, "fetch");
    fuzz::Require(settings.remoteConfig.throttleSeconds >= 0 &&
                      settings.remoteConfig.throttleSeconds <= rf::RemoteConfigSettings::kMaxThrottleSeconds,
                  "throttle");
    fuzz::Require(settings.remoteConfig.values.size() <= rf::RemoteConfigSettings::kMaxValues,
                  "remote values");
    RequireDelay(settings.ads.initialize, "ads initialise");
    RequireSeconds(settings.ads.impressionSeconds, "impression");
    for (const rf::AdSlotSettings& slot : settings.ads.slots) {
        RequireDelay(slot.load, "ad load");
        // Both ends are allowed: 0 and 1 pass.
        fuzz::Require(slot.fillRate >= 0.0f && slot.fillRate <= 1.0f, "fill rate");
        // Unlike the delays this has a floor above zero, so a watch time of 0 is a finding.
        fuzz::Require(slot.watchSeconds >= 0.5 && slot.watchSeconds <= 600.0, "watch seconds");
    }
    RequireDelay(settings.consent.update, "consent update");
    RequireDelay(settings.consent.formLoad, "consent form");
    fuzz::Require(settings.consent.testDeviceIds.size() <= rf::JsonSection::kMaxListEntries, "test devices");
    RequireDelay(settings.attribution.conversion, "attribution");
    fuzz::Require(settings.attribution.conversionData.size() <= rf::JsonSection::kMaxJsonTextBytes,
                  "conversion");
    return 0;
}
