#pragma once
// The engine module that draws each frame: after the late tick it gathers the live mesh
// renderers, the main camera and light, the background, billboards from the registered
// sources and the UI layers into one DrawList; after the frame's OnGUI callbacks it adds the
// layers' overlays and hands the list to its backend.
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
    void SetBackend(std::unique_ptr<RenderBackend> backend);

    // Writes the frame drawn last as a PNG. The GL backend reads the framebuffer, so call
    // this before the window swaps buffers; the null backend paints the current scene.
    bool SaveScreenshot(const std::string& path);
    // Writes a PNG of the next frame right after it has been drawn.
    void RequestScreenshot(std::string path) { screenshotPath_ = std::move(path); }

private:
    void BuildScene();
    void CollectMeshes(Engine& engine);
    void BuildUi();
    void BuildOverlays();

    std::unique_ptr<RenderBackend> backend_;
    DrawList list_;
    UiBatch ui_;
    std::vector<UiLayer*> uiLayers_;
    std::vector<BillboardSource*> billboardSources_;
    std::string screenshotPath_;
    Picture picture_;
};

// Screenshot of the current engine's render module's last frame; false (with a log line) without one.
bool SaveScreenshot(const std::string& path);
// Encodes pixels (rows bottom to top) as a PNG file.
bool WritePng(const std::string& path, const Picture& picture);

} // namespace rf
