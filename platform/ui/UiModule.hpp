#pragma once
// Ties the interface to the engine: turns pointer presses into button clicks every frame
// and draws every active canvas, then (in the overlay half of the frame) the immediate-mode
// labels, as one interface layer.
// The application adds it with Engine::AddModule and RenderModule::AddUiLayer.
#include "platform/core/Engine.hpp"
#include "platform/render/UiBatch.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/EventSystem.hpp"

#include <vector>

namespace rf {

class UiModule final : public EngineModule, public UiLayer {
public:
    UiModule();

    void Advance(float dt, float unscaledDt) override;
    void EndFrame() override;
    void BuildUi(UiBatch& batch, Vec2 screenSize) override;
    void BuildOverlay(UiBatch& batch, Vec2 screenSize) override;

private:
    Button* ButtonUnder(Vec2 screenPoint);

    Ref<Button> pressed_;
    std::vector<RaycastResult> hits_;
    std::vector<const Canvas*> canvases_;
    UiMesh scratch_;
};

} // namespace rf
