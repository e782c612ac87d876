#include "game/effects/ParticleDisabler.hpp"

namespace game {

void ParticleDisabler::OnEnable() {
    ps = GetComponent<rf::ParticleSystem>();
    checkDelay = rf::WaitForSeconds{kCheckSeconds};
    if (childMat) childMat->SetColor(rf::Material::kColor, rf::Color::White());
    StartCoroutine(CheckIfAlive());
}

rf::Routine ParticleDisabler::CheckIfAlive() {
    while (ps) {
        co_await checkDelay;
        if (!ps) break;
        if (!ps->IsAlive(true)) {
            // Deactivating the object ends this routine; the next showing starts a new one.
            gameObject().SetActive(false);
            break;
        }
    }
}

} // namespace game
