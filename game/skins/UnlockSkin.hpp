#pragma once
// The new-skin badge: shows on the shop button when more skins were unlocked at the start of
// this level than the player had seen when last opening the shop.
#include "game/common/KeptRoom.hpp"
#include "game/common/SingleInstance.hpp"
#include "platform/core/Core.hpp"

#include <vector>

namespace game {

class GameUI;

class UnlockSkin : public rf::Behaviour<UnlockSkin> {
public:
    // The live instance; reads empty once its object is destroyed.
    static inline SingleInstance<UnlockSkin> instance;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void VisitRefs(rf::RefVisitor& visit) override { visit(gameUi); }

    // The shop opened: the badge goes and every skin unlocked so far counts as seen.
    void OpenStore();

    // Drives the new-skin badge on the shop button.
    bool newSkinUnlocked = false;

private:
    void FindGameUi();

    rf::Ref<GameUI> gameUi;        // found by the object name "GameUI"
    std::vector<int> unlockedList; // skins unlocked when the scene started
    using UnlockedRoom = KeptRoom<UnlockSkin, std::vector<int>>;
};

} // namespace game
