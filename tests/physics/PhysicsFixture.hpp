#pragma once
// A headless engine with the physics module, and builders for the shapes the tests use.
#include "platform/physics/Physics.hpp"
#include "support/EngineHarness.hpp"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace rftest {

// Counts contact callbacks and keeps the last collision's contacts; hooks can act on them.
class ContactRecorder : public rf::Behaviour<ContactRecorder> {
public:
    int enters = 0, stays = 0, exits = 0;
    std::vector<rf::ContactPoint> lastContacts;
    rf::Ref<rf::GameObject> lastOther;
    std::function<void(const rf::Collision&)> onEnter;

    void OnCollisionEnter(const rf::Collision& collision) override {
        ++enters;
        Keep(collision);
        if (onEnter) onEnter(collision);
    }
    void OnCollisionStay(const rf::Collision& collision) override {
        ++stays;
        Keep(collision);
    }
    void OnCollisionExit(const rf::Collision& collision) override {
        ++exits;
        lastOther = collision.gameObject;
    }

private:
    void Keep(const rf::Collision& collision) {
        lastContacts = collision.contacts;
        lastOther = collision.gameObject;
    }
};

struct PhysicsHarness : EngineHarness {
    rf::PhysicsModule physics;
    PhysicsHarness() { engine.AddModule(&physics); }
    ~PhysicsHarness() { engine.RemoveModule(&physics); }

    // One fixed step per frame.
    void Steps(int count) { Step(count, double(engine.time().fixedDeltaTime)); }

    rf::GameObject& Ball(rf::Vec3 position, float radius = 0.2f) {
        rf::GameObject& ball = scene().CreateObject("Ball");
        ball.transform().SetPosition(position);
        ball.AddComponent<rf::SphereCollider>().SetRadius(radius);
        ball.AddComponent<rf::Rigidbody>();
        return ball;
    }
    rf::GameObject& Box(rf::Vec3 position, rf::Vec3 size, const char* name = "Box") {
        rf::GameObject& box = scene().CreateObject(name);
        box.transform().SetPosition(position);
        box.AddComponent<rf::BoxCollider>().SetSize(size);
        return box;
    }
    rf::PhysicsWorld& world() { return scene().Extension<rf::PhysicsWorld>(); }
};

// A closed annular sector: from angle a0 to a1 (degrees, about +Y), radii r0..r1,
// heights y0..y1, with `segments` slices along the arc.
inline std::shared_ptr<rf::TriangleMesh> RingSector(float r0, float r1, float y0, float y1, float a0,
                                                    float a1, int segments = 8) {
    std::vector<rf::Vec3> v;
    std::vector<uint32_t> idx;
    for (int i = 0; i <= segments; ++i) {
        const float a = (a0 + (a1 - a0) * float(i) / float(segments)) * rf::kDeg2Rad;
        const float c = std::cos(a), s = std::sin(a);
        v.push_back({r0 * c, y0, r0 * s});
        v.push_back({r1 * c, y0, r1 * s});
        v.push_back({r0 * c, y1, r0 * s});
        v.push_back({r1 * c, y1, r1 * s});
    }
    auto quad = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        idx.insert(idx.end(), {a, b, c, a, c, d});
    };
    for (uint32_t i = 0; i < uint32_t(segments); ++i) {
        const uint32_t p = i * 4, q = (i + 1) * 4;
        quad(p + 2, q + 2, q + 3, p + 3); // top
        quad(p + 0, p + 1, q + 1, q + 0); // bottom
        quad(p + 1, p + 3, q + 3, q + 1); // outer
        quad(p + 0, q + 0, q + 2, p + 2); // inner
    }
    const uint32_t e = uint32_t(segments) * 4;
    quad(0, 2, 3, 1);             // start cap
    quad(e, e + 1, e + 3, e + 2); // end cap
    return std::make_shared<rf::TriangleMesh>(std::move(v), std::move(idx));
}

} // namespace rftest
