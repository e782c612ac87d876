#include "PhysicsFixture.hpp"
#include "platform/physics/detail/WorldState.hpp" // to drop the storage a world leaves

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

using namespace rf;
using rftest::ContactRecorder;
using rftest::PhysicsHarness;

namespace {

// Every pose, velocity and query result of a run, bit for bit.
struct Trace {
    std::vector<float> values;
    void Put(float v) { values.push_back(v); }
    void Put(Vec3 v) { values.insert(values.end(), {v.x, v.y, v.z}); }
    void Put(Quat q) { values.insert(values.end(), {q.x, q.y, q.z, q.w}); }

    // FNV-1a over the bit patterns: a change in the last bit of any value changes the hash.
    uint64_t Hash() const {
        uint64_t hash = 14695981039346656037ull;
        for (float v : values) {
            uint32_t bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            for (int byte = 0; byte < 4; ++byte) {
                hash ^= (bits >> (8 * byte)) & 0xffu;
                hash *= 1099511628211ull;
            }
        }
        return hash;
    }
};

// Bounces a ball on a turning stack of ring parts, driving it down and launching parts
// as the game does.
Trace RecordTowerRun(PhysicsHarness& h) {
    GameObject& tower = h.scene().CreateObject("Tower");
    const auto sector = rftest::RingSector(0.6f, 2.0f, -0.1f, 0, 0, 30, 4);
    std::vector<Rigidbody*> parts;
    for (int ring = 0; ring < 20; ++ring) {
        GameObject& r = h.scene().CreateObject("Ring", &tower.transform());
        r.transform().SetLocalPosition({0, -0.5f * float(ring), 0});
        r.transform().SetLocalRotation(AngleAxis(5.0f * float(ring), {0, 1, 0}));
        for (int p = 0; p < 12; ++p) {
            GameObject& part = h.scene().CreateObject("Part", &r.transform());
            part.transform().SetLocalRotation(AngleAxis(30.0f * float(p), {0, 1, 0}));
            part.AddComponent<MeshCollider>().SetMesh(sector);
            auto& body = part.AddComponent<Rigidbody>();
            body.SetIsKinematic(true);
            parts.push_back(&body);
        }
    }
    GameObject& ball = h.Ball({0, 0.6f, 1.3f});
    auto& body = *ball.GetComponent<Rigidbody>();
    auto& recorder = ball.AddComponent<ContactRecorder>();
    int breaks = 0;
    recorder.onEnter = [&](const Collision& collision) {
        body.SetVelocity({0, 10, 0});
        if (++breaks % 3 != 0) return;
        // Launch the touched part: free it, drop its collider, kick it off-centre.
        Rigidbody* part = collision.rigidbody.Get();
        if (!part) return;
        part->SetIsKinematic(false);
        collision.collider->SetEnabled(false);
        part->AddForceAtPosition({0.8f * 30, 1.2f * 30, 0}, part->transform().parent()->position(),
                                 ForceMode::Impulse);
        part->AddTorque({-140, 0, 0});
        part->SetVelocity({0, -1, 0});
    };
    Trace trace;
    for (int frame = 0; frame < 240; ++frame) {
        tower.transform().Rotate({0, 2.5f, 0});
        if (frame % 40 > 30) body.SetVelocity({0, -10, 0});
        h.Step(1, 1.0 / 60.0);
        trace.Put(ball.transform().position());
        trace.Put(body.velocity());
        for (Rigidbody* part : parts)
            if (!part->isKinematic()) {
                trace.Put(part->transform().position());
                trace.Put(part->angularVelocity());
            }
    }
    trace.Put(float(recorder.enters));
    return trace;
}

// Boxes and balls dropped in a heap on a floor and on a turning kinematic ring: body against
// body, corners against faces, constraints, and ray and sphere casts through the heap.
Trace RecordHeapRun(PhysicsHarness& h) {
    h.Box({0, 0, 0}, {6, 0.5f, 6}, "Floor");
    GameObject& spinner = h.scene().CreateObject("Spinner");
    spinner.transform().SetPosition({4, 0.5f, 0});
    GameObject& ring = h.scene().CreateObject("Ring", &spinner.transform());
    ring.AddComponent<MeshCollider>().SetMesh(rftest::RingSector(0.4f, 1.6f, -0.1f, 0, 0, 300, 12));
    ring.AddComponent<Rigidbody>().SetIsKinematic(true);

    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 5; ++i) {
        GameObject& box = h.Box({-1.2f + 0.55f * float(i), 0.8f + 0.45f * float(i), 0.2f * float(i % 2)},
                                {0.6f, 0.4f, 0.8f}, "Crate");
        box.transform().SetRotation(EulerToQuat({12.0f * float(i), 25.0f * float(i), 7.0f}));
        auto& body = box.AddComponent<Rigidbody>();
        body.SetMass(0.5f + 0.4f * float(i));
        if (i == 3) body.SetConstraints(FreezeRotationY);
        bodies.push_back(&body);
    }
    for (int i = 0; i < 3; ++i) {
        GameObject& ball = h.Ball({-0.6f + 0.6f * float(i), 3.2f + 0.3f * float(i), 0.1f}, 0.25f);
        bodies.push_back(ball.GetComponent<Rigidbody>());
    }
    GameObject& rider = h.Ball({4.9f, 1.2f, 0.3f}, 0.2f);
    bodies.push_back(rider.GetComponent<Rigidbody>());

    Trace trace;
    for (int frame = 0; frame < 180; ++frame) {
        spinner.transform().Rotate({0, 3.0f, 0});
        if (frame == 60) bodies[1]->AddForceAtPosition({2, 3, 0}, {-0.6f, 1.3f, 0.4f}, ForceMode::Impulse);
        if (frame == 90) bodies[6]->SetVelocity({0, -12, 0});
        h.Step(1, 1.0 / 60.0);
        for (Rigidbody* body : bodies) {
            trace.Put(body->position());
            trace.Put(body->rotation());
            trace.Put(body->velocity());
            trace.Put(body->angularVelocity());
        }
        RaycastHit hit;
        trace.Put(Physics::Raycast({-0.3f, 6, 0.1f}, {0.05f, -1, 0}, 20, hit) ? hit.distance : -1.0f);
        trace.Put(hit.normal);
        trace.Put(Physics::SphereCast({4.5f, 4, 0.2f}, 0.15f, {0, -1, 0}, hit, 20) ? hit.distance : -1.0f);
        trace.Put(hit.point);
    }
    return trace;
}

Trace RecordTowerRun() {
    PhysicsHarness h;
    return RecordTowerRun(h);
}

Trace RecordHeapRun() {
    PhysicsHarness h;
    return RecordHeapRun(h);
}

} // namespace

TEST(PhysicsDeterminism, ARecordedRunReplaysBitIdentically) {
    const Trace first = RecordTowerRun();
    const Trace second = RecordTowerRun();
    ASSERT_GT(first.values.back(), 3.0f) << "the run must bounce and launch parts to be worth replaying";
    ASSERT_EQ(first.values.size(), second.values.size());
    EXPECT_EQ(std::memcmp(first.values.data(), second.values.data(), first.values.size() * sizeof(float)), 0);
}

// The hashes were recorded from these runs on x86-64 with -ffp-contract=off. A change to the
// world that alters any result by one bit shows here; if the change is meant, say which run
// moved and why, and record the new value.
TEST(PhysicsDeterminism, RecordedRunsMatchTheirStoredHashes) {
    struct Case {
        const char* name;
        Trace (*record)();
        uint64_t expected;
    };
    const Case cases[] = {
        {"ball on a turning tower, launching parts", &RecordTowerRun, 0xa6c74f590437704eull},
        {"heap of boxes and balls, with queries", &RecordHeapRun, 0xb2fad604acfb4f39ull},
    };
    for (const Case& c : cases) {
        const Trace trace = c.record();
        EXPECT_EQ(trace.Hash(), c.expected) << c.name << ": 0x" << std::hex << trace.Hash();
    }
}

// Each scene loaded in one engine gets a world made from the storage of the one before it,
// left with bodies, contacts, groups and trees of another run: it must step, dispatch and
// answer queries as a new world does.
TEST(PhysicsDeterminism, WorldsMadeFromAnEarlierWorldsStorageRunAsNewOnes) {
    using Record = Trace (*)(PhysicsHarness&);
    const Record runs[] = {&RecordHeapRun, &RecordTowerRun, &RecordTowerRun, &RecordHeapRun};
    auto play = [&](bool keepStorage) {
        PhysicsHarness h;
        h.engine.scenes().Register(1, "Run", [](Scene&) {});
        std::vector<Trace> traces;
        for (Record run : runs) {
            if (!keepStorage) h.physics.TakeSpareWorld(); // dropped: the next world is a new one
            traces.push_back(run(h));
            h.engine.scenes().LoadScene(1);
            h.Step(1, 1.0 / 60.0);
        }
        return traces;
    };
    const std::vector<Trace> reused = play(true), fresh = play(false);
    for (size_t i = 0; i < std::size(runs); ++i) {
        ASSERT_EQ(reused[i].values.size(), fresh[i].values.size()) << "run " << i;
        EXPECT_EQ(std::memcmp(reused[i].values.data(), fresh[i].values.data(),
                              fresh[i].values.size() * sizeof(float)),
                  0)
            << "run " << i;
    }
    EXPECT_GT(fresh[2].values.back(), 3.0f) << "the tower run must bounce and launch parts";
}
