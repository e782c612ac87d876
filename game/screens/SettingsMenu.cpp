/*
 * Slides a group of menu items out from under a main button and back. Awake binds the button, and
 * Start gathers the items and stacks them on the button's position; after that each press flips
 * one flag, which decides whether the moves and fades run outward or home. Item order is child
 * order, and it fixes how far each item travels.
 */
#include "game/screens/SettingsMenu.hpp"

#include "game/screens/SettingsMenuItem.hpp"
#include "platform/tween/Tween.hpp"

#include <algorithm>

namespace game {
namespace {

rf::Tween& Eased(rf::Tween& tween, const std::optional<rf::Ease>& ease) {
    if (ease) tween.SetEase(*ease);
    return tween;
}

} // namespace

void SettingsMenu::Awake() {
    // Room for the items while the scene loads; they are taken before the first frame.
    menuItems = ItemsRoom::Take();
    // Without the clamp a group with no children would turn -1 into an enormous size.
    menuItems.reserve(size_t(std::max(0, transform().childCount() - 1)));
    // Bound while the scene loads, so the first frame of play adds no listener storage.
    if (mainButton) {
        toggleToken_ = mainButton->onClick.AddListener([this] { ToggleMenu(); });
        toggleBound_ = true;
    }
}

void SettingsMenu::Start() {
    rf::Transform& group = transform();
    itemsCount = std::max(0, group.childCount() - 1);
    menuItems.clear();
    // Child 0 is passed over, and the items are read before the button becomes the last child,
    // which can shift their places. A child without the component keeps an empty entry, so its
    // slot in the row stays free.
    for (int i = 0; i < itemsCount; ++i)
        menuItems.emplace_back(group.GetChild(i + 1).gameObject().GetComponent<SettingsMenuItem>());
    if (mainButton) {
        // Drawn last, so the items slide out from under it.
        mainButton->transform().SetAsLastSibling();
        if (auto* rect = mainButton->GetComponent<rf::RectTransform>())
            mainButtonPosition = rect->anchoredPosition;
    }
    ResetPositions();
}

void SettingsMenu::OnDestroy() {
    if (toggleBound_ && mainButton) mainButton->onClick.RemoveListener(toggleToken_);
    toggleBound_ = false;
    ItemsRoom::Give(menuItems);
}

void SettingsMenu::ResetPositions() {
    for (const rf::Ref<SettingsMenuItem>& item : menuItems)
        if (rf::RectTransform* rect = item ? item->rect() : nullptr)
            rect->anchoredPosition = mainButtonPosition;
}

void SettingsMenu::ToggleMenu() {
    isExpanded = !isExpanded;
    for (size_t i = 0; i < menuItems.size(); ++i) {
        SettingsMenuItem* item = menuItems[i].Get();
        rf::RectTransform* rect = item ? item->rect() : nullptr;
        rf::Image* image = item ? item->image() : nullptr;
        if (isExpanded) {
            // With a spacing of (0, -100) the first three items rest 100, 200 and 300 below the
            // button.
            const rf::Vec2 rest = mainButtonPosition + spacing * float(i + 1);
            if (rect) {
                rf::Tween slide = rf::Tweens::AnchorMove(*rect, rest, expandDuration);
                Eased(slide, expandEase);
            }
            if (image) {
                image->color.a = 0.0f;
                rf::Tweens::Fade(*image, 1.0f, expandFadeDuration);
            }
        } else {
            if (rect) {
                rf::Tween slide = rf::Tweens::AnchorMove(*rect, mainButtonPosition, collapseDuration);
                Eased(slide, collapseEase);
            }
            if (image) rf::Tweens::Fade(*image, 0.0f, collapseFadeDuration);
        }
    }
    if (mainButton) {
        rf::Transform& spun = mainButton->transform();
        // Turned back to zero first, so that each press shows the same turn instead of starting
        // where the last one ended.
        spun.SetRotation(rf::QuatIdentity());
        rf::Tween spin = rf::Tweens::Rotate(spun, rf::Vec3(0, 0, kSpinDegrees), rotationDuration);
        Eased(spin, rotationEase);
    }
}

void SettingsMenu::OnItemClick(int index) {
    static constexpr const char* kNames[] = {"Music", "Sounds", "Vibration"};
    if (index >= 0 && index < 3) rf::Log::Debug(kNames[index]);
}

} // namespace game
