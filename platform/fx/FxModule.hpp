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

private:
    RenderModule* render_;
    std::vector<Ref<ParticleSystem>> stopping_;
};

} // namespace rf
