/*
 * Lays out a canvas, turns its graphics into draw batches and finds which of them lie under a
 * point. Walk serves both uses: it goes down the active hierarchy carrying the map to pixels, the
 * rectangle and the group state, and hands each graphic to the visitor of Build or Raycast, so
 * drawing and hit testing share one geometry and one order. GetActiveCanvases sorts canvases from
 * back to front, and EventSystem::RaycastAll goes through them backwards to put the front hit
 * first.
 */
#include "platform/ui/Canvas.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Input.hpp"
#include "platform/core/Transform.hpp"
#include "platform/render/Screen.hpp"
#include "platform/ui/CanvasGroup.hpp"
#include "platform/ui/EventSystem.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/Outline.hpp"
#include "platform/ui/RectTransform.hpp"

#include <algorithm>
#include <cmath>
#include <span>

namespace rf {
namespace {

// What the canvas groups round a graphic make of it: the product of their alphas, and whether
// every one of them lets the pointer through to it.
struct Groups {
    float alpha = 1.0f;
    bool raycast = true;
};

// Visits every enabled graphic of the active hierarchy under node in draw order, with the
// map from its local units to pixels, its rectangle (relative to its pivot) and its groups.
template <class Visit>
void Walk(const Transform& node, const Affine2& toPixels, const Rect& rect, Groups groups, Visit& visit) {
    // `groups` is passed by value, so a group affects this node and its descendants but not its
    // siblings. A disabled group counts for nothing.
    if (const auto* group = node.gameObject().GetComponent<CanvasGroup>(); group && group->enabled()) {
        groups.alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
        groups.raycast = groups.raycast && group->blocksRaycasts;
    }
    // A node's own graphics come before its children's, and later siblings after earlier ones, so
    // the later ones end up on top.
    for (const auto& component : node.gameObject().components())
        if (const auto* graphic = ComponentCast<Graphic>(component.get()))
            if (graphic->IsAlive() && graphic->enabled()) visit(*graphic, toPixels, rect, groups);
    for (const Transform* child : node.children()) {
        const GameObject& object = child->gameObject();
        if (!object.IsAlive() || !object.activeSelf()) continue;
        const RectTransform* layout = object.GetComponent<RectTransform>();
        if (!layout) {
            Walk(*child, toPixels, rect, groups, visit); // a plain object shares its parent's frame
            continue;
        }
        const RectTransform::Placement placed = layout->Place(rect);
        Walk(*child, toPixels * layout->LocalToParent(placed.pivotInParent), placed.rect, groups, visit);
    }
}

} // namespace

void Canvas::OnEnable() {
    gameObject().engine().Live<Canvas>().Add(*this, slot_);
}

void Canvas::OnDisable() {
    slot_.LeaveKeepingOrder(); // canvases of one sorting order draw in enable order
}

float Canvas::ScaleFactor(Vec2 screenSize) const {
    if (scaleMode == ScaleMode::ConstantPixelSize) return constantScaleFactor;
    return ScaleFactorFor(screenSize, referenceResolution, matchWidthOrHeight);
}

float Canvas::ScaleFactorFor(Vec2 screenSize, Vec2 referenceResolution, float matchWidthOrHeight) {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenSize.x <= 0 || screenSize.y <= 0)
        return 1.0f;
    // Blend in log space so that halving one side and doubling the other cancel out.
    const float logWidth = std::log2(screenSize.x / referenceResolution.x);
    const float logHeight = std::log2(screenSize.y / referenceResolution.y);
    const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // A width ratio of 0.5 and a height ratio of 2 have logarithms -1 and 1; a match of 0.5 blends
    // them to 0, so the scale is 1, where a plain mean would give 1.25.
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

float Canvas::scaleFactor() const {
    return ScaleFactor(Screen::size());
}

Rect Canvas::CanvasRectFor(Vec2 screenSize) const {
    const float scale = ScaleFactor(screenSize);
    // In canvas units: 3840 x 2160 pixels at scale 2 make a 1920 x 1080 canvas, which the same
    // scale in Walk spreads over the whole screen.
    return {0, 0, screenSize.x / scale, screenSize.y / scale};
}

Rect Canvas::canvasRect() const {
    return CanvasRectFor(Screen::size());
}

// Adds the mesh once, shifted by `offset` in the graphic's own units. `recolor` replaces the
// vertex colours; with keepAlpha its alpha is multiplied by the vertex's. `alpha`, which comes
// from the groups, is applied on top.
void AppendToBatch(UiBatch& batch, const UiMesh& mesh, const Affine2& toPixels, Vec2 offset,
                   const Color* recolor, bool keepAlpha, float alpha) {
    if (mesh.indices.empty()) return;
    // Nothing to see (a fully faded graphic, a clear tap area): no pixels to pay for.
    bool visible = false;
    for (const UiVertex& vertex : mesh.vertices) {
        // Must stay the same formula as in the tinting below, or a visible mesh could be dropped.
        const float own = !recolor ? vertex.color.a : keepAlpha ? recolor->a * vertex.color.a : recolor->a;
        if (own * alpha > 0.0f) {
            visible = true;
            break;
        }
    }
    if (!visible) return;
    // Copied whole, then placed and tinted where they lie: one pass and no growth check per item.
    const uint32_t base = uint32_t(batch.vertices.size());
    batch.vertices.insert(batch.vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
    const auto placed = std::span(batch.vertices).subspan(base);
    if (recolor) {
        for (UiVertex& out : placed) {
            out.position = toPixels.Apply(out.position + offset);
            const float own = keepAlpha ? recolor->a * out.color.a : recolor->a;
            out.color = {recolor->r, recolor->g, recolor->b, own * alpha};
        }
    } else {
        for (UiVertex& out : placed) {
            out.position = toPixels.Apply(out.position + offset);
            out.color.a *= alpha;
        }
    }
    const uint32_t first = uint32_t(batch.indices.size());
    batch.indices.insert(batch.indices.end(), mesh.indices.begin(), mesh.indices.end());
    // Mesh indices count from 0: with 100 vertices already in the batch, index 2 becomes 102.
    for (uint32_t& index : std::span(batch.indices).subspan(first)) index += base;
    const uint32_t count = uint32_t(mesh.indices.size());
    if (!batch.commands.empty()) {
        UiDrawCommand& last = batch.commands.back();
        // Only the last command may grow, as joining an earlier one would change the draw order.
        // If it covers indices 0 to 5 and `first` is 6, the two runs touch and become one draw.
        if (last.texture == mesh.texture && last.firstIndex + last.indexCount == first) {
            last.indexCount += count;
            return;
        }
    }
    batch.commands.push_back({mesh.texture, first, count});
}

void Canvas::Build(UiBatch& batch, Vec2 screenSize, UiMesh& scratch) const {
    const float scale = ScaleFactor(screenSize);
    auto draw = [&](const Graphic& graphic, const Affine2& toPixels, const Rect& rect, Groups groups) {
        const float alpha = groups.alpha;
        if (alpha <= 0.0f) return; // a group faded out draws nothing
        scratch.Clear();
        // The longer of the two axes; it is 0 only when both are collapsed, and then there is
        // nothing to draw.
        const float pixelsPerUnit = std::max(glm::length(toPixels.x), glm::length(toPixels.y));
        if (pixelsPerUnit <= 0) return;
        graphic.PopulateMesh(scratch, rect, pixelsPerUnit);
        // Four copies shifted to the corners go in before the graphic itself, so it covers them.
        if (const Outline* outline = graphic.GetComponent<Outline>(); outline && outline->enabled()) {
            const Vec2 d = outline->effectDistance;
            const Vec2 offsets[4] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
            for (Vec2 offset : offsets)
                AppendToBatch(batch, scratch, toPixels, offset, &outline->effectColor,
                              outline->useGraphicAlpha, alpha);
        }
        AppendToBatch(batch, scratch, toPixels, {0, 0}, nullptr, true, alpha);
    };
    Walk(transform(), Affine2::Scale(scale), CanvasRectFor(screenSize), Groups{}, draw);
}

void Canvas::Raycast(Vec2 screenPoint, Vec2 screenSize, std::vector<RaycastResult>& results) const {
    const size_t first = results.size();
    int depth = 0;
    auto hit = [&](const Graphic& graphic, const Affine2& toPixels, const Rect& rect, Groups groups) {
        // Counted before the tests, so the number is the graphic's place in the walk even when
        // graphics before it cannot be hit.
        const int order = depth++;
        if (!graphic.raycastTarget || !groups.raycast) return;
        Affine2 toLocal;
        // The point is taken into local units, so rotated and scaled rectangles need no special
        // case; one without an inverse is not hit. Alpha plays no part: a faded graphic still
        // catches the pointer.
        if (!toPixels.Inverse(toLocal) || !rect.Contains(toLocal.Apply(screenPoint))) return;
        results.push_back({Ref<GameObject>(graphic.gameObject()), screenPoint, sortingOrder, order});
    };
    Walk(transform(), Affine2::Scale(ScaleFactor(screenSize)), CanvasRectFor(screenSize), Groups{}, hit);
    // Puts front graphics first within this canvas's part only; results already in the list stay
    // ahead.
    std::reverse(results.begin() + std::ptrdiff_t(first), results.end());
}

void Canvas::GetActiveCanvases(std::vector<const Canvas*>& out) {
    out.clear();
    if (Engine* engine = Engine::TryGet()) GetActiveCanvases(*engine, out);
}

void Canvas::GetActiveCanvases(Engine& engine, std::vector<const Canvas*>& out) {
    out.clear();
    for (const Canvas* canvas : engine.Live<Canvas>().items())
        if (canvas->IsActiveAndEnabled()) out.push_back(canvas);
    // Insertion sort: stable, and needs no scratch memory.
    for (size_t i = 1; i < out.size(); ++i)
        for (size_t j = i; j > 0 && out[j - 1]->sortingOrder > out[j]->sortingOrder; --j)
            std::swap(out[j - 1], out[j]);
}

void EventSystem::RaycastAll(Vec2 screenPoint, std::vector<RaycastResult>& results) {
    thread_local std::vector<const Canvas*> canvases; // scratch, kept for its storage
    results.clear();
    Canvas::GetActiveCanvases(canvases);
    const Vec2 screen = Screen::size();
    // Each canvas appends its hits, so starting with the front one leaves the topmost hit at the
    // head of the list.
    for (size_t i = canvases.size(); i-- > 0;) canvases[i]->Raycast(screenPoint, screen, results);
}

bool EventSystem::IsPointerOverGameObject() {
    thread_local std::vector<RaycastResult> results; // scratch, kept for its storage
    RaycastAll(Input::mousePosition(), results);
    return !results.empty();
}

} // namespace rf
