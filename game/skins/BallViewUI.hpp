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
#include <utility>

namespace game {

struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    rf::Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

// What the cell template authors on a cell.
struct BallViewUIDesc {
    rf::Ref<rf::Button> button{};
    rf::Ref<rf::Image> icon{};
    rf::Ref<rf::GameObject> markSelected{};
    rf::Ref<rf::Text> itemSelectState{}; // shown while unlocked
    rf::Ref<rf::Text> itemLockState{};   // shown while locked
    rf::Ref<rf::GameObject> adsIcon{};
    std::string condition{};

    void VisitRefs(rf::RefVisitor& visit) {
        visit(button);
        visit(icon);
        visit(markSelected);
        visit(itemSelectState);
        visit(itemLockState);
        visit(adsIcon);
    }
};

class BallViewUI : public rf::Behaviour<BallViewUI>, private BallViewUIDesc {
public:
    explicit BallViewUI(BallViewUIDesc desc = {}) : BallViewUIDesc(std::move(desc)) {}
    const BallViewUIDesc& desc() const { return *this; }

    void Awake() override;
    void Update() override;
    void VisitRefs(rf::RefVisitor& visit) override { BallViewUIDesc::VisitRefs(visit); }

    void SetIconSprite(std::shared_ptr<rf::Sprite> sprite);
    // State line and outline of a selected or unselected cell.
    void SetSelectState(bool selected);
    // Lock flag; on a locked cell also the lock line and, for advert skins, the advert icon.
    void SetLockState(bool locked, const Ball& ballData);
    // The lock line of an advert skin: adverts watched out of the threshold.
    void ShowWatchedAds(const Ball& ballData);

    // A cell kept for the next scene's shop, put back as a new copy of model (the template's
    // cell) stands once created: everything the cell, the shop list and the grid write on it.
    void PutBack(const BallViewUI& model);

    bool IsSelected() const { return isSelected; }
    bool IsLocked() const { return isLocked; }

    // Set by the shop list when it builds the cell and counts its adverts.
    int id = 0;
    std::function<void()> onClick; // what a tap does
    int watchAds = 0;              // adverts watched for this cell since the scene loaded

    static constexpr Color32 outlineColor{0, 89, 145, 255}; // a cell that is not selected
    static constexpr rf::Color kSelectedOutline{0, 1, 0, 1};
    static constexpr const char* kSelectedText = "selected";
    static constexpr const char* kUnlockedText = "unlocked";

private:
    void Button_OnClick();
    void SetOutline(rf::Color color);

    bool isSelected = false;
    bool isLocked = false;
};

} // namespace game
