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
    if (Engine* engine = Engine::TryGet(); engine && owner_) engine->ComponentEnabledChanged(*this);
}

Routine Component::StartCoroutine(Routine routine) {
    return Engine::Get().StartRoutine(*this, std::move(routine));
}

void Component::StopCoroutine(const Routine& routine) {
    Engine::Get().StopRoutine(routine);
}

void Component::StopAllCoroutines() {
    Engine::Get().StopRoutines(*this);
}

} // namespace rf
