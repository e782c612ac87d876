#include "platform/core/Component.hpp"

#include "platform/core/Engine.hpp"

namespace rf {

// A copy belongs to no object yet and has been through no callbacks.
Component::Component(const Component& other) : Object(other), enabled_(other.enabled_) {}

Component::~Component() = default;

Transform& Component::transform() const {
    return owner_->transform();
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && IsAlive() && owner_ && owner_->activeInHierarchy() && awoken_;
}

void Component::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (owner_) owner_->engine().ComponentEnabledChanged(*this);
}

// A component not yet attached has no engine of its own; the current one reports it.
Routine Component::StartCoroutine(Routine routine) {
    return (owner_ ? owner_->engine() : Engine::Get()).StartRoutine(*this, std::move(routine));
}

void Component::StopCoroutine(const Routine& routine) {
    (owner_ ? owner_->engine() : Engine::Get()).StopRoutine(routine);
}

void Component::StopAllCoroutines() {
    (owner_ ? owner_->engine() : Engine::Get()).StopRoutines(*this);
}

} // namespace rf
