#include "content/ServicesBuilder.hpp"

#include "content/DataFiles.hpp"
#include "game/ads/GameAds.hpp"
#include "game/consent/UMP.hpp"
#include "game/services/GameFirebase.hpp"
#include "game/services/ShowLogFireBase.hpp"

namespace content {

std::filesystem::path ShippedSettingsFile() {
    return DataFile("settings.json");
}

void BuildServices(rf::Scene& scene) {
    scene.CreateObject("GameFirebase").AddComponent<game::GameFirebase>();
    scene.CreateObject("ShowLogFireBase").AddComponent<game::ShowLogFireBase>();
    // The consent flow before the ad manager, so its answer from the last run is known when the
    // manager starts the gathering.
    scene.CreateObject("UMP").AddComponent<game::UMP>();
    scene.CreateObject("GameAds").AddComponent<game::GameAds>(game::GameAdsDesc{
        ._checkUMP = true,
        .isSkipOpenAdAfterIntersAd = true,
    });
}

} // namespace content
