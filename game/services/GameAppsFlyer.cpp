/*
 * Passes the authored settings to the attribution service and starts it, then answers the
 * service's named messages by writing their text through the service's own log. The service is
 * looked up for each use and never stored here.
 */
#include "game/services/GameAppsFlyer.hpp"

#include "platform/services/PhoneServices.hpp"

namespace game {
namespace {

// Null when the engine has no phone services module, so callers must check it.
rf::AttributionService* Attribution() {
    auto* services = rf::Engine::Get().Module<rf::PhoneServices>();
    return services ? &services->attribution() : nullptr;
}

} // namespace

void GameAppsFlyer::Start() {
    rf::AttributionService* attribution = Attribution();
    if (!attribution) {
        rf::Log::Warning("GameAppsFlyer: no attribution service in this run; not started");
        return;
    }
    attribution->SetIsDebug(isDebug);
    // This object's name is passed only when conversion data is wanted.
    attribution->InitSdk(devKey, appID, getConversionData ? std::string_view(gameObject().name()) : "");
    attribution->StartSdk();
}

// The table is static, so the returned span stays valid after the call. Renaming a handler is
// harmless as long as its quoted name stays.
std::span<const rf::MessageMethod> GameAppsFlyer::MessageMethods() const {
    // The names are the service's: it calls the receiver by them.
    static constexpr rf::MessageMethod kMethods[] = {
        rf::Answers<&GameAppsFlyer::onConversionDataSuccess>("onConversionDataSuccess"),
        rf::Answers<&GameAppsFlyer::onConversionDataFail>("onConversionDataFail"),
        rf::Answers<&GameAppsFlyer::onAppOpenAttribution>("onAppOpenAttribution"),
        rf::Answers<&GameAppsFlyer::onAppOpenAttributionFailure>("onAppOpenAttributionFailure"),
    };
    return kMethods;
}

void GameAppsFlyer::Log(std::string_view tag, std::string_view text) {
    // With no service the line is dropped silently, while Start warns.
    if (rf::AttributionService* attribution = Attribution()) attribution->LogLine(tag, text);
}

void GameAppsFlyer::onConversionDataSuccess(std::string_view conversionData) {
    Log("didReceiveConversionData", conversionData);
}

void GameAppsFlyer::onConversionDataFail(std::string_view error) {
    Log("didReceiveConversionDataWithError", error);
}

void GameAppsFlyer::onAppOpenAttribution(std::string_view attributionData) {
    Log("onAppOpenAttribution", attributionData);
}

void GameAppsFlyer::onAppOpenAttributionFailure(std::string_view error) {
    Log("onAppOpenAttributionFailure", error);
}

} // namespace game
