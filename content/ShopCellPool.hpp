#pragma once
// The skin shop's cells, kept from one scene for the next. When the game scene is replaced,
// every cell the shop list took from here is switched off while its scene still stands, put
// back into the state a new copy of the cell template has once created (BallViewUI::PutBack)
// and kept, inactive, in the engine's templates scene; the next scene's shop list gets those
// instead of new copies. Their components are not created again: nothing in a cell keeps what
// it found when it was created (the cell's tap listener calls the cell itself), so they are
// only enabled again, as a new copy's are on creation.
#include "content/KeptObjects.hpp"
#include "platform/core/Core.hpp"

#include <vector>

namespace content {

class ShopCellPool final : public rf::EngineModule {
public:
    // This engine's pool, installed the first time it is asked for.
    static ShopCellPool& Of(rf::Engine& engine);

    // A cell of this template under parent, active: a kept one if there is one, else a copy.
    rf::GameObject& Take(const rf::GameObject& cellTemplate, rf::Transform* parent);

    void BeforeSceneUnload(rf::Scene& scene) override;

    // Cells waiting for the next scene (for tests and tools).
    size_t keptCount() const { return kept_.size(); }

private:
    using Cell = KeptCopy;
    bool Recall(rf::GameObject& copy, const rf::GameObject& original);
    rf::Transform& Holder();

    std::vector<Cell> lent_; // in the game scene now
    std::vector<Cell> kept_; // under the holder
    rf::Ref<rf::GameObject> holder_;
};

} // namespace content
