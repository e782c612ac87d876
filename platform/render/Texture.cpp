/*
 * Holds the CPU pixels of a picture together with their size, format and opaque flag. Pixels
 * arrive through SetPixels or from a stored painter, and both routes run Check before Store, so a
 * buffer of the wrong length is refused with an exception. Readers of the pixels call Paint first,
 * which returns at once unless a deferred picture is still waiting.
 */
#include "platform/render/Texture.hpp"

#include <algorithm>
#include <stdexcept>

namespace rf {

// format_ has to be set before the body runs, as Check takes the bytes per pixel from it.
Texture::Texture(int width, int height, std::vector<uint8_t> pixels, TextureFormat format) : format_(format) {
    SetPixels(width, height, std::move(pixels));
}

std::shared_ptr<Texture> Texture::FromRgba8(int width, int height, std::vector<uint8_t> pixels) {
    return std::make_shared<Texture>(width, height, std::move(pixels));
}

std::shared_ptr<Texture> Texture::FromAlpha8(int width, int height, std::vector<uint8_t> coverage) {
    return std::make_shared<Texture>(width, height, std::move(coverage), TextureFormat::Alpha8);
}

std::shared_ptr<Texture> Texture::Solid(Color color, int width, int height) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    // Clamps, then rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1.7 gives 255.
    const auto channel = [](float value) { return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); };
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = channel(color.r);
        pixels[i + 1] = channel(color.g);
        pixels[i + 2] = channel(color.b);
        pixels[i + 3] = channel(color.a);
    }
    return FromRgba8(width, height, std::move(pixels));
}

std::shared_ptr<Texture> Texture::Deferred(int width, int height, TextureFormat format, Painter painter) {
    if (width < 0 || height < 0 || !painter)
        throw std::invalid_argument("Texture: a deferred picture needs a size and a painter");
    auto texture = std::make_shared<Texture>();
    texture->width_ = width;
    texture->height_ = height;
    texture->format_ = format;
    texture->painter_ = std::move(painter);
    // A new texture counts as painted, so clearing this flag is what arms the painter.
    texture->painted_.store(false, std::memory_order_release);
    return texture;
}

void Texture::Check(int width, int height, const std::vector<uint8_t>& pixels) const {
    if (width < 0 || height < 0 || pixels.size() != size_t(width) * size_t(height) * size_t(bytesPerPixel()))
        throw std::invalid_argument(format_ == TextureFormat::Alpha8
                                        ? "Texture: pixel data must hold width * height coverage bytes"
                                        : "Texture: pixel data must hold width * height RGBA8 pixels");
}

void Texture::Store(std::vector<uint8_t> pixels) const {
    pixels_ = std::move(pixels);
    opaque_ = false;
    if (format_ == TextureFormat::Rgba8) {
        opaque_ = true;
        for (size_t i = 3; i < pixels_.size() && opaque_; i += 4) opaque_ = pixels_[i] == 255;
    }
}

void Texture::SetPixels(int width, int height, std::vector<uint8_t> pixels) {
    Paint(); // a picture set by hand replaces what its painter would have made
    Check(width, height, pixels);
    width_ = width;
    height_ = height;
    Store(std::move(pixels));
    ++version_;
}

void Texture::Paint() const {
    if (painted()) return;
    // Threads that arrive together wait here while one paints. If the painter or Check throws, the
    // once flag stays unset and painter_ is kept, so the next read tries again.
    std::call_once(paintOnce_, [this] {
        std::vector<uint8_t> pixels = painter_();
        Check(width_, height_, pixels);
        Store(std::move(pixels));
        painter_ = nullptr;
        // Set last: the release pairs with the acquire in painted(), so a thread that sees true
        // also sees the stored pixels.
        painted_.store(true, std::memory_order_release);
    });
}

const std::vector<uint8_t>& Texture::pixels() const {
    Paint();
    return pixels_;
}

bool Texture::opaque() const {
    Paint();
    return opaque_;
}

Color Texture::Sample(Vec2 uv) const {
    if (width_ == 0 || height_ == 0) return Color::White();
    const std::vector<uint8_t>& data = pixels();
    // With a width of 4, u = 0.5 gives column 2, and u = 1.0 gives 4, clamped to column 3.
    const int x = std::clamp(int(uv.x * float(width_)), 0, width_ - 1);
    const int y = std::clamp(int(uv.y * float(height_)), 0, height_ - 1);
    const size_t at = size_t(y) * size_t(width_) + size_t(x);
    if (format_ == TextureFormat::Alpha8) return {1.0f, 1.0f, 1.0f, data[at] / 255.0f};
    const uint8_t* p = &data[at * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

} // namespace rf
