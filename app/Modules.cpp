#include "app/Modules.hpp"

namespace app {

Modules::Modules(rf::Engine& engine, Presentation presentation) : engine_(engine) {
    render_ = std::make_unique<rf::RenderModule>(presentation == Presentation::Window ? rf::MakeGlBackend()
                                                                                      : rf::MakeNullBackend());
    engine_.AddModule(render_.get());
}

Modules::~Modules() { engine_.RemoveModule(render_.get()); }

} // namespace app
