/*
 * Compares two objects component by component, and makes on first use the inactive object that
 * kept ones wait under.
 */
#include "content/KeptObjects.hpp"

namespace content {

bool SameComponents(const rf::GameObject& a, const rf::GameObject& b) {
    const auto &left = a.components(), &right = b.components();
    if (left.size() != right.size()) return false;
    // An unknown type refuses the pair even when both sides have it, as two unknowns may differ.
    for (size_t i = 0; i < left.size(); ++i)
        if (left[i]->typeSlot() == rf::Component::kNoType || left[i]->typeSlot() != right[i]->typeSlot())
            return false;
    return true;
}

rf::Transform& KeptHolder(rf::Engine& engine, const char* name, rf::Ref<rf::GameObject>& holder) {
    // The caller's reference is the only cache: an empty one makes a new holder.
    if (!holder) {
        rf::GameObject& made = engine.scenes().Templates().CreateObject(name);
        made.SetActive(false);
        holder = &made;
    }
    return holder->transform();
}

} // namespace content
