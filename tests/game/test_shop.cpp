// The skin shop in the real game scene: one cell per skin, how each kind of cell looks, and
// what a tap on each kind of cell does.
#include "AdsFixture.hpp"
#include "PlayFixture.hpp"
#include "content/ShopBuilder.hpp"
#include "game/play/ScoreHandler.hpp"
#include "game/screens/GameUI.hpp"
#include "game/skins/BallSelector.hpp"
#include "game/tower/LevelSpawner.hpp"
#include "platform/ui/Outline.hpp"
#include "platform/ui/RectTransform.hpp"

#include <gtest/gtest.h>

namespace {

using game::BallViewUI;
using game::UnlockType;

struct Shop : ::testing::Test, playtest::PlayWorld {
    game::BallView& catalogue() { return *content::SkinCatalogue(); }
    game::BallSelector& shop() { return *rf::FindObjectOfType<game::BallSelector>(); }
    BallViewUI& cell(int id) { return *shop().Cells().at(size_t(id)); }
    const game::Ball& First(UnlockType type, bool locked = true) {
        for (const game::Ball& ball : catalogue().listData)
            if (ball.unlockType == type && ball.isLocked == locked) return ball;
        throw std::runtime_error("no such skin");
    }
    void Tap(int id) { cell(id).desc().button->Click(); }
    rf::Color Outline(int id) { return cell(id).GetComponent<rf::Outline>()->effectColor; }
    static bool Shown(const rf::Ref<rf::Text>& line) { return line && line->gameObject().activeSelf(); }
};

const rf::Color kGreen{0, 1, 0, 1};
const rf::Color kPlain{0.0f, 89.0f / 255.0f, 145.0f / 255.0f, 1.0f};

TEST_F(Shop, EachKindOfCellShowsItsStateLockLineAdvertIconAndOutline) {
    // A stored level and score, one score skin unlocked earlier in the run and worn now.
    const int worn = First(UnlockType::Score).id;
    catalogue().listData[size_t(worn)].isLocked = false;
    rf::Prefs::SetInt(game::kBallIdPref, worn);
    rf::Prefs::SetInt(game::kLevelPref, 2);
    rf::Prefs::SetInt(game::kCurrentScorePref, 0);
    LoadGameScene();

    const game::Ball& score = First(UnlockType::Score);
    const game::Ball& level = First(UnlockType::Level);
    const game::Ball& ads = First(UnlockType::Ads);
    struct Row {
        const char* cell;
        int id;
        const char* stateLine; // null: hidden
        std::string lockLine;  // empty: hidden
        bool advertIcon;
        rf::Color outline;
    };
    const Row rows[] = {
        {"unlocked, selected", worn, "selected", "", false, kGreen},
        {"unlocked, not selected", 0, "unlocked", "", false, kPlain},
        {"locked score skin", score.id, nullptr, "scored 0/" + std::to_string(score.unlockCondition), false,
         kPlain},
        {"locked level skin", level.id, nullptr, "level 2/" + std::to_string(level.unlockCondition), false,
         kPlain},
        {"locked advert skin", ads.id, nullptr, "0/" + std::to_string(ads.unlockCondition), true, kPlain},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cell);
        BallViewUI& view = cell(row.id);
        EXPECT_EQ(Shown(view.desc().itemSelectState), row.stateLine != nullptr);
        if (row.stateLine) {
            EXPECT_EQ(view.desc().itemSelectState->text, row.stateLine);
        }
        EXPECT_EQ(Shown(view.desc().itemLockState), !row.lockLine.empty());
        if (!row.lockLine.empty()) {
            EXPECT_EQ(view.desc().itemLockState->text, row.lockLine);
        }
        EXPECT_EQ(view.desc().adsIcon->activeSelf(), row.advertIcon);
        EXPECT_EQ(Outline(row.id), row.outline);
    }
    // The advert skin's lock line moves aside for the advert icon.
    EXPECT_EQ(cell(ads.id).desc().itemLockState->GetComponent<rf::RectTransform>()->anchoredPosition,
              rf::Vec2(-15, -5));
}

TEST_F(Shop, OneCellPerSkinInCatalogueOrderWithExactlyOneSelected) {
    rf::Prefs::SetInt(game::kBallIdPref, 0);
    LoadGameScene();
    ASSERT_EQ(shop().Cells().size(), catalogue().listData.size());
    int selected = 0;
    for (size_t i = 0; i < shop().Cells().size(); ++i) {
        EXPECT_EQ(shop().Cells()[i]->id, int(i));
        EXPECT_EQ(shop().Cells()[i]->desc().icon->sprite, catalogue().listData[i].icon);
        selected += shop().Cells()[i]->IsSelected();
    }
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(cell(0).IsSelected());
}

TEST_F(Shop, TappingAnUnlockedCellWearsAndStoresItWhileLockedCellsChangeNothing) {
    const game::Ball& other = First(UnlockType::Level);
    catalogue().listData[size_t(other.id)].isLocked = false;
    LoadGameScene();
    // The ball's body wears the skin.
    rf::GameObject& ball = rf::FindObjectOfType<game::Player>()->desc().playerMesh->gameObject();

    Tap(other.id);
    EXPECT_EQ(rf::Prefs::GetInt(game::kBallIdPref, -1), other.id);
    EXPECT_EQ(ball.GetComponent<rf::MeshFilter>()->mesh(), other.mesh);
    EXPECT_EQ(ball.GetComponent<rf::MeshRenderer>()->sharedMaterial(), other.material);
    EXPECT_TRUE(cell(other.id).IsSelected());
    EXPECT_FALSE(cell(0).IsSelected());
    EXPECT_EQ(cell(0).desc().itemSelectState->text, "unlocked");

    // Taps on locked score and level skins are ignored.
    for (UnlockType type : {UnlockType::Score, UnlockType::Level}) {
        const game::Ball& locked = First(type);
        Tap(locked.id);
        EXPECT_FALSE(cell(locked.id).IsSelected());
        EXPECT_EQ(rf::Prefs::GetInt(game::kBallIdPref, -1), other.id);
    }

    // Tapping the worn skin again keeps it worn and selected.
    Tap(other.id);
    EXPECT_TRUE(cell(other.id).IsSelected());
    EXPECT_EQ(rf::Prefs::GetInt(game::kBallIdPref, -1), other.id);
}

TEST_F(Shop, AnAdvertSkinWithNoAdvertReadyCountsNothingAndShowsTheWarning) {
    LoadGameScene();
    game::GameUI* screens = game::GameUI::instance();
    ASSERT_TRUE(screens && screens->desc().warning);
    const std::string popupName = screens->desc().warning->name() + "(Clone)";
    const game::Ball& ads = First(UnlockType::Ads);
    const std::string before = cell(ads.id).desc().itemLockState->text;

    Tap(ads.id);
    EXPECT_EQ(cell(ads.id).watchAds, 0);
    EXPECT_EQ(cell(ads.id).desc().itemLockState->text, before);
    EXPECT_TRUE(ads.isLocked);
    EXPECT_TRUE(cell(ads.id).IsLocked());
    EXPECT_NE(rf::GameObject::Find(popupName), nullptr);
}

TEST_F(Shop, TheScreensOpenAndCloseThisShop) {
    LoadGameScene();
    game::GameUI* screens = game::GameUI::instance();
    ASSERT_TRUE(screens);
    EXPECT_EQ(screens->desc().ballView.Get(), &shop().gameObject());
    ASSERT_TRUE(screens->desc().shopPanel && screens->desc().closeShopBtn && screens->desc().unlockSkin);
    EXPECT_FALSE(screens->desc().shopPanel->activeSelf());
    EXPECT_EQ(shop().transform().localScale(), rf::Vec3(0.0f));
    // The cells are built while the shop is closed.
    EXPECT_EQ(shop().Cells().size(), catalogue().listData.size());
}

// Through the real shop, with rewarded adverts on the simulated network and real taps.
TEST(ShopAdverts, AnAdvertSkinUnlocksAfterItsThresholdOfWatchedAdvertsCountedPerSceneLoad) {
    rf::test::TempDir dir;
    adstest::AdsWorld world(dir.Path(), [](rf::PhoneServicesDesc& d) {
        d.consent.geography = rf::ConsentGeography::NotEEA;
        d.ads.slot(rf::AdSlot::AppOpen).fillRate = 0.0f;
    });
    game::BallView& catalogue = *content::SkinCatalogue();
    game::Ball* skin = nullptr;
    for (game::Ball& ball : catalogue.listData)
        if (ball.unlockType == UnlockType::Ads && ball.isLocked && ball.unlockCondition == 3) skin = &ball;
    ASSERT_NE(skin, nullptr) << "an advert skin with a threshold of three";
    struct Relock { // the catalogue outlives the scene: leave it as it was
        game::Ball* skin;
        ~Relock() { skin->isLocked = true; }
    } relock{skin};

    auto openShop = [&] {
        world.Seconds(1);
        world.Tap(world.ui().desc().shopBtn->gameObject());
        world.Seconds(1); // the shop scales in
    };
    auto cell = [&]() -> BallViewUI& {
        return *rf::FindObjectOfType<game::BallSelector>()->Cells().at(size_t(skin->id));
    };
    auto lockLine = [&] { return cell().desc().itemLockState->text; };
    auto watch = [&](bool toTheEnd) {
        world.Tap(cell().desc().button->gameObject());
        ASSERT_TRUE(world.advert().shown());
        if (toTheEnd)
            world.WatchAndClose();
        else
            world.CloseNow();
        world.Seconds(0.5); // the next rewarded advert loads
    };

    openShop();
    EXPECT_EQ(lockLine(), "0/3");
    watch(false);
    EXPECT_EQ(lockLine(), "0/3") << "closed early: nothing counts";
    EXPECT_NE(rf::GameObject::Find("Warning(Clone)"), nullptr);
    watch(true);
    watch(true);
    EXPECT_EQ(lockLine(), "2/3");
    EXPECT_TRUE(cell().IsLocked());

    rf::Scenes().LoadScene(game::kGameSceneIndex);
    world.Step(2);
    openShop();
    EXPECT_EQ(lockLine(), "0/3") << "the count starts again with every scene load";
    for (const char* line : {"1/3", "2/3", "3/3"}) {
        watch(true);
        EXPECT_EQ(lockLine(), line);
    }
    EXPECT_FALSE(skin->isLocked);
    EXPECT_FALSE(cell().IsLocked());
    EXPECT_TRUE(cell().IsSelected()) << "worn at once";
    EXPECT_EQ(rf::Prefs::GetInt(game::kBallIdPref, -1), skin->id);
    // The ball's body wears the skin (the ball's own object keeps the physics).
    const rf::MeshRenderer& body = *rf::FindObjectOfType<game::Player>()->desc().playerMesh;
    EXPECT_EQ(body.GetComponent<rf::MeshFilter>()->mesh(), skin->mesh);
}

} // namespace
