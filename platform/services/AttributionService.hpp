#pragma once
// The install-attribution SDK, simulated. The game sets debug logging, initialises it with its
// developer key, app id and (optionally) the name of the scene object that receives results,
// and starts it. After the settings' latency the service delivers the conversion data (or a
// failure) and, when the settings ask for one, an app-open attribution, by calling the
// receiver's methods by name on the frame thread (the engine's SendMessage, Messages.hpp):
//   onConversionDataSuccess(json)  onConversionDataFail(error)
//   onAppOpenAttribution(json)     onAppOpenAttributionFailure(error)
// A key or app id other than the configured ones is refused by the "server": the conversion
// then fails. Neither is ever written to a log line.
//
// How the game uses it:
//   AttributionService& attribution = services.attribution();
//   attribution.SetIsDebug(isDebug);
//   attribution.InitSdk(settings.devKey, settings.appId, getConversionData ? objectName : "");
//   attribution.StartSdk();
//   attribution.LogLine("didReceiveConversionData", conversionData);   // from the receiver
#include "platform/core/Random.hpp"
#include "platform/services/AttributionSettings.hpp"
#include "platform/services/ServiceScheduler.hpp"

#include <mutex>
#include <string>
#include <string_view>

namespace rf {

class AttributionService {
public:
    AttributionService(ServiceScheduler& scheduler, AttributionSettings settings, uint64_t seed);
    ~AttributionService();
    AttributionService(const AttributionService&) = delete;
    AttributionService& operator=(const AttributionService&) = delete;

    void SetIsDebug(bool debug);
    // An empty receiver name: results are not delivered to anyone.
    void InitSdk(std::string_view devKey, std::string_view appId, std::string_view receiverObjectName);
    // Each start delivers the results once; a start before InitSdk does nothing.
    void StartSdk();
    // One information line, "<tag>: <text>", whether or not debug logging is on.
    void LogLine(std::string_view tag, std::string_view text) const;

    bool IsStarted() const;
    const AttributionSettings& settings() const { return settings_; }

private:
    void Debug(std::string_view line) const;
    void DeliverResults(bool accepted, const std::string& receiver);
    void Send(const std::string& receiver, std::string_view method, std::string_view text) const;

    ServiceScheduler& scheduler_;
    const AttributionSettings settings_;

    mutable std::mutex mutex_;
    RandomSource random_;
    bool debug_ = false;
    bool initialised_ = false;
    bool accepted_ = false; // the key and app id given are the configured ones
    std::string receiver_;
    int starts_ = 0;
};

} // namespace rf
