/*
 * OnEnable clears the group and starts Show, which waits out the delay before fading it in.
 */
#include "game/screens/PanelFadeIn.hpp"

#include "platform/tween/Tween.hpp"

namespace game {

void PanelFadeIn::OnEnable() {
    if (!_group) _group = GetComponent<rf::CanvasGroup>();
    if (!_group) return; // nothing to fade: the panel shows at once
    // A fade left from an earlier showing would otherwise overwrite the cleared alpha.
    rf::Tweens::Kill(*_group);
    _group->alpha = 0.0f;
    _group->blocksRaycasts = false;
    _wait = rf::WaitForSeconds{delay};
    StartCoroutine(Show());
}

rf::Routine PanelFadeIn::Show() {
    co_await _wait;
    if (!_group) co_return;
    _group->blocksRaycasts = true;
    rf::Tweens::Fade(*_group, 1.0f, duration).SetEase(rf::Ease::OutQuad);
}

} // namespace game
