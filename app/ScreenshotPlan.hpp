#pragma once
// The pictures a run was asked for (--screenshot/--after-frames), saved as their frames are
// drawn, so one run can show several moments of the same seeded play.
#include "app/CommandLine.hpp"
#include "platform/render/RenderModule.hpp"

#include <cstddef>
#include <ostream>
#include <vector>

namespace app {

class ScreenshotPlan {
public:
    explicit ScreenshotPlan(std::vector<Screenshot> shots);

    bool empty() const { return shots_.empty(); }
    bool done() const { return next_ == shots_.size(); }
    // The frame of the last picture: a run that is for pictures need go no further.
    long lastFrame() const { return shots_.empty() ? 0 : shots_.back().afterFrames; }

    // After frame `frame` (counted from 1) is drawn and before it is shown: saves the pictures
    // due at it and says so on out. True when this frame took the last picture.
    bool AfterFrame(long frame, rf::RenderModule& render, std::ostream& out);
    // At the end of the run: names on err each picture whose frame never came. True when every
    // picture was saved.
    bool Finish(std::ostream& err) const;

private:
    std::vector<Screenshot> shots_; // in frame order
    size_t next_ = 0;
    bool failed_ = false;
};

} // namespace app
