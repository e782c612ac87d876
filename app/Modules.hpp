#pragma once
// The engine modules a run of the game installs, in the order the engine calls them.
#include "platform/audio/AudioModule.hpp"
#include "platform/core/Engine.hpp"
#include "platform/fx/FxModule.hpp"
#include "platform/physics/PhysicsModule.hpp"
#include "platform/render/RenderModule.hpp"
#include "platform/services/PhoneServices.hpp"
#include "platform/services/ServiceTask.hpp"
#include "platform/tween/Tween.hpp"
#include "platform/ui/UiModule.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace app {

enum class Presentation { Headless, Window };

class Modules {
public:
    // phoneServices: the run's simulated consent and advert services (Session::Services); with
    // none there is no consent step and no advert is ever ready (benchmarks). openAudio: gives the
    // sound backend once the render module is made (the window's runner opens the device on a
    // thread of its own while the GL backend starts); with none, the presentation's own is opened.
    Modules(rf::Engine& engine, Presentation presentation, std::optional<rf::PhoneServicesDesc> phoneServices,
            std::function<std::unique_ptr<rf::AudioBackend>()> openAudio = {});
    ~Modules();
    Modules(const Modules&) = delete;
    Modules& operator=(const Modules&) = delete;

    rf::RenderModule& render() { return *render_; }
    rf::AudioModule& audio() { return *audio_; }
    rf::UiModule& ui() { return ui_; }
    rf::PhysicsModule& physics() { return physics_; }
    rf::PhoneServices* phoneServices() { return phone_.get(); }

private:
    rf::Engine& engine_;
    rf::ServicesModule services_;
    rf::PhysicsModule physics_;
    std::unique_ptr<rf::RenderModule> render_;
    std::unique_ptr<rf::FxModule> fx_;
    std::unique_ptr<rf::AudioModule> audio_;
    rf::UiModule ui_;
    std::unique_ptr<rf::PhoneServices> phone_;
    rf::TweenModule tweens_;
};

} // namespace app
