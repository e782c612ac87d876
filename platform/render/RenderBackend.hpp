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
    // Whether the pictures and glyphs of a frame are read every frame (a GPU backend uploads
    // them): art made ahead for such a backend saves its first frames the work. The null
    // backend reads them only for a screenshot.
    virtual bool drawsPictures() const { return false; }
    virtual void Submit(const DrawList& list) = 0;
    // The frame last submitted, as pixels. False when the backend cannot read it.
    virtual bool ReadPixels(const DrawList& list, Picture& out) = 0;
};

std::unique_ptr<RenderBackend> MakeNullBackend();
// Needs a current OpenGL ES 3.0 (or WebGL 2) context; null when shaders fail to build.
std::unique_ptr<RenderBackend> MakeGlBackend();

} // namespace rf
