// The skin shop in the real game scene: one cell per skin, how each kind of cell looks, and
// what a tap on each kind of cell does.
#include "AdsFixture.hpp"
#include "PlayFixture.hpp"
#include "content/ShopBuilder.hpp"
#include "content/ShopCellPool.hpp"
#include "game/play/ScoreHandler.hpp"
#include "game/screens/GameUI.hpp"
#include "game/skins/BallSelector.hpp"
#include "game/tower/LevelSpawner.hpp"
#include "platform/ui/Outline.hpp"
#include "platform/ui/RectTransform.hpp"

#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace {

using game::BallViewUI;
using game::UnlockType;

// Loads the game scene, picks skins from the catalogue by kind and lock, clicks their cells and
// reads back the texts, outlines, stored choice and the ball's look. A skin's id is also its index
// in the catalogue and in the shop's cell list, so one number reaches all three. Tests write
// preferences and catalogue locks before loading the scene, because the cells take their first
// look from them. Later tests leave this fixture: one watches simulated adverts through real taps,
// and one compares two worlds to show that cells reused after a reload look like new ones.
struct Shop : ::testing::Test, playtest::PlayWorld {
    game::BallView& catalogue() { return *content::SkinCatalogue(); }
    game::BallSelector& shop() { return *rf::FindObjectOfType<game::BallSelector>(); }
    BallViewUI& cell(int id) { return *shop().Cells().at(size_t(id)); }
    // The first match in catalogue order, as a reference into the catalogue itself, so a later
    // change of its lock shows through it. It throws when nothing matches, which fails the test at
    // once instead of handing back a wrong skin.
    const game::Ball& First(UnlockType type, bool locked = true) {
        for (const game::Ball& ball : catalogue().listData)
            if (ball.unlockType == type && ball.isLocked == locked) return ball;
        throw std::runtime_error("no such skin");
    }
    // Clicks the button directly without a raycast, so it works while the shop panel is closed.
    void Tap(int id) { cell(id).desc().button->Click(); }
    rf::Color Outline(int id) { return cell(id).GetComponent<rf::Outline>()->effectColor; }
    // Looks only at the line's own flag, so a line counts as shown even while the whole shop is
    // hidden. A missing line counts as hidden.
    static bool Shown(const rf::Ref<rf::Text>& line) { return line && line->gameObject().activeSelf(); }
};

// The outline of the selected cell; the other cells, locked or not, carry the plain one below.
const rf::Color kGreen{0, 1, 0, 1};
const rf::Color kPlain{0.0f, 89.0f / 255.0f, 145.0f / 255.0f, 1.0f};

TEST_F(Shop, EachKindOfCellShowsItsStateLockLineAdvertIconAndOutline) {
    // A stored level and score, one score skin unlocked earlier in the run and worn now.
    const int worn = First(UnlockType::Score).id;
    catalogue().listData[size_t(worn)].isLocked = false;
    rf::Prefs::SetInt(game::kBallIdPref, worn);
    // The lock lines show these values as progress: with level 2 stored, a level skin that needs
    // 10 would read "level 2/10". They are written before the load so that the cells are built
    // from them.
    rf::Prefs::SetInt(game::kLevelPref, 2);
    rf::Prefs::SetInt(game::kCurrentScorePref, 0);
    LoadGameScene();

    // The worn skin was unlocked above, so this finds a different score skin, one that is still
    // locked.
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
    // The thresholds are read from the catalogue, so these rows hold when a skin's condition
    // changes. Each row expects exactly one of the two lines: the state line when unlocked, the
    // lock line when locked.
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
        // The text is compared only when the line should be shown; what a hidden line still holds
        // does not matter.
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
    // Fatal on a mismatch, because the loop below reads the catalogue at each cell's index.
    ASSERT_EQ(shop().Cells().size(), catalogue().listData.size());
    int selected = 0;
    for (size_t i = 0; i < shop().Cells().size(); ++i) {
        EXPECT_EQ(shop().Cells()[i]->id, int(i));
        EXPECT_EQ(shop().Cells()[i]->desc().icon->sprite, catalogue().listData[i].icon);
        // Adds 1 for a selected cell and 0 for others. A total of 1 together with cell 0 being
        // selected rules out a second selected cell.
        selected += shop().Cells()[i]->IsSelected();
    }
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(cell(0).IsSelected());
}

TEST_F(Shop, TappingAnUnlockedCellWearsAndStoresItWhileLockedCellsChangeNothing) {
    const game::Ball& other = First(UnlockType::Level);
    // Unlocked before the load, so its cell is built as one that can be chosen. The reference
    // above points at this same entry.
    catalogue().listData[size_t(other.id)].isLocked = false;
    LoadGameScene();
    // The ball's body wears the skin.
    rf::GameObject& ball = rf::FindObjectOfType<game::Player>()->desc().playerMesh->gameObject();

    Tap(other.id);
    EXPECT_EQ(rf::Prefs::GetInt(game::kBallIdPref, -1), other.id);
    // Mesh and material are checked separately, since a skin is both and changing one alone would
    // leave a mixed look.
    EXPECT_EQ(ball.GetComponent<rf::MeshFilter>()->mesh(), other.mesh);
    EXPECT_EQ(ball.GetComponent<rf::MeshRenderer>()->sharedMaterial(), other.material);
    EXPECT_TRUE(cell(other.id).IsSelected());
    EXPECT_FALSE(cell(0).IsSelected());
    EXPECT_EQ(cell(0).desc().itemSelectState->text, "unlocked");

    // Taps on locked score and level skins are ignored.
    for (UnlockType type : {UnlockType::Score, UnlockType::Level}) {
        // The level skin worn by now is unlocked, so this yields another one that is still locked.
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
    // The popup is an instance of the warning prefab, and an instance carries the prefab's name
    // with "(Clone)" added.
    const std::string popupName = screens->desc().warning->name() + "(Clone)";
    const game::Ball& ads = First(UnlockType::Ads);
    // Kept from before the tap, so the check needs no knowledge of the threshold or the wording.
    const std::string before = cell(ads.id).desc().itemLockState->text;

    Tap(ads.id);
    EXPECT_EQ(cell(ads.id).watchAds, 0);
    EXPECT_EQ(cell(ads.id).desc().itemLockState->text, before);
    // The lock is held twice, in the catalogue entry and in the cell, and neither may change.
    EXPECT_TRUE(ads.isLocked);
    EXPECT_TRUE(cell(ads.id).IsLocked());
    EXPECT_NE(rf::GameObject::Find(popupName), nullptr);
}

TEST_F(Shop, TheScreensOpenAndCloseThisShop) {
    LoadGameScene();
    game::GameUI* screens = game::GameUI::instance();
    ASSERT_TRUE(screens);
    // The screens and the lookup must lead to the same object, or the shop button would open a
    // different one.
    EXPECT_EQ(screens->desc().ballView.Get(), &shop().gameObject());
    ASSERT_TRUE(screens->desc().shopPanel && screens->desc().closeShopBtn && screens->desc().unlockSkin);
    EXPECT_FALSE(screens->desc().shopPanel->activeSelf());
    // Closed means scaled to zero as well as the panel being inactive, which is the start of the
    // growing animation.
    EXPECT_EQ(shop().transform().localScale(), rf::Vec3(0.0f));
    // The cells are built while the shop is closed.
    EXPECT_EQ(shop().Cells().size(), catalogue().listData.size());
}

// Through the real shop, with rewarded adverts on the simulated network and real taps.
TEST(ShopAdverts, AnAdvertSkinUnlocksAfterItsThresholdOfWatchedAdvertsCountedPerSceneLoad) {
    rf::test::TempDir dir;
    adstest::AdsWorld world(dir.Path(), [](rf::PhoneServicesDesc& d) {
        d.consent.geography = rf::ConsentGeography::NotEEA;
        // With a fill rate of zero no app-open advert is served that could cover the shop and take
        // a tap meant for a cell.
        d.ads.slot(rf::AdSlot::AppOpen).fillRate = 0.0f;
    });
    game::BallView& catalogue = *content::SkinCatalogue();
    // A pointer that may write, because the lock is restored at the end. The loop does not stop at
    // a match, so the last fitting skin is used; the threshold of three is what the literal lines
    // below rely on.
    game::Ball* skin = nullptr;
    for (game::Ball& ball : catalogue.listData)
        if (ball.unlockType == UnlockType::Ads && ball.isLocked && ball.unlockCondition == 3) skin = &ball;
    ASSERT_NE(skin, nullptr) << "an advert skin with a threshold of three";
    struct Relock { // the catalogue outlives the scene: leave it as it was
        game::Ball* skin;
        // Done in a destructor so that it also runs when a fatal check leaves the test early.
        ~Relock() { skin->isLocked = true; }
    } relock{skin};

    // Needed again after the reload, since a fresh scene starts with the shop closed. The first
    // second lets the scene settle before the tap.
    auto openShop = [&] {
        world.Seconds(1);
        world.Tap(world.ui().desc().shopBtn->gameObject());
        world.Seconds(1); // the shop scales in
    };
    // Looked up anew on each call: the reload replaces the shop, and a reference kept from before
    // would point into the old scene.
    auto cell = [&]() -> BallViewUI& {
        return *rf::FindObjectOfType<game::BallSelector>()->Cells().at(size_t(skin->id));
    };
    auto lockLine = [&] { return cell().desc().itemLockState->text; };
    auto watch = [&](bool toTheEnd) {
        world.Tap(cell().desc().button->gameObject());
        // A fatal check inside a lambda ends only the lambda, so after a failure here the test
        // carries on with the next call.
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
    // Two of three is one short of the threshold. If the count outlived the reload, the next
    // watched advert would unlock the skin and its line would read "3/3" instead of "1/3".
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
    // Unlocking has to reach the catalogue entry, the cell, the selection and the stored choice,
    // so each is checked in turn.
    EXPECT_FALSE(skin->isLocked);
    EXPECT_FALSE(cell().IsLocked());
    EXPECT_TRUE(cell().IsSelected()) << "worn at once";
    EXPECT_EQ(rf::Prefs::GetInt(game::kBallIdPref, -1), skin->id);
    // The ball's body wears the skin (the ball's own object keeps the physics).
    const rf::MeshRenderer& body = *rf::FindObjectOfType<game::Player>()->desc().playerMesh;
    EXPECT_EQ(body.GetComponent<rf::MeshFilter>()->mesh(), skin->mesh);
}

// Everything about the shop's cells that the shop list, a tap or the screen can tell apart.
std::string DescribeCells(playtest::PlayWorld& world) {
    // Two worlds can be alive at once, and the static lookup below searches the current engine.
    world.harness.engine.MakeCurrent();
    game::BallSelector& shop = *rf::FindObjectOfType<game::BallSelector>();
    const game::BallView& catalogue = *content::SkinCatalogue();
    std::ostringstream out;
    // Reports the object's own flag, so the texts can be compared whether or not the shop is open.
    const auto shown = [](const rf::GameObject& object) {
        return object.activeSelf() ? " shown" : " hidden";
    };
    const auto line = [&](const char* what, const rf::Text& text) {
        const auto& layout = *text.GetComponent<rf::RectTransform>();
        out << " " << what << " \"" << text.text << "\"" << shown(text.gameObject()) << " at "
            << layout.anchoredPosition.x << "," << layout.anchoredPosition.y;
    };
    for (size_t i = 0; i < shop.Cells().size(); ++i) {
        const BallViewUI& cell = *shop.Cells()[i];
        const auto& layout = *cell.GetComponent<rf::RectTransform>();
        const rf::Color outline = cell.GetComponent<rf::Outline>()->effectColor;
        // The picture is written as own or other instead of as a pointer, which keeps the text
        // comparable between worlds. The listener count reveals a handler left from an earlier
        // scene, which would make one tap act twice.
        out << cell.gameObject().name() << " id " << cell.id << (cell.IsSelected() ? " selected" : "")
            << (cell.IsLocked() ? " locked" : "") << " adverts " << cell.watchAds
            << (cell.desc().icon->sprite == catalogue.listData.at(i).icon ? " own icon" : " other icon")
            << (cell.onClick ? " tappable" : " not tappable") << " listeners "
            << cell.desc().button->onClick.listenerCount() << " outline " << outline.r << "," << outline.g
            << "," << outline.b << " at " << layout.anchoredPosition.x << "," << layout.anchoredPosition.y
            << " size " << layout.sizeDelta.x << "," << layout.sizeDelta.y << " scale "
            << cell.transform().localScale().x;
        line("state", *cell.desc().itemSelectState);
        line("lock", *cell.desc().itemLockState);
        out << " advert icon" << shown(*cell.desc().adsIcon) << " mark" << shown(*cell.desc().markSelected)
            << "\n";
    }
    return out.str();
}

// The next scene's shop gets the last scene's cells back as new ones: nothing a cell showed
// or counted in the attempt before carries over.
TEST(ShopCells, CellsKeptFromTheSceneBeforeStartAsNewOnes) {
    playtest::PlayWorld fresh;
    fresh.LoadGameScene();
    fresh.Step(2);
    // Taken as text before the second world exists, so nothing done there can alter it.
    const std::string expected = DescribeCells(fresh);

    playtest::PlayWorld played;
    played.LoadGameScene();
    played.Step(2);
    game::BallSelector& shop = *rf::FindObjectOfType<game::BallSelector>();
    const game::BallView& catalogue = *content::SkinCatalogue();
    // The identities of the cells before the reload; afterwards each cell must be among them,
    // which tells a reused cell from a new one that merely looks the same.
    std::set<uint64_t> before;
    for (const auto& cell : shop.Cells()) before.insert(cell->Id().Key());
    // What play writes on cells: another cell selected, adverts counted, a lock line moved
    // aside for the advert icon, a cell rearranged.
    const game::Ball* advertSkin = nullptr;
    for (const game::Ball& ball : catalogue.listData)
        if (ball.unlockType == UnlockType::Ads) advertSkin = &ball;
    ASSERT_NE(advertSkin, nullptr);
    BallViewUI& first = *shop.Cells().at(0);
    BallViewUI& last = *shop.Cells().back();
    // Moves the selection to the far end, so a reused cell that kept its mark would show up
    // against the stored choice of skin 0.
    shop.Select(last);
    first.watchAds = 2;
    // Puts the advert look on the first cell, whose own skin is a different one, so the moved lock
    // line and the icon both have to be undone.
    first.SetLockState(true, *advertSkin);
    first.transform().SetLocalScale(rf::Vec3(0.5f));
    played.Step(3);
    // Proves that the changes above are visible in the description; without this the equality
    // after the reload could hold for the wrong reason.
    ASSERT_NE(DescribeCells(played), expected);
    rf::Prefs::SetInt(game::kBallIdPref, 0); // the choice stored, as on a fresh start

    played.harness.engine.scenes().LoadScene(content::kGameSceneIndex);
    played.Step(4);
    EXPECT_EQ(DescribeCells(played), expected);
    game::BallSelector& reloaded = *rf::FindObjectOfType<game::BallSelector>();
    for (const auto& cell : reloaded.Cells())
        EXPECT_TRUE(before.count(cell->Id().Key())) << "a new cell was made";
    // Nothing is left over in the pool: every cell it kept has been handed to the new shop.
    EXPECT_EQ(content::ShopCellPool::Of(played.harness.engine).keptCount(), 0u);

    // A tap on a kept cell wears its skin, as on a new one.
    for (playtest::PlayWorld* world : {&fresh, &played}) {
        // The lookup below has to search the world of this round, not the one used last.
        world->harness.engine.MakeCurrent();
        game::BallSelector& cells = *rf::FindObjectOfType<game::BallSelector>();
        // Selecting the last cell first makes the click on the first one a real change; clicking a
        // cell that is already selected would prove nothing.
        cells.Select(*cells.Cells().back());
        cells.Cells().front()->desc().button->Click();
        world->Step();
        EXPECT_TRUE(cells.Cells().front()->IsSelected());
        EXPECT_FALSE(cells.Cells().back()->IsSelected());
    }
    // After the same actions, the world with reused cells must still match the one with new cells
    // in every described detail.
    EXPECT_EQ(DescribeCells(played), DescribeCells(fresh));
}

} // namespace
