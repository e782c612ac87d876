/*
 * Checks that moving spheres stop at thin surfaces, that ray and sphere queries report the nearest
 * hit, and that a step's cost stays small in a large scene. Most tests build a fresh harness,
 * place colliders and a ball, run fixed steps, and then read the ball's position, its recorded
 * contacts or the world's stats. The last one uses no world: it calls the mesh sweep directly and
 * compares it with a plain loop over the triangles. No state passes from one test to another, and
 * expected heights follow from a surface's top plus the ball's radius.
 */
#include "PhysicsFixture.hpp"
#include "platform/physics/Geometry.hpp"
#include "platform/physics/detail/NarrowPhase.hpp"

#include <gtest/gtest.h>

using namespace rf;
using rftest::ContactRecorder;
using rftest::PhysicsHarness;

TEST(PhysicsSweeps, FastSphereNeverPassesThroughAThinCollider) {
    struct Case {
        float speed, thickness, step;
        bool mesh;
        Vec3 direction;
    };
    // The loops give 80 cases. The hardest moves 3 units in one step, 60 times 0.05, against a
    // plate 0.1 thick, so looking only at the end positions would miss the plate.
    std::vector<Case> cases;
    for (float speed : {1.0f, 10.0f, 30.0f, 45.0f, 60.0f})
        for (float thickness : {0.1f, 0.25f})
            for (float step : {0.02f, 0.05f})
                for (bool mesh : {false, true})
                    for (Vec3 direction : {Vec3(0, -1, 0), glm::normalize(Vec3(0.6f, -1, 0.3f))})
                        cases.push_back({speed, thickness, step, mesh, direction});
    for (const Case& c : cases) {
        PhysicsHarness h;
        h.engine.time().fixedDeltaTime = c.step;
        GameObject& plate = h.scene().CreateObject("Plate");
        if (c.mesh)
            plate.AddComponent<MeshCollider>().SetMesh(
                rftest::RingSector(0.3f, 3.0f, -c.thickness, 0, 0, 359, 36));
        else
            plate.AddComponent<BoxCollider>().SetSize({6, c.thickness, 6});
        // The mesh has its top at local 0 while the box is centred. Raising the mesh by half the
        // thickness puts both tops at the same height, 0.05 for a thickness of 0.1.
        plate.transform().SetPosition({0, c.mesh ? c.thickness * 0.5f : 0, 0});
        // Start just above the plate, offset so the path crosses it away from any edge.
        const Vec3 target{1.6f, c.thickness * 0.5f, 0.4f};
        // Straight down, the ball of radius 0.2 starts 0.15 clear of the plate. The slowest case
        // covers 0.16 in eight steps of 0.02, just enough to touch.
        GameObject& ball = h.Ball(target - c.direction * 0.35f);
        auto& body = *ball.GetComponent<Rigidbody>();
        body.SetUseGravity(false);
        body.SetVelocity(c.direction * c.speed);
        auto& recorder = ball.AddComponent<ContactRecorder>();
        h.Step(8, double(c.step));
        const std::string label = "speed " + std::to_string(c.speed) + " thickness " +
                                  std::to_string(c.thickness) + " step " + std::to_string(c.step) +
                                  (c.mesh ? " mesh" : " box");
        EXPECT_GT(ball.transform().position().y, c.thickness * 0.5f + 0.19f) << label;
        // One enter also rules out a ball that leaves the plate and lands again.
        EXPECT_EQ(recorder.enters, 1) << label;
    }
}

TEST(PhysicsSweeps, SphereTouchingASurfaceAndDrivenIntoItStaysOnTop) {
    // The ball rests on a thin part, then is driven straight down at full speed.
    PhysicsHarness h;
    h.Box({0, 0, 0}, {4, 0.1f, 4});
    GameObject& ball = h.Ball({0, 0.3f, 0});
    h.Steps(10);
    auto& body = *ball.GetComponent<Rigidbody>();
    for (int i = 0; i < 20; ++i) {
        // Set again before each step, because the contact takes the speed away. Each sweep then
        // begins with the ball already at the surface.
        body.SetVelocity({0, -60, 0});
        h.Steps(1);
        // The ball rests at 0.05 + 0.2 = 0.25, which leaves 0.01 for sinking in.
        ASSERT_GT(ball.transform().position().y, 0.24f) << "step " << i;
    }
}

TEST(PhysicsQueries, RaycastAndSphereCastReportTheNearestHit) {
    PhysicsHarness h;
    GameObject& ring = h.scene().CreateObject("Ring");
    ring.transform().SetPosition({0, -2, 0});
    ring.AddComponent<MeshCollider>().SetMesh(rftest::RingSector(1, 2.5f, -0.2f, 0, -30, 30));
    h.Box({1.8f, -5, 0}, {2, 1, 2}, "Lower");
    h.Steps(1);

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({1.8f, 1, 0}, {0, -1, 0}, 100, hit));
    EXPECT_EQ(hit.gameObject.Get(), &ring);
    EXPECT_NEAR(hit.distance, 3.0f, 1e-4f);
    EXPECT_NEAR(hit.point.y, -2.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    EXPECT_FALSE(Physics::Raycast({1.8f, 1, 0}, {0, -1, 0}, 2.5f, hit)) << "beyond maxDistance";

    // No step or SyncTransforms follows the turn, so the query itself must see the ring's new
    // pose.
    ring.transform().Rotate({0, 90, 0}); // the sector turns away: the ray now reaches the box
    ASSERT_TRUE(Physics::Raycast({1.8f, 1, 0}, {0, -1, 0}, 100, hit));
    EXPECT_EQ(hit.gameObject.Get()->name(), "Lower");
    EXPECT_NEAR(hit.distance, 5.5f, 1e-4f);

    ASSERT_TRUE(Physics::SphereCast({1.8f, 1, 0}, 0.2f, {0, -1, 0}, hit, 100));
    EXPECT_EQ(hit.gameObject.Get()->name(), "Lower");
    // The distance is the centre's path, from y = 1 to -4.3, one radius above the box's top; the
    // hit point lies on the box itself.
    EXPECT_NEAR(hit.distance, 5.3f, 1e-4f);
    EXPECT_NEAR(hit.point.y, -4.5f, 1e-4f);
}

TEST(PhysicsBroadPhase, ATallTowerCostsOnlyThePartsNearTheBall) {
    PhysicsHarness h;
    GameObject& tower = h.scene().CreateObject("Tower");
    const auto sector = rftest::RingSector(0.6f, 2.0f, -0.1f, 0, 0, 30, 4);
    for (int ring = 0; ring < 400; ++ring) {
        GameObject& r = h.scene().CreateObject("Ring", &tower.transform());
        r.transform().SetLocalPosition({0, -0.5f * float(ring), 0});
        r.transform().SetLocalRotation(AngleAxis(5.0f * float(ring), {0, 1, 0}));
        for (int p = 0; p < 12; ++p) {
            GameObject& part = h.scene().CreateObject("Part", &r.transform());
            part.transform().SetLocalRotation(AngleAxis(30.0f * float(p), {0, 1, 0}));
            part.AddComponent<MeshCollider>().SetMesh(sector);
            part.AddComponent<Rigidbody>().SetIsKinematic(true);
        }
    }
    // Ring 100 lies at y = -50, so the ball starts 0.05 above its resting height of -49.85, with
    // many rings above and below it.
    GameObject& ball = h.Ball({0, -50.0f + 0.2f, 1.3f}, 0.15f);
    auto& recorder = ball.AddComponent<ContactRecorder>();
    int worst = 0;
    for (int i = 0; i < 100; ++i) {
        tower.transform().Rotate({0, 2, 0});
        h.Steps(1);
        worst = std::max(worst, h.world().stats().narrowTests);
        // The parts turn under the ball: it hands over from part to part but stays on the ring.
        if (i > 20) {
            // More enters than exits means that at least one contact is open after the step, even
            // while one part gives way to the next.
            ASSERT_GT(recorder.enters, recorder.exits) << "step " << i;
        }
    }
    EXPECT_EQ(h.world().stats().fixedColliders, 4800);
    // The limit holds for the worst step, out of 4800 colliders that all turn with the root.
    EXPECT_LT(worst, 60);
    EXPECT_NEAR(ball.transform().position().y, -49.85f, 0.012f);
    EXPECT_NEAR(ball.transform().position().x, 0.0f, 1e-3f)
        << "turning parts under a ball do not push it sideways";
}

// A mesh sweep passes over triangles it cannot reach sooner than its best hit so far; that must
// never change which hit it reports. Each sweep is checked against every triangle tried in turn.
TEST(PhysicsSweeps, MeshSweepReportsTheHitEveryTriangleTriedInTurnWould) {
    const auto mesh = rftest::RingSector(0.3f, 3.0f, -0.25f, 0, 0, 300, 24);
    struct Pose {
        Vec3 position, scale;
        float turn;
    };
    const Pose poses[] = {
        {{0, 0, 0}, {1, 1, 1}, 0}, {{0.5f, -1, 2}, {2, 0.5f, 1.5f}, 37}, {{40, 12, -30}, {1, 1, 1}, 200}};
    uint32_t seed = 12345;
    // Repeatable numbers from a fixed seed, which wraps at 32 bits. Dropping the low 8 bits leaves
    // 24, which a float holds exactly: a value of 8388608 is half of the range, so next(-4, 4)
    // gives 0.
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(seed >> 8) / float(1u << 24);
    };
    int hits = 0;
    for (const Pose& pose : poses) {
        const Mat4 toWorld = PoseMatrix(
            pose.position, glm::angleAxis(glm::radians(pose.turn), glm::normalize(Vec3(0.3f, 1, 0.2f))),
            pose.scale);
        const Mat4 toLocal = glm::inverse(toWorld);
        // The view only points at the mesh and the two matrices, so they must outlive it.
        physics::ShapeView shape;
        shape.kind = Collider::Shape::Mesh;
        shape.mesh = mesh.get();
        shape.toWorld = &toWorld;
        shape.toLocal = &toLocal;
        for (int i = 0; i < 400; ++i) {
            // Starts round the mesh (some touching it), long and short moves, straight down or any way.
            const Vec3 start = pose.position + Vec3(next(-4, 4), next(-2, 2), next(-4, 4));
            const Vec3 move =
                i % 3 == 0 ? Vec3(0, -next(0, 4), 0) : Vec3(next(-3, 3), next(-3, 3), next(-3, 3));
            const float radius = next(0.05f, 0.6f);
            geom::SweepHit expected;
            expected.t = 2.0f;
            bool expectedAny = false;
            // The reference works in world space and skips nothing. The strict comparison lets the
            // earlier triangle win a tie.
            for (int t = 0; t < mesh->triangleCount(); ++t) {
                Vec3 a, b, c;
                mesh->Triangle(t, a, b, c);
                geom::SweepHit hit;
                if (geom::SweepSphereTriangle(start, move, radius, physics::Point(toWorld, a),
                                              physics::Point(toWorld, b), physics::Point(toWorld, c), hit) &&
                    hit.t < expected.t) {
                    expected = hit;
                    expectedAny = true;
                }
            }
            geom::SweepHit found;
            found.t = 2.0f;
            const bool any = physics::SweepSphere(start, move, radius, shape, found);
            ASSERT_EQ(any, expectedAny) << "sweep " << i;
            if (!any) continue;
            ++hits;
            // Compared without tolerance: the mesh sweep must pick the same triangle, ties
            // included, and reach the very same floats.
            EXPECT_EQ(found.t, expected.t) << "sweep " << i;
            EXPECT_EQ(found.point, expected.point) << "sweep " << i;
            EXPECT_EQ(found.normal, expected.normal) << "sweep " << i;
        }
    }
    EXPECT_GT(hits, 100); // the table reaches the mesh often enough to mean something
}
