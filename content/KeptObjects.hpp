#pragma once
// What the pools that keep objects from one game scene for the next share: their installation,
// the hidden holder the kept objects wait under, and the check that a copy can be paired with
// its template.
#include "platform/core/Core.hpp"

namespace content {

// The same components in the same order (their exact types known), so that they can be
// paired one for one. Inline: a recall asks it of every ring and part of every kept stack.
inline bool SameComponents(const rf::GameObject& a, const rf::GameObject& b) {
    const auto &left = a.components(), &right = b.components();
    if (left.size() != right.size()) return false;
    for (size_t i = 0; i < left.size(); ++i)
        if (left[i]->typeSlot() == rf::Component::kNoType || left[i]->typeSlot() != right[i]->typeSlot())
            return false;
    return true;
}

// The engine's pool of this kind, installed as a module the first time it is asked for.
template <class Pool>
Pool& InstalledPool(rf::Engine& engine) {
    Pool& pool = engine.Extension<Pool>();
    if (!pool.engine()) engine.AddModule(&pool);
    return pool;
}

// A kept copy beside the template it was made from, so that it can be put back into that
// template's state.
struct KeptCopy {
    rf::Ref<rf::GameObject> original; // in the templates scene
    rf::Ref<rf::GameObject> copy;
};

// The holder named `name` in the engine's templates scene (made the first time): never ticked,
// searched or drawn, and never unloaded.
rf::Transform& KeptHolder(rf::Engine& engine, const char* name, rf::Ref<rf::GameObject>& holder);

} // namespace content
