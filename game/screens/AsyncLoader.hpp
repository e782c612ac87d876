#pragma once
// The loading screen's loader: loads the game scene in the background, with its activation
// held back, and fills the loading bar towards the load's progress at most one full bar per
// second of game time; once the bar shows 0.9 it fills the bar and lets the game scene in.
#include "platform/core/Core.hpp"
#include "platform/ui/Image.hpp"

#include <utility>

namespace game {

struct AsyncLoaderDesc {
    rf::Ref<rf::Image> loadingSlider; // its fill amount shows the progress
};

class AsyncLoader : public rf::Behaviour<AsyncLoader>, private AsyncLoaderDesc {
public:
    explicit AsyncLoader(AsyncLoaderDesc desc = {}) : AsyncLoaderDesc(std::move(desc)) {}

    void Start() override;
    void VisitRefs(rf::RefVisitor& visit) override { visit(loadingSlider); }

    // What a background load reports once the scene is built, while its activation waits.
    static constexpr float kActivationProgress = 0.9f;

    // The progress the bar has shown so far (the load's own may be ahead of it).
    double shownProgress() const { return progress_; }

private:
    rf::Routine LoadLevelAsync(int sceneIndex);
    void SetFill(float amount);

    // Summed in double precision: 54 frames of 1/60 s fill 0.9 of the bar, where a float
    // sum falls short and would hold the game scene back a frame.
    double progress_ = 0.0;
};

} // namespace game
