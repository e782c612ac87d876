#pragma once
// The root of an interface hierarchy, drawn over the 3D scene. Its units are those of a
// 1080 x 1920 portrait reference scaled to the screen: match width (0), height (1) or
// between. Children are laid out by their RectTransforms and drawn in sibling order.
#include "platform/core/Component.hpp"
#include "platform/core/Registry.hpp"
#include "platform/render/UiBatch.hpp"
#include "platform/ui/Rect.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/UiMesh.hpp"

#include <vector>

namespace rf {

class Engine;
struct RaycastResult;

class Canvas : public Behaviour<Canvas> {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

    ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0.0f;
    float constantScaleFactor = 1.0f; // for ConstantPixelSize
    int sortingOrder = 0;             // higher draws later, on top

    void OnEnable() override;
    void OnDisable() override;

    // Screen pixels per canvas unit.
    float ScaleFactor(Vec2 screenSize) const;
    // The same for a canvas that scales with the screen, from its reference and match alone.
    static float ScaleFactorFor(Vec2 screenSize, Vec2 referenceResolution, float matchWidthOrHeight);
    float scaleFactor() const;
    // The whole canvas in its own units, origin bottom-left, for the current screen.
    Rect canvasRect() const;
    Rect CanvasRectFor(Vec2 screenSize) const;

    // Appends this canvas's triangles in pixels; scratch holds one graphic at a time.
    void Build(UiBatch& batch, Vec2 screenSize, UiMesh& scratch) const;
    // Appends the ray-cast targets under the point, front to back.
    void Raycast(Vec2 screenPoint, Vec2 screenSize, std::vector<RaycastResult>& results) const;

    // Active canvases of the current engine (Engine::TryGet), or of one engine, back to front
    // (sorting order, then enable order).
    static void GetActiveCanvases(std::vector<const Canvas*>& out);
    static void GetActiveCanvases(Engine& engine, std::vector<const Canvas*>& out);

private:
    Registry<Canvas>::Slot slot_; // in its engine's canvases, in enable order, while enabled
};

// Appends mesh to batch through toPixels, merging into the last draw command when the
// texture is the same; alpha scales every vertex's (a fading canvas group), and a mesh whose
// every vertex ends fully transparent is left out.
void AppendToBatch(UiBatch& batch, const UiMesh& mesh, const Affine2& toPixels, Vec2 offset = {0, 0},
                   const Color* recolor = nullptr, bool keepAlpha = true, float alpha = 1.0f);

} // namespace rf
