/*
 * Sorts the requested pictures by frame and walks them with one cursor that moves only on an exact
 * frame match. AfterFrame must therefore be called for each frame in rising order; a skipped frame
 * would block the pictures after it.
 */
#include "app/ScreenshotPlan.hpp"

#include <algorithm>
#include <utility>

namespace app {

ScreenshotPlan::ScreenshotPlan(std::vector<Screenshot> shots) : shots_(std::move(shots)) {
    // Stable, so pictures due at the same frame are saved in the order given.
    std::stable_sort(shots_.begin(), shots_.end(),
                     [](const Screenshot& a, const Screenshot& b) { return a.afterFrames < b.afterFrames; });
}

bool ScreenshotPlan::AfterFrame(long frame, rf::RenderModule& render, std::ostream& out) {
    if (done() || shots_[next_].afterFrames != frame) return false;
    for (; !done() && shots_[next_].afterFrames == frame; ++next_) {
        const std::string file = shots_[next_].file.string();
        const bool saved = render.SaveScreenshot(file);
        // A failed save is not retried: the cursor moves on, and Finish returns false.
        failed_ = failed_ || !saved;
        out << (saved ? "Ringfall: saved " : "Ringfall: could not save ") << file << " at frame " << frame
            << "\n";
    }
    return done();
}

bool ScreenshotPlan::Finish(std::ostream& err) const {
    for (size_t i = next_; i < shots_.size(); ++i)
        err << "ringfall: the run ended before frame " << shots_[i].afterFrames << ", so "
            << shots_[i].file.string() << " was not saved\n";
    return done() && !failed_;
}

} // namespace app
