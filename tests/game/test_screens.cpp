// The screens of the real game scene: panels by ball state, the starting tap, the time scale.
#include "ScreensFixture.hpp"
#include "game/effects/SoundManager.hpp"
#include "game/play/ScoreHandler.hpp"
#include "game/screens/SettingsMenu.hpp"
#include "game/screens/SettingsMenuItem.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/Text.hpp"

namespace {

using game::PlayerState;
using screenstest::ScreensFixture;
using screenstest::ScreensWorld;

// Puts the game's screens through taps and direct writes to the player's state, then reads back
// which panels are active, which pictures the buttons carry and where the labels lie. Tests that
// write a state step the world before they look, so the screens have a frame in which to react.
// Want is the outcome expected of one panel: On and Off demand a change from the opposite start,
// while Keep demands that a shown panel is left alone. The layout test at the end walks the
// transform tree with recursive helpers that ignore whether an object is active, so hidden panels
// are measured too.
enum class Want { On, Off, Keep };

// The name goes into the failure trace, so a broken row can be told from the others.
struct PanelRow {
    const char* name;
    PlayerState state; // Play here means the starting tap
    // The rows fill these by position, so the order here has to match both the table and the panel
    // list in the test. The last row reads: dead hides the first three, leaves the game-over panel
    // as it is and shows the blur.
    Want first, inGame, finish, gameOver, blur;
};

TEST(Screens, PanelsFollowTheBallState) {
    using W = Want;
    const PanelRow rows[] = {
        {"prepare", PlayerState::Prepare, W::Keep, W::Keep, W::Keep, W::Keep, W::Keep},
        {"starting tap", PlayerState::Play, W::Off, W::On, W::Off, W::Off, W::Keep},
        {"revived", PlayerState::Revived, W::Off, W::On, W::Off, W::Off, W::Off},
        {"finish", PlayerState::Finish, W::Off, W::Off, W::On, W::Off, W::On},
        {"dead", PlayerState::Dead, W::Off, W::Off, W::Off, W::Keep, W::On},
    };
    for (const PanelRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A new world for each row keeps the state and panel visibility of one row from reaching
        // the next.
        ScreensWorld world;
        game::GameUI& ui = world.ui();
        // Tying each panel to its column once lets the setup loop and the checking loop walk the
        // same list.
        const std::pair<rf::Ref<rf::GameObject>, Want> panels[] = {{ui.desc().firstUI, row.first},
                                                                   {ui.desc().inGameUI, row.inGame},
                                                                   {ui.desc().finishUI, row.finish},
                                                                   {ui.desc().gameOverUI, row.gameOver},
                                                                   {ui.desc().blurImg, row.blur}};
        // Every panel starts opposite to what the row wants; a panel left alone starts shown.
        for (const auto& [panel, want] : panels) panel->SetActive(want != Want::On);
        // Play is reached by a real tap, so this row also proves that the tap is accepted; the
        // other states are written straight to the player.
        if (row.state == PlayerState::Play) {
            // The finish and game-over panels and the blur cover the whole screen: let the
            // starting tap pass through them.
            for (const rf::Ref<rf::GameObject>& panel :
                 {ui.desc().finishUI, ui.desc().gameOverUI, ui.desc().blurImg}) {
                std::vector<rf::Graphic*> graphics;
                // The graphics of the children count as well: one left as a raycast target could
                // take the tap before the start screen does.
                panel->GetComponentsInChildren(graphics, true);
                for (rf::Graphic* graphic : graphics) graphic->raycastTarget = false;
            }
            world.Tap({540, 960});
        } else {
            world.player().playerState = row.state;
            world.Step();
        }
        // Keep and On both expect a shown panel, but from different starts. Keep starts shown and
        // must stay so, On starts hidden and must appear, and Off starts shown and must go.
        for (const auto& [panel, want] : panels)
            EXPECT_EQ(panel->activeSelf(), want != Want::Off) << panel->name();
    }
}

// The steps share one world and build on each other. The tap that starts the run comes last,
// because after it the state is no longer Prepare and the earlier checks would mean nothing.
TEST_F(ScreensFixture, StartingTapCountsOnlyOffTheInterface) {
    game::GameUI& ui = this->ui();
    rf::GameObject& settings = *rf::GameObject::Find("SettingsButton");

    Tap(ui.desc().shopBtn->gameObject());
    EXPECT_EQ(player().playerState, PlayerState::Prepare) << "the shop button";
    EXPECT_TRUE(ui.desc().shopPanel->activeSelf());
    Step(30); // the shop grows in over 0.5 s
    Tap(ui.desc().closeShopBtn->gameObject());
    Step(30); // the shop shrinks away over 0.5 s
    EXPECT_FALSE(ui.desc().shopPanel->activeSelf());
    EXPECT_EQ(player().playerState, PlayerState::Prepare) << "the shop's close button";

    const game::SettingsMenu& menu = *rf::FindObjectOfType<game::SettingsMenu>();
    Tap(settings);
    EXPECT_EQ(player().playerState, PlayerState::Prepare) << "the settings button";
    EXPECT_TRUE(menu.IsExpanded());
    Step(30); // the switches slide out
    // Closed, the switches rest under the settings button, which is drawn above them. This tap
    // reaches the sound switch only once the slide is over.
    Tap(ui.desc().soundButton->gameObject());
    EXPECT_EQ(player().playerState, PlayerState::Prepare) << "a switch of the open menu";
    Tap(settings);
    EXPECT_FALSE(menu.IsExpanded()) << "a second press closes the menu";

    // The screen-wide tap picture is marked to be ignored: a tap on it starts the run.
    std::vector<rf::RaycastResult> hits;
    rf::EventSystem::RaycastAll({540, 1000}, hits);
    // Something must be hit here, or the test would merely repeat the case of a tap on empty
    // space.
    ASSERT_FALSE(hits.empty());
    Tap({540, 1000});
    EXPECT_EQ(player().playerState, PlayerState::Play) << "a tap on an ignored element";
}

TEST_F(ScreensFixture, TheSettingsMenuMovesTheMusicSoundAndVibrationSwitchesInThatOrder) {
    const game::SettingsMenu& menu = *rf::FindObjectOfType<game::SettingsMenu>();
    const game::GameUIDesc& screens = ui().desc();
    // Fatal on a mismatch, because the loop below indexes three entries.
    ASSERT_EQ(menu.ItemsCount(), 3);
    const rf::Ref<rf::Button> switches[] = {screens.musicButton, screens.soundButton, screens.hapticButton};
    for (int i = 0; i < 3; ++i) {
        // The menu holds item components and the screens hold buttons, so the two are compared
        // through the object that carries both.
        EXPECT_EQ(&menu.MenuItems()[size_t(i)]->gameObject(), &switches[i]->gameObject());
        EXPECT_EQ(menu.MenuItems()[size_t(i)]->Index(), i);
    }
    EXPECT_EQ(menu.desc().mainButton->gameObject().name(), "SettingsButton");
}

TEST_F(ScreensFixture, StartingTapOnEmptySpaceStarts) {
    // With the tap pictures gone, nothing of the interface is under the pointer.
    for (const char* name : {"TapArea", "TapAnywhere", "TapHint"})
        rf::GameObject::Find(name)->SetActive(false);
    std::vector<rf::RaycastResult> hits;
    rf::EventSystem::RaycastAll({540, 1000}, hits);
    // The counterpart of the hit check in the test before: the same point must now have nothing
    // under it.
    ASSERT_TRUE(hits.empty());
    Tap({540, 1000});
    EXPECT_EQ(player().playerState, PlayerState::Play);
    EXPECT_FALSE(ui().desc().firstUI->activeSelf());
    EXPECT_TRUE(ui().desc().inGameUI->activeSelf());
}

TEST(ScreensSettings, SettingsShowsTheSwitchGroupOnTheFirstCallAndHidesItOnTheNext) {
    playtest::PlayWorld world;
    rf::GameObject& group = world.scene().CreateObject("AllButtons");
    group.SetActive(false);
    // Only the switch group is handed over, so this covers Settings alone, without the real game
    // scene.
    game::GameUI& ui = world.scene().CreateObject("GameUI").AddComponent<game::GameUI>(
        game::GameUIDesc{.allButtons = &group});
    world.Step();
    ui.Settings();
    EXPECT_TRUE(group.activeSelf());
    ui.Settings();
    EXPECT_FALSE(group.activeSelf());
}

TEST_F(ScreensFixture, GameRunsAtOneAndAHalfTimesRealTime) {
    // Set to another value first, so the 1.5 read below must come from the running game and cannot
    // be left over from loading.
    rf::Time::SetTimeScale(1.0f);
    Step();
    EXPECT_FLOAT_EQ(rf::Time::timeScale(), 1.5f);
    const float before = rf::Time::time();
    // Sixty steps of a sixtieth of a second are one real second, which at a scale of 1.5 advances
    // game time by 1.5 s.
    Step(60);
    EXPECT_NEAR(rf::Time::time() - before, 1.5f, 1e-3f);
}

TEST_F(ScreensFixture, SwitchPicturesFollowTheSwitchesOnlyBeforeTheRun) {
    game::GameUI& ui = this->ui();
    game::SoundManager& sound = *game::SoundManager::instance;
    const auto shown = [](const rf::Ref<rf::Button>& button) {
        return button->GetComponent<rf::Image>()->sprite;
    };
    // Sound and vibration go off while music is left on, so the check also catches a picture that
    // changes with the wrong switch.
    sound._soundPlay = false;
    sound.isHaptic = false;
    Step();
    EXPECT_EQ(shown(ui.desc().soundButton), ui.desc().soundOffImg);
    EXPECT_EQ(shown(ui.desc().hapticButton), ui.desc().hapticOffImg);
    EXPECT_EQ(shown(ui.desc().musicButton), ui.desc().musicOnImg);

    player().playerState = PlayerState::Play;
    // The switch is turned back on during the run; the picture must still be the off one after a
    // step.
    sound._soundPlay = true;
    Step();
    EXPECT_EQ(shown(ui.desc().soundButton), ui.desc().soundOffImg);
}

TEST_F(ScreensFixture, FinishPanelNamesTheLevelShowsTheScoreAndMovesOn) {
    // Read before the tap on the panel, since that tap raises the stored level by one.
    const int level = rf::Prefs::GetInt(game::kLevelPref, 0);
    game::ScoreHandler::instance->AddScore(57);
    player().playerState = PlayerState::Finish;
    Step();
    EXPECT_EQ(ui().desc().finishLevelText->text, "Level " + std::to_string(level));
    EXPECT_EQ(ui().desc().finishScoreText->text, std::to_string(game::ScoreHandler::instance->score));
    // The panel does not have to accept taps at once, so wait for it; a tap sent too soon would be
    // lost and the level would not move on.
    ASSERT_TRUE(UntilItTakesTaps(*ui().desc().finishUI));
    Tap(*ui().desc().finishUI);
    Step(2);
    EXPECT_EQ(rf::Prefs::GetInt(game::kLevelPref, 0), level + 1);
    ASSERT_NE(game::GameUI::instance(), nullptr);
    EXPECT_EQ(player().playerState, PlayerState::Prepare) << "a fresh scene";
}

// Depth first, a node before its children. It appends to the list without clearing it and takes in
// inactive objects.
void CollectTexts(const rf::Transform& node, std::vector<const rf::Text*>& out) {
    if (const auto* text = node.gameObject().GetComponent<rf::Text>()) out.push_back(text);
    for (const rf::Transform* child : node.children()) CollectTexts(*child, out);
}

// The root itself may match. With several objects of one name the first in depth-first child order
// wins, and null means none was found.
const rf::Transform* FindUnder(const rf::Transform& node, std::string_view name) {
    if (node.gameObject().name() == name) return &node;
    for (const rf::Transform* child : node.children())
        if (const rf::Transform* found = FindUnder(*child, name)) return found;
    return nullptr;
}

// The comparisons are strict, so rectangles that only share an edge do not overlap: one ending at
// x = 10 and one starting at 10 are apart.
bool Overlap(const rf::Rect& a, const rf::Rect& b) {
    return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}

TEST_F(ScreensFixture, LabelsReadAtBodyTextSizeAndTheStartScreenKeepsItsPartsApart) {
    // Every label of every panel and of the shop, shown or not: no smaller than a phone's body
    // text (14 sp at three pixels a point on the 1080-wide canvas).
    std::vector<const rf::Text*> texts;
    CollectTexts(ui().transform(), texts);
    // Guards against a walk that finds few or no labels, which would let the loop below pass
    // without checking anything.
    ASSERT_GT(texts.size(), 30u);
    for (const rf::Text* text : texts)
        EXPECT_GE(text->fontSize, 42) << text->gameObject().name() << " \"" << text->text << "\"";

    const rf::Transform& start = ui().desc().firstUI->transform();
    // A missing name is reported as a failure and yields an empty rectangle, so the remaining
    // checks still run instead of dereferencing null.
    const auto area = [&](const rf::Transform& root, std::string_view name) {
        const rf::Transform* found = FindUnder(root, name);
        EXPECT_NE(found, nullptr) << name;
        return found ? found->gameObject().GetComponent<rf::RectTransform>()->canvasRect() : rf::Rect{};
    };
    const rf::Rect shop = area(start, "ShopButton"), shopLabel = area(start, "ShopLabel");
    const rf::Rect backing = area(start, "Backing"), tapText = area(start, "TapText");
    const rf::Rect tapHint = area(start, "TapHint"), howTo = area(start, "HowTo");
    EXPECT_FALSE(Overlap(shop, backing));
    EXPECT_FALSE(Overlap(shopLabel, backing));
    EXPECT_FALSE(Overlap(tapHint, tapText));
    EXPECT_FALSE(Overlap(tapText, backing));
    EXPECT_LE(howTo.width, backing.width) << "the how-to lies on its backing";
    // A 411 dp wide phone maps onto the 1080-wide canvas, so 64 dp become 64 * 1080 / 411, about
    // 168.2 canvas units.
    EXPECT_GE(shopLabel.y, 64.0f * 1080.0f / 411.0f) << "clear of a phone's banner (64 dp)";

    // The labels of the start and in-run screens keep off the sides of the screen.
    for (const rf::GameObject* panel : {ui().desc().firstUI.Get(), ui().desc().inGameUI.Get()}) {
        std::vector<const rf::Text*> labels;
        CollectTexts(panel->transform(), labels);
        for (const rf::Text* label : labels) {
            const rf::Rect box = label->GetComponent<rf::RectTransform>()->canvasRect();
            // A margin of 20 units on both sides: 20 on the left and 1080 - 20 = 1060 on the
            // right.
            EXPECT_GE(box.x, 20.0f) << label->gameObject().name();
            EXPECT_LE(box.xMax(), 1060.0f) << label->gameObject().name();
        }
    }
}

} // namespace
