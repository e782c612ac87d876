// The ball through a real physics scene: first-contact outcomes, overpower timing, taps.
#include "PlayFixture.hpp"
#include "content/Effects.hpp"
#include "game/effects/SoundManager.hpp"
#include "game/play/CameraShake.hpp"
#include "game/services/ShowLogFireBase.hpp"
#include "platform/services/Haptics.hpp"

namespace {

using playtest::PlayFixture;
using playtest::PlayWorld;

// What the contact probe saw.
struct Seen {
    int contacts = 0;
    float firstVelocityY = 0;
    bool firstBounced = false;
    int firstBreaks = 0;
    // -1 marks that no contact has been seen, as a real fill cannot be negative.
    float lastProgress = -1;
    game::Player* player = nullptr;
};
// Shared by the probe and the tests, since the engine builds the probe. MakeWatchedBall resets it
// for each ball; the player pointer is good only as long as that ball's world.
Seen seen;

// Added after the ball's controller, it sees every first contact once the ball has handled it.
struct ContactProbe : rf::Behaviour<ContactProbe> {
    void OnCollisionEnter(const rf::Collision&) override {
        // The post-increment lets only the first contact in, so later landings cannot overwrite
        // these values.
        if (seen.contacts++ == 0) {
            seen.firstVelocityY = seen.player->GetComponent<rf::Rigidbody>()->velocity().y;
            seen.firstBounced = game::Limbs::collided; // the limbs' landing flag, raised by a bounce
            // The counts were reset when the ball was made, so this is the number of rings broken
            // by the first contact alone.
            seen.firstBreaks = int(rf::Haptics::Count(rf::HapticImpulse::Light));
        }
        // Read on each contact. It needs a ball that has a levelSliderFill, which MakeWatchedBall
        // supplies.
        seen.lastProgress = seen.player->desc().levelSliderFill->fillAmount();
    }
};

// The ball with a progress fill of its own, as the screens give it, watched by the probe.
game::Player& MakeWatchedBall(PlayWorld& world, rf::Vec3 position) {
    rf::GameObject& progress = world.scene().CreateObject("Progress");
    game::Player& player = world.MakeBall(position, {.levelSliderFill = &progress.AddComponent<rf::Image>()});
    seen = Seen{};
    seen.player = &player;
    // Breaks are counted by their light impulses, which need a sound manager with vibration on.
    world.scene().CreateObject("SoundManager").AddComponent<game::SoundManager>();
    rf::Haptics::ResetCounts();
    // Added last, so that its callback runs after the ball's own handler and reads the result, not
    // the state before the landing.
    player.gameObject().AddComponent<ContactProbe>();
    return player;
}

// BadOverpowered uses the same dark ring as Bad; only the staged charge differs.
enum class Surface { Good, Bad, BadOverpowered, Finish };

struct Outcome {
    // The first two values come from the probe at first contact; the other three are read from the
    // player once the step with that contact is over.
    bool bounce;
    int breaks;
    bool dead;
    bool finish;
    bool tapAfter;
};

struct Case {
    bool clicked;
    bool tap;
    Surface surface;
    Outcome expected;
};

// Drops one ball in a fresh world and returns what its first contact did. The order matters: the
// world is built, one step lets it start, play begins, the press is read, and only then are the
// flags staged.
Outcome Play(const Case& c) {
    PlayWorld world;
    world.MakePool();
    if (c.surface == Surface::Finish) {
        world.MakeTower({});
        world.MakeFinish(0.0f);
    } else {
        const uint8_t kind = c.surface == Surface::Good ? 1 : 0;
        // All eight parts are of one kind, so the result does not depend on which part the ball
        // meets.
        world.MakeTower({std::vector<uint8_t>(8, kind)});
    }
    game::Player& player = MakeWatchedBall(world, {0, 0.6f, -1.3f});
    // Four is more than the two breaks the table ever expects, so no case uses up the ring count.
    player.StageRingCount(4);
    world.Step();
    player.playerState = game::PlayerState::Play;
    // A held case needs a real press in the input, so that the hold lasts through the frames of
    // the fall and not just until the pointer is next read.
    if (c.clicked) {
        world.harness.engine.input().PushDown({10, 10});
        world.Step(); // the press is read: held and pending
    }
    // Overwrites both flags. For held without a tap, this clears the pending tap that the press
    // above left behind.
    player.StagePointer(c.clicked, c.tap);
    const bool overpowered = c.surface == Surface::BadOverpowered;
    player.StageOverpower(overpowered ? 1.0f : 0.0f);
    world.StepUntil([] { return seen.contacts > 0; }, 120);
    return Outcome{seen.firstBounced, seen.firstBreaks, player.playerState == game::PlayerState::Dead,
                   player.playerState == game::PlayerState::Finish, player.HasPendingTap()};
}

// The table follows four rules. The ball bounces exactly when the pointer is not held. On a good
// ring, or a bad one while overpowered, hold and tap each break one, so both together give 2. On a
// plain bad ring either of them kills and nothing breaks. The finish always finishes, breaks
// nothing, and is the only surface that leaves a tap pending.
TEST(PlayerContact, FirstContactOutcomeTable) {
    using S = Surface;
    // bounce, breaks, dead, finish, pending tap after
    const Case cases[] = {
        {false, false, S::Good, {true, 0, false, false, false}},
        {false, false, S::Bad, {true, 0, false, false, false}},
        {false, false, S::BadOverpowered, {true, 0, false, false, false}},
        {false, false, S::Finish, {true, 0, false, true, false}},
        {false, true, S::Good, {true, 1, false, false, false}},
        {false, true, S::Bad, {true, 0, true, false, false}},
        {false, true, S::BadOverpowered, {true, 1, false, false, false}},
        {false, true, S::Finish, {true, 0, false, true, true}},
        {true, false, S::Good, {false, 1, false, false, false}},
        {true, false, S::Bad, {false, 0, true, false, false}},
        {true, false, S::BadOverpowered, {false, 1, false, false, false}},
        {true, false, S::Finish, {false, 0, false, true, false}},
        {true, true, S::Good, {false, 2, false, false, false}},
        {true, true, S::Bad, {false, 0, true, false, false}},
        {true, true, S::BadOverpowered, {false, 2, false, false, false}},
        {true, true, S::Finish, {false, 0, false, true, true}},
    };
    for (const Case& c : cases) {
        const Outcome got = Play(c);
        SCOPED_TRACE(::testing::Message()
                     << "clicked " << c.clicked << " tap " << c.tap << " surface " << int(c.surface));
        EXPECT_EQ(got.bounce, c.expected.bounce);
        EXPECT_EQ(got.breaks, c.expected.breaks);
        EXPECT_EQ(got.dead, c.expected.dead);
        EXPECT_EQ(got.finish, c.expected.finish);
        EXPECT_EQ(got.tapAfter, c.expected.tapAfter);
    }
}

TEST_F(PlayFixture, OverpowerChargesInOneAndAQuarterSecondsThenDrains) {
    rf::GameObject& bar = scene().CreateObject("Bar");
    auto& fill = scene().CreateObject("Fill", &bar.transform()).AddComponent<rf::Image>();
    game::Player& player = MakeBall({0, 50, -1.3f}, {._overpowerBar = &bar, ._overpowerFill = &fill});
    Step();
    // Hangs in the air: the charge is all that changes.
    player.GetComponent<rf::Rigidbody>()->SetIsKinematic(true);
    player.playerState = game::PlayerState::Play;
    // The charge must ignore the time scale. It grows by 0.8 per real second; scaled by 1.5 it
    // would reach 0.42 in the first 21 frames and show the bar, which appears at 0.3, too early.
    rf::Time::SetTimeScale(1.5f);

    harness.engine.input().PushDown({5, 5});
    Step(21); // 0.35 s real time: 0.28
    EXPECT_FALSE(bar.activeSelf());
    Step(2); // 0.383 s: 0.307
    EXPECT_TRUE(bar.activeSelf());
    EXPECT_NEAR(fill.fillAmount(), player.OverpowerCharge(), 1e-6f);
    // 72 frames so far: 1.2 x 0.8 = 0.96, just short of full. Four more make 1.013, which counts
    // as full.
    Step(49); // 1.2 s
    EXPECT_FALSE(player.IsOverPowered());
    Step(4); // 1.267 s
    EXPECT_TRUE(player.IsOverPowered());
    EXPECT_EQ(fill.color, (rf::Color{1, 0, 0, 1}));

    // The charge drains over 3.33 s whatever the pointer does; the bar stays up under 0.3.
    Step(150); // 2.5 s of draining, still held
    EXPECT_TRUE(player.IsOverPowered());
    // The drain is 0.3 per second, so 2.5 s leave about 0.25. That is under the level at which the
    // bar first appeared, yet it stays up while the ball is overpowered.
    EXPECT_LT(player.OverpowerCharge(), 0.3f);
    EXPECT_TRUE(bar.activeSelf());
    harness.engine.input().PushUp({5, 5});
    // 204 frames of draining in all: 3.4 x 0.3 = 1.02, so the charge is used up and held at
    // exactly 0.
    Step(54); // 3.4 s
    EXPECT_FALSE(player.IsOverPowered());
    EXPECT_EQ(player.OverpowerCharge(), 0.0f);
    // The bar is hidden in the frame after the charge has run out, hence one more step.
    Step();
    EXPECT_FALSE(bar.activeSelf());

    // Released before full, the charge drains at 0.5 per second.
    harness.engine.input().PushDown({5, 5});
    Step(30); // 0.5 s: 0.4
    harness.engine.input().PushUp({5, 5});
    Step(30); // 0.5 s: 0.15
    // 0.5 s at 0.8 gives 0.4, less 0.5 s at 0.5. The tolerance allows for the press or release
    // counting a frame early or late, as one frame of charging is 0.013.
    EXPECT_NEAR(player.OverpowerCharge(), 0.15f, 0.02f);
}

TEST_F(PlayFixture, TapReleasedBeforeLandingBreaksExactlyOneGoodRing) {
    MakePool();
    game::StackManager& stack = MakeTower(std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(8, 1)));
    game::Player& player = MakeWatchedBall(*this, {0, 1.2f, -1.3f});
    player.StageRingCount(4);
    Step();
    player.playerState = game::PlayerState::Play;
    // Press and release each get a step of their own, so the press is read first and leaves a tap
    // pending while the hold is already over at the landing.
    harness.engine.input().PushDown({5, 5});
    Step();
    harness.engine.input().PushUp({5, 5});
    Step();
    ASSERT_TRUE(StepUntil([&] { return seen.contacts > 0; }, 120));
    EXPECT_EQ(player.BrokenPlatforms(), 1);
    EXPECT_GT(seen.firstVelocityY, 0.0f) << "the ball bounces too: the pointer is no longer held";
    EXPECT_FALSE(player.HasPendingTap());
    // The broken ring leaves the stack, so three of its four children remain.
    EXPECT_EQ(stack.transform().childCount(), 3);
    // Later landings only bounce.
    StepUntil([&] { return seen.contacts > 3; }, 600);
    EXPECT_EQ(player.BrokenPlatforms(), 1);
    EXPECT_FLOAT_EQ(seen.lastProgress, 0.25f) << "the progress is set on every contact";
}

TEST_F(PlayFixture, HeldBallSmashesDownToTheFinishAndFinishesOnce) {
    MakePool();
    const int rings = 3;
    game::StackManager& stack =
        MakeTower(std::vector<std::vector<uint8_t>>(size_t(rings), std::vector<uint8_t>(8, 1)));
    // Placed half a unit under the last ring, where the ball arrives once it has broken all of
    // them.
    MakeFinish(stack.LastPlatformPosition() - 0.5f);
    game::Player& player = MakeWatchedBall(*this, {0, 0.6f, -1.3f});
    // Matches the tower's real ring count, so the progress reaches exactly 1 when the last ring
    // breaks.
    player.StageRingCount(rings);
    auto& levelLog = scene().CreateObject("ShowLogFireBase").AddComponent<game::ShowLogFireBase>();
    Step();
    for (int replay = 0; replay < 3; ++replay) levelLog.AddNumberTriesLevel(); // the fourth try
    player.playerState = game::PlayerState::Play;
    harness.engine.input().PushDown({5, 5});
    ASSERT_TRUE(StepUntil([&] { return player.playerState == game::PlayerState::Finish; }, 600));
    EXPECT_EQ(levelLog.NumberTries(), 1) << "the level is reported complete";
    // Reporting the level restarts this time. A second report during the 180 steps below would
    // move it, and that is how the test would notice one.
    const float reportedAt = levelLog.TimeStartLevel();
    EXPECT_EQ(player.BrokenPlatforms(), rings);
    EXPECT_FLOAT_EQ(seen.lastProgress, 1.0f);
    // No release was ever sent; finishing itself drops the hold.
    EXPECT_FALSE(player.IsClicked());
    // It keeps bouncing on the finish platform; the level is reported complete once.
    Step(180);
    EXPECT_FLOAT_EQ(levelLog.TimeStartLevel(), reportedAt) << "and only once";
    EXPECT_EQ(player.playerState, game::PlayerState::Finish);
    EXPECT_GT(seen.contacts, 1);
}

TEST_F(PlayFixture, ADeathSplatsTheBallsColourOnThePartAndShakesTheCamera) {
    MakePool();
    MakeTower({std::vector<uint8_t>(8, 0)}); // all dark
    const rf::Color blue{0.2f, 0.4f, 0.9f, 1.0f};
    auto& look = scene().CreateObject("Look").AddComponent<rf::MeshRenderer>();
    look.SetSharedMaterial(rf::Material::Create("Ball", blue));
    rf::GameObject& camera = scene().CreateObject("Camera");
    auto& shake = camera.AddComponent<game::CameraShake>();
    rf::GameObject& effect = content::BuildDeathEffect(scene());
    game::Player& player =
        MakeBall({0, 0.6f, -1.3f}, {.playerMesh = &look, .deathEffect = &effect, .cameraShake = &shake});
    Step();
    player.playerState = game::PlayerState::Play;
    // Holding onto a dark ring without a charge is the fatal case of the table above.
    harness.engine.input().PushDown({10, 10});
    Step();
    EXPECT_FALSE(effect.activeSelf()) << "nothing before the death";
    StepUntil([&] { return player.playerState == game::PlayerState::Dead; }, 120);
    ASSERT_EQ(player.playerState, game::PlayerState::Dead);

    EXPECT_TRUE(effect.activeSelf());
    EXPECT_TRUE(shake.IsShaking());
    const rf::Vec3 ball = player.transform().position();
    EXPECT_NEAR(glm::length(effect.transform().position() - (ball - rf::Vec3(0, 0.25f, 0))), 0.0f, 1e-3f)
        << "under the ball, on the part";
    // The effect is its own particle system plus those of its children, and each has to take the
    // ball's colour. The size check expects the root and one child.
    std::vector<const rf::ParticleSystem*> systems{effect.GetComponent<rf::ParticleSystem>()};
    for (const rf::Transform* child : effect.transform().children())
        systems.push_back(child->gameObject().GetComponent<rf::ParticleSystem>());
    ASSERT_EQ(systems.size(), 2u);
    for (const rf::ParticleSystem* system : systems) EXPECT_EQ(system->startColor, blue);
    // Particles are checked one step after the death, to give the systems a frame to emit.
    Step();
    for (const rf::ParticleSystem* system : systems) EXPECT_GT(system->particleCount(), 0u);

    Step(300); // longer than the blot lasts at any time scale of play
    EXPECT_FALSE(effect.activeSelf()) << "put away once played out";
}

} // namespace
