// Reloading the game scene: the tower's stacks come back from the pool in the state new copies
// would have, and the one-time art is made only when it is first shown or warmed.
#include "ScreensFixture.hpp"
#include "content/GameScene.hpp"
#include "content/IconArt.hpp"
#include "content/ShopBuilder.hpp"
#include "content/TowerPool.hpp"
#include "content/WarmUp.hpp"
#include "game/common/PrefKeys.hpp"
#include "game/pool/Pooler.hpp"
#include "game/screens/SettingsMenu.hpp"
#include "game/skins/BallSelector.hpp"
#include "game/tower/LevelSpawner.hpp"
#include "platform/physics/PhysicsModule.hpp"
#include "platform/render/RenderModule.hpp"

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace {

// Everything about the tower that a level builder, play or the ball can tell apart.
std::string Describe(const rf::GameObject& tower) {
    std::ostringstream out;
    out.precision(5);
    const auto pose = [&](const rf::Transform& t) {
        const rf::Vec3 p = t.position(), e = t.eulerAngles(), s = t.localScale();
        out << " at " << p.x << "," << p.y << "," << p.z << " turned " << e.x << "," << e.y << "," << e.z
            << " sized " << s.x << "," << s.y << "," << s.z;
    };
    for (const rf::Transform* stack : tower.transform().children()) {
        out << stack->gameObject().name() << (stack->gameObject().activeSelf() ? "" : " (off)");
        pose(*stack);
        out << "\n";
        for (const rf::Transform* ring : stack->children()) {
            out << "  " << ring->gameObject().name() << (ring->gameObject().activeSelf() ? "" : " (off)");
            pose(*ring);
            out << "\n";
            for (const rf::Transform* part : ring->children()) {
                const rf::GameObject& object = part->gameObject();
                const auto* renderer = object.GetComponent<rf::MeshRenderer>();
                const auto* body = object.GetComponent<rf::Rigidbody>();
                const auto* collider = object.GetComponent<rf::MeshCollider>();
                const auto* filter = object.GetComponent<rf::MeshFilter>();
                const rf::Color c = renderer->activeMaterial()->DrawColor();
                out << "    " << object.name() << " " << object.tag() << " colour " << c.r << "," << c.g
                    << "," << c.b << "," << c.a << (body->isKinematic() ? " kinematic" : " free")
                    << (collider->enabled() ? "" : " no collider") << " children " << part->childCount()
                    << " mesh " << filter->mesh()->positions().size() << " collision "
                    << collider->mesh()->triangleCount();
                pose(*part);
                out << "\n";
            }
        }
    }
    return out.str();
}

struct ReloadWorld : playtest::PlayWorld {
    explicit ReloadWorld(int level, uint32_t seed = 31) {
        prefs.SetInt(game::kLevelPref, level);
        rf::Random::InitState(seed);
        LoadGameScene();
    }
    // Looked up in this world's engine (another world's may be the current one).
    rf::GameObject& Tower() {
        harness.engine.MakeCurrent();
        return *rf::GameObject::Find("Tower");
    }
    // The same seed as the first build: the same draws, the same stacks.
    void Reload(uint32_t seed = 31) {
        prefs.SetInt(game::kLevelPref, prefs.GetInt(game::kLevelPref, 1));
        rf::Random::InitState(seed);
        harness.engine.scenes().LoadScene(content::kGameSceneIndex);
        Step(2);
    }
    int Family() {
        harness.engine.MakeCurrent();
        return rf::FindObjectOfType<game::LevelSpawner>()->SelectedFamily();
    }
    // The stacks' template names, in tower order.
    std::string Stacks() {
        std::string names;
        for (const rf::Transform* stack : Tower().transform().children())
            names += stack->gameObject().name() + " ";
        return names;
    }
    uint32_t Newest() {
        uint32_t newest = 0;
        for (const rf::Scene* scene : harness.engine.scenes().LiveScenes())
            for (const auto& object : scene->objects()) newest = std::max(newest, object->Id().generation);
        for (const auto& object : harness.engine.scenes().Templates().objects())
            if (object) newest = std::max(newest, object->Id().generation);
        return newest;
    }
};

// Objects and components made since the generation given (generations only ever grow).
long long MadeSince(const rf::GameObject& root, uint32_t generation) {
    long long made = root.Id().generation > generation;
    for (const auto& component : root.components()) made += component->Id().generation > generation;
    for (const rf::Transform* child : root.transform().children())
        made += MadeSince(child->gameObject(), generation);
    return made;
}

// The scene's objects but the tower's, by name and switch, with the labels' texts, and the
// lists of the components that keep their lists' room from one scene for the next.
void DescribeSubtree(const rf::GameObject& object, int depth, std::ostringstream& out) {
    out << std::string(size_t(depth) * 2, ' ') << object.name() << (object.activeSelf() ? "" : " (off)")
        << " components " << object.components().size();
    if (const auto* text = object.GetComponent<rf::Text>()) out << " \"" << text->text << "\"";
    out << "\n";
    for (const rf::Transform* child : object.transform().children())
        DescribeSubtree(child->gameObject(), depth + 1, out);
}
std::string DescribeAllButTheTower(rf::Engine& engine) {
    engine.MakeCurrent();
    std::vector<rf::GameObject*> roots;
    engine.scenes().ActiveScene().GetRootObjects(roots);
    std::sort(roots.begin(), roots.end(), [](auto* a, auto* b) { return a->name() < b->name(); });
    std::ostringstream out;
    for (const rf::GameObject* root : roots)
        if (root->name() != "Tower") DescribeSubtree(*root, 0, out);
    for (const auto& [tag, queue] : rf::FindObjectOfType<game::Pooler>()->PoolDictionary())
        out << "pool " << tag << " " << queue.size() << "\n";
    out << "stacks " << rf::FindObjectOfType<game::LevelSpawner>()->Stacks().size() << " cells "
        << rf::FindObjectOfType<game::BallSelector>()->Cells().size() << " menu items "
        << rf::FindObjectOfType<game::SettingsMenu>()->MenuItems().size() << "\n";
    return out.str();
}

} // namespace

// The components that build their lists in the room the last scene's left, the labels that set
// their texts in the last labels' storage and the pool's holders named in the last ones': after
// play and reloads, the scene reads as a fresh one and plays on as one.
TEST(Reload, ListsTextsAndNamesOnTheLastScenesStorageReadAsAFreshScenes) {
    // Reloaded once as well: the skins that stored progress unlocks are counted from a reload.
    ReloadWorld fresh(7);
    fresh.Reload();
    const std::string expected = DescribeAllButTheTower(fresh.harness.engine);

    ReloadWorld played(7);
    for (int load = 0; load < 3; ++load) {
        SCOPED_TRACE(load);
        played.Step(90);
        played.Reload();
        EXPECT_EQ(DescribeAllButTheTower(played.harness.engine), expected);
    }
    played.Step(120);
    fresh.Step(120);
    EXPECT_EQ(DescribeAllButTheTower(played.harness.engine), DescribeAllButTheTower(fresh.harness.engine));
}

TEST(Reload, KeptStacksComeBackAsNewCopiesWouldWithoutMakingAnObject) {
    ReloadWorld fresh(12);
    const std::string expected = Describe(fresh.Tower());

    ReloadWorld played(12);
    // Play leaves the tower in pieces: rings broken off and parked, parts flying, a splash
    // hung on a part, a stack switched off.
    std::vector<game::NewPlatformController*> rings;
    played.Tower().GetComponentsInChildren(rings);
    ASSERT_GT(rings.size(), 6u);
    for (size_t i : {0u, 1u, 5u}) rings[i]->BreakAllPlatforms();
    played.Step(20);
    played.scene().CreateObject("hanger-on", &rings[8]->transform().GetChild(0));
    played.Tower().transform().GetChild(2).gameObject().SetActive(false);
    played.Step(70); // the broken rings are parked a second after breaking

    uint32_t newest = 0;
    for (const rf::Scene* scene : played.harness.engine.scenes().LiveScenes())
        for (const auto& object : scene->objects()) newest = std::max(newest, object->Id().generation);
    for (const auto& object : played.harness.engine.scenes().Templates().objects())
        if (object) newest = std::max(newest, object->Id().generation);
    played.Reload();
    EXPECT_EQ(Describe(played.Tower()), expected);
    long long made = 0;
    for (const rf::Transform* stack : played.Tower().transform().children())
        made += MadeSince(stack->gameObject(), newest);
    EXPECT_EQ(made, 0);

    // And the level plays on from there as a fresh one would.
    played.Step(120);
    fresh.Step(120);
    EXPECT_EQ(Describe(played.Tower()), Describe(fresh.Tower()));
}

// Seeds 2 and 4 both draw the first family at level 100 (whose easy templates share one layout),
// with other templates in other numbers: the second level needs stacks of templates the pool
// holds too few of, and gets kept stacks of the others.
TEST(Reload, AKeptStackStandsInForAnotherTemplateOfTheSameLayout) {
    ReloadWorld fresh(100, 4);
    ReloadWorld played(100, 2);
    ASSERT_EQ(played.Family(), fresh.Family());
    ASSERT_NE(played.Stacks(), fresh.Stacks());
    const uint32_t newest = played.Newest();
    played.Reload(4);
    EXPECT_EQ(Describe(played.Tower()), Describe(fresh.Tower()));
    long long made = 0;
    for (const rf::Transform* stack : played.Tower().transform().children())
        made += MadeSince(stack->gameObject(), newest);
    EXPECT_EQ(made, 0);

    // Each part wears its own template's meshes and kind, as a copy of that template would.
    const rf::Scene& templates = played.harness.engine.scenes().Templates();
    for (const rf::Transform* stack : played.Tower().transform().children()) {
        const std::string& name = stack->gameObject().name();
        const rf::GameObject* model = nullptr;
        for (const auto& object : templates.objects())
            if (object && !object->transform().parent() && object->name() + "(Clone)" == name)
                model = object.get();
        ASSERT_NE(model, nullptr) << name;
        const auto& rings = stack->gameObject().GetComponent<game::StackManager>()->platformArray;
        const auto& modelRings = model->GetComponent<game::StackManager>()->platformArray;
        ASSERT_EQ(rings.size(), modelRings.size());
        for (size_t r = 0; r < rings.size(); ++r) {
            const auto& ring = rings[r]->GetComponent<game::NewPlatformController>()->desc();
            const auto& modelRing = modelRings[r]->GetComponent<game::NewPlatformController>()->desc();
            EXPECT_EQ(ring.platformsPartType, modelRing.platformsPartType) << name << " ring " << r;
            for (size_t p = 0; p < ring._platforms.size(); ++p) {
                const rf::GameObject& part = ring._platforms[p]->gameObject();
                const rf::GameObject& modelPart = modelRing._platforms[p]->gameObject();
                EXPECT_EQ(part.GetComponent<rf::MeshFilter>()->mesh(),
                          modelPart.GetComponent<rf::MeshFilter>()->mesh());
                EXPECT_EQ(part.GetComponent<rf::MeshCollider>()->mesh(),
                          modelPart.GetComponent<rf::MeshCollider>()->mesh());
            }
        }
    }

    // And the level plays on from there as a fresh one would.
    played.Step(120);
    fresh.Step(120);
    EXPECT_EQ(Describe(played.Tower()), Describe(fresh.Tower()));

    // Stacks that stood in are put away as the templates they became: back to the first
    // level's draws, every stack is again what a copy would be.
    played.Reload(2);
    ReloadWorld again(100, 2);
    EXPECT_EQ(Describe(played.Tower()), Describe(again.Tower()));
}

// A part kept from a ring broken in the attempt before breaks and shrinks away as a new one does.
TEST(Reload, APartBrokenBeforeItWasKeptShrinksAwayWhenBrokenAgain) {
    ReloadWorld fresh(12);
    ReloadWorld played(12);
    auto firstRing = [](ReloadWorld& world) {
        std::vector<game::NewPlatformController*> rings;
        world.Tower().GetComponentsInChildren(rings);
        return rings.at(0);
    };
    firstRing(played)->BreakAllPlatforms();
    played.Step(70); // parked a second after breaking
    played.Reload();
    ASSERT_EQ(Describe(played.Tower()), Describe(fresh.Tower()));

    auto sizes = [](game::NewPlatformController& ring) {
        std::ostringstream out;
        for (const rf::Transform* part : ring.transform().children()) out << part->localScale().x << " ";
        return out.str();
    };
    game::NewPlatformController &playedRing = *firstRing(played), &freshRing = *firstRing(fresh);
    played.harness.engine.MakeCurrent(); // the routines and draws of each world in its own engine
    playedRing.BreakAllPlatforms();
    fresh.harness.engine.MakeCurrent();
    freshRing.BreakAllPlatforms();
    played.Step(40);
    fresh.Step(40);
    EXPECT_EQ(sizes(playedRing), sizes(freshRing));
    EXPECT_LT(freshRing.transform().GetChild(0).localScale().x, 0.5f) << "shrinking by now";
}

// The finish platform comes back as the root of the new scene, as a new copy would be there:
// named, tagged, placed and switched on alike, drawn with the template's look and hit where a
// new one is hit, and nothing made for it.
TEST(Reload, TheFinishPlatformComesBackAsANewCopyWouldWithoutMakingAnObject) {
    const auto describe = [](ReloadWorld& world) {
        world.harness.engine.MakeCurrent();
        const rf::GameObject& finish = *rf::FindObjectOfType<game::LevelSpawner>()->WinPlatform();
        const rf::Vec3 p = finish.transform().position(), e = finish.transform().eulerAngles();
        const auto* renderer = finish.GetComponent<rf::MeshRenderer>();
        std::ostringstream out;
        out << finish.name() << " " << finish.tag() << (finish.activeInHierarchy() ? "" : " (off)") << " at "
            << p.x << "," << p.y << "," << p.z << " turned " << e.x << "," << e.y << "," << e.z
            << (finish.transform().parent() ? " under a parent" : "")
            << (&finish.scene() == world.harness.engine.scenes().FindActiveScene() ? "" : " in another scene")
            << " drawn " << renderer->IsDrawn() << " own material " << renderer->HasOwnMaterial();
        // A ray down onto the middle of the ring, from between it and the last ring above.
        const content::GameSceneValues& v = content::SceneValues();
        rf::RaycastHit hit;
        const bool struck = rf::Physics::Raycast(
            rf::Vec3((v.ringInner + v.ringOuter) * 0.5f, p.y + 0.3f, 0.0f), rf::Vec3(0, -1, 0), 1.0f, hit);
        out << " hit " << (struck && hit.collider && &hit.collider->gameObject() == &finish);
        return std::make_pair(out.str(), &finish);
    };
    ReloadWorld fresh(12);
    ReloadWorld played(12);
    played.Step(60);
    const rf::GameObject* before = describe(played).second;
    const uint32_t newest = played.Newest();
    played.Reload();
    const auto [description, finish] = describe(played);
    EXPECT_EQ(description, describe(fresh).first);
    EXPECT_NE(description.find(" drawn 1 own material 0 hit 1"), std::string::npos) << description;
    EXPECT_EQ(finish, before) << "the kept platform is the one of the level before";
    EXPECT_EQ(MadeSince(*finish, newest), 0);
}

// The score keeper, the sound and the services live for the whole run, in the scene kept across
// loads. A reload makes none of them again: a copy would only remove itself in the new scene's
// first frame, and every object after its place would move down to close the gap.
TEST(Reload, RunLongObjectsAreMadeOnceAndTheNewSceneLosesNothingInItsFirstFrame) {
    ReloadWorld world(12);
    world.harness.engine.scenes().LoadScene(content::kGameSceneIndex);
    world.Step(); // the load runs at the end of this frame
    const rf::Scene& game = *world.harness.engine.scenes().FindActiveScene();
    const auto objects = [&game] {
        std::vector<const rf::GameObject*> list;
        for (const auto& object : game.objects()) list.push_back(object.get());
        return list;
    };
    const std::vector<const rf::GameObject*> loaded = objects();
    world.Step();
    const std::vector<const rf::GameObject*> after = objects();
    ASSERT_GE(after.size(), loaded.size());
    EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), after.begin()))
        << "the first frame took objects out";

    const rf::Scene& kept = world.harness.engine.scenes().PersistentScene();
    for (const char* name : {"GameFirebase", "ShowLogFireBase", "UMP", "GameAds", "ScoreHandler",
                             "SoundManager", "BGMController"}) {
        const auto named = [name](const rf::Scene& scene) {
            return std::count_if(scene.objects().begin(), scene.objects().end(),
                                 [name](const auto& object) { return object && object->name() == name; });
        };
        EXPECT_EQ(named(kept), 1) << name;
        EXPECT_EQ(named(game), 0) << name;
    }
}

TEST(Reload, StacksOfALevelThatDrawsOtherFamiliesWaitForALaterOne) {
    ReloadWorld world(30);
    content::TowerPool& pool = content::TowerPool::Of(world.harness.engine);
    const size_t stacks = size_t(world.Tower().transform().childCount());
    world.harness.engine.scenes().LoadScene(content::kGameSceneIndex); // other draws this time
    world.Step(2);
    EXPECT_GE(pool.keptCount() + size_t(world.Tower().transform().childCount()), stacks);
    EXPECT_LE(pool.keptCount(), stacks); // kept only what was made, never more
}

TEST(Reload, ArtIsPaintedWhenFirstShownOrWarmed) {
    screenstest::ScreensWorld world;
    rf::RenderModule render;
    world.harness.engine.AddModule(&render);
    render.AddUiLayer(&world.uiModule);
    const content::ScreenPictures& art = content::ScreenArt();
    // Headless frames show nothing: nothing is painted until a picture is read.
    world.Step(3);
    const bool warm = art.card->texture->painted(); // another test in this program may have warmed it
    ASSERT_TRUE(
        render.SaveScreenshot((std::filesystem::temp_directory_path() / "rf_reload_shot.png").string()));
    EXPECT_TRUE(art.tapHint->texture->painted()) << "on the start screen";
    EXPECT_TRUE(art.shop->texture->painted()) << "on the start screen";
    EXPECT_EQ(art.card->texture->painted(), warm) << "the finish card is not on the start screen";

    // The loading screen's steps paint the rest ahead, in shares, for a backend that draws.
    EXPECT_FALSE(content::DrawsPictures(world.harness.engine))
        << "the null backend reads pictures for screenshots only";
    for (int part = 0; part < 3; ++part) content::PaintShare(art.All(), part, 3);
    for (const rf::Sprite* picture : art.All()) EXPECT_TRUE(picture->texture->painted());
    const auto icons = content::ShopIcons();
    content::PaintShare(icons, 0, 2);
    EXPECT_TRUE(icons.front()->texture->painted());
    content::PaintShare(icons, 1, 2);
    for (const rf::Sprite* icon : icons) EXPECT_TRUE(icon->texture->painted());
    render.RemoveUiLayer(&world.uiModule);
    world.harness.engine.Shutdown();
    world.harness.engine.RemoveModule(&render);
}
