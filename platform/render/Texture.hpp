#pragma once
// A picture in RGBA8 (rows bottom to top, as GL expects). The CPU copy stays so the null
// backend and screenshots of it can sample it; a GPU backend uploads it on first use.
#include "platform/core/Math.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace rf {

class Texture {
public:
    Texture() = default;
    // pixels: width * height * 4 bytes, first row is the bottom one.
    Texture(int width, int height, std::vector<uint8_t> pixels);
    static std::shared_ptr<Texture> FromRgba8(int width, int height, std::vector<uint8_t> pixels);
    static std::shared_ptr<Texture> Solid(Color color, int width = 1, int height = 1);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    // Replaces the pixels (same or new size); the GPU copy is refreshed on next use.
    void SetPixels(int width, int height, std::vector<uint8_t> pixels);
    // Nearest sample with clamped coordinates; uv (0,0) is the bottom-left corner.
    Color Sample(Vec2 uv) const;
    // Grows whenever the pixels change, so backends know when to upload again.
    uint64_t version() const { return version_; }

    // Backend-owned handle (a GL texture name); 0 until uploaded.
    mutable uint32_t gpuHandle = 0;
    mutable uint64_t gpuVersion = 0;

private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    uint64_t version_ = 1;
};

} // namespace rf
