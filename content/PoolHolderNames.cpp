/*
 * Relays the engine's notice of a scene about to unload to the tagged pool, keeping no state
 * itself.
 */
#include "content/PoolHolderNames.hpp"

#include "content/KeptObjects.hpp"
#include "game/pool/Pooler.hpp"

namespace content {

// Call this before the first unload that matters: the hook below needs the module installed.
PoolHolderNames& PoolHolderNames::Of(rf::Engine& engine) {
    return InstalledPool<PoolHolderNames>(engine);
}

void PoolHolderNames::BeforeSceneUnload(rf::Scene& scene) {
    game::Pooler::KeepHolderNamesOf(scene);
}

} // namespace content
