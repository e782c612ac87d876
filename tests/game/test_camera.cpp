// Camera follow and the tower list.
#include "PlayFixture.hpp"
#include "game/play/CameraFollow.hpp"
#include "game/play/CameraShake.hpp"
#include "game/play/FinishFraming.hpp"

namespace {

using playtest::PlayFixture;

// The eight frames run on one camera, so each row starts from the height the row before left and
// their order matters. The finish stands in the scene but is not passed in the description, which
// names only the ball.
TEST_F(PlayFixture, CameraFollowsDownAndStopsAboveTheFinish) {
    rf::GameObject& finish = scene().CreateObject("WinPlatform(Clone)");
    finish.transform().SetPosition({0, -20, 0});
    rf::GameObject& ball = scene().CreateObject("Ball");
    rf::GameObject& camera = scene().CreateObject("Camera");
    camera.transform().SetPosition({0, 0, -5});
    camera.AddComponent<game::CameraFollow>(game::CameraFollowDesc{._player = &ball.transform()});

    struct Frame {
        float ballY, cameraY;
    };
    // Above the camera: stays; below: snaps; within 4 of the finish: stops for good.
    const Frame frames[] = {{3, 0},           {-2, -2},   {0, -2},       {-10, -10},
                            {-15.5f, -15.5f}, {-17, -17}, {-19.5f, -17}, {-18, -17}};
    // At -15.5 the camera is still 4.5 above the finish at -20, so the next frame may drop it to
    // -17 although the ball is then only 3 above. From -17 on it is within the 4 and holds,
    // whether the ball goes to -19.5 or back to -18.
    for (const Frame& f : frames) {
        ball.transform().SetPosition({0, f.ballY, 0});
        Step();
        EXPECT_FLOAT_EQ(camera.transform().position().y, f.cameraY) << "ball at " << f.ballY;
        EXPECT_FLOAT_EQ(camera.transform().position().z, -5.0f);
    }
}

TEST(CameraShake, SwaysWithinItsStrengthAndDiesAwayToRest) {
    const game::CameraShake shake(
        game::CameraShakeDesc{.duration = 0.4f, .amplitude = 0.1f, .frequency = 20});
    // Larger than any sway, so the first window passes the comparison and sets the mark for the
    // next.
    float earlier = 1e9f;
    for (float from : {0.0f, 0.1f, 0.2f, 0.3f}) {
        float largest = 0.0f; // over a whole sway from this time on
        // A frequency of 20 makes one sway 0.05 s long, and ten samples 0.005 s apart cover it.
        // The windows compare their peaks, because single moments could fall where the sway
        // crosses zero. The last sample is at 0.345 s, still inside the duration of 0.4.
        for (int i = 0; i < 10; ++i)
            largest = std::max(largest, glm::length(shake.OffsetAt(from + i * 0.005f)));
        EXPECT_LE(largest, 0.1f * 1.3f) << from;
        EXPECT_LT(largest, earlier) << "calmer at " << from;
        earlier = largest;
    }
    // A quarter of one sway after the start. More than half the amplitude is wanted there, which
    // rules out a shake that fades in slowly.
    EXPECT_GT(glm::length(shake.OffsetAt(0.0125f)), 0.05f) << "a jolt at once";
    // Compared exactly, and from the duration itself on: a tiny remainder would leave the camera
    // off its place.
    for (float after : {0.4f, 0.5f, 100.0f}) EXPECT_EQ(shake.OffsetAt(after), rf::Vec3(0.0f)) << after;
}

TEST_F(PlayFixture, AShakenCameraComesBackToExactlyWhereItWas) {
    rf::GameObject& rig = scene().CreateObject("Rig");
    // The camera hangs under a rig, so the test looks at its local position, the one the shake has
    // to give back.
    rf::GameObject& camera = scene().CreateObject("Camera", &rig.transform());
    camera.transform().SetLocalPosition({0, 3.2f, 0});
    auto& shake = camera.AddComponent<game::CameraShake>();
    Step();
    EXPECT_EQ(camera.transform().localPosition(), rf::Vec3(0, 3.2f, 0)) << "at rest, left alone";
    shake.Shake();
    Step();
    EXPECT_NE(camera.transform().localPosition(), rf::Vec3(0, 3.2f, 0));
    Step(30);
    EXPECT_FALSE(shake.IsShaking());
    // Exact equality: a shake that added and subtracted offsets frame by frame could leave a
    // rounding error here.
    EXPECT_EQ(camera.transform().localPosition(), rf::Vec3(0, 3.2f, 0));
}

TEST_F(PlayFixture, AFinishBringsTheCameraRoundToFrameTheBall) {
    rf::GameObject& rig = scene().CreateObject("Rig");
    rig.transform().SetPosition({0, -16, -5});
    rf::GameObject& camera = scene().CreateObject("Camera", &rig.transform());
    camera.transform().SetLocalPosition({0, 3.2f, 0});
    camera.transform().SetLocalEulerAngles({32, 0, 0});
    game::Player& player = MakeBall({0, -19.6f, -1.3f});
    // Kinematic, so gravity does not pull the ball away while the camera moves and the framing is
    // measured against a fixed point.
    player.GetComponent<rf::Rigidbody>()->SetIsKinematic(true);
    // Only the player is set. The default offset and aim height are kept here because the checks
    // below compare the camera with them.
    const game::FinishFramingDesc framing{.player = &player};
    camera.AddComponent<game::FinishFraming>(framing);
    player.playerState = game::PlayerState::Play;
    Step(10);
    EXPECT_EQ(camera.transform().localPosition(), rf::Vec3(0, 3.2f, 0)) << "only a finish moves it";
    player.playerState = game::PlayerState::Finish;
    Step(60); // 1.5 game seconds
    EXPECT_EQ(camera.transform().localPosition(), framing.offset);
    // The ball lies on the line of sight, a little under the middle of the picture.
    const rf::Vec3 eye = camera.transform().position();
    const rf::Vec3 toBall = glm::normalize(player.transform().position() - eye);
    const rf::Vec3 forward = camera.transform().rotation() * rf::Vec3(0, 0, 1);
    // The dot product of two unit vectors can round to just above 1, where acos gives NaN; the
    // clamp prevents that.
    const float degreesOff = std::acos(std::clamp(glm::dot(toBall, forward), -1.0f, 1.0f)) / rf::kDeg2Rad;
    EXPECT_LT(degreesOff, 8.0f);
    // The aim point lies aimAbove over the ball, which is why the ball itself sits below the
    // middle. The rig is not turned, so the camera's local pitch equals its pitch in the world.
    EXPECT_NEAR(camera.transform().localEulerAngles().x,
                game::FinishFraming::PitchToward(eye, player.transform().position() +
                                                          rf::Vec3(0, framing.aimAbove, 0)),
                0.05f);
}

TEST_F(PlayFixture, TowerListRecyclesAnEmptiedChildAndTurnsOnGameTime) {
    rf::GameObject& tower = scene().CreateObject("Tower");
    rf::GameObject* stacks[2];
    for (int i = 0; i < 2; ++i) {
        stacks[i] = &scene().CreateObject("Stack" + std::to_string(i), &tower.transform());
        scene().CreateObject("Ring", &stacks[i]->transform());
    }
    // The instance is static and would otherwise keep whatever an earlier test left in it.
    game::Platforms::instance = nullptr;
    auto& platforms = tower.AddComponent<game::Platforms>(game::PlatformsDesc{.speed = 90});
    Step();
    ASSERT_EQ(platforms.WindowOrder().size(), 2u);
    EXPECT_TRUE(stacks[0]->activeSelf() && stacks[1]->activeSelf()) << "fewer children than the window";

    // Taking out the only ring empties the first stack. The next step has to move that stack to
    // the end of the order and switch it off.
    stacks[0]->transform().GetChild(0).SetParent(nullptr, true);
    Step();
    EXPECT_EQ(platforms.WindowOrder()[0].Get(), stacks[1]);
    EXPECT_EQ(platforms.WindowOrder()[1].Get(), stacks[0]);
    EXPECT_FALSE(stacks[0]->activeSelf());

    rf::Time::SetTimeScale(0);
    const float before = tower.transform().eulerAngles().y;
    Step(10);
    EXPECT_FLOAT_EQ(tower.transform().eulerAngles().y, before) << "stands still while time stands still";
    rf::Time::SetTimeScale(1.5f);
    Step(1);
    // One frame of 1/60 s at time scale 1.5 and 90 degrees per second turns the tower 2.25
    // degrees. Wrapping the difference keeps the check right if the angle passes 360 in between.
    EXPECT_NEAR(rf::Wrap360(tower.transform().eulerAngles().y - before), 90.0f * 1.5f / 60.0f, 1e-3f);
}

} // namespace
