#pragma once
// Where the game's components find the simulated phone services (consent, adverts): the one
// place to change once the engine keeps its modules by type.
#include "platform/services/PhoneServices.hpp"

namespace game {

// The running services, or null: a scene run without them has no consent step and no advert
// is ever ready. Frame thread.
inline rf::PhoneServices* FindPhoneServices() {
    return rf::PhoneServices::Current();
}

} // namespace game
