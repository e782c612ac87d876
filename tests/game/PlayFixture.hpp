/*
 * Builds an engine that advances when a test steps it, then fills it with either the full game
 * scene or a few hand-made objects. Hand-made towers and finishes are instantiated from templates
 * kept in the engine's template scene and share one ring shape, so their sizes agree. The tower
 * has to exist before the ball: the ball hands itself to the current tower as it is made, and the
 * link is made at no other point here. The random seed, preferences and static limb flags are set
 * afresh for each world, so a test does not inherit them from the one before.
 */
#pragma once
// A headless engine with physics and effects for play tests: small hand-built towers, or the
// real game scene.
#include "content/GameScene.hpp"
#include "content/Meshes.hpp"
#include "content/Scenes.hpp"
#include "game/effects/Limbs.hpp"
#include "game/play/Platforms.hpp"
#include "game/play/Player.hpp"
#include "game/pool/Pooler.hpp"
#include "game/tower/NewPlatformController.hpp"
#include "game/tower/PlatformPartController.hpp"
#include "game/tower/StackManager.hpp"
#include "platform/fx/FxModule.hpp"
#include "platform/physics/Physics.hpp"
#include "support/EngineHarness.hpp"

#include <gtest/gtest.h>

namespace playtest {

struct PlayWorld {
    rftest::EngineHarness harness;
    rf::PhysicsModule physics;
    rf::FxModule fx;
    rf::PrefsStore prefs;

    PlayWorld() {
        harness.engine.UsePrefs(&prefs);
        rf::Random::InitState(7);
        harness.engine.AddModule(&physics);
        harness.engine.AddModule(&fx);
        // These flags are static and outlive a world, so they are cleared here and once more in
        // the destructor.
        game::Limbs::ResetFlags();
        // A hand-built tower never loads the game scene, so the scene's gravity is copied in here.
        physics.settings.gravity = content::SceneValues().gravity;
    }
    ~PlayWorld() { game::Limbs::ResetFlags(); }

    rf::Scene& scene() { return harness.scene(); }
    void Step(int frames = 1) { harness.Step(frames); }
    // Steps until the condition holds or the frame budget runs out.
    template <class F>
    bool StepUntil(F&& condition, int maxFrames = 600) {
        // The condition is tested before each step, so one that already holds costs no frame. The
        // test after the loop covers the last step taken.
        for (int i = 0; i < maxFrames; ++i) {
            if (condition()) return true;
            Step();
        }
        return condition();
    }

    void LoadGameScene() {
        harness.engine.scenes().Register(content::kGameSceneIndex, "Game", content::BuildGameScene);
        harness.engine.scenes().LoadScene(content::kGameSceneIndex);
        Step(2); // the load happens at the end of the first frame, starts in the second
    }

    content::RingShape ring{content::SceneValues().ringInner, content::SceneValues().ringOuter,
                            content::SceneValues().ringThickness};

    // A pool with a splash pool and the parking places, as the game scene has it.
    game::Pooler& MakePool() {
        rf::Scene& templates = harness.engine.scenes().Templates();
        rf::GameObject& splash = content::BuildSplashTemplate(templates, rf::Material::Create("Splash"));
        rf::GameObject& object = scene().CreateObject("Pooler");
        auto& pool = object.AddComponent<game::Pooler>(
            game::PoolerDesc{.platformPooler = {game::PoolerPlatform("Platforms")}});
        game::Pooler::CreatePool("splash", &splash, 4);
        return pool;
    }

    // A tower node with the tower list turning nothing, holding one stack of the given rings.
    game::StackManager& MakeTower(const std::vector<std::vector<uint8_t>>& rings, int sides = 8,
                                  float towerSpeed = 0) {
        rf::Scene& templates = harness.engine.scenes().Templates();
        content::StackDescription description{"TestStack", sides, rings};
        rf::GameObject& stackTemplate =
            content::BuildStackTemplate(templates, description, ring, rf::Material::Create("Parts"));
        rf::GameObject& tower = scene().CreateObject("Tower");
        tower.AddComponent<game::Platforms>(game::PlatformsDesc{.speed = towerSpeed});
        rf::GameObject& stack = rf::Instantiate(stackTemplate, &tower.transform(), false);
        auto& manager = *stack.GetComponent<game::StackManager>();
        // No level code runs for a hand-built stack, so its set-up calls are made here, filling
        // the ring list before the rings are turned.
        manager.InitPlatforms();
        manager.SetPlatformRotation();
        return manager;
    }

    rf::GameObject& MakeFinish(float y) {
        rf::GameObject& finishTemplate = content::BuildWinPlatformTemplate(
            harness.engine.scenes().Templates(), ring, rf::Material::Create("Finish"));
        rf::GameObject& finish = rf::Instantiate(finishTemplate);
        finish.transform().SetPosition({0, y, 0});
        return finish;
    }

    game::Player& MakeBall(rf::Vec3 position, const game::PlayerDesc& desc = {}) {
        rf::GameObject& ball = scene().CreateObject("Player");
        ball.transform().SetPosition(position);
        // The collider's own radius is 0.5, so a scale of twice the ball radius gives the wanted
        // size: a radius of 0.2 means scale 0.4, and 0.5 * 0.4 = 0.2.
        ball.transform().SetLocalScale(rf::Vec3(content::SceneValues().ballRadius * 2.0f));
        ball.AddComponent<rf::SphereCollider>().SetRadius(0.5f);
        auto& body = ball.AddComponent<rf::Rigidbody>();
        // The ball can move along Y alone and cannot spin.
        body.SetConstraints(rf::FreezePositionX | rf::FreezePositionZ | rf::FreezeRotation);
        auto& player = ball.AddComponent<game::Player>(desc);
        // Without a tower the instance is null and the ball simply stays unlinked.
        if (game::Platforms* tower = game::Platforms::instance.Get()) tower->player = &player;
        return player;
    }
};

struct PlayFixture : ::testing::Test, PlayWorld {};

// An index past the last ring throws from at() instead of reading outside the array.
inline game::NewPlatformController& RingOf(game::StackManager& stack, size_t index) {
    return *stack.platformArray.at(index)->GetComponent<game::NewPlatformController>();
}

} // namespace playtest
