#pragma once
// The primary pointer (mouse button 0 or the first touch). Backends and tests push events
// at any time between frames; each frame latches them so every component sees one state.
// Positions are in screen pixels with the origin at the bottom left.
//
// A press is latched for the frame it arrives in even when its release arrives before the
// same frame (a quick tap, or a slow frame): such a frame reports a press, a release and a
// pointer that is no longer held. Readers take "held" from held(), never from the order of
// the two flags.
#include "platform/core/Math.hpp"

#include <span>
#include <vector>

namespace rf {

enum class PointerAction : unsigned char { Down, Up, Move };

struct PointerEvent {
    PointerAction action;
    Vec2 position;
};

class InputState {
public:
    InputState();

    void PushDown(Vec2 position);
    void PushUp(Vec2 position);
    void PushMove(Vec2 position);

    // Called by the engine at the start of each frame.
    void BeginFrame();

    // A press (or a release) arrived for this frame; both can be true in one frame.
    bool pressedThisFrame() const { return pressed_; }
    bool releasedThisFrame() const { return released_; }
    // The pointer's own state once this frame's events are applied.
    bool held() const { return held_; }
    // The latest position, moves included.
    Vec2 position() const { return position_; }
    // Where this frame's first press went down; the latest position when there was none.
    Vec2 pressPosition() const { return pressed_ ? pressPosition_ : position_; }
    // This frame's presses and releases in the order they arrived, each where it happened
    // (moves and repeated presses or releases left out). Valid until the next BeginFrame.
    std::span<const PointerEvent> frameEvents() const { return frame_; }

private:
    std::vector<PointerEvent> pending_;
    std::vector<PointerEvent> frame_;
    bool pressed_ = false, released_ = false, held_ = false;
    Vec2 position_{0, 0}, pressPosition_{0, 0};
};

// The familiar static facade over the running engine's pointer.
class Input {
public:
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    static Vec2 mousePosition();
    // Where the press of this frame went down (see InputState::pressPosition).
    static Vec2 mousePressPosition();
};

} // namespace rf
