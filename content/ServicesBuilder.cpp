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
    // Each service lives for the whole run: once one is registered, the copy a later scene
    // brought would only remove itself in its first frame, leaving a gap near the front of the
    // scene that every object after it moves down to close. A reload makes none of them.
    if (!game::GameFirebase::Get()) scene.CreateObject("GameFirebase").AddComponent<game::GameFirebase>();
    if (!game::ShowLogFireBase::Instance())
        scene.CreateObject("ShowLogFireBase").AddComponent<game::ShowLogFireBase>();
    // The consent flow before the ad manager, so its answer from the last run is known when the
    // manager starts the gathering.
    if (!game::UMP::Instance()) scene.CreateObject("UMP").AddComponent<game::UMP>();
    if (!game::GameAds::Get())
        scene.CreateObject("GameAds").AddComponent<game::GameAds>(game::GameAdsDesc{
            ._checkUMP = true,
            .isSkipOpenAdAfterIntersAd = true,
        });
}

} // namespace content
