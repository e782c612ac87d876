#pragma once
// The finish platform, kept from one level for the next as the tower's stacks are. When the
// game scene is replaced, the platform the level builder took from here is switched off while
// its scene still stands, put back into its template's state (name, tag, pose, switches) and
// kept, inactive, in the engine's templates scene; the next level's builder gets it back as the
// root of the new scene instead of a new copy. A platform that play changed beyond that (a
// child hung on it, another mesh or material) is left to go with its scene.
#include "content/KeptObjects.hpp"
#include "platform/core/Core.hpp"

namespace content {

class FinishPool final : public rf::EngineModule {
public:
    // This engine's pool, installed the first time it is asked for.
    static FinishPool& Of(rf::Engine& engine);

    // A platform of this template, active, a root of the active scene: the kept one if there
    // is one, else a copy (as Instantiate makes it).
    rf::GameObject& Take(const rf::GameObject& finishTemplate);

    void BeforeSceneUnload(rf::Scene& scene) override;

    // Whether a platform waits for the next level (for tests and tools).
    bool holdsOne() const { return static_cast<bool>(kept_.copy); }

private:
    using Platform = KeptCopy;
    bool Recall(rf::GameObject& copy, const rf::GameObject& original);
    rf::Transform& Holder();

    Platform lent_; // in the game scene now
    Platform kept_; // under the holder
    rf::Ref<rf::GameObject> holder_;
};

} // namespace content
