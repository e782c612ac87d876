/*
 * Creates the painter's blank canvas and converts its float colours into the bytes a texture
 * takes.
 */
#include "content/PicturePainter.hpp"

#include "platform/render/Texture.hpp"

#include <cstdint>

namespace content {

// Starts fully transparent, so the white beneath adds nothing to the first colour filled in.
Painter::Painter(int width, int height)
    : w_(width), h_(height), px_(size_t(width * height), rf::Color{1, 1, 1, 0}) {}

std::shared_ptr<rf::Sprite> Painter::ToSprite() const {
    return rf::Sprite::FromTexture(rf::Texture::FromRgba8(w_, h_, Pixels()));
}

// Clamps before scaling, so out-of-range channels cannot wrap; 0.5 becomes 127.5 and rounds to
// 128.
std::vector<uint8_t> Painter::Pixels() const {
    std::vector<uint8_t> bytes(px_.size() * 4);
    for (size_t i = 0; i < px_.size(); ++i) {
        const rf::Color& c = px_[i];
        bytes[i * 4 + 0] = uint8_t(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255.0f));
        bytes[i * 4 + 1] = uint8_t(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255.0f));
        bytes[i * 4 + 2] = uint8_t(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255.0f));
        bytes[i * 4 + 3] = uint8_t(std::lround(std::clamp(c.a, 0.0f, 1.0f) * 255.0f));
    }
    return bytes;
}

} // namespace content
