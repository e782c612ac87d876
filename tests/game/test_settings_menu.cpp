// The settings menu: where its items rest, what a press does and what it logs.
#include "PlayFixture.hpp"
#include "game/screens/SettingsMenu.hpp"
#include "game/screens/SettingsMenuItem.hpp"
#include "platform/tween/Tween.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/RectTransform.hpp"

#include <mutex>
#include <string>
#include <vector>

namespace {

// Builds a settings menu in code with as many items as a test asks for, presses its buttons and
// checks positions, fades, spin and log lines. The world registers the tween module, creates the
// main button and the menu, then the items, and steps once so that all of them have started. Press
// clicks the main button and runs the tweens to their end, so tests look only at resting states.
// Expected positions are worked out from these two constants, the same ones the menu is built
// with.
constexpr rf::Vec2 kMain{40, -20};
constexpr rf::Vec2 kSpacing{0, -150};

// A group as the scene lays it out: the menu on the parent, the main button first, then the items.
struct MenuWorld : playtest::PlayWorld {
    rf::TweenModule tweens;
    rf::GameObject& group = scene().CreateObject("Menu");
    rf::Button* main = nullptr;
    std::vector<rf::GameObject*> items;

    explicit MenuWorld(int itemCount) {
        harness.engine.AddModule(&tweens);
        group.AddComponent<rf::RectTransform>();
        main = &Element("Main", kMain).AddComponent<rf::Button>();
        // The menu first: an item finds it on its parent as it is created.
        group.AddComponent<game::SettingsMenu>(game::SettingsMenuDesc{
            .spacing = kSpacing,
            .rotationDuration = 0.3f,
            .rotationEase = rf::Ease::OutCubic,
            .expandDuration = 0.4f,
            .collapseDuration = 0.25f,
            .expandEase = rf::Ease::OutBack,
            .collapseEase = rf::Ease::InCubic,
            .expandFadeDuration = 0.2f,
            .collapseFadeDuration = 0.2f,
            .mainButton = main,
        });
        for (int i = 0; i < itemCount; ++i) {
            // Items start at the origin, away from the main button, so finding them at its
            // position later proves that the menu moved them.
            rf::GameObject& item = Element("Item" + std::to_string(i), {0, 0});
            item.AddComponent<rf::Button>();
            item.AddComponent<game::SettingsMenuItem>();
            items.push_back(&item);
        }
        Step(); // started
    }
    // The tween module is a member here and is destroyed before the base's engine. Shutting down
    // first and then removing the module keeps the engine from holding a pointer to a dead one.
    ~MenuWorld() {
        harness.engine.Shutdown();
        harness.engine.RemoveModule(&tweens);
    }
    rf::GameObject& Element(const std::string& name, rf::Vec2 position) {
        rf::GameObject& object = scene().CreateObject(name, &group.transform());
        object.AddComponent<rf::RectTransform>().anchoredPosition = position;
        object.AddComponent<rf::Image>();
        return object;
    }
    game::SettingsMenu& menu() { return *group.GetComponent<game::SettingsMenu>(); }
    rf::Vec2 At(int i) { return items[size_t(i)]->GetComponent<rf::RectTransform>()->anchoredPosition; }
    float Alpha(int i) { return items[size_t(i)]->GetComponent<rf::Image>()->color.a; }
    float Spin() { return main->transform().eulerAngles().z; }
    // The rotation is checked straight after the click, before any step can turn the button. The
    // 60 steps that follow last about a second, well over the longest tween of 0.4 s.
    void Press() {
        main->Click();
        EXPECT_EQ(main->transform().rotation(), rf::QuatIdentity()) << "each spin starts from 0";
        Step(60); // every tween has ended
    }
};

// Tweened positions are floats, so each axis gets a small tolerance instead of an exact
// comparison.
void ExpectNear(rf::Vec2 got, rf::Vec2 want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
}

TEST(SettingsMenu, ItemsRestUnderTheMainButtonThenAlongTheSpacingAndTwoPressesBringThemBack) {
    MenuWorld world(3);
    game::SettingsMenu& menu = world.menu();
    ASSERT_EQ(menu.ItemsCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(menu.MenuItems()[size_t(i)].Get(),
                  world.items[size_t(i)]->GetComponent<game::SettingsMenuItem>());
        EXPECT_EQ(menu.MenuItems()[size_t(i)]->Index(), i);
        ExpectNear(world.At(i), kMain);
    }
    // The main button was created first, ahead of the items, so index 3 shows that the menu moved
    // it behind all three. Later siblings are drawn on top.
    EXPECT_EQ(world.main->transform().GetSiblingIndex(), 3) << "drawn above the items";

    world.Press();
    EXPECT_TRUE(menu.IsExpanded());
    for (int i = 0; i < 3; ++i) {
        // The first item already lies one whole spacing away, hence i + 1; with i alone it would
        // stay under the main button.
        ExpectNear(world.At(i), kMain + kSpacing * float(i + 1)); // (40, -170), (40, -320), (40, -470)
        EXPECT_FLOAT_EQ(world.Alpha(i), 1.0f);
    }
    EXPECT_NEAR(world.Spin(), 180.0f, 1e-3f);

    world.Press();
    EXPECT_FALSE(menu.IsExpanded());
    for (int i = 0; i < 3; ++i) {
        ExpectNear(world.At(i), kMain);
        EXPECT_FLOAT_EQ(world.Alpha(i), 0.0f);
    }
    // Each press turns from 0 again, so the second one also ends at 180 and not at 360.
    EXPECT_NEAR(world.Spin(), 180.0f, 1e-3f);
}

TEST(SettingsMenu, WithNoItemsAPressOnlySpinsTheMainButton) {
    MenuWorld world(0);
    EXPECT_EQ(world.menu().ItemsCount(), 0);
    world.Press();
    EXPECT_TRUE(world.menu().IsExpanded());
    EXPECT_NEAR(world.Spin(), 180.0f, 1e-3f);
    ExpectNear(world.main->GetComponent<rf::RectTransform>()->anchoredPosition, kMain);
}

TEST(SettingsMenu, AnItemPressWritesItsNameOnceAndAGoneMenuHearsNothing) {
    MenuWorld world(4);
    // This switch is global to the log, so it is turned off again at the end for the tests that
    // follow.
    rf::Log::SetDebugLines(true);
    std::mutex lock;
    std::vector<std::string> lines;
    // The listener refers to locals of this test, so it has to be removed by its token before they
    // go out of scope.
    const int token = rf::Log::AddListener([&](const rf::LogMessage& line) {
        std::lock_guard<std::mutex> guard(lock);
        lines.emplace_back(line.message);
    });
    const char* names[] = {"Music", "Sounds", "Vibration"};
    // Four items against three names: the last round must not read the names array, and the item
    // must write nothing.
    for (int i = 0; i < 4; ++i) {
        lines.clear();
        world.items[size_t(i)]->GetComponent<rf::Button>()->Click();
        if (i < 3)
            EXPECT_EQ(lines, std::vector<std::string>{names[i]});
        else
            EXPECT_TRUE(lines.empty()) << "a fourth item has no name";
    }

    // Destroyed, the menu and its items leave the buttons without their handlers.
    rf::Destroy(world.menu());
    for (rf::GameObject* item : world.items) rf::Destroy(*item->GetComponent<game::SettingsMenuItem>());
    // Step before clicking, so that the destruction has been carried out by the time the buttons
    // are pressed.
    world.Step();
    lines.clear();
    world.main->Click();
    world.items[0]->GetComponent<rf::Button>()->Click();
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(world.main->transform().rotation(), rf::QuatIdentity());
    rf::Log::RemoveListener(token);
    rf::Log::SetDebugLines(false);
}

} // namespace
