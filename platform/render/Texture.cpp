#include "platform/render/Texture.hpp"

#include <algorithm>
#include <stdexcept>

namespace rf {

Texture::Texture(int width, int height, std::vector<uint8_t> pixels) {
    SetPixels(width, height, std::move(pixels));
}

std::shared_ptr<Texture> Texture::FromRgba8(int width, int height, std::vector<uint8_t> pixels) {
    return std::make_shared<Texture>(width, height, std::move(pixels));
}

std::shared_ptr<Texture> Texture::Solid(Color color, int width, int height) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    const auto channel = [](float value) { return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); };
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = channel(color.r);
        pixels[i + 1] = channel(color.g);
        pixels[i + 2] = channel(color.b);
        pixels[i + 3] = channel(color.a);
    }
    return FromRgba8(width, height, std::move(pixels));
}

void Texture::SetPixels(int width, int height, std::vector<uint8_t> pixels) {
    if (width < 0 || height < 0 || pixels.size() != size_t(width) * size_t(height) * 4)
        throw std::invalid_argument("Texture: pixel data must hold width * height RGBA8 pixels");
    width_ = width;
    height_ = height;
    pixels_ = std::move(pixels);
    ++version_;
}

Color Texture::Sample(Vec2 uv) const {
    if (width_ == 0 || height_ == 0) return Color::White();
    const int x = std::clamp(int(uv.x * float(width_)), 0, width_ - 1);
    const int y = std::clamp(int(uv.y * float(height_)), 0, height_ - 1);
    const uint8_t* p = &pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

} // namespace rf
