// The incidental motion: the ball's limbs, the drifting clouds, and effects put away once
// played out.
#include "PlayFixture.hpp"
#include "game/effects/Limbs.hpp"
#include "game/effects/MovingCloud.hpp"
#include "game/effects/ParticleDisabler.hpp"

namespace {

using playtest::PlayWorld;

// Two unit quaternions have a dot product of the cosine of half the angle between them: for 60
// degrees it is 0.866, whose acos is 30, doubled to 60. The absolute value is needed because q and
// -q are the same rotation, and the minimum keeps rounding above 1 from giving NaN.
float DegreesBetween(rf::Quat a, rf::Quat b) {
    return 2.0f * std::acos(std::min(std::abs(glm::dot(a, b)), 1.0f)) * rf::kRad2Deg;
}

// A ball with one spine on each side and their poses, stepped by hand one physics step at a time.
struct LimbRig : PlayWorld {
    // The members are initialised in the order they are written, after the world they derive from.
    // The limbs come last because their description takes the addresses of the body, the spines
    // and the targets.
    rf::GameObject& ball = scene().CreateObject("Ball");
    rf::Rigidbody& body = ball.AddComponent<rf::Rigidbody>();
    rf::GameObject& right = scene().CreateObject("RightSpine", &ball.transform());
    rf::GameObject& left = scene().CreateObject("LeftSpine", &ball.transform());
    rf::GameObject& rightTarget = scene().CreateObject("RightTarget", &ball.transform());
    rf::GameObject& leftTarget = scene().CreateObject("LeftTarget", &ball.transform());
    game::Limbs& limbs;

    // The poses mirror each other, plus on the right and minus on the left, so one expected angle
    // serves both sides.
    explicit LimbRig(float pose = 60.0f)
        : limbs(ball.AddComponent<game::Limbs>(game::LimbsDesc{.rigid = &body,
                                                               .leftSpines = {&left},
                                                               .rightSpines = {&right},
                                                               .leftTarget = &leftTarget.transform(),
                                                               .rightTarget = &rightTarget.transform()})) {
        rightTarget.transform().SetLocalEulerAngles({0, 0, pose});
        leftTarget.transform().SetLocalEulerAngles({0, 0, -pose});
        body.SetUseGravity(false);
    }
    // Only the sign of the vertical speed matters to these tests: downward is a fall, upward is
    // not. The speed stays as set because they call FixedUpdate directly and never step the
    // physics.
    void Falling(bool falling) { body.SetVelocity({0, falling ? -3.0f : 4.0f, 0}); }
    rf::Quat Right() const { return right.transform().rotation(); }
    rf::Quat Left() const { return left.transform().rotation(); }
};

TEST(Limbs, AFallSwingsEachPieceAtMostThirteenDegreesAStepAndSettlesExactlyOnItsPose) {
    LimbRig rig;
    rig.Falling(true);
    const rf::Quat pose = rig.rightTarget.transform().rotation();
    int steps = 0;
    // The loop ends only on exact equality, so it also proves that the last step lands on the pose
    // and does not merely come close. The limit of 20 keeps a piece that never arrives from
    // hanging the test.
    while (rig.Right() != pose && steps < 20) {
        const rf::Quat before = rig.Right();
        rig.limbs.FixedUpdate();
        EXPECT_LE(DegreesBetween(before, rig.Right()), 13.0f + 1e-3f) << "step " << steps;
        ++steps;
    }
    // Each step turns 650 * 0.02 = 13 degrees. Four steps make 52, and the fifth covers the last 8
    // without overshooting.
    EXPECT_EQ(steps, 5) << "60 degrees at 650 per second in 0.02 s steps";
    EXPECT_EQ(rig.Left(), rig.leftTarget.transform().rotation());
    // Further steps at the pose leave it exactly there, with no drift from interpolating.
    for (int i = 0; i < 10; ++i) rig.limbs.FixedUpdate();
    EXPECT_EQ(rig.Right(), pose);
    EXPECT_FALSE(game::Limbs::isRotate) << "the stop test reads a quaternion component: it never passes";
}

// Each row takes one step of 13 degrees from 30: out to 43, back to 17, or both in the same step
// and so 30 again. The swing depends on the fall and on isRotate, the return on collided alone.
TEST(Limbs, PhasesFollowTheFallAndTheBallsLandingFlag) {
    struct Case {
        const char* name;
        bool falling, isRotate, collided;
        float rightDegrees; // from rest after one step from a right piece 30 degrees out
        bool collidedAfter;
    };
    const Case cases[] = {
        {"rising, nothing to do", false, false, false, 30, false},
        {"falling: swings out", true, false, false, 43, false},
        {"swing switched off", true, true, false, 30, false},
        {"landed: comes back", false, false, true, 17, true},
        {"both: out, then back", true, false, true, 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A pose of 90 leaves room for a full step outward from 30, so the pose does not cut the
        // 43 short.
        LimbRig rig(90.0f);
        rig.right.transform().SetRotation(rf::EulerToQuat({0, 0, 30}));
        rig.left.transform().SetRotation(rf::EulerToQuat({0, 0, -30}));
        rig.Falling(c.falling);
        // Both flags are static and shared by all limbs, so every row sets both, or it would
        // inherit them from the row before.
        game::Limbs::isRotate = c.isRotate;
        game::Limbs::collided = c.collided;
        rig.limbs.FixedUpdate();
        EXPECT_NEAR(DegreesBetween(rig.Right(), rf::QuatIdentity()), c.rightDegrees, 1e-2f);
        EXPECT_NEAR(DegreesBetween(rig.Left(), rf::QuatIdentity()), c.rightDegrees, 1e-2f);
        EXPECT_EQ(game::Limbs::collided, c.collidedAfter) << "cleared only at rest";
    }
}

TEST(Limbs, TheReturnEndsAtRestAndClearsTheLandingFlag) {
    LimbRig rig;
    rig.Falling(true);
    for (int i = 0; i < 5; ++i) rig.limbs.FixedUpdate();
    // The fall has to end first. While falling, each step would swing out as far as it comes back,
    // as in the last row of the phases test, and rest would never be reached.
    rig.Falling(false);
    game::Limbs::collided = true;
    int steps = 0;
    // The flag is the loop's condition, so five steps mean it is cleared in the very step that
    // reaches rest: four of 13 degrees and one of 8.
    while (game::Limbs::collided && steps < 20) {
        rig.limbs.FixedUpdate();
        ++steps;
    }
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(rig.Right(), rf::QuatIdentity());
    EXPECT_EQ(rig.Left(), rf::QuatIdentity());
}

// A cloud under a parent moved off the origin, so world and local coordinates differ.
struct CloudRig : PlayWorld {
    rf::GameObject& parent = scene().CreateObject("Rig");
    rf::GameObject& object = scene().CreateObject("Cloud", &parent.transform());
    // World coordinates are the local ones plus (2, -10, 0). A limit checked in the wrong space
    // therefore shows up in the tests.
    CloudRig() { parent.transform().SetPosition({2, -10, 0}); }
    game::MovingCloud& Add(const game::MovingCloudDesc& desc) {
        return object.AddComponent<game::MovingCloud>(desc);
    }
    rf::Vec3 Local() const { return object.transform().localPosition(); }
};

TEST(MovingCloud, DriftsSidewaysAndRisesOnlyWhileTheScreenIsHeld) {
    CloudRig rig;
    rig.object.transform().SetLocalPosition({0, 1, 5});
    // The limits are far beyond the distance travelled, so no wrap disturbs the measured drift.
    rig.Add({.speedX = 0.6f, .speedY = 1.2f, .minX = -100, .maxX = 100, .minY = -100, .maxY = 100});
    // The start is read after this step, so that the 60 frames measured below are all ordinary
    // ones.
    rig.Step(); // created, and its first frame
    const rf::Vec3 start = rig.Local();
    rig.Step(60);
    EXPECT_NEAR(rig.Local().x - start.x, 0.6f * 60 * rf::Time::deltaTime(), 1e-3f);
    EXPECT_FLOAT_EQ(rig.Local().y, start.y) << "no touch: no rise";
    EXPECT_FLOAT_EQ(rig.Local().z, 5.0f);

    // Nothing releases the touch, so it is held through all 30 frames. The sideways drift has to
    // go on at the same speed meanwhile.
    rig.harness.engine.input().PushDown({10, 10});
    const rf::Vec3 held = rig.Local();
    rig.Step(30);
    EXPECT_NEAR(rig.Local().y - held.y, 1.2f * 30 * rf::Time::deltaTime(), 1e-3f);
    EXPECT_NEAR(rig.Local().x - held.x, 0.6f * 30 * rf::Time::deltaTime(), 1e-3f);
}

TEST(MovingCloud, WrapsSidewaysInWorldXAndUpwardInLocalY) {
    CloudRig rig;
    // World x = local x + 2 under the rig: past world x 4.9 it comes back to world x -4.
    rig.object.transform().SetLocalPosition({2.5f, 2, 7});
    // The cloud starts at world x 4.5 and moves 0.05 a frame, so it passes 4.9 after about 8
    // frames. It rises by 2/60 a frame and needs about 30 to go from local y 2 to 3. In world
    // terms its y is about -8, far from that limit, so a wrap upward proves that the local y is
    // used.
    rig.Add({.speedX = 3.0f, .speedY = 2.0f, .minX = -4, .maxX = 4.9f, .minY = -2, .maxY = 3.0f});
    rig.harness.engine.input().PushDown({10, 10});
    bool wrappedX = false, wrappedY = false;
    for (int frame = 0; frame < 60 && !(wrappedX && wrappedY); ++frame) {
        const rf::Vec3 before = rig.Local();
        rig.Step();
        const rf::Vec3 world = rig.object.transform().position();
        // The cloud only drifts to the right, so a smaller world x than before can only be a wrap.
        // Adding 2 turns the earlier local x into world x.
        if (world.x < before.x + 2.0f) {
            // A second wrap would be wrong here: from -4 back to 4.9 takes about 178 frames at
            // this speed, and the loop runs 60 at most.
            EXPECT_FALSE(wrappedX);
            EXPECT_FLOAT_EQ(world.x, -4.0f) << "jumped back in world x";
            EXPECT_NEAR(before.x + 2.0f, 4.9f, 3.0f / 60.0f + 1e-4f) << "only once past maxX";
            wrappedX = true;
        }
        if (rig.Local().y < before.y) {
            EXPECT_FALSE(wrappedY);
            EXPECT_FLOAT_EQ(rig.Local().y, -2.0f) << "jumped back in local y";
            wrappedY = true;
        }
        EXPECT_FLOAT_EQ(rig.Local().z, 7.0f) << "depth kept";
    }
    EXPECT_TRUE(wrappedX);
    EXPECT_TRUE(wrappedY);
}

// An effect of a root system and one child system with a disabler on the root.
struct EffectRig : PlayWorld {
    // Neither white nor opaque, so the reset to white can be seen.
    std::shared_ptr<rf::Material> material = rf::Material::Create("Tinted", {1, 0, 0, 0.5f});
    rf::GameObject& root = scene().CreateObject("Effect");
    rf::ParticleSystem& rootSystem = Shot(root, 0.2f);
    rf::GameObject& child = scene().CreateObject("Child", &root.transform());
    rf::ParticleSystem& childSystem = Shot(child, 0.55f);

    EffectRig() {
        // Added in the constructor body, when both particle systems already exist below the root.
        root.AddComponent<game::ParticleDisabler>(game::ParticleDisablerDesc{.childMat = material});
    }
    // One burst of three at time zero and nothing after it, so the system's last particle dies
    // once the given lifetime has passed.
    static rf::ParticleSystem& Shot(rf::GameObject& object, float lifetime) {
        auto& system = object.AddComponent<rf::ParticleSystem>();
        system.looping = false;
        system.duration = 0.05f;
        system.rateOverTime = 0;
        system.startLifetime = lifetime;
        system.bursts = {{0.0f, 3}};
        return system;
    }
    // Frames of 1/60 s of game time (the play world's time scale is 1).
    void Seconds(float seconds) { Step(int(seconds * 60.0f + 0.5f)); }
};

TEST(ParticleDisabler, PutsTheEffectAwayOnlyOnceEveryParticleBelowItIsGone) {
    EffectRig rig;
    rig.Step();
    EXPECT_EQ(rig.material->GetColor(rf::Material::kColor), rf::Color::White()) << "reset when shown";
    // About 0.42 s in: the root's particles died at 0.2, the child's live until 0.55. A check of
    // the root alone would put the effect away too early.
    rig.Seconds(0.4f);
    EXPECT_FALSE(rig.rootSystem.IsAlive(false));
    EXPECT_TRUE(rig.root.activeSelf()) << "the child's particles still live";
    rig.Seconds(0.35f); // the child's last particle dies at 0.55 s; the next check is by 0.7 s
    EXPECT_FALSE(rig.root.activeSelf());

    // Shown again: a fresh check, the material white again.
    rig.material->SetColor(rf::Material::kColor, {0, 0, 1, 1});
    rig.root.SetActive(true);
    EXPECT_EQ(rig.material->GetColor(rf::Material::kColor), rf::Color::White());
    // Showing the effect again also restarts the burst, so the child's particles once more outlive
    // this 0.3 s and the root has to stay.
    rig.Seconds(0.3f);
    EXPECT_TRUE(rig.root.activeSelf());
    rig.Seconds(0.5f);
    EXPECT_FALSE(rig.root.activeSelf());
}

TEST(ParticleDisabler, AnEffectStillEmittingStaysActive) {
    EffectRig rig;
    rig.childSystem.looping = true;
    rig.childSystem.rateOverTime = 0; // emitting, though it has nothing out at times
    rig.Seconds(3.0f);
    EXPECT_TRUE(rig.root.activeSelf());
    // Stopping ends the emission but leaves the particles already out to live up to 0.55 s. The
    // 0.7 s below leaves time for them and for the next check.
    rig.childSystem.Stop(false);
    rig.Seconds(0.7f);
    EXPECT_FALSE(rig.root.activeSelf());
}

} // namespace
