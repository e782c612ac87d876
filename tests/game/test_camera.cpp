// Camera follow and the tower list.
#include "PlayFixture.hpp"
#include "game/play/CameraFollow.hpp"

namespace {

using playtest::PlayFixture;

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
    for (const Frame& f : frames) {
        ball.transform().SetPosition({0, f.ballY, 0});
        Step();
        EXPECT_FLOAT_EQ(camera.transform().position().y, f.cameraY) << "ball at " << f.ballY;
        EXPECT_FLOAT_EQ(camera.transform().position().z, -5.0f);
    }
}

TEST_F(PlayFixture, TowerListRecyclesAnEmptiedChildAndTurnsOnGameTime) {
    rf::GameObject& tower = scene().CreateObject("Tower");
    rf::GameObject* stacks[2];
    for (int i = 0; i < 2; ++i) {
        stacks[i] = &scene().CreateObject("Stack" + std::to_string(i), &tower.transform());
        scene().CreateObject("Ring", &stacks[i]->transform());
    }
    game::Platforms::instance = nullptr;
    auto& platforms = tower.AddComponent<game::Platforms>(game::PlatformsDesc{.speed = 90});
    Step();
    ASSERT_EQ(platforms.WindowOrder().size(), 2u);
    EXPECT_TRUE(stacks[0]->activeSelf() && stacks[1]->activeSelf()) << "fewer children than the window";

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
    EXPECT_NEAR(rf::Wrap360(tower.transform().eulerAngles().y - before), 90.0f * 1.5f / 60.0f, 1e-3f);
}

} // namespace
