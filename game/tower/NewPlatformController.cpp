/*
 * Handles one ring of the tower: it marks the parts as good or bad, gives them the theme's
 * material, and breaks them when the ring is passed. Breaking detaches the ring, scores it, breaks
 * each part and parks the ring in the pool a second later.
 */
#include "game/tower/NewPlatformController.hpp"

#include "game/common/PoolTags.hpp"
#include "game/play/Platforms.hpp"
#include "game/play/Player.hpp"
#include "game/pool/Pooler.hpp"
#include "game/tower/PlatformPartController.hpp"
#include "platform/render/MeshRenderer.hpp"

#include <string_view>

namespace game {

// Pairs types and parts by index up to the shorter list, so surplus entries on either side are
// ignored. A part whose kind is neither Bad nor Good keeps its tag and colour.
void NewPlatformController::InitPlatforms() {
    const size_t count = std::min(platformsPartType.size(), _platforms.size());
    for (size_t i = 0; i < count; ++i) {
        PlatformPartController* part = _platforms[i].Get();
        if (!part) continue;
        const uint8_t kind = platformsPartType[i];
        if (kind != KindCode(PartKind::Bad) && kind != KindCode(PartKind::Good)) continue;
        const bool bad = kind == KindCode(PartKind::Bad);
        // Lengths known here: thousands of parts are tagged again at every level.
        static constexpr std::string_view kBad = kBadPlatformTag, kGood = kGoodPlatformTag;
        const std::string_view tag = bad ? kBad : kGood;
        if (!part->gameObject().CompareTag(tag)) part->gameObject().SetTag(tag);
        if (auto* renderer = part->Renderer()) renderer->material().SetColor(bad ? kBadColor : kGoodColor);
    }
}

// A part with a material of its own is set again even when its shared material already matches, so
// a colour given by InitPlatforms does not outlast the new theme.
void NewPlatformController::SetRandomPlatformMat(const std::shared_ptr<rf::Material>& mat) {
    for (auto& part : _platforms)
        if (part)
            if (auto* renderer = part->Renderer())
                // A template keeps the theme of the last level that drew it: most levels set the same again.
                if (renderer->sharedMaterial() != mat || renderer->HasOwnMaterial())
                    renderer->SetSharedMaterial(mat);
}

void NewPlatformController::BreakAllPlatforms() {
    // The parent doubles as the not-yet-scored mark: detaching clears it, so a second call cannot
    // score the same ring twice.
    if (transform().parent()) {
        transform().SetParent(nullptr, true);
        if (Platforms* tower = Platforms::instance.Get())
            if (Player* player = tower->player.Get()) player->IncreaseScore();
    }
    for (auto& part : _platforms)
        if (part) part->BreakingPlatforms();
    StartCoroutine(RemoveParts());
}

rf::Routine NewPlatformController::RemoveParts() {
    co_await rf::WaitForSeconds{1.0f};
    Pooler::AddPlatformToPool(kPlatformsPoolTag, gameObject());
}

} // namespace game
