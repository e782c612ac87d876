#pragma once
// The stack catalogue the level builder draws each level's family, theme and stacks from.
#include "game/tower/StackObject.hpp"

#include <vector>

namespace game {

class StackList {
public:
    std::vector<StackObject> stackList;
};

} // namespace game
