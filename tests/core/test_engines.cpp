// Two engines in one process, and the engine's table of modules by type.
#include "support/EngineHarness.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using namespace rf;

namespace {

// Counts its engine's frames and what it can reach from inside them.
struct Probe : Behaviour<Probe> {
    Ref<GameObject> own;     // an object of the same engine
    Ref<GameObject> foreign; // an object of the other engine
    int frames = 0, ownSeen = 0, foreignSeen = 0, elsewhere = 0;
    float draw = 0;
    void OnEnable() override { gameObject().engine().Live<Probe>().Add(*this, slot); }
    void OnDisable() override { slot.Leave(); }
    void Update() override {
        ++frames;
        ownSeen += own ? 1 : 0;
        foreignSeen += foreign ? 1 : 0;
        elsewhere += Engine::TryGet() == &gameObject().engine() ? 0 : 1;
        draw = Random::Value();
        Prefs::SetInt("frames", frames);
    }
    Registry<Probe>::Slot slot;
};

struct World {
    rftest::EngineHarness h;
    PrefsStore prefs;
    Probe* probe = nullptr;
    GameObject* mark = nullptr;

    explicit World(uint64_t seed) {
        h.engine.UsePrefs(&prefs);
        h.engine.random().Seed(seed);
        mark = &h.scene().CreateObject("mark");
        probe = &h.scene().CreateObject("probe").AddComponent<Probe>();
        probe->own = mark;
    }
};

} // namespace

TEST(TwoEngines, EachRunsItsOwnFramesObjectsHandlesAndState) {
    World a(1);
    auto b = std::make_unique<World>(2);
    a.probe->foreign = b->mark;
    b->probe->foreign = a.mark;
    // Both tables gave out the same first slot: only the generation keeps the handles apart.
    ASSERT_EQ(a.mark->Id().index, b->mark->Id().index);
    ASSERT_NE(a.mark->Id().generation, b->mark->Id().generation);

    a.h.Step(3);
    b->h.Step(2);
    a.h.Step(1);
    EXPECT_EQ(a.probe->frames, 4);
    EXPECT_EQ(b->probe->frames, 2);
    EXPECT_EQ(a.probe->ownSeen, 4);
    EXPECT_EQ(b->probe->ownSeen, 2);
    EXPECT_EQ(a.probe->foreignSeen + b->probe->foreignSeen, 0) << "a handle never crosses engines";
    EXPECT_EQ(a.probe->elsewhere + b->probe->elsewhere, 0) << "a frame's facades reach its own engine";
    EXPECT_EQ(a.prefs.GetInt("frames"), 4);
    EXPECT_EQ(b->prefs.GetInt("frames"), 2);
    RandomSource one(1), two(2);
    for (int i = 0; i < 3; ++i) one.Value();
    two.Value();
    EXPECT_EQ(a.probe->draw, one.Value());
    EXPECT_EQ(b->probe->draw, two.Value());
    EXPECT_EQ(a.h.engine.Live<Probe>().items(), rf::Registry<Probe>::List{a.probe});
    EXPECT_EQ(a.h.engine.objects().liveCount(), b->h.engine.objects().liveCount());

    // Between frames the facades reach the engine that ran last, or the one made current.
    EXPECT_EQ(Engine::TryGet(), &a.h.engine);
    EXPECT_EQ(FindObjectOfType<Probe>(), a.probe);
    EXPECT_EQ(Ref<GameObject>(a.mark).Get(), a.mark);
    EXPECT_EQ(Ref<GameObject>(b->mark).Get(), nullptr);
    b->h.engine.MakeCurrent();
    EXPECT_EQ(FindObjectOfType<Probe>(), b->probe);
    EXPECT_EQ(GameObject::Find("mark"), b->mark);
    EXPECT_EQ(Ref<GameObject>(b->mark).Get(), b->mark);

    // Destroying in one engine leaves the other alone, and reparenting across them is refused.
    Destroy(*a.mark);
    EXPECT_THROW(b->mark->transform().SetParent(&a.probe->transform()), std::invalid_argument);
    a.h.Step();
    b->h.Step();
    EXPECT_EQ(a.probe->ownSeen, 4);
    EXPECT_EQ(b->probe->ownSeen, 3);

    // An engine that goes leaves the thread without one; the other carries on when it runs.
    b.reset();
    EXPECT_EQ(Engine::TryGet(), nullptr);
    EXPECT_THROW(Random::Value(), std::logic_error);
    a.h.Step();
    EXPECT_EQ(Engine::TryGet(), &a.h.engine);
    EXPECT_EQ(a.probe->frames, 6);
    EXPECT_EQ(a.probe->foreignSeen, 0);
}

TEST(TwoEngines, AHandleToAGoneEngineNeverReachesALaterOne) {
    Ref<GameObject> stale;
    {
        rftest::EngineHarness first;
        stale = first.scene().CreateObject("first");
    }
    rftest::EngineHarness second;
    GameObject& reused = second.scene().CreateObject("second");
    ASSERT_EQ(reused.Id().index, stale.Id().index);
    EXPECT_EQ(stale.Get(), nullptr);
}

namespace {

struct Stepper : EngineModule {
    int advances = 0;
    void Advance(float, float) override { ++advances; }
};
struct Drawer : EngineModule {};

std::string Message(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::logic_error& error) {
        return error.what();
    }
    return "(no error)";
}

} // namespace

TEST(EngineModules, OneModulePerTypeFoundByItsType) {
    rftest::EngineHarness h;
    Stepper first, second;
    Drawer drawer;
    EXPECT_EQ(h.engine.Module<Stepper>(), nullptr);
    h.engine.AddModule(&first);
    h.engine.AddModule(&first); // the same module again changes nothing
    h.engine.AddModule(&drawer);
    EXPECT_EQ(h.engine.Module<Stepper>(), &first);
    EXPECT_EQ(h.engine.Module<Drawer>(), &drawer);
    EXPECT_EQ(first.engine(), &h.engine);
    h.Step();
    EXPECT_EQ(first.advances, 1);

    const std::string twice = Message([&] { h.engine.AddModule(&second); });
    EXPECT_NE(twice.find("a (anonymous namespace)::Stepper is already installed"), std::string::npos)
        << twice;
    rftest::EngineHarness other;
    const std::string elsewhere = Message([&] { other.engine.AddModule(&first); });
    EXPECT_NE(elsewhere.find("installed in another engine"), std::string::npos) << elsewhere;
    EXPECT_EQ(other.engine.Module<Stepper>(), nullptr);

    h.engine.RemoveModule(&first);
    other.engine.RemoveModule(&drawer); // not installed there: nothing happens
    EXPECT_EQ(h.engine.Module<Stepper>(), nullptr);
    EXPECT_EQ(h.engine.Module<Drawer>(), &drawer);
    EXPECT_EQ(first.engine(), nullptr);
    h.Step();
    EXPECT_EQ(first.advances, 1);
    h.engine.AddModule(&second); // the type is free again
    h.Step();
    EXPECT_EQ(second.advances, 1);
}

TEST(EngineModules, AModuleOrItsEngineMayGoFirst) {
    rftest::EngineHarness h;
    {
        Stepper brief;
        h.engine.AddModule(&brief);
    }
    EXPECT_EQ(h.engine.Module<Stepper>(), nullptr);
    h.Step();

    Stepper outlives;
    {
        rftest::EngineHarness gone;
        gone.engine.AddModule(&outlives);
        gone.Step();
    }
    EXPECT_EQ(outlives.engine(), nullptr);
    h.engine.AddModule(&outlives);
    h.Step();
    EXPECT_EQ(outlives.advances, 2);
}
