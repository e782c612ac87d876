// Ball skins: the catalogue file and its faults, the ball dressed from the stored choice, the
// unlock rules, the new-skin badge, and a stored choice that names no skin.
#include "PlayFixture.hpp"
#include "content/BallLook.hpp"
#include "content/ShopBuilder.hpp"
#include "content/SkinMeshes.hpp"
#include "game/play/ScoreHandler.hpp"
#include "game/services/GameFirebase.hpp"
#include "game/services/ShowLogFireBase.hpp"
#include "game/skins/BallSelector.hpp"
#include "game/skins/SkinCatalogLoader.hpp"
#include "game/skins/UnlockSkin.hpp"
#include "game/tower/LevelSpawner.hpp"
#include "platform/services/Analytics.hpp"
#include "platform/services/AppServices.hpp"
#include "support/TempDir.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

namespace {

using game::SkinCatalogError;
using game::SkinCatalogLoader;
using game::UnlockType;
using Json = nlohmann::json;

// RINGFALL_CONTENT_DIR comes from the build, so the first test reads the real data file: an edit
// to the catalogue can fail it without a code change.
const std::filesystem::path kShipped = std::filesystem::path(RINGFALL_CONTENT_DIR) / "data" / "skins.json";

// Parses the shipped file, then builds the view from the result and compares the two entry by
// entry, so position i in the file has to stay position i in the view.
TEST(SkinCatalogue, TheShippedCatalogueHasEveryKindOfSkinEachWithItsOwnLook) {
    const std::vector<game::SkinDescription> skins = SkinCatalogLoader::LoadFile(kShipped);
    ASSERT_GE(skins.size(), 12u);
    EXPECT_FALSE(skins[0].locked);
    std::set<UnlockType> types;
    std::set<game::SkinShape> shapes;
    for (const auto& skin : skins) {
        types.insert(skin.unlockType);
        shapes.insert(skin.shape);
        if (skin.id != 0) {
            EXPECT_TRUE(skin.locked) << skin.name;
        }
    }
    // Exactly three: the shipped file has to use Score, Ads and Level alike. The shapes below only
    // have a floor, so new ones can be added freely.
    EXPECT_EQ(types.size(), 3u);
    EXPECT_GE(shapes.size(), 5u);

    const auto view = content::BuildBallView(skins);
    // An assertion that stops the test, because the loop indexes listData with positions taken
    // from skins.
    ASSERT_EQ(view->listData.size(), skins.size());
    for (size_t i = 0; i < skins.size(); ++i) {
        const game::Ball& ball = view->listData[i];
        SCOPED_TRACE(skins[i].name);
        EXPECT_EQ(ball.id, int(i));
        EXPECT_EQ(ball.isLocked, skins[i].locked);
        // Stops the test on a missing piece, since the lines below dereference them; icon is
        // checked before the texture it leads to.
        ASSERT_TRUE(ball.mesh && ball.material && ball.icon && ball.icon->texture);
        // The shape fits the ball's collider (radius 0.5) closely.
        const rf::Vec3 size = ball.mesh->bounds().size();
        // A collider of radius 0.5 is 1.0 across, so the thinnest side of the mesh may be as
        // little as 0.79 and the widest must stay under 1.2.
        EXPECT_GE(std::min({size.x, size.y, size.z}), 0.79f);
        EXPECT_LT(std::max({size.x, size.y, size.z}), 1.2f);
        EXPECT_EQ(ball.material->color(), skins[i].colour);
        // The icon is the ball on a clear background: opaque in the middle, clear in a corner.
        const rf::Texture& icon = *ball.icon->texture;
        EXPECT_EQ(icon.width(), content::kSkinIconSize);
        EXPECT_EQ(icon.Sample({0.5f, 0.5f}).a, 1.0f);
        EXPECT_EQ(icon.Sample({0.02f, 0.02f}).a, 0.0f);
        // Looks back at the skins before this one, so each pair is compared once. The mesh objects
        // are compared, not their geometry: two skins of one shape still need a mesh each.
        for (size_t j = 0; j < i; ++j) EXPECT_NE(ball.mesh, view->listData[j].mesh);
    }
}

// Two skins, the smallest catalogue worth breaking.
Json ValidCatalogue() {
    // The limbs field is left out on purpose: it is optional, and one of the cases below adds it
    // with a wrong type.
    Json first = {{"id", 0},
                  {"name", "Cherry"},
                  {"unlockType", "Score"},
                  {"unlockCondition", 0},
                  {"locked", false},
                  {"shape", "sphere"},
                  {"colour", "#E63946"},
                  {"pattern", "band"},
                  {"accent", "#FFE0A0"}};
    // Copied from the first, then changed in four fields. The name, shape and colours stay the
    // same, so this catalogue also relies on duplicates of those being accepted.
    Json second = first;
    second["id"] = 1;
    second["unlockType"] = "Ads";
    second["unlockCondition"] = 3;
    second["locked"] = true;
    // The JSON library reads a braced list of pairs that start with a string as an object, and a
    // list of two objects as an array, which gives {"skins": [first, second]}.
    return {{"skins", {first, second}}};
}

// Each case makes one edit to a valid catalogue, writes it out as text and parses it, so the error
// can only come from that edit.
TEST(SkinCatalogue, BrokenFilesNameTheFileAndTheField) {
    struct Case {
        const char* what;
        std::function<void(Json&)> edit;
        // Only the start is compared, so a message may go on, for example with the rest of the
        // allowed shapes, without the table changing.
        const char* message; // the start of the message
    };
    // Positions in the messages count from 0, and an id must equal its position: id 2 in skins[1]
    // is answered with "must be 1". The least unlockCondition depends on the type: 0 is valid for
    // the Score skin, while the Ads skin needs 1.
    const Case cases[] = {
        {"not an object", [](Json& j) { j = Json::array(); },
         "skins.json: the catalogue must be a JSON object"},
        {"no list", [](Json& j) { j.erase("skins"); }, "skins.json: skins: missing"},
        {"empty list", [](Json& j) { j["skins"] = Json::array(); },
         "skins.json: skins: needs at least 1 entry"},
        {"misspelt field", [](Json& j) { j["skins"][1]["color"] = "#FFFFFF"; },
         "skins.json: skins[1].color: unknown field"},
        {"ids out of order", [](Json& j) { j["skins"][1]["id"] = 2; }, "skins.json: skins[1].id: must be 1"},
        {"missing name", [](Json& j) { j["skins"][1].erase("name"); }, "skins.json: skins[1].name: missing"},
        {"unknown unlock type", [](Json& j) { j["skins"][1]["unlockType"] = "Coins"; },
         "skins.json: skins[1].unlockType: must be one of Score, Ads, Level"},
        {"advert skin for free", [](Json& j) { j["skins"][1]["unlockCondition"] = 0; },
         "skins.json: skins[1].unlockCondition: must be at least 1"},
        {"negative threshold", [](Json& j) { j["skins"][0]["unlockCondition"] = -5; },
         "skins.json: skins[0].unlockCondition: must be at least 0"},
        {"fractional threshold", [](Json& j) { j["skins"][1]["unlockCondition"] = 2.5; },
         "skins.json: skins[1].unlockCondition: must be a whole number"},
        {"first skin locked", [](Json& j) { j["skins"][0]["locked"] = true; },
         "skins.json: skins[0].locked: must be false"},
        {"lock as text", [](Json& j) { j["skins"][1]["locked"] = "yes"; },
         "skins.json: skins[1].locked: must be true or false"},
        {"unknown shape", [](Json& j) { j["skins"][1]["shape"] = "cube"; },
         "skins.json: skins[1].shape: must be one of sphere, faceted"},
        {"bad colour", [](Json& j) { j["skins"][1]["colour"] = "#E6394"; },
         "skins.json: skins[1].colour: must be a colour"},
        {"unknown pattern", [](Json& j) { j["skins"][1]["pattern"] = "zigzag"; },
         "skins.json: skins[1].pattern: must be one of plain"},
        {"limbs not a colour", [](Json& j) { j["skins"][1]["limbs"] = true; },
         "skins.json: skins[1].limbs: must be a colour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built again for each case, or the edits would pile up and an earlier fault could be
        // reported in place of this one.
        Json json = ValidCatalogue();
        c.edit(json);
        try {
            // No file name is passed, yet the messages are expected to start with skins.json, so
            // that has to be the default. An exception of another type is not caught here and
            // fails the test.
            SkinCatalogLoader::Parse(json.dump());
            ADD_FAILURE() << "accepted";
        } catch (const SkinCatalogError& error) {
            // Searching backwards from position 0 can only match at the very start, so the result
            // is 0 for a matching prefix and npos otherwise.
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
        }
    }
    // The control: the unedited catalogue is accepted.
    EXPECT_EQ(SkinCatalogLoader::Parse(ValidCatalogue().dump()).size(), 2u);
    // Text cut off in the middle must also surface as a SkinCatalogError, not as the JSON
    // library's own exception.
    EXPECT_THROW(SkinCatalogLoader::Parse("{\"skins\": [", "skins.json"), SkinCatalogError);
}

// The real game scene with its skin catalogue.
struct SkinWorld : playtest::PlayWorld {
    // Usable before the scene is loaded. Tests keep references to its entries across loads and
    // expect to see locks change in them, so a load must update the entries in place.
    game::BallView& catalogue() { return *content::SkinCatalogue(); }
    // This and the lookups below search again at each call, so they follow a reload. They
    // dereference the result unchecked: call them only once the scene is loaded.
    game::LevelSpawner& spawner() { return *rf::FindObjectOfType<game::LevelSpawner>(); }
    game::BallSelector& shop() { return *rf::FindObjectOfType<game::BallSelector>(); }
    // The ball's body, which wears the skin (the ball's own object keeps the physics).
    rf::MeshRenderer& ballRenderer() { return *rf::FindObjectOfType<game::Player>()->desc().playerMesh; }
    rf::MeshFilter& ballMesh() { return *ballRenderer().GetComponent<rf::MeshFilter>(); }
    // Also false when there is no UnlockSkin at all.
    bool badge() { return game::UnlockSkin::instance && game::UnlockSkin::instance->newSkinUnlocked; }
    // Two frames: the load runs at the end of the first, and the second is the new scene's first
    // frame.
    void Reload() {
        harness.engine.scenes().LoadScene(content::kGameSceneIndex);
        Step(2);
    }
    // The first locked skin of a kind in the shipped catalogue.
    const game::Ball& First(UnlockType type) {
        // Depends on the locks at the time of the call: once a skin is unlocked, the same call
        // moves on to the next of its kind. Take the reference before unlocking.
        for (const game::Ball& ball : catalogue().listData)
            if (ball.unlockType == type && ball.isLocked) return ball;
        throw std::runtime_error("no such skin");
    }
};

// The test framework makes a new fixture, and so a new world, for each TEST_F. Tests that need a
// world per case use TEST and build SkinWorld themselves.
struct Skins : ::testing::Test, SkinWorld {};

TEST_F(Skins, AFirstLaunchStoresSkinZeroAndTheBallWearsIt) {
    LoadGameScene();
    EXPECT_TRUE(rf::Prefs::HasKey(game::kBallIdPref));
    // The fallback of -1 cannot be mistaken for a stored 0.
    EXPECT_EQ(rf::Prefs::GetInt(game::kBallIdPref, -1), 0);
    EXPECT_EQ(ballMesh().mesh(), catalogue().listData[0].mesh);
    EXPECT_EQ(ballRenderer().sharedMaterial(), catalogue().listData[0].material);
}

TEST_F(Skins, TheStoredChoiceDressesTheBallAtEveryLoad) {
    // Set before the load, which is when the ball is dressed. Position 7 exists because the
    // shipped catalogue is held to at least 12 skins.
    rf::Prefs::SetInt(game::kBallIdPref, 7);
    LoadGameScene();
    EXPECT_EQ(ballMesh().mesh(), catalogue().listData[7].mesh);
    EXPECT_EQ(ballRenderer().sharedMaterial(), catalogue().listData[7].material);
    EXPECT_TRUE(shop().Cells()[7]->IsSelected());
}

TEST(SkinLimbs, TheBallWearsSpinesInTheirColourOnlyWithSkinsThatHaveThem) {
    // The number of skins is only known once a world exists, so count starts at 1 to let the first
    // pass in and is corrected there: with 12 skins the ids run from 0 to 11.
    for (int id = 0, count = 1; id < count; ++id) {
        SCOPED_TRACE("skin " + std::to_string(id));
        SkinWorld world;
        count = int(world.catalogue().listData.size());
        const game::Ball& skin = world.catalogue().listData[size_t(id)];
        rf::Prefs::SetInt(game::kBallIdPref, id);
        world.LoadGameScene();
        // The Limbs child is there with every skin; a skin without spines only has it switched
        // off.
        const rf::GameObject& limbs =
            rf::FindObjectOfType<game::Player>()->transform().Find("Limbs")->gameObject();
        EXPECT_EQ(limbs.activeSelf(), skin.limbs.has_value());
        if (skin.limbs) {
            EXPECT_EQ(limbs.GetComponentInChildren<rf::MeshRenderer>(true)->sharedMaterial()->color(),
                      *skin.limbs);
        }
    }
}

// Each load's ball recolours spines of its own; a load after balls whose skins recoloured
// theirs starts from a new ball's spine material all the same (the loads keep two and reuse the
// one no scene holds).
TEST_F(Skins, ABallLoadedAfterRecolouredOnesStartsFromANewBallsSpineMaterial) {
    int withSpines = -1, without = -1;
    // The conditional picks which variable to assign, so each ends up with the last skin of its
    // kind, or stays -1 if there is none.
    for (const game::Ball& skin : catalogue().listData) (skin.limbs ? withSpines : without) = skin.id;
    ASSERT_GE(withSpines, 0);
    ASSERT_GE(without, 0);
    const auto spines = [] {
        const rf::Transform* limbs = rf::FindObjectOfType<game::Player>()->transform().Find("Limbs");
        // Has to find the renderer while Limbs is switched off too, as it is for the skin without
        // spines.
        return limbs->gameObject().GetComponentInChildren<rf::MeshRenderer>(true)->sharedMaterial();
    };
    rf::Prefs::SetInt(game::kBallIdPref, withSpines);
    LoadGameScene();
    // A plain pointer, compared for identity at the end, so the test takes no share in the
    // material's ownership.
    const rf::Material* first = spines().get();
    // With two materials in turn, the first load and these three have recoloured both, so the
    // loads below cannot meet an untouched one.
    for (int load = 0; load < 3; ++load) Reload();
    rf::Prefs::SetInt(game::kBallIdPref, without);
    const std::shared_ptr<const rf::Material> fresh = content::NewLimbMaterial();
    for (int load = 0; load < 3; ++load) {
        SCOPED_TRACE(load);
        const std::shared_ptr<rf::Material> before = spines();
        Reload();
        const rf::Material& material = *spines();
        EXPECT_NE(&material, before.get());
        EXPECT_EQ(material.name(), fresh->name());
        EXPECT_EQ(material.color(), fresh->color());
        EXPECT_EQ(material.DrawColor(), fresh->DrawColor());
        // Asks whether the property is present, not what it holds: a leftover one would set the
        // material apart from a new one.
        EXPECT_EQ(material.HasProperty(rf::Material::kTint), fresh->HasProperty(rf::Material::kTint));
        EXPECT_EQ(material.mainTexture, fresh->mainTexture);
        EXPECT_EQ(material.renderQueue, fresh->renderQueue);
        EXPECT_EQ(material.lit, fresh->lit);
        EXPECT_EQ(material.additive, fresh->additive);
    }
    // Kept, not made again: the first ball's is among the two a load takes from.
    Reload();
    const rf::Material* now = spines().get();
    Reload();
    // The two materials take turns, so one of two loads in a row must show the first ball's.
    EXPECT_TRUE(now == first || spines().get() == first);
}

TEST(SkinRules, ScoreAndLevelSkinsUnlockInTheFirstFrameTheirThresholdIsStored) {
    struct Case {
        UnlockType type;
        // For a threshold of 10, -1 stores 9 and stays locked, while 0 stores 10 and unlocks:
        // reaching the threshold is enough.
        int offset; // stored value minus the skin's threshold
        bool unlocked;
    };
    const Case cases[] = {
        {UnlockType::Level, -1, false}, {UnlockType::Level, 0, true}, {UnlockType::Level, 5, true},
        {UnlockType::Score, -1, false}, {UnlockType::Score, 0, true}, {UnlockType::Score, 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type == UnlockType::Level ? "level" : "score") + " " +
                     std::to_string(c.offset));
        // A world for each case, so a skin unlocked by one case is locked again for the next.
        SkinWorld world;
        const game::Ball& skin = world.First(c.type);
        const int stored = skin.unlockCondition + c.offset;
        rf::Prefs::SetInt(c.type == UnlockType::Level ? game::kLevelPref : game::kCurrentScorePref, stored);
        ASSERT_TRUE(skin.isLocked);
        world.LoadGameScene(); // loads, then runs the first frame of the level
        EXPECT_EQ(!skin.isLocked, c.unlocked);
    }
}

TEST_F(Skins, AdvertSkinsAreNeverUnlockedByProgressAndNothingLocksAgain) {
    // Both values have to lie above every threshold in the shipped catalogue, since all skins but
    // the advert ones are expected to open.
    rf::Prefs::SetInt(game::kLevelPref, 1000);
    rf::Prefs::SetInt(game::kCurrentScorePref, 100000);
    LoadGameScene();
    for (const game::Ball& ball : catalogue().listData)
        EXPECT_EQ(ball.isLocked, ball.unlockType == UnlockType::Ads) << ball.id;
    // A replay brings the running score back to 0; what was unlocked stays unlocked.
    rf::Prefs::SetInt(game::kLevelPref, 1);
    rf::Prefs::SetInt(game::kCurrentScorePref, 0);
    // The keeper outlives the reload and writes its own score to the store then, so zeroing the
    // stored value alone would be undone.
    game::ScoreHandler::instance->score = 0;
    Reload();
    Step(3);
    for (const game::Ball& ball : catalogue().listData)
        EXPECT_EQ(ball.isLocked, ball.unlockType == UnlockType::Ads) << ball.id;
}

TEST_F(Skins, TheBadgeShowsOnTheLevelAfterASkinUnlocksAndHidesWhenTheShopOpens) {
    LoadGameScene();
    Step(2);
    EXPECT_FALSE(badge()) << "only the default skin is unlocked";

    // The level skin's threshold is reached during this level: counted from the next load.
    const game::Ball& levelSkin = First(UnlockType::Level);
    // Stored in the middle of a level: the unlock rule sees it in the next frames, but the badge's
    // count is only taken at a load.
    rf::Prefs::SetInt(game::kLevelPref, levelSkin.unlockCondition);
    Step(2);
    EXPECT_FALSE(levelSkin.isLocked);
    EXPECT_FALSE(badge());

    Reload();
    EXPECT_TRUE(badge());
    game::UnlockSkin::instance->OpenStore();
    EXPECT_FALSE(badge());
    Step(2);
    EXPECT_FALSE(badge());
    // The default skin and the level skin. This holds only while no other skin unlocks at or below
    // the same threshold.
    EXPECT_EQ(game::ScoreHandler::instance->unlockedSkin, 2);

    Reload();
    EXPECT_FALSE(badge()) << "nothing new since the shop was opened";
}

TEST_F(Skins, AfterARelaunchSkinsUnlockedByStoredProgressShowTheBadgeFromTheSecondLevel) {
    // Stored progress that unlocks at least three skins besides the default one.
    rf::Prefs::SetInt(game::kLevelPref, 6);
    rf::Prefs::SetInt(game::kCurrentScorePref, 100);
    LoadGameScene();
    Step(2);
    int unlocked = 0;
    for (const game::Ball& ball : catalogue().listData) unlocked += !ball.isLocked;
    // The default skin and three more; shipped thresholds raised beyond level 6 or score 100 would
    // stop the test here.
    ASSERT_GE(unlocked, 4);
    EXPECT_FALSE(badge()) << "the list is taken before the rules run";
    Reload();
    EXPECT_TRUE(badge()) << "the seen count restarts at 1 at every launch";
}

TEST_F(Skins, AStoredChoiceWithNoSkinWearsSkinZeroWithAWarning) {
    std::vector<std::string> warnings;
    // Added before the load, so a warning given while the ball is dressed is caught.
    const int token = rf::Log::AddListener([&](const rf::LogMessage& line) {
        if (line.type == rf::LogType::Warning) warnings.emplace_back(line.message);
    });
    // Has to stay beyond the end of the catalogue, should that grow.
    rf::Prefs::SetInt(game::kBallIdPref, 42);
    LoadGameScene();
    Step(2);
    // Removed before the assertions, which may leave the test early, and while the list it writes
    // to still exists.
    rf::Log::RemoveListener(token);

    EXPECT_EQ(ballMesh().mesh(), catalogue().listData[0].mesh);
    EXPECT_EQ(ballRenderer().sharedMaterial(), catalogue().listData[0].material);
    // The stored choice is replaced as well, not only the look.
    EXPECT_EQ(rf::Prefs::GetInt(game::kBallIdPref, -1), 0);
    EXPECT_TRUE(shop().Cells()[0]->IsSelected());
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings[0].find("ball_Id 42"), std::string::npos) << warnings[0];
}

// Analytics written into a fresh folder; made before the engine, so it outlives it.
struct AnalyticsFolder {
    // Declared before the services, so the folder is destroyed after them.
    rf::test::TempDir dir;
    rf::ServicesModule services;

    // The services' settings are shared by the whole program, so whatever an earlier test left is
    // cleared here as well as in the destructor.
    AnalyticsFolder() {
        rf::AppServices::Configure(dir.Path(), rf::ServiceSettings{});
        game::GameFirebase::ResetForNewRun();
        rf::ServiceContinuations::Clear();
    }
    ~AnalyticsFolder() {
        // First of all, since a worker still running could write to the folder or queue a
        // continuation after the clearing below.
        rf::AppServices::WaitForWorkers();
        rf::ServiceContinuations::Clear();
        rf::AppServices::Configure({}, rf::ServiceSettings{});
        game::GameFirebase::ResetForNewRun();
    }
    std::vector<Json> SkinEvents() const {
        std::vector<Json> events;
        // Events may still be buffered; without this the file could lack the latest ones.
        rf::Analytics::Flush();
        if (!std::filesystem::exists(dir / "analytics.jsonl")) return events;
        std::istringstream in(rf::test::ReadFile(dir / "analytics.jsonl"));
        for (std::string line; std::getline(in, line);)
            if (Json event = Json::parse(line); event["event"] == "pic_skin")
                events.push_back(event["params"]);
        return events;
    }
};

// Follows the count of finished runs from the keeper into the skin's own total and the analytics
// event, both at the moment another skin is chosen.
TEST(SkinUsage, ChangingSkinReportsTheRunsPlayedInTheSkinLeftBehind) {
    AnalyticsFolder analytics;
    SkinWorld world;
    world.harness.engine.AddModule(&analytics.services);
    // Unlocked by hand, so the taps can choose these skins without any stored progress.
    for (int id : {0, 2, 5}) world.catalogue().listData[size_t(id)].isLocked = false;
    rf::Prefs::SetInt(game::kBallIdPref, 2);
    world.LoadGameScene();
    // Start-up finishes on worker threads; the frame after the wait runs what they handed back,
    // and only then is GameFirebase expected to be ready.
    rf::AppServices::WaitForWorkers();
    world.Step();
    ASSERT_TRUE(game::GameFirebase::IsInitialized());
    game::ScoreHandler& keeper = *game::ScoreHandler::instance;
    game::BallSelector& shop = world.shop();
    auto tap = [&](int id) { shop.Cells().at(size_t(id))->desc().button->Click(); };

    keeper.skinCount = 4; // four finished runs in skin 2, whose record started at 0
    // Moves the clock well past the start of the level, so the timer check below can only pass if
    // the tap restarted it.
    world.Step(30);
    tap(5);
    // The event names skin 2, the one left, not the tapped 5, and carries both values as text.
    EXPECT_EQ(analytics.SkinEvents(),
              (std::vector<Json>{Json::parse(R"([["id_skin","2"],["number_uses","4"]])")}));
    EXPECT_EQ(world.catalogue().listData[2].skinCount, 4);
    EXPECT_EQ(keeper.skinCount, 0);
    EXPECT_EQ(rf::Prefs::GetInt(game::kBallIdPref, -1), 5);
    ASSERT_TRUE(game::ShowLogFireBase::Instance());
    EXPECT_EQ(game::ShowLogFireBase::Instance()->TimeStartLevel(), rf::Time::time())
        << "the level timer restarts";

    // The skin already worn: nothing to report.
    keeper.skinCount = 3;
    // The 3 runs stay with the keeper and are reported at the next real change, as skin 5's.
    tap(5);
    EXPECT_EQ(analytics.SkinEvents().size(), 1u);
    EXPECT_EQ(keeper.skinCount, 3);

    tap(0);
    ASSERT_EQ(analytics.SkinEvents().size(), 2u);
    EXPECT_EQ(analytics.SkinEvents()[1], Json::parse(R"([["id_skin","5"],["number_uses","3"]])"));
    // Shut down while the services module added to the engine is still alive.
    world.harness.engine.Shutdown();
}

} // namespace
