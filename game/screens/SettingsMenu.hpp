#pragma once
// An expanding button group: a main button with item buttons stacked under it. A press on the
// main button spins it half a turn and slides the items out along the spacing while they fade
// in; the next press slides them back under it while they fade out. The items only animate
// here; what each one switches is bound by the screen controller.
#include "game/common/KeptRoom.hpp"
#include "platform/core/Core.hpp"
#include "platform/tween/Ease.hpp"
#include "platform/ui/Button.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace game {

class SettingsMenuItem;

// What the scene authors on the menu: its spacing, durations and easings (zero, zero and the
// tweening library's own easing when left out) and the main button, the group's first child.
struct SettingsMenuDesc {
    rf::Vec2 spacing{0, 0}; // between consecutive items, in anchored-position units
    float rotationDuration = 0;
    std::optional<rf::Ease> rotationEase{};
    float expandDuration = 0;
    float collapseDuration = 0;
    std::optional<rf::Ease> expandEase{};
    std::optional<rf::Ease> collapseEase{};
    float expandFadeDuration = 0;
    float collapseFadeDuration = 0;
    rf::Ref<rf::Button> mainButton{};
};

class SettingsMenu : public rf::Behaviour<SettingsMenu>, private SettingsMenuDesc {
public:
    explicit SettingsMenu(SettingsMenuDesc desc = {}) : SettingsMenuDesc(std::move(desc)) {}
    const SettingsMenuDesc& desc() const { return *this; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void VisitRefs(rf::RefVisitor& visit) override {
        visit(mainButton);
        visit(menuItems);
    }

    // Opens or closes the menu (the main button's click).
    void ToggleMenu();
    // Puts every item at the main button's position.
    void ResetPositions();
    // Writes the pressed item's name to the debug log: "Music", "Sounds", "Vibration".
    void OnItemClick(int index);

    bool IsExpanded() const { return isExpanded; }
    int ItemsCount() const { return itemsCount; }
    rf::Vec2 MainButtonPosition() const { return mainButtonPosition; }
    const std::vector<rf::Ref<SettingsMenuItem>>& MenuItems() const { return menuItems; }

    // A half turn about the axis facing the viewer.
    static constexpr float kSpinDegrees = 180.0f;

private:
    std::vector<rf::Ref<SettingsMenuItem>> menuItems; // built before the first frame
    using ItemsRoom = KeptRoom<SettingsMenu, std::vector<rf::Ref<SettingsMenuItem>>>;
    bool isExpanded = false;
    rf::Vec2 mainButtonPosition{0, 0}; // taken before the first frame
    int itemsCount = 0;
    rf::ClickEvent::Token toggleToken_ = 0;
    bool toggleBound_ = false;
};

} // namespace game
