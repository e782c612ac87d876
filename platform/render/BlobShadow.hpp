#pragma once
// A soft round shadow dropped straight down from its object's position onto the lit surfaces
// below it: what grounds a bouncing ball without a shadow map. The render module takes the
// first enabled one of the engine; it shows only while the renderer it follows (when one is
// set) is drawn, so a hidden ball leaves no shadow.
#include "platform/core/Core.hpp"
#include "platform/render/MeshRenderer.hpp"

namespace rf {

class BlobShadow : public Behaviour<BlobShadow> {
public:
    BlobShadow() = default;
    BlobShadow(const BlobShadow& other);
    ~BlobShadow() override;

    void OnEnable() override;
    void OnDisable() override;
    void VisitRefs(RefVisitor& visit) override { visit(follows); }

    float radius = 0.3f;   // world units, on a surface right under the centre
    float reach = 2.0f;    // the drop over which it fades out (and spreads by half)
    float strength = 0.5f; // the share of light taken away under the centre
    Ref<MeshRenderer> follows{};

    // Whether it casts this frame: enabled, and its renderer (if any) drawn.
    bool Casts() const;
    static BlobShadow* MainOf(Engine& engine);

private:
    Registry<BlobShadow>::Slot slot_;
};

} // namespace rf
