#include "platform/core/Input.hpp"

#include "platform/core/Engine.hpp"

namespace rf {

void InputState::PushDown(Vec2 position) {
    pending_.push_back({Kind::Down, position});
}
void InputState::PushUp(Vec2 position) {
    pending_.push_back({Kind::Up, position});
}
void InputState::PushMove(Vec2 position) {
    pending_.push_back({Kind::Move, position});
}

void InputState::BeginFrame() {
    pressed_ = released_ = false;
    for (const Event& event : pending_) {
        position_ = event.position;
        if (event.kind == Kind::Down && !heldLatest_) {
            pressed_ = true;
            heldLatest_ = true;
        } else if (event.kind == Kind::Up && heldLatest_) {
            released_ = true;
            heldLatest_ = false;
        }
    }
    held_ = heldLatest_;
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

} // namespace rf
