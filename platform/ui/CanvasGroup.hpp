#pragma once
// Fades a whole part of an interface at once: every graphic under it (and on its own object)
// draws with its own alpha times the group's, and times any group above. Fading is a look,
// not a lock: the pointer still finds a faded element unless the group stops it as well.
#include "platform/core/Component.hpp"

namespace rf {

// Final, as the interface walk asks every object for its group each frame: a lookup by type then
// rules other components out without a cast.
class CanvasGroup final : public Behaviour<CanvasGroup> {
public:
    float alpha = 1.0f;
    bool blocksRaycasts = true; // false: the pointer passes through everything under the group
};

} // namespace rf
