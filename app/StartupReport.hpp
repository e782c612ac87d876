#pragma once
// Watches a run for its first drawn frame (the loading screen) and the first frame that draws
// the game scene, and reports how long after start-up each was drawn (--startup-report): the
// figures a player waits for at launch.
#include "platform/core/Engine.hpp"
#include "platform/render/RenderModule.hpp"

#include <chrono>
#include <ostream>

namespace app {

class StartupReport {
public:
    StartupReport(std::chrono::steady_clock::time_point startedAt, bool enabled)
        : startedAt_(startedAt), enabled_(enabled) {}

    // After a frame has been drawn (and shown, in a window): true once the game's first frame
    // is reported, which ends the run.
    bool AfterFrame(rf::Engine& engine, const rf::RenderModule& render, std::ostream& out);

private:
    double Elapsed() const;

    std::chrono::steady_clock::time_point startedAt_;
    bool enabled_;
    double firstFrame_ = -1; // milliseconds, once drawn
};

} // namespace app
