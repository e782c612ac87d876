#include "game/skins/UnlockSkin.hpp"

#include "game/play/ScoreHandler.hpp"
#include "game/screens/GameUI.hpp"
#include "game/skins/BallSelector.hpp"

namespace game {

void UnlockSkin::Awake() {
    // Lives with its scene; a second notifier would stay alive, unregistered.
    instance.KeepFirst(*this, {.later = LaterCopy::StaysUnregistered, .survivesLoads = false});
    FindGameUi();
    // Taken before the level builder's unlock rules first run, so a skin unlocked by stored
    // progress is counted from the next scene load.
    if (!gameUi || !gameUi->desc().ballView) return;
    const BallSelector* selector = gameUi->desc().ballView->GetComponent<BallSelector>();
    if (!selector || !selector->desc().ballView) return;
    const std::vector<Ball>& records = selector->desc().ballView->listData;
    unlockedList = UnlockedRoom::Take();
    unlockedList.reserve(records.size());
    for (const Ball& record : records)
        if (!record.isLocked) unlockedList.push_back(record.id);
}

void UnlockSkin::OnDestroy() {
    UnlockedRoom::Give(unlockedList);
}

void UnlockSkin::Update() {
    if (!gameUi) FindGameUi();
    const ScoreHandler* keeper = ScoreHandler::instance.Get();
    const int seen = keeper ? keeper->unlockedSkin : 1;
    newSkinUnlocked = seen < int(unlockedList.size());
}

void UnlockSkin::OpenStore() {
    newSkinUnlocked = false;
    if (ScoreHandler* keeper = ScoreHandler::instance.Get()) keeper->unlockedSkin = int(unlockedList.size());
}

void UnlockSkin::FindGameUi() {
    rf::GameObject* object = rf::GameObject::Find("GameUI");
    gameUi = object ? object->GetComponent<GameUI>() : nullptr;
}

} // namespace game
