#pragma once
// Watches a run for the first frame that draws the game scene and reports how long after
// start-up it was drawn (--startup-report): the figure a player waits for at launch.
#include "platform/core/Engine.hpp"
#include "platform/render/RenderModule.hpp"

#include <chrono>
#include <ostream>

namespace app {

class StartupReport {
public:
    StartupReport(std::chrono::steady_clock::time_point startedAt, bool enabled)
        : startedAt_(startedAt), enabled_(enabled) {}

    // After a frame has been drawn (and shown, in a window): true once the report is written,
    // which ends the run.
    bool AfterFrame(rf::Engine& engine, const rf::RenderModule& render, std::ostream& out);

private:
    std::chrono::steady_clock::time_point startedAt_;
    bool enabled_;
};

} // namespace app
