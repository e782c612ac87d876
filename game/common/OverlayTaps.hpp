#pragma once
// Whether a tap belongs to one of the phone services' overlays (the consent form, a test
// advert, the banner). Their canvases sort above every game canvas, so the pointer ray-cast
// meets them first: code that reads the pointer directly asks here before it acts on a press.
#include "platform/services/OverlayBuilder.hpp"
#include "platform/ui/EventSystem.hpp"

#include <vector>

namespace game {

// hits: storage reused between calls.
inline bool IsOverlayTap(rf::Vec2 screenPoint, std::vector<rf::RaycastResult>& hits) {
    rf::EventSystem::RaycastAll(screenPoint, hits);
    return !hits.empty() && hits.front().sortingOrder >= rf::OverlayBuilder::kBannerOrder;
}

} // namespace game
