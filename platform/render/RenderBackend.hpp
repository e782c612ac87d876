#pragma once
// A way of putting a DrawList on screen. The GL backend draws with OpenGL ES 3.0; the null
// backend draws nothing per frame (and paints a software picture only when asked for one).
#include "platform/render/DrawList.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace rf {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba; // rows bottom to top
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual const char* name() const = 0;
    virtual void Submit(const DrawList& list) = 0;
    // The frame last submitted, as pixels. False when the backend cannot read it.
    virtual bool ReadPixels(const DrawList& list, Picture& out) = 0;
};

std::unique_ptr<RenderBackend> MakeNullBackend();
// Needs a current OpenGL ES 3.0 (or WebGL 2) context; null when shaders fail to build.
std::unique_ptr<RenderBackend> MakeGlBackend();

} // namespace rf
