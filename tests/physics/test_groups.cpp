// Fixed colliders move as one piece with their root transform.
#include "PhysicsFixture.hpp"
#include "platform/physics/detail/FixedIndex.hpp"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <tuple>

using namespace rf;
using rftest::ContactRecorder;
using rftest::PhysicsHarness;

namespace {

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
        tower.root->transform().Rotate({0, 2, 0});
        h.Steps(1);
    }
    ASSERT_EQ(broken, tower.rings[0]);
    EXPECT_EQ(h.world().stats().fixedColliders, 24);
    EXPECT_EQ(h.world().stats().dynamicBodies, 13);
    EXPECT_NEAR(ball.transform().position().y, -1.0f + 0.2f, 0.012f) << "the ball lands on the next ring";
    EXPECT_LT(broken->transform().GetChild(0).position().y, -2.0f) << "the launched parts fall";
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

    plate.transform().SetLocalPosition({4, 0, 0});
    h.world().SyncTransforms();
    EXPECT_EQ(HitBelow({0, 5, 0}), "");
    EXPECT_EQ(HitBelow({4, 5, 0}), "Root");

    // Reparented to another root while it stays enabled, and the old root turned away.
    GameObject& other = h.scene().CreateObject("Other");
    plate.transform().SetParent(&other.transform(), true);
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
    Destroy(first);
    h.Steps(2);
    second.transform().SetPosition({2, 0, 0});
    h.Steps(1);
    EXPECT_EQ(HitBelow({2, 5, 0}), "Second");
    EXPECT_EQ(h.world().stats().fixedColliders, 1);
}

namespace {
// Puts a ledge under its own object when it starts: a fixed collider that joins a root whose
// tree was already made when the scene loaded.
struct LedgeOnStart : Behaviour<LedgeOnStart> {
    void Start() override {
        GameObject& ledge = gameObject().scene().CreateObject("Ledge", &transform());
        ledge.transform().SetLocalPosition({4, 0, 0});
        ledge.AddComponent<BoxCollider>().SetSize({1, 0.2f, 1});
    }
};
} // namespace

TEST(PhysicsGroups, ALoadedScenesTreeIsReadyAndCollidersJoiningAtStartAreStillMet) {
    PhysicsHarness h;
    GameObject* ball = nullptr;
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

namespace {

// An index of its own over a stack of boxes under one root, filled as a world fills its index
// while a scene loads: every box added, then one sync builds the tree.
struct StackIndex {
    physics::RecordTable<physics::ColliderRecord> records;
    physics::FixedIndex index{records};

    void Fill(const std::vector<Collider*>& parts) {
        for (Collider* part : parts) {
            const int record = records.Allocate();
            records[record].collider = part;
            index.Add(record);
        }
        index.Sync();
    }
    // As a world made from a gone world's storage starts.
    void Reset() {
        records.Clear();
        index.Reset();
    }
};

bool SameBits(const geom::Aabb& a, const geom::Aabb& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void ExpectSameTree(const physics::FixedIndex::Group& a, const physics::FixedIndex::Group& b) {
    ASSERT_EQ(a.leaves.size(), b.leaves.size());
    ASSERT_EQ(a.nodes.size(), b.nodes.size());
    EXPECT_EQ(a.order, b.order);
    EXPECT_EQ(a.built, b.built);
    for (size_t i = 0; i < a.leaves.size(); ++i) {
        EXPECT_EQ(a.leaves[i].record, b.leaves[i].record) << "leaf " << i;
        EXPECT_EQ(a.leaves[i].node, b.leaves[i].node) << "leaf " << i;
        EXPECT_TRUE(SameBits(a.leaves[i].box, b.leaves[i].box)) << "leaf " << i;
    }
    for (size_t i = 0; i < a.nodes.size(); ++i) {
        const auto &x = a.nodes[i], &y = b.nodes[i];
        EXPECT_TRUE(SameBits(x.box, y.box)) << "node " << i;
        EXPECT_EQ(std::tie(x.parent, x.left, x.right, x.first, x.count),
                  std::tie(y.parent, y.left, y.right, y.first, y.count))
            << "node " << i;
    }
}

} // namespace

// A stack registered again in an index that was reset takes the tree it built before when its
// boxes come back the same, and builds anew otherwise: either way the tree is the one a new
// index builds over the same boxes.
TEST(PhysicsGroups, AStackRegisteredAgainHasTheTreeANewIndexBuildsForIt) {
    struct Case {
        const char* name;
        bool breakInPlay;  // parts leave and the tree is rebuilt before the reset
        int movedPart;     // a part moved within the stack before it comes back, or -1
        size_t partsBack;  // how many of the parts come back
        int treesTaken;
    };
    const Case cases[] = {
        {"the same boxes", false, -1, 48, 1},
        {"the same boxes, after a rebuild in play", true, -1, 48, 1},
        {"one box moved", false, 17, 48, 0},
        {"one box fewer", false, -1, 47, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsHarness h;
        GameObject& root = h.scene().CreateObject("Stack");
        root.transform().SetPosition({1, 2, 3});
        std::vector<Collider*> parts;
        for (int i = 0; i < 48; ++i) {
            GameObject& part = h.Box({0, 0, 0}, {0.4f + 0.05f * float(i % 5), 0.2f, 0.7f}, "Part");
            part.transform().SetParent(&root.transform(), false);
            part.transform().SetLocalPosition({float(i % 4) * 0.9f, -0.5f * float(i / 4), float(i % 3) * 0.3f});
            part.transform().SetLocalRotation(AngleAxis(25.0f * float(i), {0, 1, 0}));
            parts.push_back(part.GetComponent<Collider>());
        }
        StackIndex kept;
        kept.Fill(parts);
        if (c.breakInPlay) {
            for (int record = 0; record < 24; ++record) kept.index.Remove(record);
            kept.index.Sync();
            ASSERT_EQ(kept.index.groups()[0].built, 24) << "the tree was rebuilt over the parts left";
        }
        kept.Reset();
        if (c.movedPart >= 0) parts[size_t(c.movedPart)]->transform().SetLocalPosition({0.1f, 0.2f, 5});
        parts.resize(c.partsBack);
        kept.Fill(parts);
        StackIndex fresh;
        fresh.Fill(parts);
        EXPECT_EQ(kept.index.treesTaken(), c.treesTaken);
        ASSERT_EQ(kept.index.groups().size(), fresh.index.groups().size());
        for (size_t g = 0; g < fresh.index.groups().size(); ++g)
            ExpectSameTree(kept.index.groups()[g], fresh.index.groups()[g]);
    }
}
