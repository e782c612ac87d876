// The one place the PNG writer's implementation is compiled. The browser has nowhere to
// write a screenshot to, so the web build leaves the writer out.
#include "platform/core/Log.hpp"
#include "platform/render/RenderModule.hpp"

#ifdef __EMSCRIPTEN__

namespace rf {

bool WritePng(const std::string& path, const Picture&) {
    Log::Warning("Screenshot: the browser cannot write files; " + path + " not written");
    return false;
}

} // namespace rf

#else

#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <algorithm>
#include <vector>

namespace rf {

bool WritePng(const std::string& path, const Picture& picture) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() != size_t(picture.width) * size_t(picture.height) * 4) {
        Log::Error("Screenshot: empty picture, nothing written to " + path);
        return false;
    }
    // PNG rows go top to bottom; ours are bottom to top.
    const size_t stride = size_t(picture.width) * 4;
    std::vector<uint8_t> flipped(picture.rgba.size());
    for (size_t row = 0; row < size_t(picture.height); ++row)
        std::copy_n(picture.rgba.data() + row * stride, stride,
                    flipped.data() + (size_t(picture.height) - 1 - row) * stride);
    if (!stbi_write_png(path.c_str(), picture.width, picture.height, 4, flipped.data(), int(stride))) {
        Log::Error("Screenshot: could not write " + path);
        return false;
    }
    Log::Info("Screenshot written to " + path);
    return true;
}

} // namespace rf

#endif
