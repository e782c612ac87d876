#include "app/Modules.hpp"

#ifndef __EMSCRIPTEN__
#include "platform/audio/NullAudioBackend.hpp"
#endif
#include "platform/services/AppServices.hpp"

namespace app {
namespace {

// The page only ever draws on its canvas and plays through Web Audio, so the web module leaves
// the headless backends (which record instead of drawing and playing) out of its download.
#ifdef __EMSCRIPTEN__
std::unique_ptr<rf::RenderBackend> RenderBackendFor(Presentation) {
    return rf::MakeGlBackend();
}
std::unique_ptr<rf::AudioBackend> AudioBackendFor(Presentation) {
    return rf::AudioModule::DefaultBackend();
}
#else
std::unique_ptr<rf::RenderBackend> RenderBackendFor(Presentation presentation) {
    return presentation == Presentation::Window ? rf::MakeGlBackend() : rf::MakeNullBackend();
}
// Headless runs record what would have been played instead of opening a device.
std::unique_ptr<rf::AudioBackend> AudioBackendFor(Presentation presentation) {
    return presentation == Presentation::Window ? rf::AudioModule::DefaultBackend()
                                                : std::make_unique<rf::NullAudioBackend>();
}
#endif

} // namespace

Modules::Modules(rf::Engine& engine, Presentation presentation,
                 std::optional<rf::PhoneServicesDesc> phoneServices,
                 std::function<std::unique_ptr<rf::AudioBackend>()> openAudio)
    : engine_(engine) {
    render_ = std::make_unique<rf::RenderModule>(RenderBackendFor(presentation));
    audio_ = std::make_unique<rf::AudioModule>(openAudio ? openAudio() : AudioBackendFor(presentation));
    fx_ = std::make_unique<rf::FxModule>(render_.get());
    if (phoneServices) phone_ = std::make_unique<rf::PhoneServices>(std::move(*phoneServices));
    // Physics steps in the fixed step; input reaches buttons before tweens move them;
    // particles advance before the frame is drawn.
    engine_.AddModule(&services_); // completions of the app services reach the frame thread here
    engine_.AddModule(&physics_);
    engine_.AddModule(&ui_);
    // After the interface: a tap on an overlay's button and what it causes fall in one frame.
    if (phone_) engine_.AddModule(phone_.get());
    engine_.AddModule(&tweens_);
    engine_.AddModule(audio_.get());
    engine_.AddModule(fx_.get());
    engine_.AddModule(render_.get());
    render_->AddUiLayer(&ui_);
}

Modules::~Modules() {
    // Objects may still use the modules in their destroy callbacks.
    engine_.Shutdown();
    render_->RemoveUiLayer(&ui_);
    engine_.RemoveModule(render_.get());
    engine_.RemoveModule(fx_.get());
    engine_.RemoveModule(audio_.get());
    engine_.RemoveModule(&tweens_);
    if (phone_) engine_.RemoveModule(phone_.get());
    engine_.RemoveModule(&ui_);
    engine_.RemoveModule(&physics_);
    engine_.RemoveModule(&services_);
}

} // namespace app
