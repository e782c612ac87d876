#include "content/ServicesBuilder.hpp"

#include "content/DataFiles.hpp"
#include "game/services/GameFirebase.hpp"
#include "game/services/ShowLogFireBase.hpp"

namespace content {

std::filesystem::path ShippedSettingsFile() {
    return DataFile("settings.json");
}

void BuildServices(rf::Scene& scene) {
    scene.CreateObject("GameFirebase").AddComponent<game::GameFirebase>();
    scene.CreateObject("ShowLogFireBase").AddComponent<game::ShowLogFireBase>();
}

} // namespace content
