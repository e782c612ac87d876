#include "content/ShopCellPool.hpp"

#include "content/KeptObjects.hpp"
#include "game/skins/BallViewUI.hpp"

namespace content {
namespace {

// The same objects with the same components (by exact type) as the template, all the way down:
// play added nothing to the cell and took nothing from it.
bool SameTree(const rf::GameObject& copy, const rf::GameObject& model) {
    if (!SameComponents(copy, model)) return false;
    const auto &children = copy.transform().children(), &modelChildren = model.transform().children();
    if (children.size() != modelChildren.size()) return false;
    for (size_t i = 0; i < children.size(); ++i)
        if (!SameTree(children[i]->gameObject(), modelChildren[i]->gameObject())) return false;
    return true;
}

} // namespace

ShopCellPool& ShopCellPool::Of(rf::Engine& engine) {
    return InstalledPool<ShopCellPool>(engine);
}

rf::Transform& ShopCellPool::Holder() {
    return KeptHolder(*engine(), "ShopCellPool", holder_);
}

rf::GameObject& ShopCellPool::Take(const rf::GameObject& cellTemplate, rf::Transform* parent) {
    rf::GameObject& original = const_cast<rf::GameObject&>(cellTemplate);
    for (size_t i = 0; i < kept_.size(); ++i) {
        if (kept_[i].original.Get() != &original) continue;
        Cell taken = std::move(kept_[i]);
        kept_.erase(kept_.begin() + std::ptrdiff_t(i));
        rf::GameObject* copy = taken.copy.Get();
        if (!copy) break;
        // Placed first, then switched on: its components are enabled under their new parent,
        // as a new copy's are when it is created there.
        copy->transform().SetParent(parent, false);
        copy->SetActive(true);
        lent_.push_back(std::move(taken));
        return *copy;
    }
    rf::GameObject& made = rf::Instantiate(cellTemplate, parent, false);
    lent_.push_back({&original, &made});
    return made;
}

bool ShopCellPool::Recall(rf::GameObject& copy, const rf::GameObject& original) {
    auto* cell = copy.GetComponent<game::BallViewUI>();
    const auto* model = original.GetComponent<game::BallViewUI>();
    if (!cell || !model || !original.activeSelf() || !SameTree(copy, original)) return false;
    // Out of play first: everything in it hears OnDisable while its scene still stands.
    copy.SetActive(false);
    copy.transform().SetParent(&Holder(), false);
    cell->PutBack(*model);
    return true;
}

void ShopCellPool::BeforeSceneUnload(rf::Scene& scene) {
    for (Cell& cell : lent_) {
        rf::GameObject* copy = cell.copy.Get();
        const rf::GameObject* original = cell.original.Get();
        if (!copy || !original || &copy->scene() != &scene) continue;
        if (Recall(*copy, *original)) kept_.push_back(std::move(cell));
    }
    lent_.clear();
}

} // namespace content
