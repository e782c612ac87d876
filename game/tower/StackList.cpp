/*
 * Returns families by index, running makeTemplates at most once for each.
 */
#include "game/tower/StackList.hpp"

namespace game {

StackObject& StackList::Family(size_t index) {
    StackObject& family = stackList.at(index);
    if (!makeTemplates) return family;
    if (made_.size() < stackList.size()) made_.resize(stackList.size(), false);
    if (!made_[index]) {
        // Marked beforehand, so a nested request doesn't run it again.
        made_[index] = true;
        makeTemplates(index, family);
    }
    return family;
}

} // namespace game
