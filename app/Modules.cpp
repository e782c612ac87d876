#include "app/Modules.hpp"

#include "platform/audio/NullAudioBackend.hpp"

namespace app {

Modules::Modules(rf::Engine& engine, Presentation presentation) : engine_(engine) {
    render_ = std::make_unique<rf::RenderModule>(presentation == Presentation::Window ? rf::MakeGlBackend()
                                                                                      : rf::MakeNullBackend());
    // Headless runs record what would have been played instead of opening a device.
    audio_ = std::make_unique<rf::AudioModule>(presentation == Presentation::Window
                                                   ? rf::AudioModule::DefaultBackend()
                                                   : std::make_unique<rf::NullAudioBackend>());
    engine_.AddModule(audio_.get());
    engine_.AddModule(render_.get());
}

Modules::~Modules() {
    engine_.RemoveModule(render_.get());
    engine_.RemoveModule(audio_.get());
}

} // namespace app
