#include "game/screens/SettingsMenuItem.hpp"

#include "game/screens/SettingsMenu.hpp"

namespace game {

void SettingsMenuItem::Awake() {
    img = GetComponent<rf::Image>();
    rectTrans = GetComponent<rf::RectTransform>();
    button = GetComponent<rf::Button>();
    rf::Transform* parent = transform().parent();
    settingsMenu = parent ? parent->gameObject().GetComponent<SettingsMenu>() : nullptr;
    // The main button is still the first child now: the menu moves it last before its first frame.
    index = transform().GetSiblingIndex() - 1;
    if (button) {
        pressToken_ = button->onClick.AddListener([this] {
            if (settingsMenu) settingsMenu->OnItemClick(index);
        });
        pressBound_ = true;
    }
}

void SettingsMenuItem::OnDestroy() {
    if (pressBound_ && button) button->onClick.RemoveListener(pressToken_);
    pressBound_ = false;
}

} // namespace game
