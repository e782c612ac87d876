#pragma once
// Fades a whole part of an interface at once: every graphic under it (and on its own object)
// draws with its own alpha times the group's, and times any group above. The pointer still
// finds the elements of a faded group: fading is a look, not a lock.
#include "platform/core/Component.hpp"

namespace rf {

class CanvasGroup : public Behaviour<CanvasGroup> {
public:
    float alpha = 1.0f;
};

} // namespace rf
