#pragma once
// The tower's stacks, kept from one level for the next. When the game scene is replaced,
// every stack the level builder took from here is taken out of it whole (its rings called
// back from wherever play left them, anything else hung on them let go), put back into its
// template's state and kept, inactive, in the engine's templates scene (never ticked, searched,
// drawn or unloaded); the next level's builder gets those instead of new copies. Once warm, a
// reload makes no tower objects (the finish platform is kept the same way by FinishPool). What
// is kept goes with the engine, without destroy callbacks, as templates do: nothing in a stack
// has any.
//
// A stack handed back is what Instantiate(template, parent, false) would have made, but
// inactive (the level builder deactivates each stack it takes at once): the same objects in
// the same order with the template's poses, tags, flags and materials under the parent. Its
// components are not created again (their Awake ran when the stack was first made, and
// nothing in a stack keeps what it found); they are enabled, in a copy's order, when the
// builder activates the stack.
//
// A level draws its stacks at random, so it may ask for more stacks of a template than are kept.
// Templates of one layout (the same rings, each with the same number of parts, nothing but
// the tower's own components, the same body settings) differ only in their names, meshes
// and the kinds of their parts: a kept stack of another template of that layout then stands
// in, renamed and given the asked template's meshes, kinds, tags and poses, as a copy of it
// would have them.
#include "platform/core/Core.hpp"
#include "platform/render/MeshRenderer.hpp"

#include <vector>

namespace game {
class StackManager;
}

namespace content {

class TowerPool final : public rf::EngineModule {
public:
    // This engine's pool, installed the first time it is asked for.
    static TowerPool& Of(rf::Engine& engine);

    // A stack of this template under parent: a kept one (inactive) if there is one, else a
    // copy (active, as Instantiate makes it).
    rf::GameObject& Take(const rf::GameObject& stackTemplate, rf::Transform* parent);

    void BeforeSceneUnload(rf::Scene& scene) override;

    // Stacks waiting for the next level (for tests and tools).
    size_t keptCount() const { return kept_.size(); }

private:
    // A part's renderer beside the template's: found once per kept stack, not looked up again
    // on every level (the walk over every part's components was a tenth of a reload).
    struct Paint {
        rf::Ref<rf::MeshRenderer> renderer;
        rf::Ref<rf::MeshRenderer> model;
    };
    struct Stack {
        rf::Ref<rf::GameObject> original; // in the templates scene
        rf::Ref<rf::GameObject> copy;
        std::vector<Paint> paints; // filled when the stack is first kept
        int layout = kNoLayout;
    };
    // Templates that can stand in for one another share a layout number; a template that
    // can stand in for no other has none.
    static constexpr int kNoLayout = -1;
    struct Layout {
        rf::Ref<rf::GameObject> stackTemplate;
        int layout = kNoLayout;
    };
    // A kept stack's part beside its template's, found once per recall.
    struct PartPair {
        rf::GameObject* part;
        const rf::GameObject* model;
    };
    bool Recall(rf::GameObject& copy, const rf::GameObject& original);
    static bool PairParts(const game::StackManager& copy, const game::StackManager& model,
                          std::vector<PartPair>& pairs);
    static bool PaintsStillHold(const Stack& stack);
    static void FindPaints(Stack& stack);
    rf::Transform& Holder();
    int LayoutOf(const rf::GameObject& stackTemplate);
    size_t FindKept(const rf::GameObject& stackTemplate, int layout) const;
    static void StandIn(Stack& stack, const rf::GameObject& stackTemplate);

    std::vector<Stack> lent_;     // in the game scene now
    std::vector<Stack> kept_;     // under the holder, in the order they were kept
    std::vector<Layout> layouts_; // each template asked for so far (templates live with the engine)
    int layoutCount_ = 0;
    std::vector<PartPair> parts_; // of the stack being recalled (kept for the next recall)
    rf::Ref<rf::GameObject> holder_;
};

} // namespace content
