/*
 * Checks how bodies turn pushes into motion and how colliders find the body they belong to. The
 * first tests apply a push to a free box, run fixed steps of 0.02 s and compare the velocities
 * with values worked out by hand. The later ones switch colliders and bodies on and off in
 * scripted orders, then ask attachedRigidbody and raycasts what belongs where. Pushes act during a
 * step, so a test has to call Steps before it reads their effect.
 */
#include "PhysicsFixture.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <string>

using namespace rf;
using rftest::PhysicsHarness;

namespace {

// Gravity and angular damping are off, so the change a test reads after a step comes from its own
// push. The box sits away from the origin, so mixing up world points and offsets from the centre
// would show in the torque.
Rigidbody& FreeBox(PhysicsHarness& h, Vec3 size, float mass, Quat rotation) {
    GameObject& box = h.Box({1, 2, 3}, size, "Free");
    box.transform().SetRotation(rotation);
    auto& body = box.AddComponent<Rigidbody>();
    body.SetMass(mass);
    body.SetUseGravity(false);
    body.SetAngularDamping(0);
    return body;
}

// Predicts the spin left by an angular momentum given in world space. A box's inertia tensor is
// diagonal along its own axes, so the momentum is turned into the box's frame, divided there axis
// by axis, and the result turned back. For size (2, 1, 0.5) and 3 kg the moments are (1.25, 4.25,
// 5) / 4 = (0.3125, 1.0625, 1.25).
Vec3 ExpectedAngular(Vec3 size, float mass, Quat rotation, Vec3 angularMomentum) {
    const Vec3 s2 = size * size;
    const Vec3 inertia = Vec3(s2.y + s2.z, s2.x + s2.z, s2.x + s2.y) * (mass / 12.0f);
    return rotation * ((glm::inverse(rotation) * angularMomentum) / inertia);
}

} // namespace

TEST(PhysicsBodies, ImpulseAtAnOffCentrePointFollowsTheInertiaTensor) {
    const Quat turns[] = {QuatIdentity(), AngleAxis(30, {0, 0, 1}), EulerToQuat({20, 45, 10})};
    for (const Quat& rotation : turns) {
        PhysicsHarness h;
        const Vec3 size{2, 1, 0.5f};
        Rigidbody& body = FreeBox(h, size, 3.0f, rotation);
        const Vec3 impulse{0, 6, 1.5f};
        // The offset is fixed in the box's frame, so the same spot is hit in each turn. Unturned,
        // (0.8, 0.1, -0.2) crossed with the impulse gives (1.35, -1.2, 4.8), and dividing by the
        // moments about (4.32, -1.13, 3.84) rad/s.
        const Vec3 point = Vec3(1, 2, 3) + rotation * Vec3(0.8f, 0.1f, -0.2f);
        body.AddForceAtPosition(impulse, point, ForceMode::Impulse);
        EXPECT_EQ(body.velocity(), Vec3(0)) << "forces act at the next step";
        h.Steps(1);
        const Vec3 expectedV = impulse / 3.0f;
        const Vec3 expectedW =
            ExpectedAngular(size, 3.0f, rotation, glm::cross(point - Vec3(1, 2, 3), impulse));
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(body.velocity()[axis], expectedV[axis], 1e-5f);
            EXPECT_NEAR(body.angularVelocity()[axis], expectedW[axis], 1e-4f);
        }
    }
}

TEST(PhysicsBodies, ForceModesScaleByMassAndStepAsDocumented) {
    struct Case {
        ForceMode mode;
        float expected; // velocity after one step from F = 4 on a 2 kg body, step 0.02
    };
    // Only Force and Acceleration are multiplied by the step, and only Force and Impulse are
    // divided by the mass: 0.04, 0.08, 2 and 4 in this order.
    const Case cases[] = {{ForceMode::Force, 4.0f / 2 * 0.02f},
                          {ForceMode::Acceleration, 4.0f * 0.02f},
                          {ForceMode::Impulse, 4.0f / 2},
                          {ForceMode::VelocityChange, 4.0f}};
    for (const Case& c : cases) {
        PhysicsHarness h;
        Rigidbody& body = FreeBox(h, {1, 1, 1}, 2.0f, QuatIdentity());
        body.SetVelocity({0, 1, 0});
        body.AddForce({4, 0, 0}, c.mode);
        h.Steps(1);
        EXPECT_NEAR(body.velocity().x, c.expected, 1e-6f);
        EXPECT_FLOAT_EQ(body.velocity().y, 1.0f) << "on top of the velocity set before the step";
        h.Steps(1);
        EXPECT_NEAR(body.velocity().x, c.expected, 1e-6f) << "applied once";
    }
}

TEST(PhysicsBodies, TorqueInForceModeActsOverExactlyOneStep) {
    PhysicsHarness h;
    const Vec3 size{1, 0.4f, 2};
    Rigidbody& body = FreeBox(h, size, 1.5f, QuatIdentity());
    // With no mode given, the torque acts over the step: ix is (0.16 + 4) * 1.5 / 12 = 0.52, so
    // the spin becomes -150 * 0.02 / 0.52, about -5.77 rad/s.
    body.AddTorque({-150, 0, 0});
    h.Steps(1);
    const float dt = h.engine.time().fixedDeltaTime;
    const float ix = (size.y * size.y + size.z * size.z) * 1.5f / 12.0f;
    EXPECT_NEAR(body.angularVelocity().x, -150 * dt / ix, 1e-4f);
    const Vec3 after = body.angularVelocity();
    h.Steps(3);
    // The spin is about one of the box's own axes and undamped, so it must stay exactly equal
    // while the rotation goes on changing.
    EXPECT_EQ(body.angularVelocity(), after);
    EXPECT_NE(body.rotation(), QuatIdentity());
}

TEST(PhysicsBodies, KinematicBodyIsMovedNeitherByGravityNorByImpulses) {
    PhysicsHarness h;
    GameObject& ball = h.Ball({0, 5, 0});
    auto& body = *ball.GetComponent<Rigidbody>();
    body.SetIsKinematic(true);
    body.AddForce({0, 100, 0}, ForceMode::Impulse);
    body.AddTorque({3, 0, 0}, ForceMode::VelocityChange);
    h.Steps(30);
    EXPECT_EQ(ball.transform().position(), Vec3(0, 5, 0));
    EXPECT_EQ(ball.transform().rotation(), QuatIdentity());
    // It still follows its transform and pushes a dynamic ball out of the way.
    GameObject& other = h.Ball({3, 5, 0});
    other.GetComponent<Rigidbody>()->SetUseGravity(false);
    // Both radii are 0.2, so at x = 2.7 this ball reaches to 2.9 while the other begins at 2.8.
    // Pushing them apart takes the other's centre to at least 2.7 + 0.4 = 3.1, and the kinematic
    // ball must not give way.
    ball.transform().SetPosition({2.7f, 5, 0});
    h.Steps(1);
    EXPECT_GE(other.transform().position().x, 3.1f - 1e-3f);
    EXPECT_EQ(ball.transform().position(), Vec3(2.7f, 5, 0));
}

TEST(PhysicsBodies, ConstraintsFreezeAxes) {
    PhysicsHarness h;
    GameObject& ball = h.Ball({0, 5, 0});
    auto& body = *ball.GetComponent<Rigidbody>();
    body.SetConstraints(FreezePositionY | FreezeRotation);
    // 1 m/s in x for 10 steps of 0.02 s is 0.2 m, above the 0.15 asked for. In y the frozen axis
    // has to hold against this kick and gravity alike.
    body.AddForce({1, 1, 1}, ForceMode::VelocityChange);
    body.AddTorque({1, 1, 1}, ForceMode::VelocityChange);
    h.Steps(10);
    EXPECT_FLOAT_EQ(ball.transform().position().y, 5.0f);
    EXPECT_GT(ball.transform().position().x, 0.15f);
    EXPECT_EQ(body.angularVelocity(), Vec3(0));
}

// A collider belongs to the body on its object while both are registered, whichever came
// first, and to none once the body goes; a body made later in the freed record is not its.
TEST(PhysicsBodies, CollidersFollowTheirObjectsBodyThroughEveryOrderOfSwitching) {
    PhysicsHarness h;
    GameObject& object = h.Box({0, 0, 0}, {1, 1, 1});
    auto& sphere = object.AddComponent<SphereCollider>();
    auto& box = *object.GetComponent<BoxCollider>();
    auto& body = object.AddComponent<Rigidbody>();
    body.SetIsKinematic(true);
    GameObject& other = h.Ball({5, 0, 0});
    auto& otherBody = *other.GetComponent<Rigidbody>();
    otherBody.SetIsKinematic(true);
    // The body must not be read once it is destroyed, so the checks look at this flag before they
    // call body.enabled().
    bool destroyed = false;
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"all on", [] {}},
        {"box off", [&] { box.SetEnabled(false); }},
        {"body off", [&] { body.SetEnabled(false); }},
        {"box back without the body", [&] { box.SetEnabled(true); }},
        {"body back after both colliders", [&] { body.SetEnabled(true); }},
        {"body made dynamic", [&] { body.SetIsKinematic(false); }},
        {"body kinematic again", [&] { body.SetIsKinematic(true); }},
        {"colliders off and on under the body",
         [&] {
             sphere.SetEnabled(false);
             sphere.SetEnabled(true);
             box.SetEnabled(false);
             box.SetEnabled(true);
         }},
        {"body off, another body made in its place",
         [&] {
             // Both bodies are off before otherBody returns, so it can take the place that body
             // left; the box and sphere must still report no body.
             otherBody.SetEnabled(false);
             body.SetEnabled(false);
             otherBody.SetEnabled(true);
         }},
        {"body destroyed",
         [&] {
             // Enabled first, so that the body is destroyed while it is registered and has its
             // colliders attached.
             body.SetEnabled(true);
             Destroy(body);
             destroyed = true;
         }},
    };
    for (const auto& [what, change] : steps) {
        change();
        h.Steps(1);
        const bool bodyOn = !destroyed && body.enabled();
        for (const Collider* collider : std::initializer_list<const Collider*>{&box, &sphere})
            EXPECT_EQ(collider->attachedRigidbody(), bodyOn && collider->enabled() ? &body : nullptr) << what;
        EXPECT_EQ(other.GetComponent<SphereCollider>()->attachedRigidbody(), &otherBody) << what;
    }
}

TEST(PhysicsBodies, ABodyWithManyCollidersMeetsQueriesWithEachOneThatIsOn) {
    PhysicsHarness h;
    GameObject& comb = h.scene().CreateObject("Comb");
    std::vector<BoxCollider*> teeth;
    // The teeth are 0.5 wide and 1 apart, so a vertical ray at x = i can meet no tooth but number
    // i.
    for (int i = 0; i < 7; ++i) {
        auto& tooth = comb.AddComponent<BoxCollider>();
        tooth.SetSize({0.5f, 0.5f, 0.5f});
        tooth.SetCenter({float(i), 0, 0});
        teeth.push_back(&tooth);
    }
    auto& body = comb.AddComponent<Rigidbody>();
    body.SetUseGravity(false);
    h.Steps(1);
    auto hits = [&] {
        std::string seen;
        for (int i = 0; i < 7; ++i) {
            RaycastHit hit;
            seen += h.world().Raycast({float(i), 5, 0}, {0, -1, 0}, 10, hit) ? 'x' : '.';
        }
        return seen;
    };
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"all on", [] {}},
        {"two off",
         [&] {
             teeth[2]->SetEnabled(false);
             teeth[5]->SetEnabled(false);
         }},
        {"made kinematic", [&] { body.SetIsKinematic(true); }},
        {"one back, dynamic again",
         [&] {
             teeth[2]->SetEnabled(true);
             body.SetIsKinematic(false);
         }},
    };
    const char* expected[] = {"xxxxxxx", "xx.xx.x", "xx.xx.x", "xxxxx.x"};
    for (size_t i = 0; i < steps.size(); ++i) {
        // No step runs between the change and the rays, so the queries have to see the change at
        // once.
        steps[i].second();
        EXPECT_EQ(hits(), expected[i]) << steps[i].first;
    }
}

// Whatever joined before it, a body gathers exactly its own object's registered colliders and
// they move with it. Steps: a/b a box collider added to object A/B, r A's body added, x/y A's
// last collider disabled/enabled again, k A's body turned kinematic and back.
TEST(PhysicsBodies, ABodyGathersItsObjectsCollidersWhateverJoinedBeforeIt) {
    // Each string is run from left to right in a harness of its own. In "arba", A's second
    // collider has to join A's body although B's collider came in between. The letters x and y
    // need an a before them, and k needs an r, since they use the last collider or the body
    // without a check.
    for (const char* order : {"ar", "abr", "aar", "axr", "aaxr", "axyr", "ra", "ark", "abrk", "arba"}) {
        PhysicsHarness h;
        // Under a root of its own, which stays: fixed geometry there would not fall with A.
        GameObject& root = h.scene().CreateObject("Root");
        GameObject& a = h.scene().CreateObject("A", &root.transform());
        GameObject& b = h.scene().CreateObject("B");
        b.transform().SetPosition({10, 0, 0});
        std::vector<BoxCollider*> own, others;
        Rigidbody* body = nullptr;
        for (const char* step = order; *step; ++step) {
            switch (*step) {
            case 'a':
                own.push_back(&a.AddComponent<BoxCollider>());
                break;
            case 'b':
                others.push_back(&b.AddComponent<BoxCollider>());
                break;
            case 'r':
                body = &a.AddComponent<Rigidbody>();
                break;
            case 'x':
                own.back()->SetEnabled(false);
                break;
            case 'y':
                own.back()->SetEnabled(true);
                break;
            case 'k':
                body->SetIsKinematic(true);
                body->SetIsKinematic(false);
                break;
            }
        }
        for (const BoxCollider* collider : own)
            EXPECT_EQ(collider->attachedRigidbody(), collider->enabled() ? body : nullptr) << order;
        for (const BoxCollider* collider : others) EXPECT_EQ(collider->attachedRigidbody(), nullptr) << order;
        // Fallen well below its first place, A is met where it is, and only there.
        bool anyOn = false;
        for (const BoxCollider* collider : own) anyOn |= collider->enabled();
        // In 40 steps A falls 9.81 * 0.0004 * (40 * 41 / 2), about 3.2 m, so its old and new
        // places lie well apart. It falls without an enabled collider too, as in "axr", where the
        // ray must miss.
        h.Steps(40);
        const float y = a.transform().position().y;
        EXPECT_LT(y, -1.5f) << order;
        RaycastHit hit;
        EXPECT_EQ(h.world().Raycast({-5, y, 0}, {1, 0, 0}, 8, hit), anyOn) << order;
        // A collider left behind as fixed geometry at A's first place would be hit here.
        EXPECT_FALSE(h.world().Raycast({-5, 0, 0}, {1, 0, 0}, 8, hit)) << order;
    }
}
