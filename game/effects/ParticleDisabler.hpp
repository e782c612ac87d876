#pragma once
// Puts an effect away once it has played out: each time its object becomes active it resets
// a material's "_Color" to white and checks every 0.1 s of game time whether the particle
// system there, or any below it, still has live particles; when none has, it deactivates the
// object. Effects made once and shown again (or made on every finish) stop costing anything.
#include "platform/core/Core.hpp"
#include "platform/fx/ParticleSystem.hpp"
#include "platform/render/Material.hpp"

#include <memory>
#include <utility>

namespace game {

struct ParticleDisablerDesc {
    std::shared_ptr<rf::Material> childMat{}; // its "_Color" goes back to white on every showing
};

class ParticleDisabler : public rf::Behaviour<ParticleDisabler>, private ParticleDisablerDesc {
public:
    explicit ParticleDisabler(ParticleDisablerDesc desc = {}) : ParticleDisablerDesc(std::move(desc)) {}
    const ParticleDisablerDesc& desc() const { return *this; }

    void OnEnable() override;
    void VisitRefs(rf::RefVisitor& visit) override { visit(ps); }

    static constexpr float kCheckSeconds = 0.1f;

private:
    rf::Routine CheckIfAlive();

    rf::Ref<rf::ParticleSystem> ps;               // on the same object, taken at every enabling
    rf::WaitForSeconds checkDelay{kCheckSeconds}; // made at every enabling, reused by its checks
};

} // namespace game
