/*
 * Checks when contact callbacks are sent, what their contact points say and what a callback may
 * change. A ball with a ContactRecorder typically falls on a floor, sphere or ring for some fixed
 * steps, and the recorder's counts and last contacts are compared with the geometry. Callbacks run
 * inside the step: a velocity set in one takes effect at once, while colliders and bodies switched
 * in one reach the world when the dispatch ends. A ball rests at surface height plus its radius,
 * 0.25 + 0.2 = 0.45 on the boxes.
 */
#include "PhysicsFixture.hpp"

#include <gtest/gtest.h>

using namespace rf;
using rftest::ContactRecorder;
using rftest::PhysicsHarness;

TEST(PhysicsContacts, RestingSphereEntersOnceStaysEveryStepAndExitsWhenItLeaves) {
    PhysicsHarness h;
    h.Box({0, 0, 0}, {4, 0.5f, 4}); // top at y = 0.25
    GameObject& ball = h.Ball({0.3f, 0.6f, -0.2f});
    auto& recorder = ball.AddComponent<ContactRecorder>();

    h.Steps(60);
    EXPECT_EQ(recorder.enters, 1);
    EXPECT_EQ(recorder.exits, 0);
    // 60 steps are enough to fall the 0.15 m and settle, so from here the count must grow by
    // exactly one a step.
    const int staysAtRest = recorder.stays;
    h.Steps(10);
    EXPECT_EQ(recorder.stays, staysAtRest + 10) << "a resting contact reports every step";
    ASSERT_FALSE(recorder.lastContacts.empty());
    for (const ContactPoint& c : recorder.lastContacts) {
        EXPECT_NEAR(c.point.y, 0.25f, 1e-4f) << "contact points lie on the box's top face";
        EXPECT_NEAR(c.point.x, 0.3f, 1e-3f);
        EXPECT_NEAR(c.normal.y, 1.0f, 1e-4f);
    }
    EXPECT_NEAR(ball.transform().position().y, 0.45f, 0.012f);
    EXPECT_EQ(recorder.lastOther.Get()->name(), "Box");

    // At 8 m/s the ball rises about 0.16 m a step, so it is clear of the floor within three steps
    // and must send one exit and no new enter.
    ball.GetComponent<Rigidbody>()->SetVelocity({0, 8, 0});
    h.Steps(3);
    EXPECT_EQ(recorder.enters, 1);
    EXPECT_EQ(recorder.exits, 1);
}

TEST(PhysicsContacts, ContactPointsLieOnTheOtherSurfaceForEveryShape) {
    PhysicsHarness h;
    GameObject& sphere = h.scene().CreateObject("Sphere");
    sphere.transform().SetPosition({-3, 0, 0});
    sphere.AddComponent<SphereCollider>().SetRadius(1.0f);
    GameObject& ring = h.scene().CreateObject("Ring");
    ring.transform().SetPosition({3, 0, 0});
    ring.AddComponent<MeshCollider>().SetMesh(rftest::RingSector(1.0f, 2.0f, -0.1f, 0.0f, -60, 60));

    struct Case {
        Vec3 start;
        std::function<float(Vec3)> surfaceError;
    };
    // The first ball starts 0.3 to the side of the sphere's centre and so touches its slanting
    // side, where a point's error is how far its distance from the centre differs from the radius
    // 1. The second falls 1.5 from the ring's centre, midway between the radii 1 and 2, onto the
    // top face at y = 0.
    const Case cases[] = {
        {{-3.3f, 1.6f, 0.2f}, [](Vec3 p) { return std::abs(glm::length(p - Vec3(-3, 0, 0)) - 1.0f); }},
        {{4.5f, 0.5f, 0.0f}, [](Vec3 p) { return std::abs(p.y); }},
    };
    for (const Case& c : cases) {
        GameObject& ball = h.Ball(c.start);
        auto& recorder = ball.AddComponent<ContactRecorder>();
        h.Steps(20);
        ASSERT_GE(recorder.enters, 1);
        ASSERT_FALSE(recorder.lastContacts.empty());
        for (const ContactPoint& p : recorder.lastContacts) EXPECT_LT(c.surfaceError(p.point), 1e-3f);
        Destroy(ball);
        h.Steps(1);
    }
}

TEST(PhysicsContacts, VelocitySetOnFirstContactIsWhatTheNextStepIntegrates) {
    PhysicsHarness h;
    h.Box({0, 0, 0}, {4, 0.5f, 4});
    GameObject& ball = h.Ball({0, 1.0f, 0});
    auto& body = *ball.GetComponent<Rigidbody>();
    auto& recorder = ball.AddComponent<ContactRecorder>();
    Vec3 atContact{0};
    recorder.onEnter = [&](const Collision&) {
        body.SetVelocity({0, 10, 0});
        atContact = ball.transform().position();
    };
    // Stops on the step that sent the enter, so no further step runs between the callback and the
    // checks; the limit of 100 ends the loop if no contact comes.
    for (int i = 0; i < 100 && recorder.enters == 0; ++i) h.Steps(1);
    ASSERT_EQ(recorder.enters, 1);
    EXPECT_FLOAT_EQ(body.velocity().y, 10.0f) << "a set takes effect at once";
    h.Steps(1);
    const float dt = h.engine.time().fixedDeltaTime;
    // Gravity is added first and the new velocity then moves the ball: 10 - 9.81 * 0.02 = 9.8038
    // m/s, a rise of about 0.196 m.
    const float expected = 10.0f - 9.81f * dt;
    EXPECT_FLOAT_EQ(body.velocity().y, expected);
    EXPECT_NEAR(ball.transform().position().y - atContact.y, expected * dt, 1e-5f);
}

TEST(PhysicsContacts, DisabledColliderGivesNoContactsAndItsBodyStillFalls) {
    PhysicsHarness h;
    h.Box({0, 0, 0}, {4, 0.5f, 4});
    GameObject& ball = h.Ball({0, 1.0f, 0});
    ball.GetComponent<SphereCollider>()->SetEnabled(false);
    auto& recorder = ball.AddComponent<ContactRecorder>();
    h.Steps(50);
    EXPECT_EQ(recorder.enters + recorder.stays + recorder.exits, 0);
    const float t = 50 * h.engine.time().fixedDeltaTime;
    EXPECT_NEAR(ball.GetComponent<Rigidbody>()->velocity().y, -9.81f * t, 1e-3f);
    // Velocity is updated before position, so after n steps the fall is g * dt * dt * (1 + 2 + ...
    // + n). Here dt * dt is 0.0004 and the sum is 1275, a fall of about 5.0 m, which puts the ball
    // near y = -4.0, far below the floor.
    EXPECT_NEAR(ball.transform().position().y, 1.0f - 9.81f * 0.0004f * (50 * 51 / 2), 1e-3f);
}

TEST(PhysicsContacts, ExitIsSentWhenTheOtherColliderIsDisabledOrDestroyed) {
    for (bool destroy : {false, true}) {
        PhysicsHarness h;
        GameObject& floor = h.Box({0, 0, 0}, {4, 0.5f, 4});
        GameObject& ball = h.Ball({0, 0.5f, 0});
        auto& recorder = ball.AddComponent<ContactRecorder>();
        h.Steps(10);
        ASSERT_EQ(recorder.enters, 1);
        if (destroy)
            Destroy(floor);
        else
            floor.GetComponent<BoxCollider>()->SetEnabled(false);
        h.Steps(2);
        EXPECT_EQ(recorder.exits, 1) << (destroy ? "destroyed" : "disabled");
        EXPECT_EQ(recorder.enters, 1);
    }
}

TEST(PhysicsContacts, SphereRestingOnATurningKinematicRingKeepsItsContact) {
    PhysicsHarness h;
    GameObject& tower = h.scene().CreateObject("Tower");
    // The body sits on a child of the tower, so the turning has to reach it through the parent's
    // transform.
    GameObject& part = h.scene().CreateObject("Part", &tower.transform());
    part.AddComponent<MeshCollider>().SetMesh(rftest::RingSector(1.0f, 2.5f, -0.1f, 0.0f, 0, 330, 24));
    part.AddComponent<Rigidbody>().SetIsKinematic(true);
    GameObject& ball = h.Ball({0, 0.3f, 1.7f});
    auto& body = *ball.GetComponent<Rigidbody>();
    auto& recorder = ball.AddComponent<ContactRecorder>();
    for (int i = 0; i < 100 && recorder.enters == 0; ++i) h.Steps(1);
    ASSERT_EQ(recorder.enters, 1);
    const int stays = recorder.stays;
    // 120 turns of 1.5 degrees make half a turn. The contact must last through it with one stay a
    // step, and the moving mesh must give the ball no speed up or down.
    for (int i = 0; i < 120; ++i) {
        tower.transform().Rotate({0, 1.5f, 0}); // turned in the frame tick, seen by the next step
        h.Steps(1);
    }
    EXPECT_EQ(recorder.enters, 1);
    EXPECT_EQ(recorder.exits, 0);
    EXPECT_EQ(recorder.stays, stays + 120);
    EXPECT_NEAR(ball.transform().position().y, 0.2f, 0.012f);
    EXPECT_NEAR(body.velocity().y, 0.0f, 1e-4f);
}

TEST(PhysicsContacts, RegistrationChangesInsideACallbackWaitForTheDispatchToEnd) {
    using Change = std::function<void(PhysicsHarness&, GameObject & ball, GameObject & floor)>;
    struct Case {
        const char* name;
        Change change;
        // The fixed count takes in colliders that no dynamic body holds: the floor, plus the
        // ball's own when its body is kinematic or disabled. The dynamic count is of bodies, so
        // the ball still counts when its collider is off.
        int fixedAfter, dynamicAfter;
        const char* probeInside; // what a ray straight down at x = 3 hits inside the callback
        const char* probeAfter;  // and once the step is over
        bool ballFalls;
    };
    const Case cases[] = {
        {"floor collider disabled",
         [](PhysicsHarness&, GameObject&, GameObject& floor) {
             floor.GetComponent<BoxCollider>()->SetEnabled(false);
         },
         0, 1, "Floor", "", true},
        {"floor collider disabled and enabled again",
         [](PhysicsHarness&, GameObject&, GameObject& floor) {
             floor.GetComponent<BoxCollider>()->SetEnabled(false);
             floor.GetComponent<BoxCollider>()->SetEnabled(true);
         },
         1, 1, "Floor", "Floor", false},
        {"collider added",
         [](PhysicsHarness& h, GameObject&, GameObject&) {
             // The added box has its top at y = 2.5, so the ray from y = 5 meets it before the
             // floor at 0.25.
             h.Box({3, 2, 0}, {1, 1, 1}, "Added");
         },
         2, 1, "Floor", "Added", false},
        {"collider added and its object destroyed",
         [](PhysicsHarness& h, GameObject&, GameObject&) {
             Destroy(h.Box({3, 2, 0}, {1, 1, 1}, "Added"));
         },
         1, 1, "Floor", "Floor", false},
        {"ball turned kinematic",
         [](PhysicsHarness&, GameObject& ball, GameObject&) {
             ball.GetComponent<Rigidbody>()->SetIsKinematic(true);
         },
         2, 0, "Floor", "Floor", false},
        {"ball turned kinematic and back",
         [](PhysicsHarness&, GameObject& ball, GameObject&) {
             ball.GetComponent<Rigidbody>()->SetIsKinematic(true);
             ball.GetComponent<Rigidbody>()->SetIsKinematic(false);
         },
         1, 1, "Floor", "Floor", false},
        {"ball's body disabled",
         [](PhysicsHarness&, GameObject& ball, GameObject&) {
             ball.GetComponent<Rigidbody>()->SetEnabled(false);
         },
         2, 0, "Floor", "Floor", false},
        {"ball's collider disabled",
         [](PhysicsHarness&, GameObject& ball, GameObject&) {
             ball.GetComponent<SphereCollider>()->SetEnabled(false);
         },
         1, 1, "Floor", "Floor", true},
    };
    // The ray goes down at x = 3, inside the floor's half width of 4 and clear of the ball at x =
    // 0. An empty string stands for no hit.
    const auto probe = []() -> std::string {
        RaycastHit hit;
        return Physics::Raycast({3, 5, 0}, {0, -1, 0}, 10, hit) ? hit.gameObject.Get()->name() : "";
    };
    for (const Case& c : cases) {
        PhysicsHarness h;
        GameObject& floor = h.Box({0, 0, 0}, {8, 0.5f, 4}, "Floor"); // top at y = 0.25
        GameObject& ball = h.Ball({0, 0.5f, 0});
        auto& recorder = ball.AddComponent<ContactRecorder>();
        bool changed = false;
        std::string probeInside;
        recorder.onEnter = [&](const Collision&) {
            // A later enter, for example after the floor is back on, must not apply the change
            // again.
            if (changed) return;
            changed = true;
            c.change(h, ball, floor);
            probeInside = probe();
        };
        h.Steps(10);
        ASSERT_TRUE(changed) << c.name;
        EXPECT_EQ(probeInside, c.probeInside)
            << c.name << ": the world stays as it was until the dispatch ends";
        EXPECT_EQ(probe(), c.probeAfter) << c.name;
        EXPECT_EQ(h.world().stats().fixedColliders, c.fixedAfter) << c.name;
        EXPECT_EQ(h.world().stats().dynamicBodies, c.dynamicAfter) << c.name;
        h.Steps(30);
        if (c.ballFalls)
            EXPECT_LT(ball.transform().position().y, -1.0f) << c.name;
        else
            EXPECT_NEAR(ball.transform().position().y, 0.45f, 0.012f) << c.name;
    }
}

TEST(PhysicsContacts, AContactUnderWayWhenTheSceneWentEntersAnewInTheNextScenesWorld) {
    // The next scene's world is made from this one's storage, and its bodies and colliders are
    // made in the same order, so they are numbered as the last ones were: the pair the last
    // world saw last must not make the first touch in the new one a stay.
    PhysicsHarness h;
    ContactRecorder* recorder = nullptr;
    // The builder runs for each load and points recorder at the new ball. The old pointer dies
    // with its scene, so recorder is read only after the steps.
    h.engine.scenes().Register(1, "Resting", [&](Scene&) {
        h.Box({0, 0, 0}, {4, 0.5f, 4});
        // At 0.44 the ball starts 0.01 deep in the floor, so it touches from the start and at
        // least 15 of the 20 steps can be stays.
        recorder = &h.Ball({0, 0.44f, 0}).AddComponent<ContactRecorder>();
    });
    for (int load = 0; load < 3; ++load) {
        h.engine.scenes().LoadScene(1);
        h.Steps(20);
        EXPECT_EQ(recorder->enters, 1) << "load " << load;
        EXPECT_EQ(recorder->exits, 0) << "load " << load;
        EXPECT_GE(recorder->stays, 15) << "load " << load;
    }
}
