#pragma once
// The engine module for effects: advances particle systems and animators on game time (after
// the frame tick's routines, before the late tick) and gives the renderer the particles as
// camera-facing billboards.
#include "platform/core/Engine.hpp"
#include "platform/fx/Animator.hpp"
#include "platform/fx/ParticleSystem.hpp"
#include "platform/render/DrawList.hpp"

#include <vector>

namespace rf {

class RenderModule;

class FxModule : public EngineModule, public BillboardSource {
public:
    // With a render module, particles are drawn by it.
    explicit FxModule(RenderModule* render = nullptr);
    ~FxModule() override;
    FxModule(const FxModule&) = delete;
    FxModule& operator=(const FxModule&) = delete;

    void Advance(float dt, float unscaledDt) override;
    void CollectBillboards(std::vector<Billboard>& out, const FrameView& view) override;

    // Particle arrays of systems that went, for the systems of the next scene: a system takes the
    // smallest that holds its particles (or none, and makes its own), emptied. Kept up to a bound.
    std::vector<Particle> TakeParticleStorage(size_t particles);
    void ReturnParticleStorage(std::vector<Particle> storage);
    size_t spareParticleStorages() const { return spareParticles_.size(); }

    static constexpr size_t kSpareParticleBytesLimit = size_t(1) << 20;

private:
    RenderModule* render_;
    std::vector<Ref<ParticleSystem>> stopping_;
    std::vector<std::vector<Particle>> spareParticles_;
    size_t spareParticleBytes_ = 0;
};

} // namespace rf
