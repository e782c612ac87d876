// Rings, stacks and parts: kinds, layout, breaking, scoring once and parking.
#include "PlayFixture.hpp"

#include <cstring>

namespace {

using playtest::PlayFixture;
using playtest::RingOf;

TEST_F(PlayFixture, PartKindsSetTagsAndOwnColours) {
    game::StackManager& stack = MakeTower({{0, 1, 7, 1, 1, 1, 1, 1}});
    game::NewPlatformController& ring = RingOf(stack, 0);
    struct Case {
        size_t part;
        const char* tag;
        rf::Color color;
    };
    const Case cases[] = {
        {0, "BadPlatform", game::NewPlatformController::kBadColor},
        {1, "GoodPlatform", game::NewPlatformController::kGoodColor},
        {2, "Untagged", rf::Color::White()}, // any other code keeps the template's tag and colour
    };
    for (const Case& c : cases) {
        rf::GameObject& part = ring.desc()._platforms[c.part]->gameObject();
        EXPECT_EQ(part.tag(), c.tag) << c.part;
        EXPECT_EQ(part.GetComponent<rf::MeshRenderer>()->activeMaterial()->color(), c.color) << c.part;
    }
    // Each part got its own copy: the bad colour did not reach the shared material.
    EXPECT_FALSE(ring.desc()._platforms[2]->GetComponent<rf::MeshRenderer>()->HasOwnMaterial());
}

TEST_F(PlayFixture, StackLayoutSpacesAndTwistsRings) {
    game::StackManager& stack = MakeTower({{1}, {1}, {1}, {1}});
    for (size_t i = 0; i + 1 < stack.platformArray.size(); ++i) {
        rf::Transform& above = stack.platformArray[i]->transform();
        rf::Transform& below = stack.platformArray[i + 1]->transform();
        EXPECT_NEAR(above.position().y - below.position().y, 0.5f, 1e-5f);
        EXPECT_NEAR(rf::Wrap360(above.localEulerAngles().y - below.localEulerAngles().y), 5.0f, 1e-3f);
    }
    EXPECT_NEAR(stack.LastPlatformPosition(), -1.5f, 1e-5f);
    EXPECT_NEAR(stack.LastPlatformRotation(), 345.0f, 1e-3f);

    // One ring keeps its authored pose.
    rf::GameObject& single = scene().CreateObject("Single");
    rf::GameObject& only = scene().CreateObject("Ring", &single.transform());
    only.transform().SetLocalPosition({0, 2, 0});
    only.transform().SetLocalEulerAngles({0, 30, 0});
    auto& one = single.AddComponent<game::StackManager>(game::StackManagerDesc{.platformArray = {&only}});
    one.SetPlatformRotation();
    EXPECT_NEAR(only.transform().localPosition().y, 2.0f, 1e-6f);
    EXPECT_NEAR(only.transform().localEulerAngles().y, 30.0f, 1e-3f);
}

// Where a stack starts its layout from: its own pose and its first ring's.
struct LayoutStart {
    const char* what;
    rf::Vec3 stackPosition{0, 0, 0};
    float stackYaw = 0;
    rf::Vec3 stackScale{1, 1, 1};
    rf::Vec3 firstPosition{0, 0, 0};
    float firstYaw = 0;
};

rf::GameObject& MakeColumn(rf::Scene& scene, const LayoutStart& start, size_t rings) {
    rf::GameObject& root = scene.CreateObject("Column");
    root.transform().SetLocalPosition(start.stackPosition);
    root.transform().SetLocalEulerAngles({0, start.stackYaw, 0});
    root.transform().SetLocalScale(start.stackScale);
    game::StackManagerDesc desc;
    for (size_t r = 0; r < rings; ++r)
        desc.platformArray.emplace_back(&scene.CreateObject("Ring", &root.transform()));
    desc.platformArray[0]->transform().SetLocalPosition(start.firstPosition);
    desc.platformArray[0]->transform().SetLocalEulerAngles({0, start.firstYaw, 0});
    root.AddComponent<game::StackManager>(std::move(desc));
    return root;
}

template <class Value>
bool SameBits(const Value& a, const Value& b) {
    return std::memcmp(&a, &b, sizeof(Value)) == 0;
}

// A stack laid out again, as a kept one is at every level, puts its rings exactly where a
// stack laid out once from the same start does, whatever changed in between.
TEST_F(PlayFixture, AStackLaidOutAgainMatchesOneLaidOutOnceToTheBit) {
    constexpr size_t kRings = 6;
    const LayoutStart starts[] = {
        {"first"},
        {"the same start again"},
        {"stack moved", {1.5f, -7.25f, 0.3f}},
        {"stack turned", {1.5f, -7.25f, 0.3f}, 47.0f},
        {"stack scaled", {1.5f, -7.25f, 0.3f}, 47.0f, {1, 2, 0.5f}},
        {"first ring moved", {}, 0, {1, 1, 1}, {0, 0.25f, 0}},
        {"first ring turned", {}, 0, {1, 1, 1}, {0, 0.25f, 0}, -95.0f},
        {"a negative zero", {}, 0, {1, 1, 1}, {-0.0f, 0.25f, 0}, -95.0f},
        {"back to the first"},
    };
    rf::GameObject& kept = MakeColumn(scene(), starts[0], kRings);
    auto& keptStack = *kept.GetComponent<game::StackManager>();
    for (const LayoutStart& start : starts) {
        // Where play and the recall leave a kept stack: its template's start, its rings anywhere.
        kept.transform().SetLocalPosition(start.stackPosition);
        kept.transform().SetLocalEulerAngles({0, start.stackYaw, 0});
        kept.transform().SetLocalScale(start.stackScale);
        for (size_t r = 1; r < kRings; ++r) {
            keptStack.platformArray[r]->transform().SetLocalPosition({0, float(r) * 3.0f, 1});
            keptStack.platformArray[r]->transform().SetLocalEulerAngles({10, float(r) * 20.0f, 0});
        }
        rf::Transform& first = keptStack.platformArray[0]->transform();
        first.SetLocalPosition(start.firstPosition);
        first.SetLocalEulerAngles({0, start.firstYaw, 0});
        keptStack.SetPlatformRotation();

        auto& fresh = *MakeColumn(scene(), start, kRings).GetComponent<game::StackManager>();
        fresh.SetPlatformRotation();
        for (size_t r = 0; r < kRings; ++r) {
            const rf::Transform &a = keptStack.platformArray[r]->transform(),
                                &b = fresh.platformArray[r]->transform();
            EXPECT_TRUE(SameBits(a.localPosition(), b.localPosition())) << start.what << ", ring " << r;
            EXPECT_TRUE(SameBits(a.localRotation(), b.localRotation())) << start.what << ", ring " << r;
            EXPECT_TRUE(SameBits(a.position(), b.position())) << start.what << ", ring " << r;
        }
    }
}

TEST_F(PlayFixture, RingBrokenTwiceScoresOnceAndIsParkedOnceAfterOneSecond) {
    MakePool();
    game::StackManager& stack = MakeTower({{1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}});
    game::Player& player = MakeBall({0, 20, -1.3f}); // far above: no contact during the test
    player.GetComponent<rf::Rigidbody>()->SetIsKinematic(true);
    Step();
    game::NewPlatformController& ring = RingOf(stack, 0);
    rf::GameObject& ringObject = ring.gameObject();

    ring.BreakAllPlatforms();
    ring.BreakAllPlatforms();
    EXPECT_EQ(player.BrokenPlatforms(), 1);
    EXPECT_EQ(ringObject.transform().parent(), nullptr) << "a broken ring leaves its stack";
    EXPECT_EQ(stack.transform().childCount(), 1);
    for (auto& part : ring.desc()._platforms) {
        EXPECT_FALSE(part->GetComponent<rf::Rigidbody>()->isKinematic());
        EXPECT_FALSE(part->GetComponent<rf::Collider>()->enabled())
            << "the ball passes through falling parts";
    }

    rf::Time::SetTimeScale(1.5f);
    // 1 s of game time at scale 1.5 is 40 frames of 1/60 s.
    Step(38);
    EXPECT_TRUE(ringObject.activeSelf()) << "still falling before 1 s";
    Step(4);
    EXPECT_FALSE(ringObject.activeSelf());
    ASSERT_NE(ringObject.transform().parent(), nullptr);
    EXPECT_EQ(ringObject.transform().parent()->gameObject().name(), "Platforms Parent");
    const rf::Transform* holder = ringObject.transform().parent();
    Step(60);
    EXPECT_EQ(ringObject.transform().parent(), holder);
    EXPECT_EQ(holder->childCount(), 1) << "parked once";
}

TEST_F(PlayFixture, PartsFlyAwayFromTheRingAxis) {
    game::StackManager& stack = MakeTower({{1, 1, 1, 1, 1, 1, 1, 1}});
    Step();
    game::NewPlatformController& ring = RingOf(stack, 0);
    // Sector s sits at yaw 45 s: sector 0 on +Z (centre x equal to the ring's), 2 on +X, 6 on -X.
    ring.BreakAllPlatforms();
    Step();
    struct Case {
        size_t part;
        float sign; // of the x velocity
    };
    for (const Case& c : {Case{0, -1.0f}, Case{2, 1.0f}, Case{6, -1.0f}}) {
        const rf::Vec3 v = ring.desc()._platforms[c.part]->GetComponent<rf::Rigidbody>()->velocity();
        EXPECT_GT(v.x * c.sign, 0.0f) << "part " << c.part;
        EXPECT_GT(v.y, 0.0f) << "part " << c.part << " is launched upward";
    }
}

TEST_F(PlayFixture, BrokenPartsBurstNearTheBallAndShrinkAwayWithinASecond) {
    game::StackManager& stack = MakeTower({{1, 1, 1, 1, 1, 1, 1, 1}});
    Step();
    game::NewPlatformController& ring = RingOf(stack, 0);
    const rf::Vec3 size = ring.desc()._platforms[0]->transform().localScale();
    rf::Time::SetTimeScale(1.5f);
    ring.BreakAllPlatforms();
    Step();
    for (auto& part : ring.desc()._platforms) {
        const float speed = glm::length(part->GetComponent<rf::Rigidbody>()->velocity());
        // Fast enough to read as a burst, slow enough to stay round the ball, not cross the screen.
        EXPECT_GT(speed, 2.0f);
        EXPECT_LT(speed, 12.0f);
        EXPECT_GT(part->transform().localScale().x, 0.9f * size.x) << "whole at the break";
    }
    Step(40); // a second of game time
    for (auto& part : ring.desc()._platforms)
        EXPECT_LT(part->transform().localScale().x, 0.02f * size.x) << "gone before its ring is parked";
}

} // namespace
