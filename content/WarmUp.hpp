#pragma once
// The game scene's one-time art, made ahead in small steps: a loading screen runs one a frame
// while its bar fills, so that no panel of the game waits for its pictures and the first
// frame of the game waits for none of them. Every step is also done by itself, later, the
// first time the art is needed; a step already done costs nothing.
#include <functional>
#include <string>
#include <vector>

namespace content {

class WarmUp {
public:
    // The steps for the engine current on this thread (the shop's icons are its catalogue's).
    WarmUp();

    // Runs the next step; false once there is none left.
    bool Step();
    bool done() const { return next_ >= steps_.size(); }
    // 0 before the first step, 1 once all have run.
    float progress() const { return steps_.empty() ? 1.0f : float(next_) / float(steps_.size()); }
    // What the next step makes (for a log line), empty when done.
    const std::string& nextName() const;

private:
    struct Item {
        std::string name;
        std::function<void()> run;
    };
    std::vector<Item> steps_;
    size_t next_ = 0;
};

} // namespace content
