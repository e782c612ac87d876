// Step cost of one ball bouncing on a level-100 tower (400 rings of 12 parts), still and
// turning, beside the same scene in Bullet set up its best way: the tower one kinematic
// compound body of shared triangle-mesh parts, the ball a dynamic sphere with continuous
// collision. Each ratio divides ours by the same kind of Bullet scene, in one run.
//
// The timed region is the physics step. A turning tower gets its new pose just before it in
// both engines; our scene graph's own cost of that turn (it marks every transform under the
// tower) is reported beside it as turn_us, and in a second ratio.
//
// BM_OursTowerReload times ours alone on another path: a kept tower leaving one scene's world
// and joining the next one's, as a level reload does.
#include "platform/core/Core.hpp"
#include "platform/physics/Physics.hpp"
#include "support/AllocationCounter.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRings = 400;
constexpr int kParts = 12;
constexpr float kStep = 0.02f;
constexpr float kRingGap = 0.5f;
constexpr float kBallRadius = 0.2f;
constexpr float kTurnDegrees = 150.0f * kStep; // per step
constexpr float kBounceSpeed = 500 * kStep;

float PartYaw(int ring, int part) {
    return 5.0f * float(ring) + 30.0f * float(part);
}

// One 30-degree ring part: an extruded annular sector, closed.
void SectorGeometry(std::vector<rf::Vec3>& v, std::vector<uint32_t>& idx) {
    const int segments = 4;
    const float r0 = 0.6f, r1 = 2.0f, y0 = -0.1f, y1 = 0.0f;
    for (int i = 0; i <= segments; ++i) {
        const float a = 30.0f * float(i) / float(segments) * rf::kDeg2Rad;
        const float c = std::cos(a), s = std::sin(a);
        v.insert(v.end(),
                 {{r0 * c, y0, r0 * s}, {r1 * c, y0, r1 * s}, {r0 * c, y1, r0 * s}, {r1 * c, y1, r1 * s}});
    }
    auto quad = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        idx.insert(idx.end(), {a, b, c, a, c, d});
    };
    for (uint32_t i = 0; i < uint32_t(segments); ++i) {
        const uint32_t p = i * 4, q = (i + 1) * 4;
        quad(p + 2, q + 2, q + 3, p + 3);
        quad(p + 0, p + 1, q + 1, q + 0);
        quad(p + 1, p + 3, q + 3, q + 1);
        quad(p + 0, q + 0, q + 2, p + 2);
    }
    const uint32_t e = uint32_t(segments) * 4;
    quad(0, 2, 3, 1);
    quad(e, e + 1, e + 3, e + 2);
}

// Bounces on every landing, as the game's ball does when not held.
class Bouncer : public rf::Behaviour<Bouncer> {
public:
    rf::Ref<rf::Rigidbody> body;
    int* bounces = nullptr;
    void OnCollisionEnter(const rf::Collision&) override { Bounce(); }
    void OnCollisionStay(const rf::Collision&) override { Bounce(); }
    void VisitRefs(rf::RefVisitor& visit) override { visit(body); }

private:
    void Bounce() {
        body->SetVelocity({0, kBounceSpeed, 0});
        ++*bounces;
    }
};

struct OurTower {
    rf::ManualClock clock;
    rf::Engine engine{&clock};
    rf::PhysicsModule module;
    rf::GameObject* tower = nullptr;
    rf::GameObject* ball = nullptr;
    rf::PhysicsWorld* world = nullptr;
    int bounces = 0;

    explicit OurTower(int debris) {
        rf::Scene& scene = engine.scenes().ActiveScene();
        std::vector<rf::Vec3> v;
        std::vector<uint32_t> idx;
        SectorGeometry(v, idx);
        auto mesh = std::make_shared<rf::TriangleMesh>(v, idx);
        tower = &scene.CreateObject("Tower");
        for (int ring = 0; ring < kRings; ++ring) {
            rf::GameObject& r = scene.CreateObject("Ring", &tower->transform());
            r.transform().SetLocalPosition({0, -kRingGap * float(ring), 0});
            r.transform().SetLocalRotation(rf::AngleAxis(PartYaw(ring, 0), {0, 1, 0}));
            for (int p = 0; p < kParts; ++p) {
                rf::GameObject& part = scene.CreateObject("Part", &r.transform());
                part.transform().SetLocalRotation(rf::AngleAxis(30.0f * float(p), {0, 1, 0}));
                part.AddComponent<rf::MeshCollider>().SetMesh(mesh);
                part.AddComponent<rf::Rigidbody>().SetIsKinematic(true);
            }
        }
        // Launched parts: free bodies whose colliders are off, tumbling down beside the tower.
        for (int i = 0; i < debris; ++i) {
            rf::GameObject& part = scene.CreateObject("Debris");
            part.transform().SetPosition({4.0f + float(i % 10), -float(i / 10), 0});
            part.AddComponent<rf::MeshCollider>().SetMesh(mesh);
            part.GetComponent<rf::MeshCollider>()->SetEnabled(false);
            auto& body = part.AddComponent<rf::Rigidbody>();
            body.AddForceAtPosition({30, 45, 0}, {3.0f, -float(i / 10), 0}, rf::ForceMode::Impulse);
            body.AddTorque({-150, 0, 0});
        }
        ball = &scene.CreateObject("Ball");
        ball->transform().SetPosition({0, 0.6f, 1.3f});
        ball->AddComponent<rf::SphereCollider>().SetRadius(kBallRadius);
        auto& body = ball->AddComponent<rf::Rigidbody>();
        auto& bouncer = ball->AddComponent<Bouncer>();
        bouncer.body = &body;
        bouncer.bounces = &bounces;
        engine.AddModule(&module);
        world = &scene.Extension<rf::PhysicsWorld>();
        clock.Advance(1.0 / 60.0);
        engine.Frame(); // creation callbacks
    }
    ~OurTower() { engine.RemoveModule(&module); }

    void Turn() { tower->transform().Rotate({0, kTurnDegrees, 0}); }
    void Step() { world->Step(kStep, module.settings); }
};

struct BulletTower {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<rf::Vec3> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> partShape;
    // Every part shares one mesh shape, placed by its child transform: the tower is one body.
    btCompoundShape towerShape{true, kRings* kParts};
    btDefaultMotionState towerMotion;
    std::unique_ptr<btRigidBody> tower;
    btSphereShape ballShape{kBallRadius};
    std::unique_ptr<btDefaultMotionState> ballMotion;
    std::unique_ptr<btRigidBody> ball;
    float yaw = 0;
    int bounces = 0;

    BulletTower() {
        world.setGravity({0, -9.81f, 0});
        std::vector<uint32_t> idx;
        SectorGeometry(vertices, idx);
        indices.assign(idx.begin(), idx.end());
        array = std::make_unique<btTriangleIndexVertexArray>(int(indices.size() / 3), indices.data(),
                                                             3 * int(sizeof(int)), int(vertices.size()),
                                                             &vertices[0].x, int(sizeof(rf::Vec3)));
        partShape = std::make_unique<btBvhTriangleMeshShape>(array.get(), true);
        for (int ring = 0; ring < kRings; ++ring)
            for (int p = 0; p < kParts; ++p) {
                btTransform pose;
                pose.setIdentity();
                pose.setOrigin({0, -kRingGap * float(ring), 0});
                pose.setRotation(btQuaternion(btVector3(0, 1, 0), PartYaw(ring, p) * rf::kDeg2Rad));
                towerShape.addChildShape(pose, partShape.get());
            }
        tower = std::make_unique<btRigidBody>(
            btRigidBody::btRigidBodyConstructionInfo(0.0f, &towerMotion, &towerShape, btVector3(0, 0, 0)));
        tower->setCollisionFlags(tower->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        tower->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(tower.get());

        btTransform start;
        start.setIdentity();
        start.setOrigin({0, 0.6f, 1.3f});
        ballMotion = std::make_unique<btDefaultMotionState>(start);
        btVector3 inertia;
        ballShape.calculateLocalInertia(1.0f, inertia);
        ball = std::make_unique<btRigidBody>(
            btRigidBody::btRigidBodyConstructionInfo(1.0f, ballMotion.get(), &ballShape, inertia));
        ball->setActivationState(DISABLE_DEACTIVATION);
        ball->setCcdMotionThreshold(kBallRadius);
        ball->setCcdSweptSphereRadius(kBallRadius * 0.9f);
        world.addRigidBody(ball.get());
    }
    ~BulletTower() {
        world.removeRigidBody(ball.get());
        world.removeRigidBody(tower.get());
    }

    // A kinematic body is moved through its motion state; the world reads it in the step.
    void Turn() {
        yaw += kTurnDegrees * rf::kDeg2Rad;
        btTransform pose;
        pose.setIdentity();
        pose.setRotation(btQuaternion(btVector3(0, 1, 0), yaw));
        towerMotion.setWorldTransform(pose);
    }
    void Step() {
        world.stepSimulation(kStep, 0, kStep);
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
            if (dispatcher.getManifoldByIndexInternal(i)->getNumContacts() > 0) {
                ball->setLinearVelocity({0, kBounceSpeed, 0});
                ++bounces;
                break;
            }
    }
};

double Micros(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

struct Figures {
    double step = 0; // microseconds per physics step
    double turn = 0; // microseconds per turn of the tower, set just before the step
};

// Times each step alone; a turn runs before it, timed apart.
template <class Scene>
Figures Measure(benchmark::State& state, Scene& scene, bool turning) {
    // The first steps build the tower's tree and reach the contacts' working sizes.
    for (int i = 0; i < 50; ++i) {
        if (turning) scene.Turn();
        scene.Step();
    }
    const int bouncesBefore = scene.bounces;
    Figures total;
    int64_t steps = 0;
    long long allocations = 0; // in the steps themselves, not the benchmark's own bookkeeping
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (turning) scene.Turn();
        const auto turned = std::chrono::steady_clock::now();
        const long long allocationsBefore = benchsupport::Allocations();
        scene.Step();
        allocations += benchsupport::Allocations() - allocationsBefore;
        const auto stepped = std::chrono::steady_clock::now();
        total.turn += Micros(start, turned);
        total.step += Micros(turned, stepped);
        ++steps;
    }
    const Figures perStep{total.step / double(steps), total.turn / double(steps)};
    state.counters["us_per_step"] = perStep.step;
    if (turning) state.counters["turn_us"] = perStep.turn;
    state.counters["allocations_per_step"] = double(allocations) / double(steps);
    // Both balls bounce on the top ring: a step with a contact in every few.
    state.counters["contact_steps_pct"] = 100.0 * double(scene.bounces - bouncesBefore) / double(steps);
    return perStep;
}

Figures g_oursStill, g_oursTurning, g_bulletStill, g_bulletTurning;

void BM_OursStillTower(benchmark::State& state) {
    OurTower scene(0);
    g_oursStill = Measure(state, scene, false);
}
BENCHMARK(BM_OursStillTower);

void BM_OursTurningTower(benchmark::State& state) {
    OurTower scene(0);
    g_oursTurning = Measure(state, scene, true);
}
BENCHMARK(BM_OursTurningTower);

void BM_OursTurningTowerWith200Debris(benchmark::State& state) {
    OurTower scene(200);
    Measure(state, scene, true);
}
BENCHMARK(BM_OursTurningTowerWith200Debris);

// The ball dying (turned kinematic: its collider joins the fixed geometry as a group of its
// own) and coming back every other step, on the turning tower: no heap once warm.
void BM_OursBallDiesAndComesBack(benchmark::State& state) {
    struct Scene : OurTower {
        Scene() : OurTower(0) {}
        int steps = 0;
        void Step() {
            ball->GetComponent<rf::Rigidbody>()->SetIsKinematic(++steps % 2 == 0);
            OurTower::Step();
        }
    } scene;
    Measure(state, scene, true);
}
BENCHMARK(BM_OursBallDiesAndComesBack);

// Two level-100 towers kept from scene to scene, as the game keeps its stacks: the one in the
// outgoing scene is taken out before that goes (its parts leave the scene's world) and the
// other is hung in the next scene while that is built (its parts join the new world, which is
// indexed as the load ends). The timed frame is the reload; its heap allocations are counted
// once warm.
class TowerKeeper final : public rf::EngineModule {
public:
    rf::GameObject* holder = nullptr;
    std::vector<rf::GameObject*> kept, lent;

    rf::GameObject& Lend(rf::Transform& parent) {
        rf::GameObject& tower = *kept.back();
        kept.pop_back();
        tower.transform().SetParent(&parent, false);
        lent.push_back(&tower);
        return tower;
    }
    void BeforeSceneUnload(rf::Scene& scene) override {
        size_t still = 0;
        for (rf::GameObject* tower : lent) {
            if (&tower->scene() != &scene) {
                lent[still++] = tower;
                continue;
            }
            tower->transform().SetParent(&holder->transform(), false);
            kept.push_back(tower);
        }
        lent.resize(still);
    }
};

void BM_OursTowerReload(benchmark::State& state) {
    rf::ManualClock clock;
    rf::Engine engine{&clock};
    rf::PhysicsModule module;
    TowerKeeper keeper;
    engine.AddModule(&module);
    engine.AddModule(&keeper);
    keeper.holder = &engine.scenes().Templates().CreateObject("Kept");
    keeper.holder->SetActive(false);
    std::vector<rf::Vec3> v;
    std::vector<uint32_t> idx;
    SectorGeometry(v, idx);
    const auto mesh = std::make_shared<rf::TriangleMesh>(v, idx);
    for (int copy = 0; copy < 2; ++copy) {
        rf::GameObject& tower =
            engine.scenes().Templates().CreateObject("Tower", &keeper.holder->transform());
        for (int ring = 0; ring < kRings; ++ring) {
            rf::GameObject& r = engine.scenes().Templates().CreateObject("Ring", &tower.transform());
            r.transform().SetLocalPosition({0, -kRingGap * float(ring), 0});
            r.transform().SetLocalRotation(rf::AngleAxis(PartYaw(ring, 0), {0, 1, 0}));
            for (int p = 0; p < kParts; ++p) {
                rf::GameObject& part = engine.scenes().Templates().CreateObject("Part", &r.transform());
                part.transform().SetLocalRotation(rf::AngleAxis(30.0f * float(p), {0, 1, 0}));
                part.AddComponent<rf::MeshCollider>().SetMesh(mesh);
                part.AddComponent<rf::Rigidbody>().SetIsKinematic(true);
            }
        }
        keeper.kept.push_back(&tower);
    }
    keeper.kept.reserve(2);
    keeper.lent.reserve(2);
    engine.scenes().Register(
        1, "Level", [&](rf::Scene& scene) { keeper.Lend(scene.CreateObject("Anchor").transform()); });
    auto frame = [&] {
        clock.Advance(1.0 / 60.0);
        engine.Frame();
    };
    for (int i = 0; i < 4; ++i) {
        engine.scenes().LoadScene(1);
        frame();
        frame();
    }
    long long allocations = 0, reloads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        frame();
        engine.scenes().LoadScene(1);
        const long long before = benchsupport::Allocations();
        state.ResumeTiming();
        frame();
        state.PauseTiming();
        allocations += benchsupport::Allocations() - before;
        ++reloads;
        state.ResumeTiming();
    }
    for (int i = 0; i < 3; ++i) frame(); // a fixed step at least, for the world's figures
    const rf::PhysicsWorld* world = engine.scenes().ActiveScene().FindExtension<rf::PhysicsWorld>();
    state.counters["fixed_colliders"] = world ? world->stats().fixedColliders : 0;
    state.counters["allocations_per_reload"] = double(allocations) / double(std::max(reloads, 1LL));
    engine.RemoveModule(&keeper);
    engine.RemoveModule(&module);
}
BENCHMARK(BM_OursTowerReload)->Unit(benchmark::kMillisecond);

void BM_BulletStillTower(benchmark::State& state) {
    BulletTower scene;
    g_bulletStill = Measure(state, scene, false);
}
BENCHMARK(BM_BulletStillTower);

void BM_BulletTurningTower(benchmark::State& state) {
    BulletTower scene;
    g_bulletTurning = Measure(state, scene, true);
}
BENCHMARK(BM_BulletTurningTower);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_oursStill.step > 0 && g_bulletStill.step > 0)
        std::printf("still tower:   ours %.2f us/step, Bullet %.2f us/step: ours/Bullet = %.3f\n",
                    g_oursStill.step, g_bulletStill.step, g_oursStill.step / g_bulletStill.step);
    if (g_oursTurning.step > 0 && g_bulletTurning.step > 0) {
        std::printf("turning tower: ours %.2f us/step, Bullet %.2f us/step: ours/Bullet = %.3f\n",
                    g_oursTurning.step, g_bulletTurning.step, g_oursTurning.step / g_bulletTurning.step);
        const double ours = g_oursTurning.step + g_oursTurning.turn;
        const double bullet = g_bulletTurning.step + g_bulletTurning.turn;
        std::printf("turning tower with the turn itself: ours %.2f us, Bullet %.2f us: ours/Bullet = %.3f\n",
                    ours, bullet, ours / bullet);
    }
    return 0;
}
