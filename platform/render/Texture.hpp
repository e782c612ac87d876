#pragma once
// A picture in RGBA8, or in one byte of coverage per pixel for white glyphs and masks (Alpha8:
// a quarter of the memory), rows bottom to top as GL expects. The CPU copy stays so the null
// backend and screenshots of it can sample it; a GPU backend uploads it on first use.
//
// A picture may also be painted when first needed (Deferred): its size is known at once, its
// pixels are made the first time anything reads them (a backend drawing it, a sample), so art
// that a screen does not show costs nothing until it does.
#include "platform/core/Math.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace rf {

enum class TextureFormat { Rgba8, Alpha8 };

class Texture {
public:
    // Paints the pixels of a deferred picture: width * height pixels in the texture's format.
    using Painter = std::function<std::vector<uint8_t>()>;

    Texture() = default;
    // pixels: width * height pixels of the format (4 bytes or 1), first row is the bottom one.
    Texture(int width, int height, std::vector<uint8_t> pixels, TextureFormat format = TextureFormat::Rgba8);
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    static std::shared_ptr<Texture> FromRgba8(int width, int height, std::vector<uint8_t> pixels);
    // White everywhere, with this coverage as alpha.
    static std::shared_ptr<Texture> FromAlpha8(int width, int height, std::vector<uint8_t> coverage);
    static std::shared_ptr<Texture> Solid(Color color, int width = 1, int height = 1);
    // Painted on first read; the painter must give width * height pixels of the format.
    static std::shared_ptr<Texture> Deferred(int width, int height, TextureFormat format, Painter painter);

    int width() const { return width_; }
    int height() const { return height_; }
    TextureFormat format() const { return format_; }
    int bytesPerPixel() const { return format_ == TextureFormat::Alpha8 ? 1 : 4; }
    // Paints a deferred picture first.
    const std::vector<uint8_t>& pixels() const;
    // Paints a deferred picture now, if it has not been (a warm-up step).
    void Paint() const;
    bool painted() const { return painted_.load(std::memory_order_acquire); }
    // Replaces the pixels (same or new size, same format); the GPU copy is refreshed on next use.
    void SetPixels(int width, int height, std::vector<uint8_t> pixels);
    // Nearest sample with clamped coordinates; uv (0,0) is the bottom-left corner.
    Color Sample(Vec2 uv) const;
    // Every pixel fully covers what is under it, so drawing it needs no blending.
    bool opaque() const;
    // Grows whenever the pixels change, so backends know when to upload again.
    uint64_t version() const { return version_; }

    // Backend-owned handle (a GL texture name); 0 until uploaded.
    mutable uint32_t gpuHandle = 0;
    mutable uint64_t gpuVersion = 0;

private:
    void Check(int width, int height, const std::vector<uint8_t>& pixels) const;
    void Store(std::vector<uint8_t> pixels) const;

    int width_ = 0, height_ = 0;
    TextureFormat format_ = TextureFormat::Rgba8;
    mutable std::vector<uint8_t> pixels_;
    mutable bool opaque_ = false;
    mutable Painter painter_; // a deferred picture's, until it has painted
    mutable std::atomic<bool> painted_{true};
    mutable std::once_flag paintOnce_; // engines on several threads may share a picture
    uint64_t version_ = 1;
};

} // namespace rf
