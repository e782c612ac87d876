/*
 * Runs one shop cell as a small state holder: setters record whether the skin is selected or
 * locked and write the texts, and Update turns the lock flag into which line is visible. A tap
 * travels from the button through Button_OnClick to whatever onClick holds at that moment. PutBack
 * resets a used cell to its template's state, so it has to cover every property that the setters
 * and the grid change.
 */
#include "game/skins/BallViewUI.hpp"

#include "game/common/PrefKeys.hpp"
#include "game/play/ScoreHandler.hpp"
#include "platform/ui/Outline.hpp"
#include "platform/ui/RectTransform.hpp"

namespace game {

void BallViewUI::Awake() {
    // The listener holds a reference that it tests before use, so a click arriving after the cell
    // is gone does nothing. It looks up onClick at the time of the tap, which lets the shop list
    // set or replace onClick after Awake.
    if (button)
        button->onClick.AddListener([self = rf::Ref<BallViewUI>(this)] {
            if (self) self->Button_OnClick();
        });
    if (adsIcon) adsIcon->SetActive(false);
}

namespace {

// Restores what ShopGrid::Arrange overwrites: anchors, pivot, size, anchored position and local
// scale. Without the scale, a cell shrunk to fit one grid would carry that scale into the next.
void PutBackLayout(rf::GameObject& object, const rf::GameObject& model) {
    auto* layout = object.GetComponent<rf::RectTransform>();
    const auto* modelLayout = model.GetComponent<rf::RectTransform>();
    if (layout && modelLayout) {
        layout->anchorMin = modelLayout->anchorMin;
        layout->anchorMax = modelLayout->anchorMax;
        layout->pivot = modelLayout->pivot;
        layout->anchoredPosition = modelLayout->anchoredPosition;
        layout->sizeDelta = modelLayout->sizeDelta;
    }
    object.transform().SetLocalPosition(model.transform().localPosition());
    object.transform().SetLocalRotation(model.transform().localRotation());
    object.transform().SetLocalScale(model.transform().localScale());
}

void PutBackLine(const rf::Ref<rf::Text>& line, const rf::Ref<rf::Text>& modelLine) {
    if (!line || !modelLine) return;
    line->text = modelLine->text;
    line->gameObject().SetActive(modelLine->gameObject().activeSelf());
    // The layout matters for the lock line: SetLockState shifts it on advert skins, and a reused
    // cell showing a level or score skin would otherwise keep the shift.
    PutBackLayout(line->gameObject(), modelLine->gameObject());
}

} // namespace

void BallViewUI::PutBack(const BallViewUI& model) {
    id = model.id;
    // The button's own listener is left alone, since it calls through onClick and so follows this
    // assignment.
    onClick = model.onClick;
    watchAds = model.watchAds;
    isSelected = model.isSelected;
    isLocked = model.isLocked;
    PutBackLayout(gameObject(), model.gameObject());
    if (auto* outline = GetComponent<rf::Outline>())
        if (const auto* modelOutline = model.GetComponent<rf::Outline>())
            outline->effectColor = modelOutline->effectColor;
    if (icon && model.icon) icon->sprite = model.icon->sprite;
    PutBackLine(itemSelectState, model.itemSelectState);
    PutBackLine(itemLockState, model.itemLockState);
    if (markSelected && model.markSelected) markSelected->SetActive(model.markSelected->activeSelf());
    if (adsIcon) adsIcon->SetActive(false); // as Awake leaves a new cell
}

void BallViewUI::Update() {
    // SetActive returns at once when nothing changes, so this costs nothing in steady play.
    if (itemLockState) itemLockState->gameObject().SetActive(isLocked);
    if (itemSelectState) itemSelectState->gameObject().SetActive(!isLocked);
    // The icon is only hidden here and never shown, so SetLockState has to show it; clearing the
    // lock flag is enough to remove it on the next update.
    if (!isLocked && adsIcon) adsIcon->SetActive(false);
}

void BallViewUI::Button_OnClick() {
    if (onClick) onClick();
}

void BallViewUI::SetIconSprite(std::shared_ptr<rf::Sprite> sprite) {
    if (icon) icon->sprite = std::move(sprite);
}

// Works on a locked cell too: the text is written, but Update keeps the line hidden until the lock
// flag clears.
void BallViewUI::SetSelectState(bool selected) {
    isSelected = selected;
    if (itemSelectState) itemSelectState->text = selected ? kSelectedText : kUnlockedText;
    SetOutline(selected ? kSelectedOutline : outlineColor.ToColor());
}

// Unlocking only clears the flag and leaves the old lock text in place, as Update hides that line.
// The level and score texts are snapshots taken at this call; progress made later shows only after
// another call.
void BallViewUI::SetLockState(bool locked, const Ball& ballData) {
    isLocked = locked;
    if (!locked) return;
    switch (ballData.unlockType) {
    case UnlockType::Ads:
        ShowWatchedAds(ballData);
        if (itemLockState)
            if (auto* layout = itemLockState->GetComponent<rf::RectTransform>())
                layout->anchoredPosition = {-15, -5};
        if (adsIcon) adsIcon->SetActive(true);
        break;
    case UnlockType::Level:
        if (itemLockState)
            itemLockState->text = "level " + std::to_string(rf::Prefs::GetInt(kLevelPref, 0)) + "/" +
                                  std::to_string(ballData.unlockCondition);
        break;
    case UnlockType::Score: {
        const ScoreHandler* keeper = ScoreHandler::instance.Get();
        if (itemLockState)
            itemLockState->text = "scored " + std::to_string(keeper ? keeper->score : 0) + "/" +
                                  std::to_string(ballData.unlockCondition);
        break;
    }
    }
}

// Uses this cell's own watchAds, so the count must be updated before the call: 2 adverts watched
// of 5 reads "2/5".
void BallViewUI::ShowWatchedAds(const Ball& ballData) {
    if (itemLockState)
        itemLockState->text = std::to_string(watchAds) + "/" + std::to_string(ballData.unlockCondition);
}

void BallViewUI::SetOutline(rf::Color color) {
    if (auto* outline = GetComponent<rf::Outline>()) outline->effectColor = color;
}

} // namespace game
