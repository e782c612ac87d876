#pragma once
// What one frame draws, in pass order: background, opaque meshes, transparent meshes (far to
// near), billboards (far to near), then the UI batch. Built by RenderModule from the live scene
// and handed to a backend; the null backend keeps it, so tests can read what would be drawn.
#include "platform/core/Math.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/Mesh.hpp"
#include "platform/render/Shading.hpp"
#include "platform/render/Texture.hpp"
#include "platform/render/UiBatch.hpp"

#include <cstdint>
#include <vector>

namespace rf {

class MeshRenderer;

enum class RenderPass { Background, Opaque, Transparent, Billboards, Ui };

struct FrameView {
    bool hasCamera = false;
    Mat4 view{1.0f}, projection{1.0f}, viewProjection{1.0f};
    Vec3 cameraPosition{0, 0, 0}, cameraRight{1, 0, 0}, cameraUp{0, 1, 0}, cameraForward{0, 0, 1};
    Color clearColor = Color::Black();
    Vec2 screenSize{1080, 1920};
    bool hasLight = false;
    Vec3 lightDirection{0, 0, 1};      // the way the light travels
    Color lightColor = Color::White(); // already times the intensity
    Color ambient = Color::Black();
    Shading shading;
    // A soft round shadow dropped straight down from a point (the ball), on the up-facing lit
    // surfaces below it: darkest under the centre, fading out over `shadowReach` of drop.
    bool hasShadow = false;
    Vec3 shadowCenter{0, 0, 0};
    float shadowRadius = 0.0f, shadowReach = 1.0f, shadowStrength = 0.0f;
    const Texture* background = nullptr;
};

struct DrawItem {
    const MeshRenderer* renderer = nullptr;
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    const Texture* texture = nullptr; // the material's main texture, or null
    Mat4 model{1.0f};
    Color color;     // the material's draw colour
    float depth = 0; // along the camera's forward axis
    bool lit = true;
};

// A square for particles: camera-facing, or turned to the given axes.
struct Billboard {
    Vec3 position{0, 0, 0};
    float size = 1.0f; // edge length in world units
    // Unit directions of the square's sides in the world; zero: the camera's right and up.
    Vec3 axisX{0, 0, 0}, axisY{0, 0, 0};
    Color color;
    const Texture* texture = nullptr; // null = solid (a soft round dot on the GL backend)
    bool additive = false;            // adds its colour to what lies behind
    float depth = 0;                  // filled in by the render module

    Vec3 Right(const FrameView& view) const { return axisX == Vec3(0.0f) ? view.cameraRight : axisX; }
    Vec3 Up(const FrameView& view) const { return axisY == Vec3(0.0f) ? view.cameraUp : axisY; }
};

// Anything that adds billboards to a frame (the particle module); keeps render free of fx.
class BillboardSource {
public:
    virtual ~BillboardSource() = default;
    virtual void CollectBillboards(std::vector<Billboard>& out, const FrameView& view) = 0;
};

struct DrawList {
    FrameView view;
    std::vector<DrawItem> opaque;
    std::vector<DrawItem> transparent;
    std::vector<Billboard> billboards;
    const UiBatch* ui = nullptr;

    void Clear() {
        opaque.clear();
        transparent.clear();
        billboards.clear();
        ui = nullptr;
    }
};

} // namespace rf
