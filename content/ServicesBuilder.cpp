#include "content/ServicesBuilder.hpp"

#include "game/services/GameFirebase.hpp"
#include "game/services/ShowLogFireBase.hpp"

namespace content {

std::filesystem::path ShippedSettingsFile() {
    return std::filesystem::path(RINGFALL_CONTENT_DIR) / "data" / "settings.json";
}

void BuildServices(rf::Scene& scene) {
    scene.CreateObject("GameFirebase").AddComponent<game::GameFirebase>();
    scene.CreateObject("ShowLogFireBase").AddComponent<game::ShowLogFireBase>();
}

} // namespace content
