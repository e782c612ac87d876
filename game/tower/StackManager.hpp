#pragma once
// The root of a stack: its rings top to bottom, laid out as a twisted column.
#include "platform/core/Core.hpp"
#include "platform/render/Material.hpp"

#include <memory>
#include <utility>
#include <vector>

namespace game {

inline constexpr float kRingSpacing = 0.5f; // vertical distance between consecutive rings
inline constexpr float kRingTwist = 5.0f;   // degrees each ring turns back from the one above

struct StackManagerDesc {
    std::vector<rf::Ref<rf::GameObject>> platformArray{}; // the rings, top to bottom
    int sideNumber = 0;                                   // equal sectors of a ring

    void VisitRefs(rf::RefVisitor& visit) { visit(platformArray); }
};

class StackManager final : public rf::Behaviour<StackManager>, private StackManagerDesc {
public:
    explicit StackManager(StackManagerDesc desc = {}) : StackManagerDesc(std::move(desc)) {}

    void InitPlatforms();
    // Each ring below the first sits kRingSpacing lower and kRingTwist degrees back.
    void SetPlatformRotation();
    void SetRandomPlatform(const std::shared_ptr<rf::Material>& mat);
    // World height of the last ring.
    float LastPlatformPosition() const;
    // Local yaw of the last ring plus the stack's own local yaw, in degrees.
    float LastPlatformRotation() const;

    void VisitRefs(rf::RefVisitor& visit) override { StackManagerDesc::VisitRefs(visit); }

    // The level builder counts the rings and turns stacks by whole sectors.
    using StackManagerDesc::platformArray;
    using StackManagerDesc::sideNumber;

private:
    // What a layout is made from: the stack's world pose and the first ring's own pose. A kept
    // stack comes back with its template's poses under a parent where it stood before, so a
    // reload mostly lays it out from the same start; the poses it gave the rings then are set
    // again without the angle round trips and world sums that made them.
    struct LayoutStart {
        rf::Vec3 stackPosition{}, stackScale{};
        rf::Quat stackRotation{};
        rf::Vec3 firstPosition{};
        rf::Quat firstRotation{};
    };
    // A ring's pose as the layout hands it to the setters (the rotation before they normalise it).
    struct RingPose {
        rf::Vec3 localPosition{};
        rf::Quat localRotation{};
    };
    bool RingsHangHere() const;
    LayoutStart StartNow() const;
    bool RepeatsLastLayout(const LayoutStart& start) const;
    void LayOut(bool remember); // remember: lastPoses_ has room for every ring below the first

    LayoutStart lastStart_{};
    std::vector<RingPose> lastPoses_{}; // below the first ring; empty: nothing laid out yet
};

} // namespace game
