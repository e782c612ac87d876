#pragma once
// The stack catalogue the level builder draws each level's family, theme and stacks from.
#include "game/tower/StackObject.hpp"

#include <cstddef>
#include <functional>
#include <vector>

namespace game {

class StackList {
public:
    std::vector<StackObject> stackList;

    // Makes one family's stack templates, when the catalogue leaves them until a level first
    // draws that family (a family never played costs no objects).
    std::function<void(size_t index, StackObject& family)> makeTemplates;

    // The family at index, its templates made now if they were left for later.
    StackObject& Family(size_t index);

private:
    std::vector<bool> made_;
};

} // namespace game
