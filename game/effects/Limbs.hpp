#pragma once
// Swings the ball's limbs: two sets of spines turn toward their pose while the ball falls and
// back to rest after each bounce. Two class-wide flags, written by the ball, drive the phases;
// the rest pose of every piece is the identity world rotation.
#include "game/common/KeptRoom.hpp"
#include "platform/core/Core.hpp"
#include "platform/physics/Rigidbody.hpp"

#include <utility>
#include <vector>

namespace game {

// What the scene authors on the ball's limbs.
struct LimbsDesc {
    rf::Ref<rf::Rigidbody> rigid{}; // read for its vertical velocity
    std::vector<rf::Ref<rf::GameObject>> leftSpines{};
    std::vector<rf::Ref<rf::GameObject>> rightSpines{};
    rf::Ref<rf::Transform> leftTarget{};  // its world rotation is the left pieces' pose
    rf::Ref<rf::Transform> rightTarget{}; // and this one the right pieces'
    float rotateSpeed = 650.0f;           // degrees per second

    void VisitRefs(rf::RefVisitor& visit) {
        visit(rigid);
        visit(leftSpines);
        visit(rightSpines);
        visit(leftTarget);
        visit(rightTarget);
    }
};

class Limbs : public rf::Behaviour<Limbs>, private LimbsDesc {
public:
    explicit Limbs(LimbsDesc desc = {}) : LimbsDesc(std::move(desc)) {}
    const LimbsDesc& desc() const { return *this; }

    // While set, the swing toward the pose is off. Only ever cleared by the ball: the stop
    // test that would set it compares a quaternion component with 180 and never passes.
    static inline bool isRotate = false;
    // While set, the pieces turn back to rest; cleared here once a piece is at rest.
    static inline bool collided = false;

    void FixedUpdate() override;
    void OnDestroy() override;
    void VisitRefs(rf::RefVisitor& visit) override { LimbsDesc::VisitRefs(visit); }

    // Where a builder takes the lists of a new ball's spines: the room the last ball's left.
    using Pieces = std::vector<rf::Ref<rf::GameObject>>;
    using LeftSpinesRoom = KeptRoom<struct LeftSpines, Pieces>;
    using RightSpinesRoom = KeptRoom<struct RightSpines, Pieces>;

    // Both flags as the application starts (tests and a host that starts over).
    static void ResetFlags() { isRotate = collided = false; }

    // The ball is falling, or barely rising, at this vertical speed or less.
    static constexpr float kFallingBelow = 0.1f;

private:
    void SwingOut(float maxDegrees);
    void Return(float maxDegrees);
};

} // namespace game
