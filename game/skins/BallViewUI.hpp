#pragma once
// One cell of the skin shop: the skin's icon, a state line while it is unlocked ("selected"
// or "unlocked"), a lock line with the progress towards its threshold while it is locked, an
// advert icon on locked advert skins, and an outline that turns green on the selected skin.
#include "game/skins/Ball.hpp"
#include "platform/core/Core.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Sprite.hpp"
#include "platform/ui/Text.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace game {

struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    rf::Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

class BallViewUI : public rf::Behaviour<BallViewUI> {
public:
    void Awake() override;
    void Update() override;

    void SetIconSprite(std::shared_ptr<rf::Sprite> sprite);
    // State line and outline of a selected or unselected cell.
    void SetSelectState(bool selected);
    // Lock flag; on a locked cell also the lock line and, for advert skins, the advert icon.
    void SetLockState(bool locked, const Ball& ballData);
    // The lock line of an advert skin: adverts watched out of the threshold.
    void ShowWatchedAds(const Ball& ballData);

    void VisitRefs(rf::RefVisitor& visit) override {
        visit(button);
        visit(icon);
        visit(markSelected);
        visit(itemSelectState);
        visit(itemLockState);
        visit(adsIcon);
    }

    rf::Ref<rf::Button> button;
    int id = 0;
    rf::Ref<rf::Image> icon;
    rf::Ref<rf::GameObject> markSelected;
    rf::Ref<rf::Text> itemSelectState; // shown while unlocked
    rf::Ref<rf::Text> itemLockState;   // shown while locked
    rf::Ref<rf::GameObject> adsIcon;
    std::function<void()> onClick; // what a tap does; set by the shop list
    std::string condition;
    bool isSelected = false;
    static constexpr Color32 outlineColor{0, 89, 145, 255}; // a cell that is not selected
    bool isLocked = false;
    int watchAds = 0; // adverts watched for this cell since the scene loaded

    static constexpr rf::Color kSelectedOutline{0, 1, 0, 1};
    static constexpr const char* kSelectedText = "selected";
    static constexpr const char* kUnlockedText = "unlocked";

private:
    void Button_OnClick();
    void SetOutline(rf::Color color);
};

} // namespace game
