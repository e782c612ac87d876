#include "platform/render/RenderModule.hpp"

#include "platform/render/Camera.hpp"
#include "platform/render/Light.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/Screen.hpp"

#include <algorithm>

namespace rf {

namespace {
Color Scaled(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}
} // namespace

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

void RenderModule::BuildDrawList() {
    BuildScene();
    BuildOverlays();
}

void RenderModule::BuildScene() {
    list_.Clear();
    // The engine it is installed in; a module standing alone draws what the current one holds.
    Engine* engine = this->engine() ? this->engine() : Engine::TryGet();
    static const ScreenMetrics kNoScreen;
    static const RenderSettings::Values kNoSettings;
    FrameView& view = list_.view;
    const ScreenMetrics& screen = engine ? Screen::Of(*engine) : kNoScreen;
    view.screenSize = {float(screen.width), float(screen.height)};
    const RenderSettings::Values& settings = engine ? RenderSettings::Of(*engine) : kNoSettings;
    view.background = settings.background.get();
    view.ambient = settings.ambient;

    const Light* light = engine ? Light::MainOf(*engine) : nullptr;
    view.hasLight = light != nullptr;
    if (light) {
        view.lightDirection = glm::normalize(light->direction());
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
        CollectMeshes(*engine);
        for (BillboardSource* source : billboardSources_) source->CollectBillboards(list_.billboards, view);
        for (Billboard& billboard : list_.billboards)
            billboard.depth = glm::dot(billboard.position - view.cameraPosition, view.cameraForward);
        std::sort(list_.billboards.begin(), list_.billboards.end(),
                  [](const Billboard& a, const Billboard& b) { return a.depth > b.depth; });
    }
    BuildUi();
}

void RenderModule::CollectMeshes(Engine& engine) {
    const FrameView& view = list_.view;
    for (const MeshRenderer* renderer : engine.Live<MeshRenderer>().items()) {
        const Mesh* mesh = renderer->mesh();
        const Material* material = renderer->activeMaterial();
        if (!mesh || !material || mesh->indices().empty()) continue;
        DrawItem item;
        item.renderer = renderer;
        item.mesh = mesh;
        item.material = material;
        item.texture = material->mainTexture.get();
        item.model = renderer->transform().LocalToWorldMatrix();
        item.color = material->DrawColor();
        item.lit = material->lit;
        item.depth = glm::dot(Vec3(item.model[3]) - view.cameraPosition, view.cameraForward);
        if (material->renderQueue == RenderQueue::Transparent)
            list_.transparent.push_back(item);
        else
            list_.opaque.push_back(item);
    }
    std::sort(list_.transparent.begin(), list_.transparent.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
}

void RenderModule::BuildUi() {
    ui_.Clear();
    for (size_t i = 0; i < uiLayers_.size(); ++i) uiLayers_[i]->BuildUi(ui_, list_.view.screenSize);
    list_.ui = &ui_;
}

void RenderModule::BuildOverlays() {
    for (size_t i = 0; i < uiLayers_.size(); ++i) uiLayers_[i]->BuildOverlay(ui_, list_.view.screenSize);
}

void RenderModule::Render() {
    BuildScene();
}

void RenderModule::Overlay() {
    BuildOverlays();
    backend_->Submit(list_);
    if (!screenshotPath_.empty()) {
        std::string path;
        path.swap(screenshotPath_);
        SaveScreenshot(path);
    }
}

bool RenderModule::SaveScreenshot(const std::string& path) {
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
