/*
 * Lists enabled shadows in the engine's live registry, in the order they were enabled, and decides
 * which is the main one and whether it casts.
 */
#include "platform/render/BlobShadow.hpp"

namespace rf {

BlobShadow::BlobShadow(const BlobShadow& other)
    : Behaviour<BlobShadow>(other), radius(other.radius), reach(other.reach), strength(other.strength),
      follows(other.follows) {}

BlobShadow::~BlobShadow() = default;

void BlobShadow::OnEnable() {
    gameObject().engine().Live<BlobShadow>().Add(*this, slot_);
}
void BlobShadow::OnDisable() {
    slot_.LeaveKeepingOrder();
}

bool BlobShadow::Casts() const {
    if (strength <= 0.0f || radius <= 0.0f) return false;
    // A reference that was set but yields no renderer casts nothing, unlike one never set.
    if (follows.Id() != ObjectId{}) {
        const MeshRenderer* renderer = follows.Get();
        return renderer && renderer->IsDrawn();
    }
    return true;
}

BlobShadow* BlobShadow::MainOf(Engine& engine) {
    const auto& shadows = engine.Live<BlobShadow>().items();
    return shadows.empty() ? nullptr : shadows.front();
}

} // namespace rf
