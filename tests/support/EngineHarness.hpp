#pragma once
// A headless engine on a manual clock for tests: each Step advances the clock and runs frames.
#include "platform/core/Core.hpp"

#include <string>
#include <vector>

namespace rftest {

struct EngineHarness {
    rf::ManualClock clock;
    rf::Engine engine{&clock};

    void Step(int frames = 1, double dt = 1.0 / 60.0) {
        for (int i = 0; i < frames; ++i) {
            clock.Advance(dt);
            engine.Frame();
        }
    }
    rf::Scene& scene() { return engine.scenes().ActiveScene(); }
};

// Appends every callback it receives to a shared journal, tagged with its label.
struct Journal {
    std::vector<std::string> lines;
    void Add(const std::string& label, const char* what) { lines.push_back(label + "." + what); }
    void Clear() { lines.clear(); }
};

} // namespace rftest
