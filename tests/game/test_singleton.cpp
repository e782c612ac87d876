// The single-instance base: registration on creation and on demand.
#include "game/pool/Singleton.hpp"
#include "support/EngineHarness.hpp"

#include <gtest/gtest.h>

namespace {

// Counts Init calls, which lets the tests tell the registered instance, whose Init runs once, from
// a duplicate, whose Init does not run at all.
struct Registry : rf::Behaviour<Registry, game::Singleton<Registry>> {
    int inits = 0;
    void Init() override { ++inits; }
};

} // namespace

TEST(Singleton, FirstCreatedIsRegisteredAndASecondStaysAliveUnregistered) {
    rftest::EngineHarness h;
    Registry& first = h.scene().CreateObject("first").AddComponent<Registry>();
    Registry& second = h.scene().CreateObject("second").AddComponent<Registry>();
    h.Step();
    EXPECT_EQ(Registry::instance(), &first);
    EXPECT_EQ(first.inits, 1);
    EXPECT_EQ(second.inits, 0);
    // The Ref tests true only while the component lives, so the duplicate is neither registered
    // nor destroyed.
    EXPECT_TRUE(rf::Ref<Registry>(second));
}

TEST(Singleton, AskingBeforeCreationRegistersTheActiveOneAndInitRunsOnce) {
    rftest::EngineHarness h;
    Registry* seen = nullptr;
    struct Asker : rf::Behaviour<Asker> {
        // Set just after AddComponent returns, so the scene load must run Awake later than the
        // builder; otherwise Awake would write through null.
        Registry** out = nullptr;
        void Awake() override { *out = Registry::instance(); }
    };
    h.engine.scenes().Register(1, "Game", [&](rf::Scene& scene) {
        // The asker is created first, so its Awake can ask while the registry has not yet
        // registered itself.
        scene.CreateObject("asker").AddComponent<Asker>().out = &seen;
        scene.CreateObject("registry").AddComponent<Registry>();
    });
    h.engine.scenes().LoadScene(1);
    h.Step();
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->inits, 1); // its own creation step found itself registered
    EXPECT_TRUE(Registry::Exists());
}

TEST(Singleton, NothingToFindMeansNothingRegisteredAndDestroyedCountsAsAbsent) {
    rftest::EngineHarness h;
    EXPECT_EQ(Registry::instance(), nullptr);
    EXPECT_FALSE(Registry::Exists());
    rf::GameObject& object = h.scene().CreateObject("r");
    object.AddComponent<Registry>();
    EXPECT_TRUE(Registry::Exists());
    rf::Destroy(object);
    // Asked before the next step, so a destroyed instance must count as absent at once.
    EXPECT_FALSE(Registry::Exists());
    h.Step();
    EXPECT_EQ(Registry::instance(), nullptr);
}
