#pragma once
// Arranges the children of its object in rows of `columns`, centred, from the top down; the
// cells shrink together when the rows would not fit the height of the object's rectangle.
#include "platform/core/Core.hpp"

#include <utility>

namespace game {

struct ShopGridDesc {
    int columns = 3;
    rf::Vec2 cellSize{280, 330};
    rf::Vec2 spacing{26, 26};
};

class ShopGrid : public rf::Behaviour<ShopGrid>, private ShopGridDesc {
public:
    explicit ShopGrid(ShopGridDesc desc = {}) : ShopGridDesc(std::move(desc)) {}

    void Start() override { Arrange(); }
    void Arrange();
};

} // namespace game
