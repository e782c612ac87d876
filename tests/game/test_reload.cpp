// Reloading the game scene: the tower's stacks come back from the pool in the state new copies
// would have, and the one-time art is made only when it is first shown or warmed.
#include "ScreensFixture.hpp"
#include "content/IconArt.hpp"
#include "content/ShopBuilder.hpp"
#include "content/TowerPool.hpp"
#include "content/WarmUp.hpp"
#include "game/common/PrefKeys.hpp"
#include "platform/render/RenderModule.hpp"

#include <filesystem>
#include <sstream>

namespace {

// Everything about the tower that a level builder, play or the ball can tell apart.
std::string Describe(const rf::GameObject& tower) {
    std::ostringstream out;
    out.precision(5);
    const auto pose = [&](const rf::Transform& t) {
        const rf::Vec3 p = t.position(), e = t.eulerAngles();
        out << " at " << p.x << "," << p.y << "," << p.z << " turned " << e.x << "," << e.y << "," << e.z;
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
                const auto* collider = object.GetComponent<rf::Collider>();
                const rf::Color c = renderer->activeMaterial()->DrawColor();
                out << "    " << object.name() << " " << object.tag() << " colour " << c.r << "," << c.g
                    << "," << c.b << "," << c.a << (body->isKinematic() ? " kinematic" : " free")
                    << (collider->enabled() ? "" : " no collider") << " children " << part->childCount();
                pose(*part);
                out << "\n";
            }
        }
    }
    return out.str();
}

struct ReloadWorld : playtest::PlayWorld {
    explicit ReloadWorld(int level) {
        prefs.SetInt(game::kLevelPref, level);
        rf::Random::InitState(31);
        LoadGameScene();
    }
    rf::GameObject& Tower() { return *rf::GameObject::Find("Tower"); }
    void Reload() {
        prefs.SetInt(game::kLevelPref, prefs.GetInt(game::kLevelPref, 1));
        rf::Random::InitState(31); // the same draws as the first build: the same stacks
        harness.engine.scenes().LoadScene(content::kGameSceneIndex);
        Step(2);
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

} // namespace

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
        newest = std::max(newest, object->Id().generation);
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
