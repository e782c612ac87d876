#pragma once
// Marks an interface element that does not count as "over the interface" for the starting
// tap: a full-screen picture inviting the player to tap can be tapped to start the run.
#include "platform/core/Core.hpp"

namespace game {

class IgnoreUI : public rf::Behaviour<IgnoreUI> {};

} // namespace game
