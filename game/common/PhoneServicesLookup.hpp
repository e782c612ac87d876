#pragma once
// Where the game's components find the simulated phone services (consent, adverts): the
// module installed in the running engine.
#include "platform/core/Engine.hpp"
#include "platform/services/PhoneServices.hpp"

namespace game {

// The running services, or null: a scene run without them has no consent step and no advert
// is ever ready. Frame thread.
inline rf::PhoneServices* FindPhoneServices() {
    rf::Engine* engine = rf::Engine::TryGet();
    return engine ? engine->Module<rf::PhoneServices>() : nullptr;
}

} // namespace game
