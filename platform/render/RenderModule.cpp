/*
 * Turns the live scenes into one draw list per frame and hands it to the backend. Render fills the
 * scene part: the view, the meshes inside the camera's view volume, the billboards and the base
 * UI. Overlay then appends the overlay UI, submits the list and takes a pending screenshot, so it
 * relies on Render having run first. Meshes are found by walking the transform trees, where boxes
 * cached on the nodes let a whole subtree be skipped with one test.
 */
#include "platform/render/RenderModule.hpp"

#include "platform/core/Scene.hpp"
#include "platform/render/BlobShadow.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Light.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/Screen.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rf {

namespace {
Color Scaled(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}
} // namespace

// A null backend is replaced by the null backend object here and in SetBackend, so backend_ can be
// used without a check.
RenderModule::RenderModule(std::unique_ptr<RenderBackend> backend)
    : backend_(backend ? std::move(backend) : MakeNullBackend()) {
    list_.opaque.reserve(1024);
    list_.transparent.reserve(256);
    list_.billboards.reserve(1024);
}

RenderModule::~RenderModule() = default;

RenderModule* RenderModule::Active() {
    Engine* engine = Engine::TryGet();
    return engine ? engine->Module<RenderModule>() : nullptr;
}

void RenderModule::SetBackend(std::unique_ptr<RenderBackend> backend) {
    backend_ = backend ? std::move(backend) : MakeNullBackend();
}

// Layers are borrowed, not owned: one must be removed before it is destroyed. Adding twice has no
// effect, and the order of adding is the order in which layers build their UI.
void RenderModule::AddUiLayer(UiLayer* layer) {
    if (std::find(uiLayers_.begin(), uiLayers_.end(), layer) == uiLayers_.end()) uiLayers_.push_back(layer);
}
void RenderModule::RemoveUiLayer(UiLayer* layer) {
    uiLayers_.erase(std::remove(uiLayers_.begin(), uiLayers_.end(), layer), uiLayers_.end());
}
void RenderModule::AddBillboardSource(BillboardSource* source) {
    if (std::find(billboardSources_.begin(), billboardSources_.end(), source) == billboardSources_.end())
        billboardSources_.push_back(source);
}
void RenderModule::RemoveBillboardSource(BillboardSource* source) {
    billboardSources_.erase(std::remove(billboardSources_.begin(), billboardSources_.end(), source),
                            billboardSources_.end());
}

// The scene has to come first: it empties the list and the UI batch that the overlays append to.
void RenderModule::BuildDrawList() {
    BuildScene();
    BuildOverlays();
}

void RenderModule::BuildScene() {
    list_.Clear();
    // The engine it is installed in; a module standing alone draws what the current one holds.
    Engine* engine = this->engine() ? this->engine() : Engine::TryGet();
    // Static, so the references bound below stay valid. Without an engine the list gets these
    // defaults, no light and no camera, but the UI layers are still asked for their part.
    static const ScreenMetrics kNoScreen;
    static const RenderSettings::Values kNoSettings;
    FrameView& view = list_.view;
    const ScreenMetrics& screen = engine ? Screen::Of(*engine) : kNoScreen;
    view.screenSize = {float(screen.width), float(screen.height)};
    const RenderSettings::Values& settings = engine ? RenderSettings::Of(*engine) : kNoSettings;
    view.background = settings.background.get();
    view.ambient = settings.ambient;
    view.shading = settings.shading;
    const BlobShadow* shadow = engine ? BlobShadow::MainOf(*engine) : nullptr;
    // The other shadow fields are filled only when this is true, so readers must check it first.
    view.hasShadow = shadow && shadow->Casts();
    if (view.hasShadow) {
        view.shadowCenter = shadow->transform().position();
        view.shadowRadius = shadow->radius;
        view.shadowReach = shadow->reach;
        view.shadowStrength = shadow->strength;
    }

    const Light* light = engine ? Light::MainOf(*engine) : nullptr;
    view.hasLight = light != nullptr;
    if (light) {
        // Lighting takes dot products with this direction as it stands, so it has to be unit
        // length.
        view.lightDirection = glm::normalize(light->direction());
        // Intensity is folded into the colour without a clamp: (1, 0.5, 0) at intensity 2 becomes
        // (2, 1, 0).
        view.lightColor = Scaled(light->color, light->intensity);
    }

    const Camera* camera = engine ? Camera::MainOf(*engine) : nullptr;
    view.hasCamera = camera != nullptr;
    if (camera) {
        const Transform& pose = camera->transform();
        view.view = camera->ViewMatrix();
        view.projection = camera->ProjectionMatrix();
        view.viewProjection = view.projection * view.view;
        view.cameraPosition = pose.position();
        view.cameraRight = pose.right();
        view.cameraUp = pose.up();
        view.cameraForward = pose.forward();
        view.clearColor = camera->backgroundColor;
        // Needs the matrices and camera pose set above: culling reads viewProjection, and depths
        // use the position and forward axis.
        CollectMeshes(*engine);
        // A source must not add or remove sources from inside this call, as that would invalidate
        // the loop's iterators.
        for (BillboardSource* source : billboardSources_) source->CollectBillboards(list_.billboards, view);
        for (Billboard& billboard : list_.billboards)
            billboard.depth = glm::dot(billboard.position - view.cameraPosition, view.cameraForward);
        // Far to near, because blended sprites have to be laid over what is behind them.
        std::sort(list_.billboards.begin(), list_.billboards.end(),
                  [](const Billboard& a, const Billboard& b) { return a.depth > b.depth; });
    }
    BuildUi();
}

namespace {

using lanes::Lanes;

Lanes Column(const Mat4& matrix, int i) {
    return Lanes{matrix[i].x, matrix[i].y, matrix[i].z, matrix[i].w};
}
// The comparison and the choice work lane by lane: (-2, 3, -0.5, 1) gives (2, 3, 0.5, 1).
Lanes Abs(Lanes v) {
    return v < 0.0f ? -v : v;
}

// The box around a box after a matrix, as centre and half extents. The columns are taken four
// lanes at a time; each lane sums in the order matrix * (c, 1) and the column-wise sizes do.
[[gnu::always_inline]] inline void TransformBox(const Mat4& matrix, Vec3 min, Vec3 max, Vec3& center,
                                                Vec3& extents) {
    const Vec3 c = (min + max) * 0.5f, e = (max - min) * 0.5f;
    const Lanes x = Column(matrix, 0), y = Column(matrix, 1), z = Column(matrix, 2), t = Column(matrix, 3);
    const Lanes mid = (x * c.x + y * c.y) + (z * c.z + t);
    // Absolute values give the farthest any corner can reach along each axis. A box with half
    // extents of 1, turned 45 degrees about z, reaches 0.707 + 0.707 = 1.414 in x and y and still
    // 1 in z.
    const Lanes reach = (Abs(x) * e.x + Abs(y) * e.y) + Abs(z) * e.z;
    center = {mid[0], mid[1], mid[2]};
    extents = {reach[0], reach[1], reach[2]};
}

// Compared exactly, so even a rounding difference counts as stretched; that costs only some
// culling, not correctness.
bool Uniform(Vec3 scale) {
    return scale.x == scale.y && scale.y == scale.z;
}

} // namespace

RenderModule::Frustum::Frustum(const Vec4 (&planes)[6]) {
    for (int i = 0; i < 8; ++i) {
        // Six planes leave two of the eight lanes over. They get a zero normal and w = 1, which
        // sums to 1 for any finite box and so never rejects one.
        const Vec4 plane = i < 6 ? planes[i] : Vec4(0, 0, 0, 1);
        const int v = i / 4, lane = i % 4;
        nx[v][lane] = plane.x, ny[v][lane] = plane.y, nz[v][lane] = plane.z, w[v][lane] = plane.w;
        ax[v][lane] = std::abs(plane.x), ay[v][lane] = std::abs(plane.y), az[v][lane] = std::abs(plane.z);
    }
}

// Outside when the box lies wholly behind one plane. Each plane's sum is grouped as a dot
// product of the normal with the centre, plus w, plus the normal's sizes dotted with the extents.
[[gnu::always_inline]] inline bool RenderModule::Frustum::Sees(Vec3 center, Vec3 extents) const {
    using Mask = int __attribute__((vector_size(16)));
    Mask behind{0, 0, 0, 0};
    for (int v = 0; v < 2; ++v) {
        const Lanes distance = (nx[v] * center.x + ny[v] * center.y) + nz[v] * center.z;
        const Lanes reach = (ax[v] * extents.x + ay[v] * extents.y) + az[v] * extents.z;
        // With normal (1, 0, 0) and w = 1, a box centred at x = -3 with half extent 1 sums to -3 +
        // 1 + 1 = -1 and is behind; with half extent 2 it sums to 0, touches the plane and is
        // kept. A box outside near a corner of the volume may pass too, which only costs a draw.
        behind |= (distance + w[v] + reach) < 0.0f;
    }
    return !(behind[0] | behind[1] | behind[2] | behind[3]);
}

void RenderModule::CollectMeshes(Engine& engine) {
    // The six planes of the view volume from the rows of the view-projection matrix
    // (inside where -w <= x, y, z <= w).
    const Mat4& m = list_.view.viewProjection;
    // The matrix is stored by columns, so each row is gathered across the four of them.
    const Vec4 row[4] = {{m[0][0], m[1][0], m[2][0], m[3][0]},
                         {m[0][1], m[1][1], m[2][1], m[3][1]},
                         {m[0][2], m[1][2], m[2][2], m[3][2]},
                         {m[0][3], m[1][3], m[2][3], m[3][3]}};
    // The planes are left unnormalised: Sees looks only at the sign of each sum, which scaling
    // does not change.
    const Vec4 planes[6] = {row[3] + row[0], row[3] - row[0], row[3] + row[1],
                            row[3] - row[1], row[3] + row[2], row[3] - row[2]};
    const Frustum frustum(planes);
    const lanes::Pose origin;
    // Counted before the visits, since BoundsBelow stamps the boxes it makes with this number.
    ++walks_;
    for (const Scene* scene : engine.scenes().LiveScenes())
        for (const Transform* root : scene->roots()) Visit(*root, origin, frustum);
    std::sort(list_.transparent.begin(), list_.transparent.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
}

void RenderModule::Visit(const Transform& node, const lanes::Pose& parent, const Frustum& frustum) {
    const GameObject& object = node.gameObject();
    if (!object.IsAlive() || !object.activeSelf()) return;
    // The box is in the node's own frame, so the node's world matrix is what carries it into the
    // world.
    const Transform::BoundsBelow& below = BoundsBelow(node);
    if (below.empty) return;
    // The world pose exactly as the transform makes it, from the parent's down.
    const lanes::Pose pose = parent.Child(node.localPosition(), node.localRotation(), node.localScale());
    const Mat4 world = pose.Matrix();
    if (!below.unbounded) {
        Vec3 center, extents;
        TransformBox(world, below.min, below.max, center, extents);
        if (!frustum.Sees(center, extents)) return;
    }
    if (below.firstRenderer >= 0) {
        const auto& components = object.components();
        // The cast holds because BoundsBelow found this index with ComponentCast. The index is
        // kept with the box, so a change to the component list must also change the hierarchy
        // version.
        Draw(static_cast<const MeshRenderer&>(*components[size_t(below.firstRenderer)]), world);
        if (below.moreRenderers)
            for (size_t i = size_t(below.firstRenderer) + 1; i < components.size(); ++i)
                if (const auto* renderer = ComponentCast<MeshRenderer>(components[i].get()))
                    Draw(*renderer, world);
    }
    for (const Transform* child : node.children()) Visit(*child, pose, frustum);
}

// Returns the box kept on the node while its hierarchy version stands, else makes it again from
// the node's renderers and its children's boxes. Inactive children are counted too; Visit leaves
// them out later.
const Transform::BoundsBelow& RenderModule::BoundsBelow(const Transform& node) {
    Transform::BoundsBelow& kept = node.boundsBelow();
    if (kept.hierarchyVersion == node.hierarchyVersion()) return kept;
    // True when the box was last made one walk ago: made in walk 7 and stale again in walk 8. Made
    // in walk 7 and next stale in walk 10, it is built in full as usual.
    const bool madeInLastWalk = kept.hierarchyVersion != 0 && kept.madeInWalk + 1 == walks_;
    Transform::BoundsBelow made;
    made.hierarchyVersion = node.hierarchyVersion();
    made.madeInWalk = walks_;
    auto add = [&](Vec3 lo, Vec3 hi) {
        made.min = made.empty ? lo : glm::min(made.min, lo);
        made.max = made.empty ? hi : glm::max(made.max, hi);
        made.empty = false;
    };
    const auto& components = node.gameObject().components();
    for (size_t i = 0; i < components.size(); ++i) {
        const auto* renderer = ComponentCast<MeshRenderer>(components[i].get());
        if (!renderer) continue;
        if (made.firstRenderer < 0)
            made.firstRenderer = int(i);
        else
            made.moreRenderers = true;
        if (const Mesh* mesh = renderer->mesh(); mesh && !mesh->indices().empty())
            add(mesh->bounds().min(), mesh->bounds().max());
    }
    if (madeInLastWalk && made.firstRenderer < 0 && !node.parent()) {
        // A root with nothing to draw of its own whose subtree moved again since the last walk
        // (a broken ring whose parts fly off) would have its box made every frame for one view
        // test: it is left unbounded, and the boxes below it are tested one by one instead.
        made.unbounded = true;
        // Stops asking at the first child that has something to draw; Visit makes the remaining
        // children's boxes as it reaches them.
        for (const Transform* child : node.children()) made.empty = made.empty && BoundsBelow(*child).empty;
        return kept = made;
    }
    const bool stretched = !Uniform(node.localScale());
    for (const Transform* child : node.children()) {
        const Transform::BoundsBelow& childBounds = BoundsBelow(*child);
        if (childBounds.empty) continue;
        // The transform turns a child's frame by its rotation before its own stretch, which no
        // single matrix does: a box under a stretched, turned child is not exact.
        made.unbounded |= childBounds.unbounded || (stretched && child->localRotation() != QuatIdentity());
        Vec3 center, extents;
        TransformBox(PoseMatrix(child->localPosition(), child->localRotation(), child->localScale()),
                     childBounds.min, childBounds.max, center, extents);
        add(center - extents, center + extents);
    }
    return kept = made;
}

// The box test does not look at whether a renderer is enabled, so that is checked here. The item
// borrows raw pointers to the mesh, material and texture, which must live until the list has been
// used.
void RenderModule::Draw(const MeshRenderer& renderer, const Mat4& model) {
    if (!renderer.IsDrawn()) return;
    const Mesh* mesh = renderer.mesh();
    const Material* material = renderer.activeMaterial();
    if (!mesh || !material || mesh->indices().empty()) return;
    DrawItem item;
    item.renderer = &renderer;
    item.mesh = mesh;
    item.material = material;
    item.texture = material->mainTexture.get();
    item.model = model;
    item.color = material->DrawColor();
    item.lit = material->lit;
    // Distance along the camera's forward axis to the object's origin, not to the mesh's centre:
    // an origin 3 to the side and 5 ahead gives 5.
    item.depth = glm::dot(Vec3(model[3]) - list_.view.cameraPosition, list_.view.cameraForward);
    if (material->renderQueue == RenderQueue::Transparent)
        list_.transparent.push_back(item);
    else
        list_.opaque.push_back(item);
}

void RenderModule::BuildUi() {
    ui_.Clear();
    // Indexed with the size read afresh, so a layer that adds another while building does not
    // break the loop.
    for (size_t i = 0; i < uiLayers_.size(); ++i) uiLayers_[i]->BuildUi(ui_, list_.view.screenSize);
    list_.ui = &ui_;
}

void RenderModule::BuildOverlays() {
    for (size_t i = 0; i < uiLayers_.size(); ++i) uiLayers_[i]->BuildOverlay(ui_, list_.view.screenSize);
}

void RenderModule::Render() {
    BuildScene();
}

// Makes the boxes at load, so the first walk finds them kept unless something has changed since.
void RenderModule::SceneLoaded(Scene& scene) {
    for (const Transform* root : scene.roots()) BoundsBelow(*root);
}

void RenderModule::Overlay() {
    BuildOverlays();
    backend_->Submit(list_);
    if (!screenshotPath_.empty()) {
        // The path is taken out before saving, so a request is tried once even if it fails.
        std::string path;
        path.swap(screenshotPath_);
        SaveScreenshot(path);
    }
}

bool RenderModule::SaveScreenshot(const std::string& path) {
    // The null backend paints from the list itself, so the list is rebuilt to show the scene as it
    // is now. Building from the start also keeps overlays already appended from appearing twice.
    if (std::string_view(backend_->name()) == "null") BuildDrawList();
    if (!backend_->ReadPixels(list_, picture_)) {
        Log::Error(std::string("Screenshot: the ") + backend_->name() + " backend could not read the frame");
        return false;
    }
    return WritePng(path, picture_);
}

bool SaveScreenshot(const std::string& path) {
    RenderModule* module = RenderModule::Active();
    if (!module) {
        Log::Error("Screenshot: no render module is running");
        return false;
    }
    return module->SaveScreenshot(path);
}

} // namespace rf
