#pragma once
// Before a game scene goes, its tagged pool hands the names of its holders to the holders the
// next scene's pool makes: a parking place's name is longer than a string holds in place, and
// the holders go (children first) before the pool hears that it goes.
#include "platform/core/Core.hpp"

namespace content {

class PoolHolderNames final : public rf::EngineModule {
public:
    // This engine's one, installed the first time it is asked for.
    static PoolHolderNames& Of(rf::Engine& engine);

    void BeforeSceneUnload(rf::Scene& scene) override;
};

} // namespace content
