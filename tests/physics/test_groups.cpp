// Fixed colliders move as one piece with their root transform.
#include "PhysicsFixture.hpp"

#include <gtest/gtest.h>
#include <string>

using namespace rf;
using rftest::ContactRecorder;
using rftest::PhysicsHarness;

namespace {

// Counts the warnings that mention SyncTransforms for as long as it lives. The listener holds this
// object's address, so the object must stay where it was made until its destructor removes the
// listener.
class WarningCount {
public:
    WarningCount() {
        token_ = Log::AddListener([this](const LogMessage& line) {
            if (line.type == LogType::Warning &&
                std::string(line.message).find("SyncTransforms") != std::string::npos)
                ++count;
        });
    }
    ~WarningCount() { Log::RemoveListener(token_); }
    int count = 0;

private:
    int token_;
};

// Rings of twelve 30-degree kinematic parts under one turning root, one unit apart.
struct Tower {
    GameObject* root = nullptr;
    std::vector<GameObject*> rings;

    // The tower keeps plain pointers to objects made in the scene, so it may go out of scope while
    // they live on. Each part's parent is its ring, which HitBelow relies on to name the ring.
    Tower(PhysicsHarness& h, int ringCount) {
        root = &h.scene().CreateObject("Tower");
        const auto sector = rftest::RingSector(0.6f, 2.0f, -0.1f, 0, 0, 30, 4);
        for (int r = 0; r < ringCount; ++r) {
            GameObject& ring = h.scene().CreateObject("Ring" + std::to_string(r), &root->transform());
            ring.transform().SetLocalPosition({0, -float(r), 0});
            for (int p = 0; p < 12; ++p) {
                GameObject& part = h.scene().CreateObject("Part", &ring.transform());
                part.transform().SetLocalRotation(AngleAxis(30.0f * float(p), {0, 1, 0}));
                part.AddComponent<MeshCollider>().SetMesh(sector);
                part.AddComponent<Rigidbody>().SetIsKinematic(true);
            }
            rings.push_back(&ring);
        }
    }
};

// Names the parent of the first thing hit within 20 units straight down, or the thing itself if it
// has no parent; a miss gives an empty string. A tower part therefore answers with its ring, and a
// plate under a root with that root.
std::string HitBelow(Vec3 from) {
    RaycastHit hit;
    if (!Physics::Raycast(from, {0, -1, 0}, 20, hit)) return "";
    return hit.gameObject.Get()->transform().parent()
               ? hit.gameObject.Get()->transform().parent()->gameObject().name()
               : hit.gameObject.Get()->name();
}

} // namespace

TEST(PhysicsGroups, ARingBrokenAsTheGameBreaksItLeavesTheTurningTower) {
    PhysicsHarness h;
    Tower tower(h, 3);
    GameObject& ball = h.Ball({0, 0.4f, 1.3f});
    auto& recorder = ball.AddComponent<ContactRecorder>();
    GameObject* broken = nullptr;
    recorder.onEnter = [&](const Collision& collision) {
        GameObject* ring = &collision.gameObject.Get()->transform().parent()->gameObject();
        // Only the first touch of the top ring breaks it; later contacts with the ring below must
        // leave the tower whole.
        if (broken || ring != tower.rings[0]) return;
        // The game's break: the ring leaves the tower, its parts are launched without colliders.
        broken = ring;
        ring->transform().SetParent(nullptr, true);
        for (Transform* part : ring->transform().children()) {
            part->gameObject().GetComponent<Rigidbody>()->SetIsKinematic(false);
            part->gameObject().GetComponent<MeshCollider>()->SetEnabled(false);
        }
    };
    for (int i = 0; i < 120; ++i) {
        // Only the root turns, 240 degrees in all, so the rings must follow it both before and
        // after the break.
        tower.root->transform().Rotate({0, 2, 0});
        h.Steps(1);
    }
    ASSERT_EQ(broken, tower.rings[0]);
    // Three rings of 12 make 36 parts, and the broken ring takes 12 away. Those 12 and the ball
    // are the 13 dynamic bodies.
    EXPECT_EQ(h.world().stats().fixedColliders, 24);
    EXPECT_EQ(h.world().stats().dynamicBodies, 13);
    EXPECT_NEAR(ball.transform().position().y, -1.0f + 0.2f, 0.012f) << "the ball lands on the next ring";
    EXPECT_LT(broken->transform().GetChild(0).position().y, -2.0f) << "the launched parts fall";
    // The ray starts 0.3 to the side of the ball, clear of its 0.2 radius, and passes y = 0, where
    // the broken ring was, before it meets the ring at y = -1.
    EXPECT_EQ(HitBelow({0.3f, 5, 1.3f}), "Ring1") << "the rings left keep turning with the tower";
}

TEST(PhysicsGroups, CollidersMovedWithinTheirRootAreSeenAfterSyncTransforms) {
    // A plate under a still root, moved sideways by hand: the step follows roots only.
    PhysicsHarness h;
    GameObject& root = h.scene().CreateObject("Root");
    GameObject& plate = h.scene().CreateObject("Plate", &root.transform());
    plate.AddComponent<BoxCollider>().SetSize({1, 0.2f, 1});
    h.Steps(1);
    ASSERT_EQ(HitBelow({0, 5, 0}), "Root");

    // The root stays still, so the world learns of this move from SyncTransforms. With a half
    // width of 0.5 the plate no longer covers the ray at x = 0.
    plate.transform().SetLocalPosition({4, 0, 0});
    h.world().SyncTransforms();
    EXPECT_EQ(HitBelow({0, 5, 0}), "");
    EXPECT_EQ(HitBelow({4, 5, 0}), "Root");

    // Reparented to another root while it stays enabled, and the old root turned away.
    GameObject& other = h.scene().CreateObject("Other");
    plate.transform().SetParent(&other.transform(), true);
    // If the plate still belonged to the old root, this turn would carry it from x = 4 to the z
    // axis.
    root.transform().Rotate({0, 90, 0});
    h.world().SyncTransforms();
    other.transform().SetPosition({0, 0, 3});
    h.Steps(1);
    EXPECT_EQ(HitBelow({4, 5, 3}), "Other") << "it moves with its new root";
    EXPECT_EQ(HitBelow({4, 5, 0}), "");
}

TEST(PhysicsGroups, AMovedColliderTheSolverMeetsIsPutRightWithOneWarning) {
    PhysicsHarness h;
    WarningCount warnings;
    GameObject& root = h.scene().CreateObject("Root");
    GameObject& plate = h.scene().CreateObject("Plate", &root.transform());
    plate.AddComponent<BoxCollider>().SetSize({4, 0.5f, 4}); // top at y = 0.25
    GameObject& ball = h.Ball({0, 0.5f, 0});
    h.Steps(20);
    ASSERT_NEAR(ball.transform().position().y, 0.45f, 0.012f);
    EXPECT_EQ(warnings.count, 0);

    // SyncTransforms is not called here, so the solver must notice the moved plate when the ball
    // meets it. Ten lifts of 0.02 raise the top from 0.25 to 0.45, and the ball's radius of 0.2
    // gives 0.65.
    for (int i = 1; i <= 10; ++i) {
        plate.transform().SetLocalPosition({0, 0.02f * float(i), 0}); // lifted under the ball
        h.Steps(1);
    }
    h.Steps(5);
    EXPECT_NEAR(ball.transform().position().y, 0.65f, 0.012f) << "the ball rides the plate up";
    EXPECT_EQ(warnings.count, 1) << "reported once";
}

TEST(PhysicsGroups, ACollidersRootDestroyedAfterItWasMovedAwayLeavesItWorking) {
    PhysicsHarness h;
    GameObject& first = h.scene().CreateObject("First");
    GameObject& second = h.scene().CreateObject("Second");
    GameObject& plate = h.scene().CreateObject("Plate", &first.transform());
    plate.AddComponent<BoxCollider>().SetSize({1, 0.2f, 1});
    h.Steps(1);
    plate.transform().SetParent(&second.transform(), true); // no SyncTransforms
    // Nothing has told the world of the new parent yet; the plate must outlive its old root and
    // then follow Second.
    Destroy(first);
    h.Steps(2);
    second.transform().SetPosition({2, 0, 0});
    h.Steps(1);
    EXPECT_EQ(HitBelow({2, 5, 0}), "Second");
    // The plate counts once: neither lost with its old root nor entered twice.
    EXPECT_EQ(h.world().stats().fixedColliders, 1);
}

namespace {
// Puts a ledge under its own object when it starts: a fixed collider that joins a root whose
// tree was already made when the scene loaded.
struct LedgeOnStart : Behaviour<LedgeOnStart> {
    void Start() override {
        GameObject& ledge = gameObject().scene().CreateObject("Ledge", &transform());
        // The ledge spans x = 3.5 to 4.5, clear of the rings, which end at a radius of 2, so the
        // ball dropped at x = 4 meets nothing else.
        ledge.transform().SetLocalPosition({4, 0, 0});
        ledge.AddComponent<BoxCollider>().SetSize({1, 0.2f, 1});
    }
};
} // namespace

TEST(PhysicsGroups, ALoadedScenesTreeIsReadyAndCollidersJoiningAtStartAreStillMet) {
    PhysicsHarness h;
    GameObject* ball = nullptr;
    // Runs when the scene loads, not here, so ball stays null until the first step below.
    h.engine.scenes().Register(1, "Game", [&](Scene&) {
        Tower tower(h, 2);
        tower.root->AddComponent<LedgeOnStart>();
        ball = &h.Ball({4, 1, 0});
    });
    h.engine.scenes().LoadScene(1);
    h.Steps(1); // the load
    EXPECT_EQ(h.world().stats().fixedColliders, 0) << "no step has run in the loading frame";
    EXPECT_EQ(HitBelow({1.3f, 5, 0.3f}), "Ring0");
    h.Steps(90);
    EXPECT_EQ(h.world().stats().fixedColliders, 25);
    EXPECT_NEAR(ball->transform().position().y, 0.1f + 0.2f, 0.012f) << "the ball rests on the ledge";
    EXPECT_EQ(HitBelow({1.3f, 5, 0.3f}), "Ring0");
}

// Once its scene is about to go, the world lets leaving colliders and bodies go without
// tidying its tables; its queries must still answer as before.
TEST(PhysicsGroups, WhatLeavesTheWorldOfAGoingSceneIsNoLongerMetByItsQueries) {
    PhysicsHarness h;
    GameObject& upper = h.Box({0, 0, 0}, {4, 0.5f, 4}, "Upper");
    h.Box({0, -3, 0}, {4, 0.5f, 4}, "Lower");
    GameObject& ball = h.Ball({0, -1.5f, 0});
    // Without gravity the ball hangs between the two boxes, in the path of the ray.
    ball.GetComponent<Rigidbody>()->SetUseGravity(false);
    h.Steps(2);
    h.world().SceneGoing();
    auto below = [&] {
        RaycastHit hit;
        return h.world().Raycast({0, 5, 0}, {0, -1, 0}, 20, hit) ? hit.gameObject.Get()->name() : "nothing";
    };
    EXPECT_EQ(below(), "Upper");
    // Each removal must uncover the next thing down the same ray: the ball, then Lower.
    upper.SetActive(false);
    EXPECT_EQ(below(), "Ball");
    ball.SetActive(false);
    EXPECT_EQ(below(), "Lower");
    upper.SetActive(true);
    EXPECT_EQ(below(), "Upper") << "what joins a going world is met";
}
