#pragma once
// One colour theme of a stack family: the parts' material and the picture behind the tower.
#include "platform/render/Material.hpp"
#include "platform/render/Texture.hpp"

#include <memory>

namespace game {

struct ColorAndBG {
    std::shared_ptr<rf::Material> material;
    std::shared_ptr<rf::Texture> background;
};

} // namespace game
