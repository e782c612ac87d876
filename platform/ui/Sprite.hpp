#pragma once
// A picture for an image: a texture and the part of it (in texture pixels) to show.
#include "platform/render/Texture.hpp"
#include "platform/ui/Rect.hpp"

#include <memory>

namespace rf {

struct Sprite {
    std::shared_ptr<Texture> texture;
    Rect rect; // empty means the whole texture

    static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture> texture) {
        auto sprite = std::make_shared<Sprite>();
        sprite->texture = std::move(texture);
        return sprite;
    }
    Vec2 uvMin() const;
    Vec2 uvMax() const;
};

} // namespace rf
