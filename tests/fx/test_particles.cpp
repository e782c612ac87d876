// Particle systems advanced by FxModule on game time.
#include "platform/fx/FxModule.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/RenderModule.hpp"
#include "support/EngineHarness.hpp"

#include <gtest/gtest.h>

namespace {

// Steps an engine frame by frame and checks what particle systems emit, when they end, what
// billboards they hand to the renderer, which random stream they draw from and how their arrays
// are reused. The effects module is built on the render module, so render is declared first, and
// the destructor takes both off the engine before the members go. Tests set a system up before the
// first step and then advance time; values set after Play still shape the first burst, because it
// comes out during a step. The fixed seed makes a run repeatable.
struct ParticleFixture : ::testing::Test {
    rftest::EngineHarness harness;
    rf::RenderModule render;
    rf::FxModule fx{&render};

    ParticleFixture() {
        harness.engine.AddModule(&fx);
        harness.engine.AddModule(&render);
        rf::Random::InitState(7);
    }
    ~ParticleFixture() override {
        harness.engine.RemoveModule(&render);
        harness.engine.RemoveModule(&fx);
    }

    // A one-shot: a burst of `count` at the start, no rate, fixed lifetime.
    rf::ParticleSystem& OneShot(const char* name, int count, float lifetime,
                                rf::Transform* parent = nullptr) {
        rf::GameObject& object = harness.scene().CreateObject(name, parent);
        auto& system = object.AddComponent<rf::ParticleSystem>();
        system.looping = false;
        system.duration = 0.5f;
        system.rateOverTime = 0;
        system.startLifetime = lifetime;
        system.bursts = {{0.0f, count}};
        system.Play(false);
        return system;
    }
    // Turns seconds into frames at 60 a second. Adding 0.5 rounds to the nearest frame, so a
    // product that lands just under a whole number is not cut short: 0.8 gives 48 frames and 0.25
    // gives 15.
    void Seconds(double seconds) { harness.Step(int(seconds * 60.0 + 0.5)); }
};

TEST_F(ParticleFixture, BurstLivesItsLifetimeThenTheOneShotStops) {
    auto& system = OneShot("Splash", 12, 1.0f);
    harness.Step();
    EXPECT_EQ(system.particleCount(), 12u);
    EXPECT_TRUE(system.isPlaying());
    // With the first step this makes 49 frames, about 0.82 s: past the 0.5 s duration but inside
    // the 1 s lifetime, so live particles alone keep the system playing.
    Seconds(0.8);
    EXPECT_EQ(system.particleCount(), 12u); // the burst fires once, not every frame
    EXPECT_TRUE(system.isPlaying());
    // 67 frames in total, about 1.12 s, is past the lifetime of particles born in the first frame.
    Seconds(0.3);
    EXPECT_EQ(system.particleCount(), 0u);
    EXPECT_FALSE(system.isPlaying());
    EXPECT_FALSE(system.IsAlive());
    // A finished system is still a live component: lookups must find it.
    EXPECT_EQ(system.gameObject().GetComponent<rf::ParticleSystem>(), &system);
}

TEST_F(ParticleFixture, RateEmitsPerSecondOfGameTimeAndHonoursTheCap) {
    rf::GameObject& object = harness.scene().CreateObject("Fountain");
    auto& system = object.AddComponent<rf::ParticleSystem>(); // plays on awake, loops
    system.rateOverTime = 30;
    // Far longer than the test runs, so no particle dies and the count equals what was emitted.
    system.startLifetime = 100;
    Seconds(1.0);
    EXPECT_NEAR(double(system.particleCount()), 30.0, 1.0);

    // At scale 0 the next 60 frames add no game time, so a rate driven by real time or by frames
    // would show up as about 60 particles.
    rf::Time::SetTimeScale(0);
    Seconds(1.0);
    EXPECT_NEAR(double(system.particleCount()), 30.0, 1.0);
    // The scale is static state shared with whatever runs next, so it goes back to 1.
    rf::Time::SetTimeScale(1);

    system.maxParticles = 40;
    // Drops the 30 particles already out, so the count below comes from the new run: 3 s at 30 a
    // second would give 90, and the cap holds it at 40.
    system.Clear();
    system.Stop();
    system.Play();
    Seconds(3.0);
    EXPECT_EQ(system.particleCount(), 40u);
}

TEST_F(ParticleFixture, StopEndsEmissionButParticlesRunOut) {
    rf::GameObject& object = harness.scene().CreateObject("Trail");
    auto& system = object.AddComponent<rf::ParticleSystem>();
    system.rateOverTime = 60;
    system.startLifetime = 0.5f;
    Seconds(0.25);
    // Stops the test here if nothing was emitted, since the IsAlive check after Stop needs live
    // particles to mean something.
    ASSERT_GT(system.particleCount(), 0u);
    system.Stop();
    EXPECT_FALSE(system.isPlaying());
    EXPECT_TRUE(system.IsAlive()); // live particles remain
    // 36 frames outlast the 0.5 s lifetime even of a particle born just before Stop.
    Seconds(0.6);
    EXPECT_EQ(system.particleCount(), 0u);
    EXPECT_FALSE(system.IsAlive());
}

TEST_F(ParticleFixture, IsAliveWithChildrenWaitsForTheLongestChild) {
    auto& root = OneShot("Effect", 4, 0.2f);
    auto& child = OneShot("Sparks", 4, 1.0f, &root.transform());
    auto& hiddenChild = OneShot("Hidden", 4, 5.0f, &root.transform());
    hiddenChild.gameObject().SetActive(false); // inactive children never run, so never count
    // Even an explicit Play on the inactive child must not make it count.
    hiddenChild.Play(false);
    harness.Step();
    // 31 frames, about 0.52 s: the root's 0.2 s particles are gone while the child's 1 s particles
    // still live.
    Seconds(0.5);
    EXPECT_FALSE(root.IsAlive(false));
    EXPECT_TRUE(root.IsAlive(true));
    EXPECT_TRUE(child.IsAlive());
    // Now about 1.12 s, so the child is done too. Had the hidden child counted, its 5 s lifetime
    // would still hold the effect alive.
    Seconds(0.6);
    EXPECT_FALSE(root.IsAlive(true));

    // Play with children restarts the whole effect.
    root.Play(true);
    EXPECT_TRUE(root.isPlaying());
    EXPECT_TRUE(child.isPlaying());
}

TEST_F(ParticleFixture, StopActionsRunOnceAfterTheLastParticle) {
    auto& disabling = OneShot("Disable", 3, 0.2f);
    // Set after Play has been called, so the action has to be read when the system stops, not when
    // it starts.
    disabling.stopAction = rf::ParticleStopAction::Disable;
    auto& calling = OneShot("Callback", 3, 0.2f);
    int calls = 0;
    calling.stopAction = rf::ParticleStopAction::Callback;
    calling.onStopped = [&](rf::ParticleSystem& system) {
        ++calls;
        EXPECT_EQ(&system, &calling);
    };
    // Runs well past the 0.2 s lifetime and the 0.5 s duration, which leaves many frames in which
    // a repeated callback would raise the count above 1.
    Seconds(1.0);
    EXPECT_FALSE(disabling.gameObject().activeSelf());
    EXPECT_EQ(calls, 1);

    // Reactivating a pooled effect plays it again from the start.
    disabling.gameObject().SetActive(true);
    // Checked before a step: activation itself starts the system, and the burst follows with the
    // next frame.
    EXPECT_TRUE(disabling.isPlaying());
    harness.Step();
    EXPECT_EQ(disabling.particleCount(), 3u);
}

TEST_F(ParticleFixture, GravityAndSizeOverLifetimeShapeTheBillboards) {
    rf::GameObject& cameraObject = harness.scene().CreateObject("Camera");
    cameraObject.transform().SetPosition({0, 0, -10});
    cameraObject.AddComponent<rf::Camera>();
    auto& system = OneShot("Drop", 1, 2.0f);
    // Zero speed here and zero radius below remove the random start, which leaves gravity as the
    // one thing that moves the drop.
    system.startSpeed = 0;
    system.gravityModifier = 1;
    system.startSize = 2;
    system.sizeOverLifetimeStart = 1;
    system.sizeOverLifetimeEnd = 0;
    system.startColor = rf::Color{1, 0.5f, 0, 1};
    system.radius = 0;
    system.material = rf::Material::Create("Tint", rf::Color{1, 1, 1, 0.5f});
    system.transform().SetPosition({3, 0, 0});
    harness.Step();
    Seconds(1.0);
    ASSERT_EQ(system.particleCount(), 1u);
    const rf::Particle& particle = system.particles()[0];
    // Explicit Euler: about -9.81 * t^2 / 2 after one second.
    EXPECT_NEAR(system.WorldPosition(particle).y, -4.9, 0.25);
    const auto& billboards = render.drawList().billboards;
    ASSERT_EQ(billboards.size(), 1u);
    EXPECT_NEAR(billboards[0].position.x, 3, 0.05);
    // Start size 2 times a scale falling from 1 to 0 over 2 s: at 1 s that is 2 * 0.5 = 1. The
    // tolerance covers a frame more or less.
    EXPECT_NEAR(billboards[0].size, 1.0, 0.05); // halfway through its life
    // Start colour times material tint, channel by channel; only alpha changes, 1 * 0.5 = 0.5.
    EXPECT_EQ(billboards[0].color, (rf::Color{1, 0.5f, 0, 0.5f}));
}

TEST_F(ParticleFixture, ColourOverLifetimeTintsTheBillboardsAndAdditiveMaterialsSayHowTheyBlend) {
    harness.scene().CreateObject("Camera").AddComponent<rf::Camera>().transform().SetPosition({0, 0, -10});
    auto& system = OneShot("Ember", 1, 2.0f);
    system.startSpeed = 0;
    system.startColor = rf::Color{1, 0.8f, 0.4f, 1};
    system.colorOverLifetimeEnd = rf::Color{1, 0.5f, 0, 0}; // cools and fades out
    system.material = rf::Material::Create("Glow");
    system.material->additive = true;
    harness.Step();
    Seconds(1.0);
    const auto& billboards = render.drawList().billboards;
    ASSERT_EQ(billboards.size(), 1u);
    // Taken from the particle's real age rather than assumed to be 0.5, which is what allows the
    // tight tolerances below. At t = 0.5 green is 0.8 * 0.75 = 0.6, blue 0.2 and alpha 0.5.
    const float t = system.particles()[0].age / 2.0f;
    EXPECT_NEAR(billboards[0].color.g, 0.8f * (1 - 0.5f * t), 1e-5f);
    EXPECT_NEAR(billboards[0].color.b, 0.4f * (1 - t), 1e-5f);
    EXPECT_NEAR(billboards[0].color.a, 1 - t, 1e-5f);
    EXPECT_TRUE(billboards[0].additive);
}

TEST_F(ParticleFixture, ParticlesDrawFromTheEffectsStreamAndLeaveTheGamesAlone) {
    rf::Random::InitState(42);
    // Copies of both streams, taken before any particle is born. Drawing once from a copy and once
    // from the live stream shows whether the live one has moved.
    rf::RandomSource game = rf::Random::Source();
    rf::RandomSource effects = rf::Random::Effects();
    auto& system = OneShot("Confetti", 20, 3.0f);
    // A speed range and a sphere shape give the particles random values to draw; with fixed ones
    // the effects stream might not move.
    system.startSpeed = {1.0f, 4.0f};
    system.shape = rf::ParticleShape::Sphere;
    harness.Step(3);
    ASSERT_EQ(system.particleCount(), 20u);
    EXPECT_EQ(rf::Random::Source().NextU32(), game.NextU32()) << "the game's next draw is unchanged";
    EXPECT_NE(rf::Random::Effects().NextU32(), effects.NextU32()) << "the effects stream moved on";
}

TEST_F(ParticleFixture, SameSeedGivesTheSameParticles) {
    const auto run = [&](uint64_t seed) {
        // Reseeding has to reset the effects stream as well, or two runs with one seed would
        // differ.
        rf::Random::InitState(seed);
        auto& system = OneShot("Seeded", 5, 3.0f);
        system.startSpeed = {1.0f, 4.0f};
        system.shape = rf::ParticleShape::Sphere;
        harness.Step(3);
        std::vector<rf::Vec3> positions;
        for (size_t i = 0; i < system.particleCount(); ++i)
            positions.push_back(system.particles()[i].position);
        // The positions are copied out by now, so the system can go and the next run starts
        // without it.
        rf::Destroy(system.gameObject());
        return positions;
    };
    const auto first = run(42);
    EXPECT_EQ(first, run(42));
    EXPECT_NE(first, run(43));
}

// A system's array may be one a destroyed system left, shown or never shown: it plays as on a
// new array, and the arrays kept for later stay within their bound.
TEST_F(ParticleFixture, ASystemOnAnArrayLeftByAnotherPlaysAsOnANewOne) {
    struct Drawn {
        size_t count;
        std::vector<float> fields;
        bool operator==(const Drawn&) const = default;
    };
    const auto play = [&] {
        rf::Random::InitState(9);
        auto& system = OneShot("Spray", 12, 2.0f);
        system.startSpeed = {1.0f, 4.0f};
        system.startRotation = {0.0f, 90.0f};
        harness.Step(3);
        // Count and fields are compared exactly, without tolerance: 12 particles of 12 floats, so
        // a stale value left in a reused array shows up.
        Drawn drawn{system.particleCount(), {}};
        for (size_t i = 0; i < system.particleCount(); ++i) {
            const rf::Particle& p = system.particles()[i];
            drawn.fields.insert(drawn.fields.end(), {p.position.x, p.position.y, p.position.z, p.velocity.x,
                                                     p.velocity.y, p.velocity.z, p.color.r, p.color.a,
                                                     p.startSize, p.age, p.lifetime, p.rotation});
        }
        rf::Destroy(system.gameObject());
        // The step completes the destruction, and with it the array goes back to the module's
        // spares.
        harness.Step();
        return drawn;
    };
    const Drawn fresh = play();
    ASSERT_EQ(fresh.count, 12u);
    ASSERT_EQ(fx.spareParticleStorages(), 1u);
    // Left full of live particles by a looping fountain, and by one on a panel never shown.
    rf::GameObject& fountain = harness.scene().CreateObject("Fountain");
    // Asks for about 300 particles over the 30 frames below, so its array is in use when it is
    // given back.
    fountain.AddComponent<rf::ParticleSystem>().rateOverTime = 600;
    rf::GameObject& panel = harness.scene().CreateObject("Panel");
    panel.SetActive(false);
    // Under an inactive panel the system does not run, so Reserve is what gives it an array.
    harness.scene().CreateObject("Hidden", &panel.transform()).AddComponent<rf::ParticleSystem>().Reserve();
    harness.Step(30);
    // Two systems hold arrays now, one of them the spare left by the first play, so none is left
    // over.
    ASSERT_EQ(fx.spareParticleStorages(), 0u);
    rf::Destroy(fountain);
    rf::Destroy(panel);
    harness.Step();
    EXPECT_EQ(fx.spareParticleStorages(), 2u);
    EXPECT_EQ(play(), fresh);
    EXPECT_EQ(fx.spareParticleStorages(), 2u) << "the one taken came back";

    // The bound is in bytes, not in arrays, so the check multiplies the spares kept by the size of
    // 1000 particles.
    for (int i = 0; i < 40; ++i) fx.ReturnParticleStorage(std::vector<rf::Particle>(1000));
    EXPECT_LE(fx.spareParticleStorages() * 1000 * sizeof(rf::Particle),
              rf::FxModule::kSpareParticleBytesLimit);
}

} // namespace
