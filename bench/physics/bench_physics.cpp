// Step cost of one ball bouncing on a level-100 tower (400 rings of 12 parts), alone and
// with 200 free debris bodies, and the same ball-on-tower scene stepped in Bullet.
#include "platform/core/Core.hpp"
#include "platform/physics/Physics.hpp"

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
    void OnCollisionEnter(const rf::Collision&) override { Bounce(); }
    void OnCollisionStay(const rf::Collision&) override { Bounce(); }
    void VisitRefs(rf::RefVisitor& visit) override { visit(body); }

private:
    void Bounce() { body->SetVelocity({0, 500 * kStep, 0}); }
};

struct OurTower {
    rf::ManualClock clock;
    rf::Engine engine{&clock};
    rf::PhysicsModule module;
    rf::GameObject* tower = nullptr;
    rf::GameObject* ball = nullptr;
    rf::PhysicsWorld* world = nullptr;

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
            r.transform().SetLocalRotation(rf::AngleAxis(5.0f * float(ring), {0, 1, 0}));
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
        ball->AddComponent<Bouncer>().body = &body;
        engine.AddModule(&module);
        world = &scene.Extension<rf::PhysicsWorld>();
        clock.Advance(1.0 / 60.0);
        engine.Frame(); // creation callbacks
    }
    ~OurTower() { engine.RemoveModule(&module); }

    void Step(bool turn) {
        if (turn) tower->transform().Rotate({0, 150.0f * kStep, 0});
        world->Step(kStep, module.settings);
    }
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
    btSphereShape ballShape{kBallRadius};
    std::vector<std::unique_ptr<btCollisionObject>> parts;
    std::unique_ptr<btDefaultMotionState> ballMotion;
    std::unique_ptr<btRigidBody> ball;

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
                auto object = std::make_unique<btCollisionObject>();
                btTransform pose;
                pose.setIdentity();
                pose.setOrigin({0, -kRingGap * float(ring), 0});
                pose.setRotation(
                    btQuaternion(btVector3(0, 1, 0), (5.0f * float(ring) + 30.0f * float(p)) * rf::kDeg2Rad));
                object->setWorldTransform(pose);
                object->setCollisionShape(partShape.get());
                world.addCollisionObject(object.get());
                parts.push_back(std::move(object));
            }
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
        for (auto& part : parts) world.removeCollisionObject(part.get());
    }

    void Step() {
        world.stepSimulation(kStep, 0, kStep);
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
            if (dispatcher.getManifoldByIndexInternal(i)->getNumContacts() > 0) {
                ball->setLinearVelocity({0, 500 * kStep, 0});
                break;
            }
    }
};

double g_ours = 0, g_bullet = 0;

template <class Stepper>
double Measure(benchmark::State& state, Stepper&& step) {
    double total = 0;
    int64_t steps = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        step();
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        ++steps;
    }
    const double perStep = total / double(steps);
    state.counters["us_per_step"] = perStep;
    state.counters["ratio_to_20ms"] = perStep / 20000.0;
    return perStep;
}

void BM_BallOnTower(benchmark::State& state) {
    OurTower scene(0);
    g_ours = Measure(state, [&] { scene.Step(true); });
    state.counters["narrow_tests"] = scene.world->stats().narrowTests;
}
BENCHMARK(BM_BallOnTower);

void BM_BallOnStillTower(benchmark::State& state) {
    OurTower scene(0);
    const double perStep = Measure(state, [&] { scene.Step(false); });
    if (g_ours == 0) g_ours = perStep;
}
BENCHMARK(BM_BallOnStillTower);

void BM_BallOnTowerWith200Debris(benchmark::State& state) {
    OurTower scene(200);
    Measure(state, [&] { scene.Step(true); });
}
BENCHMARK(BM_BallOnTowerWith200Debris);

void BM_BulletBallOnTower(benchmark::State& state) {
    BulletTower scene;
    g_bullet = Measure(state, [&] { scene.Step(); });
}
BENCHMARK(BM_BulletBallOnTower);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_ours > 0 && g_bullet > 0)
        std::printf("ball on tower: ours %.2f us/step (turning tower), Bullet %.2f us/step (still tower): "
                    "ours/Bullet = %.3f\n",
                    g_ours, g_bullet, g_ours / g_bullet);
    return 0;
}
