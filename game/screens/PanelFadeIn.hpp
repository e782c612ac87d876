#pragma once
// Fades a panel in each time it is shown, after a short wait: the death under the revive
// offer is seen before the offer covers it. The panel's canvas group carries the fade, so the
// panel's own timings (its countdown, its buttons) run exactly as they would without it; only
// while it is still clear does a tap pass through it, so a quick tap cannot start what the
// player has not yet seen.
#include "platform/core/Core.hpp"
#include "platform/ui/CanvasGroup.hpp"

#include <utility>

namespace game {

struct PanelFadeInDesc {
    float delay = 0.0f;    // game seconds with the panel still clear
    float duration = 0.3f; // game seconds from clear to whole
};

class PanelFadeIn : public rf::Behaviour<PanelFadeIn>, private PanelFadeInDesc {
public:
    explicit PanelFadeIn(PanelFadeInDesc desc = {}) : PanelFadeInDesc(std::move(desc)) {}
    const PanelFadeInDesc& desc() const { return *this; }

    void OnEnable() override;
    void VisitRefs(rf::RefVisitor& visit) override { visit(_group); }

private:
    rf::Routine Show();

    rf::WaitForSeconds _wait{0.0f};  // the delay, made at each showing
    rf::Ref<rf::CanvasGroup> _group; // on the same object
};

} // namespace game
