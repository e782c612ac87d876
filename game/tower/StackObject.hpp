#pragma once
// One family of stack templates with the colour themes it is drawn in.
#include "game/tower/ColorAndBG.hpp"
#include "platform/core/Core.hpp"

#include <cstdint>
#include <vector>

namespace game {

class StackManager;

struct StackObject {
    int32_t id = 0;
    std::vector<ColorAndBG> colorAndBG;
    // Template stacks, inactive in the templates scene.
    std::vector<rf::Ref<StackManager>> easyStack;
    std::vector<rf::Ref<StackManager>> hardStack;
};

} // namespace game
