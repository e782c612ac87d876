#pragma once
// The engine module that draws each frame: after the late tick it gathers the mesh renderers
// the camera can see, the main camera and light, the background, billboards from the
// registered sources and the UI layers into one DrawList; after the frame's OnGUI callbacks it
// adds the layers' overlays and hands the list to its backend.
//
// Renderers are found by walking the live scenes' hierarchies from their roots. Each transform
// keeps a box around the meshes below it, in its own space, until its hierarchy version
// moves; a subtree whose box is outside the view is passed over whole, so a tall tower costs
// the stacks on screen, and a turning root leaves every box below it as it was.
#include "platform/core/Engine.hpp"
#include "platform/render/DrawList.hpp"
#include "platform/render/RenderBackend.hpp"
#include "platform/render/UiBatch.hpp"

#include <memory>
#include <string>
#include <vector>

namespace rf {

class RenderModule : public EngineModule {
public:
    // With no backend the null backend is used.
    explicit RenderModule(std::unique_ptr<RenderBackend> backend = nullptr);
    ~RenderModule() override;
    RenderModule(const RenderModule&) = delete;
    RenderModule& operator=(const RenderModule&) = delete;

    // The module installed in the current engine (Engine::TryGet), or null.
    static RenderModule* Active();

    void Render() override;
    void Overlay() override;
    // Makes the new scene's subtree boxes in the frame that loads it, not its first drawn one.
    void SceneLoaded(Scene& scene) override;

    void AddUiLayer(UiLayer* layer);
    void RemoveUiLayer(UiLayer* layer);
    void AddBillboardSource(BillboardSource* source);
    void RemoveBillboardSource(BillboardSource* source);

    // Rebuilds the draw list from the scene as it is now, overlays included (Render and
    // Overlay do this in two halves, then submit).
    void BuildDrawList();
    const DrawList& drawList() const { return list_; }
    const UiBatch& uiBatch() const { return ui_; }
    RenderBackend& backend() { return *backend_; }
    bool DrawsPictures() const { return backend_->drawsPictures(); }
    void SetBackend(std::unique_ptr<RenderBackend> backend);

    // Writes the frame drawn last as a PNG. The GL backend reads the framebuffer, so call
    // this before the window swaps buffers; the null backend paints the current scene.
    bool SaveScreenshot(const std::string& path);
    // Writes a PNG of the next frame right after it has been drawn.
    void RequestScreenshot(std::string path) { screenshotPath_ = std::move(path); }

private:
    using Lanes = lanes::Lanes;
    // The view volume's six planes, stored four planes to a vector per coordinate (with the
    // normals' sizes made once) so that a box is tested against all of them at once. Two more
    // planes that every box passes fill the second vector.
    struct Frustum {
        Lanes nx[2], ny[2], nz[2], w[2], ax[2], ay[2], az[2];
        explicit Frustum(const Vec4 (&planes)[6]);
        bool Sees(Vec3 center, Vec3 extents) const;
    };

    void BuildScene();
    void CollectMeshes(Engine& engine);
    void Visit(const Transform& node, const lanes::Pose& parent, const Frustum& frustum);
    const Transform::BoundsBelow& BoundsBelow(const Transform& node);
    void Draw(const MeshRenderer& renderer, const Mat4& model);
    void BuildUi();
    void BuildOverlays();

    std::unique_ptr<RenderBackend> backend_;
    DrawList list_;
    UiBatch ui_;
    std::vector<UiLayer*> uiLayers_;
    std::vector<BillboardSource*> billboardSources_;
    std::string screenshotPath_;
    Picture picture_;
    uint64_t walks_ = 1; // draw walks so far, so that a box can tell it was made in the last one
};

// Screenshot of the current engine's render module's last frame; false (with a log line) without one.
bool SaveScreenshot(const std::string& path);
// Encodes pixels (rows bottom to top) as a PNG file.
bool WritePng(const std::string& path, const Picture& picture);

} // namespace rf
