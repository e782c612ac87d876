/*
 * Breaks a ring that carries no kinds; losing its parent marks it as scored, so later calls only
 * relaunch the parts and start another one-second wait before destruction.
 */
#include "game/tower/PlatformController.hpp"

#include "game/play/Player.hpp"
#include "game/tower/PlatformPartController.hpp"

namespace game {

void PlatformController::BreakAllPlatforms() {
    if (transform().parent()) {
        transform().SetParent(nullptr, true);
        if (Player* player = rf::FindObjectOfType<Player>()) player->IncreaseScore();
    }
    for (auto& part : _platforms)
        if (part) part->BreakingPlatforms();
    StartCoroutine(RemoveParts());
}

rf::Routine PlatformController::RemoveParts() {
    co_await rf::WaitForSeconds{1.0f};
    rf::Destroy(gameObject());
}

} // namespace game
