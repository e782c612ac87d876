#pragma once
// The contract between the renderer and whatever draws the interface: layers append
// screen-space quads to one batch each frame, and the render module draws it after the 3D
// passes with alpha blending. Buffers are kept between frames, so once warm a frame
// allocates nothing.
#include "platform/core/Math.hpp"
#include "platform/render/Texture.hpp"

#include <cstdint>
#include <vector>

namespace rf {

struct UiVertex {
    Vec2 position; // canvas pixels, origin bottom-left
    Vec2 uv;
    Color color;
};

struct UiDrawCommand {
    const Texture* texture = nullptr; // null = solid white
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

struct UiBatch {
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<UiDrawCommand> commands;
    // Empties the lists but keeps their storage.
    void Clear() {
        vertices.clear();
        indices.clear();
        commands.clear();
    }
};

class UiLayer {
public:
    virtual ~UiLayer() = default;
    // Appends this layer's triangles; screenSize is the framebuffer size in pixels.
    virtual void BuildUi(UiBatch& batch, Vec2 screenSize) = 0;
    // Appends what the frame's immediate-mode overlay submitted (after the OnGUI callbacks),
    // drawn over every layer's interface.
    virtual void BuildOverlay(UiBatch& /*batch*/, Vec2 /*screenSize*/) {}
};

} // namespace rf
