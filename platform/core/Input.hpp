#pragma once
// The primary pointer (mouse button 0 or the first touch). Backends and tests push events
// at any time between frames; each frame latches them so every component sees one state.
// Positions are in screen pixels with the origin at the bottom left.
#include "platform/core/Math.hpp"

#include <vector>

namespace rf {

class InputState {
public:
    void PushDown(Vec2 position);
    void PushUp(Vec2 position);
    void PushMove(Vec2 position);

    // Called by the engine at the start of each frame.
    void BeginFrame();

    bool pressedThisFrame() const { return pressed_; }
    bool releasedThisFrame() const { return released_; }
    bool held() const { return held_; }
    Vec2 position() const { return position_; }

private:
    enum class Kind { Down, Up, Move };
    struct Event {
        Kind kind;
        Vec2 position;
    };
    std::vector<Event> pending_;
    bool pressed_ = false, released_ = false, held_ = false, heldLatest_ = false;
    Vec2 position_{0, 0};
};

// The familiar static facade over the running engine's pointer.
class Input {
public:
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    static Vec2 mousePosition();
};

} // namespace rf
