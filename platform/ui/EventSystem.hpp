#pragma once
// The pointer against the interface: which elements are under a screen point.
#include "platform/core/GameObject.hpp"
#include "platform/core/Math.hpp"

#include <vector>

namespace rf {

struct RaycastResult {
    Ref<GameObject> gameObject;
    Vec2 screenPosition{0, 0};
    int sortingOrder = 0; // of the hit's canvas
    int depth = 0;        // draw position inside its canvas (higher is in front)
};

class EventSystem {
public:
    // Every ray-cast target under screenPoint (pixels, origin bottom-left), front to back.
    // results is cleared first; its storage is reused.
    static void RaycastAll(Vec2 screenPoint, std::vector<RaycastResult>& results);
    // Whether the pointer is over any ray-cast target.
    static bool IsPointerOverGameObject();
};

} // namespace rf
