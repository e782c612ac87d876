#include "app/TowerView.hpp"

#include "content/GameScene.hpp"
#include "game/tower/NewPlatformController.hpp"
#include "game/tower/StackManager.hpp"
#include "platform/physics/Physics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace app {
namespace {

// A ray up into the ring centred at height y from halfway to the ring below, at the ball's
// place turned by `degrees` about the tower's axis: only that ring's underside can be in its way.
bool DarkAt(rf::Vec3 ball, float degrees, float y) {
    const rf::Vec3 place = rf::EulerToQuat(rf::Vec3(0, degrees, 0)) * rf::Vec3(ball.x, 0, ball.z);
    const float half = game::kRingSpacing * 0.5f;
    rf::RaycastHit hit;
    if (!rf::Physics::Raycast(place + rf::Vec3(0, y - half, 0), {0, 1, 0}, half, hit)) return false;
    const rf::GameObject* part = hit.gameObject.Get();
    return part && part->CompareTag(game::kBadPlatformTag);
}

} // namespace

bool TowerView::Read(const game::Player& player, const game::LevelSpawner& builder,
                     const game::Platforms& tower, bool held, float margin) {
    const float scale = rf::Time::timeScale();
    const rf::Rigidbody* body = player.GetComponent<rf::Rigidbody>();
    if (scale <= 0.0f || !body) return false;
    ball_ = player.transform().position();
    radius_ = player.transform().lossyScale().y * 0.5f;
    const float fromAxis = std::max(glm::length(rf::Vec2(ball_.x, ball_.z)), radius_);
    // Four fifths of the ball's width: a part's edge at its rim is seldom met.
    halfWidth_ =
        0.8f * glm::degrees(std::asin(std::clamp(radius_ / fromAxis, 0.0f, 1.0f))) + std::max(margin, 0.0f);
    rise_ = body->velocity().y;
    held_ = held;
    pendingTap_ = player.HasPendingTap();
    // Held, the ball is driven down at the same speed whatever the time scale; a bounce sets
    // its speed outright (Player's rules).
    fallSpeed_ = player.desc()._moveSpeed * rf::Time::fixedDeltaTime() / scale;
    speedLimit_ = player.desc()._speedLimit;
    bounceSpeed_ = player.desc()._bounceSpeed * rf::Time::fixedDeltaTime();
    gravity_ = std::max(-rf::Physics::gravity().y, 1e-3f);
    turnSpeed_ = tower.TurnSpeed();
    lag_ = rf::Time::unscaledDeltaTime() * scale;
    turned_ = 0.0f;
    halfThickness_ = content::SceneValues().ringThickness * 0.5f;
    rings_ = next_ = 0;
    const float bottom = ball_.y - radius_;
    for (const auto& stack : builder.Stacks()) {
        if (!stack || !stack->gameObject().activeInHierarchy()) continue;
        for (const auto& ring : stack->platformArray) {
            const rf::GameObject* whole = ring.Get();
            // A broken ring has left its stack (and later sits parked in the pool).
            if (!whole || whole->transform().parent() != &stack->transform()) continue;
            const float y = whole->transform().position().y;
            if (y > bottom) continue; // not below the ball
            ringY_[size_t(rings_)] = y;
            if (++rings_ == kRings) return true;
        }
    }
    return true;
}

void TowerView::Forecast(float seconds) {
    constexpr float kStep = 1.0f / 240.0f;
    for (float t = 0.0f; t < seconds;) {
        const float h = std::min(kStep, seconds - t);
        t += h;
        const float top =
            next_ < rings_ ? ringY_[size_t(next_)] + halfThickness_ : -std::numeric_limits<float>::infinity();
        if (held_) {
            ball_.y -= fallSpeed_ * h;
            rise_ = -fallSpeed_;
            pendingTap_ = false; // the first ring broken uses up the press
            if (ball_.y - radius_ <= top) ++next_;
            continue;
        }
        rise_ -= gravity_ * h;
        ball_.y += rise_ * h;
        if (rise_ < 0.0f && ball_.y - radius_ <= top) {
            ball_.y = top + radius_;
            rise_ = bounceSpeed_;
            if (pendingTap_) ++next_, pendingTap_ = false;
        }
    }
    turned_ += turnSpeed_ * seconds;
}

void TowerView::Tap() {
    // As the bot taps: a held pointer is let go and pressed again; a tap already waiting for
    // its ring is not repeated.
    if (pendingTap_ && !held_) return;
    held_ = false;
    pendingTap_ = true;
    rise_ = std::min(rise_, speedLimit_); // while the press lasts, a held ball's limit holds
}

float TowerView::SecondsToFall(float drop, bool driven) const {
    // The press reaches the ball a frame later; until then it flies on.
    float rise = rise_;
    const auto flight = [this](float speed, float fall) {
        return (speed + std::sqrt(speed * speed + 2.0f * gravity_ * fall)) / gravity_;
    };
    if (held_) return drop / std::max(fallSpeed_, 1e-3f);
    const float lagDrop = gravity_ * lag_ * lag_ * 0.5f - rise * lag_;
    if (lagDrop >= drop) return flight(rise, drop);
    drop -= lagDrop;
    rise -= gravity_ * lag_;
    if (driven) return lag_ + drop / std::max(fallSpeed_, 1e-3f);
    // Tapped, it flies on, its rise cut to a held ball's speed limit while the press lasts.
    return lag_ + flight(std::min(rise, speedLimit_), drop);
}

bool TowerView::ClearAt(int index, float seconds) const {
    const float turn = turned_ + turnSpeed_ * seconds;
    for (float side : {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f})
        if (DarkAt(ball_, -turn + side * halfWidth_, ringY_[size_t(index)])) return false;
    return true;
}

int TowerView::ClearHeld(int rings) const {
    int clear = 0;
    for (int i = next_; i < rings_ && clear < rings; ++i, ++clear) {
        const float drop = std::max(ball_.y - radius_ - (ringY_[size_t(i)] + halfThickness_), 0.0f);
        if (!ClearAt(i, SecondsToFall(drop, true))) return clear;
    }
    return rings; // every ring looked at was clear, or the tower ends
}

bool TowerView::ClearTapped() const {
    if (next_ >= rings_) return true;
    const float drop = std::max(ball_.y - radius_ - (ringY_[size_t(next_)] + halfThickness_), 0.0f);
    return ClearAt(next_, SecondsToFall(drop, false));
}

} // namespace app
