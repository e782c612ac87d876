#include "content/GameScene.hpp"

#include "content/BallLook.hpp"
#include "content/Effects.hpp"
#include "content/FinishPool.hpp"
#include "content/Meshes.hpp"
#include "content/PoolHolderNames.hpp"
#include "content/ScreensBuilder.hpp"
#include "content/ServicesBuilder.hpp"
#include "content/ShopBuilder.hpp"
#include "content/Sounds.hpp"
#include "content/StackCatalogue.hpp"
#include "content/TowerMeshes.hpp"
#include "content/TowerPool.hpp"
#include "game/common/PoolTags.hpp"
#include "game/common/PrefKeys.hpp"
#include "game/effects/Limbs.hpp"
#include "game/play/CameraFollow.hpp"
#include "game/play/CameraShake.hpp"
#include "game/play/FinishFraming.hpp"
#include "game/play/Platforms.hpp"
#include "game/play/Player.hpp"
#include "game/play/ScoreHandler.hpp"
#include "game/pool/Pooler.hpp"
#include "game/screens/GameUI.hpp"
#include "game/skins/BallSelector.hpp"
#include "game/skins/UnlockSkin.hpp"
#include "game/tower/LevelSpawner.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/BlobShadow.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Light.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/ui/Button.hpp"

#include <array>

namespace content {

const GameSceneValues& SceneValues() {
    static const GameSceneValues values;
    return values;
}

namespace {

// Templates and shared assets of the game scene, made once per engine.
struct GameTemplates final : rf::SceneExtension {
    explicit GameTemplates(rf::Scene& templates) {
        const GameSceneValues& v = SceneValues();
        const RingShape ring{v.ringInner, v.ringOuter, v.ringThickness};
        winMaterial = rf::Material::Create("Finish", rf::Color{1.0f, 0.85f, 0.3f, 1.0f});
        splashMaterial = rf::Material::Create("Splash");
        splashMaterial->lit = false;
        ballMaterial = rf::Material::Create("Ball", rf::Color{0.95f, 0.2f, 0.3f, 1.0f});
        // Until a level's theme shades it.
        poleMaterial = rf::Material::Create("Pole", rf::Color{0.3f, 0.3f, 0.34f, 1.0f});
        plateMaterial = rf::Material::Create("Plate");
        plateMaterial->SetColor(rf::Material::kTint, v.plateTint);
        winPlatform = &BuildWinPlatformTemplate(templates, ring, winMaterial);
        splash = &BuildSplashTemplate(templates, splashMaterial);
        catalogue = BuildStackCatalogue(templates, ring);
        newLimbMaterial = NewLimbMaterial();
    }

    // The limbs' material for the ball of a scene being built, in the state of a new one. Each
    // ball recolours its own, and the scene going may still draw with its ball's while the next
    // is built behind it: two are kept and a load takes the one no scene holds any more.
    std::shared_ptr<rf::Material> FreshLimbMaterial() {
        for (std::shared_ptr<rf::Material>& kept : limbMaterials) {
            if (!kept) {
                kept = NewLimbMaterial();
                return kept;
            }
            if (kept.use_count() == 1) {
                kept->CopyPropertiesFrom(*newLimbMaterial);
                kept->additive = newLimbMaterial->additive;
                return kept;
            }
        }
        return NewLimbMaterial();
    }

    rf::Ref<rf::GameObject> winPlatform, splash;
    std::shared_ptr<rf::Material> winMaterial, splashMaterial, ballMaterial, poleMaterial, plateMaterial;
    std::shared_ptr<game::StackList> catalogue;
    std::shared_ptr<const rf::Material> newLimbMaterial; // what FreshLimbMaterial puts back
    std::array<std::shared_ptr<rf::Material>, 2> limbMaterials;
};

GameTemplates& Templates() {
    return rf::Scenes().Templates().Extension<GameTemplates>();
}

rf::GameObject& MakePool(rf::Scene& scene, GameTemplates& templates) {
    const GameSceneValues& v = SceneValues();
    rf::GameObject& object = scene.CreateObject("Pooler");
    // The lists in the room the last scene's pool left.
    game::PoolerDesc desc{.ConfigPools = game::Pooler::ConfigsRoom::Take(),
                          .platformPooler = game::Pooler::ParkingRoom::Take()};
    desc.ConfigPools.emplace_back(game::kSplashPoolTag, templates.splash, v.splashPoolSize);
    desc.platformPooler.emplace_back(game::kPlatformsPoolTag);
    desc.platformPooler.emplace_back(game::kStackPoolTag);
    object.AddComponent<game::Pooler>(std::move(desc));
    PoolHolderNames::Of(scene.engine());
    return object;
}

struct BallObjects {
    rf::GameObject* ball = nullptr;
    BallParts look;
};

// The ball's object with its physics, its look and its limbs; its controller is added once the
// screens it refers to exist.
BallObjects MakeBall(rf::Scene& scene, GameTemplates& templates) {
    const GameSceneValues& v = SceneValues();
    rf::GameObject& ball = scene.CreateObject("Player");
    ball.transform().SetPosition(v.ballStart);
    ball.transform().SetLocalScale(rf::Vec3(v.ballRadius * 2.0f));
    ball.AddComponent<rf::SphereCollider>().SetRadius(0.5f);
    auto& body = ball.AddComponent<rf::Rigidbody>();
    body.SetMass(v.ballMass);
    body.SetConstraints(rf::FreezePositionX | rf::FreezePositionZ | rf::FreezeRotation);
    BallObjects made{&ball,
                     BuildBallLook(scene, ball, templates.ballMaterial, templates.FreshLimbMaterial())};
    auto& shadow = ball.AddComponent<rf::BlobShadow>();
    shadow.radius = v.shadowRadius;
    shadow.reach = v.shadowReach;
    shadow.strength = v.shadowStrength;
    shadow.follows = made.look.body; // none while the ball is hidden
    // The look's own lists go to the component: nothing reads them from the look afterwards.
    game::LimbsDesc limbs = std::move(made.look.limbsDesc);
    limbs.rigid = &body;
    ball.AddComponent<game::Limbs>(std::move(limbs));
    return made;
}

game::Player& AddBallController(const BallObjects& ball, const ScreenObjects& screens,
                                game::CameraShake& shake, rf::GameObject& deathEffect) {
    const GameSceneValues& v = SceneValues();
    const GameSounds& sounds = Sounds();
    return ball.ball->AddComponent<game::Player>(game::PlayerDesc{
        .playerMesh = ball.look.body,
        .anim = ball.look.animator,
        ._moveSpeed = v.moveSpeed,
        ._speedLimit = v.speedLimit,
        ._bounceSpeed = v.bounceSpeed,
        .levelSliderFill = screens.screens.levelSliderFill,
        .bounceClip = sounds.bounce,
        .deadClip = sounds.death,
        .breakClip = sounds.ringBreak,
        .winClip = sounds.win,
        ._overpowerBreakClip = sounds.overpowerBreak,
        ._overpowerBar = screens.overpowerBar,
        ._overpowerFill = screens.overpowerFill,
        .magicLeafEffect = ball.look.overpowerEffect,
        .winEffect = &WinEffectTemplate(),
        .deathEffect = &deathEffect,
        .cameraShake = &shake,
    });
}

game::CameraShake& MakeCamera(rf::Scene& scene, rf::Transform& ball) {
    const GameSceneValues& v = SceneValues();
    rf::GameObject& rig = scene.CreateObject("CameraRig");
    const rf::Vec3 start{0.0f, v.ballStart.y, -v.cameraDistance};
    rig.transform().SetPosition(start);
    rig.AddComponent<game::CameraFollow>(
        game::CameraFollowDesc{._camPosition = start, ._player = &ball, ._cameraDistance = v.cameraDistance});
    rf::GameObject& camera = scene.CreateObject("Main Camera", &rig.transform());
    camera.transform().SetLocalPosition(v.cameraOffset);
    camera.transform().SetLocalEulerAngles(rf::Vec3(v.cameraPitch, 0.0f, 0.0f));
    camera.AddComponent<rf::Camera>().fieldOfView = v.cameraFieldOfView;
    game::CameraShake& shake = camera.AddComponent<game::CameraShake>();
    BuildClouds(scene, rig.transform());

    rf::GameObject& light = scene.CreateObject("Sunlight");
    light.transform().SetLocalEulerAngles(v.lightAngles);
    light.AddComponent<rf::Light>().intensity = v.lightIntensity;
    return shake;
}

void MakePole(rf::Scene& scene, GameTemplates& templates, float bottomY) {
    const GameSceneValues& v = SceneValues();
    // The column the rings sit on: drawn only, the ball never reaches the axis.
    rf::GameObject& pole = scene.CreateObject("Pole");
    const float top = 0.5f;
    pole.transform().SetPosition(rf::Vec3(0, (top + bottomY) * 0.5f, 0));
    pole.transform().SetLocalScale(rf::Vec3(v.poleRadius * 2.0f, top - bottomY, v.poleRadius * 2.0f));
    // One column for every load: nothing changes it once made.
    static const std::shared_ptr<rf::Mesh> column = ColumnMesh();
    pole.AddComponent<rf::MeshFilter>().SetMesh(column);
    pole.AddComponent<rf::MeshRenderer>().SetSharedMaterial(templates.poleMaterial);
}

} // namespace

void PrepareGameTemplates() {
    Templates();
}

void BuildGameScene(rf::Scene& scene) {
    const GameSceneValues& v = SceneValues();
    // A fresh install has no level yet: store level 1, so the level built, the level shown
    // and the next level stored all agree.
    if (!rf::Prefs::HasKey(game::kLevelPref)) rf::Prefs::SetInt(game::kLevelPref, 1);
    // The scene may be built behind the loading screen: its settings wait until it comes in.
    scene.OnLoaded([&v] {
        rf::Physics::SetGravity(v.gravity);
        rf::Time::SetTimeScale(v.startTimeScale);
        rf::RenderSettings::SetAmbientLight(v.ambient);
        rf::RenderSettings::SetShading(v.shading);
    });

    // The objects, in the order the engine creates them once the whole scene stands. A
    // component that refers to objects made later is added to its object at the end: the
    // engine creates an object's components in the order they were added.
    GameTemplates& templates = Templates();
    MakePool(scene, templates);
    BuildServices(scene);
    // The score keeper lives for the whole run, as the services do: a reload makes none.
    if (!game::ScoreHandler::instance) scene.CreateObject("ScoreHandler").AddComponent<game::ScoreHandler>();
    // The tower list is created before the level builder fills it, so every stack stays active.
    rf::GameObject& tower = scene.CreateObject("Tower");
    const BallObjects ball = MakeBall(scene, templates);
    BuildAudio(scene);
    game::CameraShake& shake = MakeCamera(scene, ball.ball->transform());
    rf::GameObject& deathEffect = BuildDeathEffect(scene);
    rf::GameObject& builder = scene.CreateObject("LevelSpawner");
    // The screens come after the level builder, whose level colour they wear.
    ScreenObjects screens = BuildScreens(scene);
    // The pole reaches below the deepest tower a level can build.
    MakePole(scene, templates, -200.0f);
    // Last, so the shop is drawn over the screens it sits under.
    const ShopObjects shop = BuildSkins(scene, *screens.root);

    game::Player& player = AddBallController(ball, screens, shake, deathEffect);
    shake.gameObject().AddComponent<game::FinishFraming>(game::FinishFramingDesc{.player = &player});
    tower.AddComponent<game::Platforms>(
        game::PlatformsDesc{.player = &player, .speed = v.towerSpeed, .activeCount = v.activeCount});
    game::LevelSpawner& spawner = builder.AddComponent<game::LevelSpawner>(game::LevelSpawnerDesc{
        .platformStackList = templates.catalogue,
        ._winPrefab = templates.winPlatform,
        .stackParent = &tower.transform(),
        .ballView = SkinCatalogue(),
        .ballSelector = shop.selector,
        .plateMaterial = templates.plateMaterial,
        .poleMaterial = templates.poleMaterial,
        .poleShade = v.poleShade,
        .playerMesh = ball.look.body,
        .playerLimbs = ball.look.limbs,
        .limbMaterial = ball.look.limbMaterial,
        // The stacks of the level before, once there was one: a reload makes no tower objects.
        .makeStack = [](const rf::GameObject& stackTemplate, rf::Transform* parent) -> rf::GameObject& {
            return TowerPool::Of(rf::Engine::Get()).Take(stackTemplate, parent);
        },
        .makeFinish = [](const rf::GameObject& finishTemplate) -> rf::GameObject& {
            return FinishPool::Of(rf::Engine::Get()).Take(finishTemplate);
        },
    });

    game::GameUIDesc& ui = screens.screens;
    ui._player = &player;
    ui._levelSpawner = &spawner;
    ui.shopPanel = shop.panel;
    ui.ballView = shop.content;
    ui.closeShopBtn = shop.closeButton->GetComponent<rf::Button>();
    ui.unlockSkin = shop.unlockSkin;
    screens.root->AddComponent<game::GameUI>(ui);
}

} // namespace content
