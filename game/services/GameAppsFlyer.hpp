#pragma once
// Starts the install-attribution service once, before the first frame of its object, and
// logs the conversion and app-open attribution results the service sends it by name. The
// scene that holds it decides how often the service starts in a run.
#include "platform/core/Core.hpp"
#include "platform/core/Messages.hpp"

#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace game {

struct GameAppsFlyerDesc {
    std::string devKey; // the publisher's key with the attribution service; never logged
    std::string appID;  // the application's identifier with the service
    bool isDebug = false;
    bool getConversionData = false; // receive the service's results by this object's name
};

class GameAppsFlyer : public rf::Behaviour<GameAppsFlyer>, private GameAppsFlyerDesc {
public:
    explicit GameAppsFlyer(GameAppsFlyerDesc desc = {}) : GameAppsFlyerDesc(std::move(desc)) {}

    void Start() override;

    // Called by the service, by name, on the frame thread.
    void onConversionDataSuccess(std::string_view conversionData);
    void onConversionDataFail(std::string_view error);
    void onAppOpenAttribution(std::string_view attributionData);
    void onAppOpenAttributionFailure(std::string_view error);

    std::span<const rf::MessageMethod> MessageMethods() const override;

private:
    static void Log(std::string_view tag, std::string_view text);
};

} // namespace game
