/*
 * Queues pointer events as they come in and turns them into one steady state per frame. The Push
 * methods only append to pending_; BeginFrame replays that queue in order, and the static Input
 * functions read the outcome through the current engine. Without an engine they report no press
 * and position (0, 0).
 */
#include "platform/core/Input.hpp"

#include "platform/core/Engine.hpp"

namespace rf {

namespace {
// Room for a busy frame's events, so steady play never grows the lists.
constexpr size_t kEventsPerFrame = 32;
} // namespace

InputState::InputState() {
    pending_.reserve(kEventsPerFrame);
    frame_.reserve(kEventsPerFrame);
}

void InputState::PushDown(Vec2 position) {
    pending_.push_back({PointerAction::Down, position});
}
void InputState::PushUp(Vec2 position) {
    pending_.push_back({PointerAction::Up, position});
}
void InputState::PushMove(Vec2 position) {
    pending_.push_back({PointerAction::Move, position});
}

void InputState::BeginFrame() {
    pressed_ = released_ = false;
    frame_.clear();
    for (const PointerEvent& event : pending_) {
        position_ = event.position;
        // Only changes of the held state count, so a second Down without an Up between them is
        // dropped. A Down at (10, 10) and an Up at (12, 10) in one frame set both flags, leave
        // held_ false, and give press position (10, 10) and position (12, 10).
        if (event.action == PointerAction::Down && !held_) {
            if (!pressed_) pressPosition_ = event.position;
            pressed_ = true;
            held_ = true;
            frame_.push_back(event);
        } else if (event.action == PointerAction::Up && held_) {
            released_ = true;
            held_ = false;
            frame_.push_back(event);
        }
    }
    pending_.clear(); // keeps its capacity: no allocation in steady play
}

namespace {
const InputState* Current() {
    Engine* engine = Engine::TryGet();
    return engine ? &engine->input() : nullptr;
}
} // namespace

bool Input::GetMouseButtonDown(int button) {
    return button == 0 && Current() && Current()->pressedThisFrame();
}
bool Input::GetMouseButton(int button) {
    return button == 0 && Current() && Current()->held();
}
bool Input::GetMouseButtonUp(int button) {
    return button == 0 && Current() && Current()->releasedThisFrame();
}
Vec2 Input::mousePosition() {
    return Current() ? Current()->position() : Vec2{0, 0};
}
Vec2 Input::mousePressPosition() {
    return Current() ? Current()->pressPosition() : Vec2{0, 0};
}

} // namespace rf
