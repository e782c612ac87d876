#pragma once
// Brings the camera down and round to the ball once the level is finished, so the ball and
// the finish platform sit in the middle of the picture under the celebration instead of at its
// bottom edge. The follow rig above keeps its own rule; only the camera under it moves.
#include "platform/core/Core.hpp"

#include <utility>

namespace game {

class Player;

struct FinishFramingDesc {
    rf::Ref<Player> player{};
    float duration = 0.8f;             // game seconds to the new framing
    rf::Vec3 offset{0.0f, 1.5f, 0.9f}; // the camera's place under the rig, framed
    float aimAbove = 0.35f;            // the camera looks this far above the ball's centre

    void VisitRefs(rf::RefVisitor& visit) { visit(player); }
};

class FinishFraming : public rf::Behaviour<FinishFraming>, private FinishFramingDesc {
public:
    explicit FinishFraming(FinishFramingDesc desc = {}) : FinishFramingDesc(std::move(desc)) {}

    void Update() override;
    void VisitRefs(rf::RefVisitor& visit) override { FinishFramingDesc::VisitRefs(visit); }

    bool Framing() const { return _started; }
    // The camera's pitch (degrees, down) that aims from a place under the rig at a point.
    static float PitchToward(rf::Vec3 from, rf::Vec3 at);

private:
    void Begin();

    bool _started = false;
    float _age = 0.0f;
    rf::Vec3 _fromPosition{0, 0, 0};
    float _fromPitch = 0.0f, _toPitch = 0.0f;
};

} // namespace game
