// Panels fitted to the screen's safe area.
#include "PlayFixture.hpp"
#include "game/screens/SafeArea.hpp"
#include "platform/render/Screen.hpp"
#include "platform/ui/RectTransform.hpp"

#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace {

using rf::ScreenOrientation;
using rf::ScreenRect;
using rf::Vec2;

// A play world on a screen of the given size and safe area. The screen metrics are global, not
// part of the world, so the destructor puts the defaults back for whichever test runs next.
struct SafeWorld : playtest::PlayWorld {
    SafeWorld(int width, int height, ScreenRect safe) { Screen(width, height, safe); }
    ~SafeWorld() { rf::Screen::ResetToDefaults(); }

    // Static, so a test can change the screen while a world is running. The orientation follows
    // from the size, and a square screen counts as portrait.
    static void Screen(int width, int height, ScreenRect safe) {
        rf::ScreenMetrics metrics;
        metrics.width = width;
        metrics.height = height;
        metrics.safeArea = safe;
        metrics.orientation = width > height ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
        rf::Screen::SetMetrics(metrics);
    }
    // The anchors are set before the component is added, because they are the authored values it
    // starts from. The one step gives it a frame to fit the panel, so callers get the rectangle
    // already adjusted.
    rf::RectTransform& Panel(Vec2 anchorMin, Vec2 anchorMax, const game::SafeAreaDesc& desc) {
        rf::GameObject& object = scene().CreateObject("Panel");
        auto& rect = object.AddComponent<rf::RectTransform>();
        rect.anchorMin = anchorMin;
        rect.anchorMax = anchorMax;
        object.AddComponent<game::SafeArea>(desc);
        Step();
        return rect;
    }
};

// The tolerance is far below one pixel: on a side of 2400 pixels, 1e-5 is 0.024 of a pixel.
void ExpectAnchors(const rf::RectTransform& rect, Vec2 min, Vec2 max) {
    EXPECT_NEAR(rect.anchorMin.x, min.x, 1e-5f);
    EXPECT_NEAR(rect.anchorMin.y, min.y, 1e-5f);
    EXPECT_NEAR(rect.anchorMax.x, max.x, 1e-5f);
    EXPECT_NEAR(rect.anchorMax.y, max.y, 1e-5f);
}

// Covers both ways of fitting. Without offsets the anchors become the safe area as fractions of
// the screen: 60 / 2400 = 0.025 and (60 + 2280) / 2400 = 0.975. With offsets in use, only the
// flagged edges move in, each by the inset on its side, and the others stay as authored.
TEST(SafeArea, PanelsTakeTheSafeAreaOrMoveTheirFlaggedEdgesInByItsInsets) {
    struct Case {
        const char* name;
        int width, height;
        ScreenRect safe;
        Vec2 authoredMin, authoredMax;
        game::SafeAreaDesc desc;
        Vec2 min, max;
    };
    using Edges = game::OffsetAnchorConfig;
    const ScreenRect tallPhone{0, 60, 1080, 2280};   // 60 px bars at top and bottom
    // The area ends at 132 + 2172 = 2304 of 2436, so the right side has an inset of 132 as well.
    // Vertically it runs from 63 to 1125, which leaves an inset at the low end only.
    const ScreenRect notchLeft{132, 63, 2172, 1062}; // landscape, notch on the left
    // In the offset cases the inset is added to a minimum anchor or taken from a maximum one: 0.2
    // - 0.025 = 0.175 for the top flag, 0.8 + 0.025 = 0.825 for the bottom flag. On the right, 0.9
    // - 132 / 2436 is the same as 2304 / 2436 - 0.1.
    const Case cases[] = {
        {"the whole safe area", 1080, 2400, tallPhone, {0, 0}, {1, 1}, {}, {0, 0.025f}, {1, 0.975f}},
        {"ConformX off keeps the sides",
         2436,
         1125,
         notchLeft,
         {0, 0},
         {1, 1},
         {.ConformX = false},
         {0, 63.0f / 1125},
         {1, 1}},
        {"ConformY off keeps top and bottom",
         2436,
         1125,
         notchLeft,
         {0, 0},
         {1, 1},
         {.ConformY = false},
         {132.0f / 2436, 0},
         {2304.0f / 2436, 1}},
        {"a top strip lowered by the top inset",
         1080,
         2400,
         tallPhone,
         {0, 0},
         {1, 0.2f},
         {.offsetAnchorConfig = Edges{.use = true, .top = true}},
         {0, 0},
         {1, 0.175f}},
        {"a bottom strip raised by the bottom inset",
         1080,
         2400,
         tallPhone,
         {0, 0.8f},
         {1, 1},
         {.offsetAnchorConfig = Edges{.use = true, .bottom = true}},
         {0, 0.825f},
         {1, 1}},
        {"left and right edges in landscape",
         2436,
         1125,
         notchLeft,
         {0.1f, 0},
         {0.9f, 0.3f},
         {.offsetAnchorConfig = Edges{.use = true, .left = true, .right = true}},
         {0.1f + 132.0f / 2436, 0},
         {2304.0f / 2436 - 0.1f, 0.3f}},
        {"use off: the flags are ignored",
         1080,
         2400,
         tallPhone,
         {0, 0},
         {1, 0.2f},
         {.offsetAnchorConfig = Edges{.use = false, .top = true}},
         {0, 0.025f},
         {1, 0.975f}},
    };
    // Each case gets its own world, so neither the screen nor a panel carries over to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SafeWorld world(c.width, c.height, c.safe);
        ExpectAnchors(world.Panel(c.authoredMin, c.authoredMax, c.desc), c.min, c.max);
    }
}

// NaN is unequal even to itself, so such an area can neither be compared nor turned into anchors.
// The panel keeps its authored anchors through several frames, then takes the first valid area
// without being set up again.
TEST(SafeArea, AnAreaThatIsNotANumberLeavesThePanelUntilAValidOneArrives) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SafeWorld world(1080, 2400, {nan, nan, nan, nan});
    rf::RectTransform& panel = world.Panel({0.1f, 0.2f}, {0.9f, 0.8f}, {});
    world.Step(3);
    ExpectAnchors(panel, {0.1f, 0.2f}, {0.9f, 0.8f});
    SafeWorld::Screen(1080, 2400, {0, 60, 1080, 2280});
    world.Step();
    ExpectAnchors(panel, {0, 0.025f}, {1, 0.975f});
}

TEST(SafeArea, OnlyAChangeOfAreaSizeOrOrientationAppliesAgain) {
    SafeWorld world(1080, 2400, {0, 60, 1080, 2280});
    rf::RectTransform& panel = world.Panel({0, 0}, {1, 1}, {});
    // These anchors serve as a marker: they survive as long as the component does not apply the
    // area again, and are overwritten once it does.
    panel.anchorMin = {0.3f, 0.3f}; // moved by hand: nothing changed on the screen
    world.Step(2);
    EXPECT_EQ(panel.anchorMin, Vec2(0.3f, 0.3f));

    rf::ScreenMetrics turned = rf::Screen::metrics();
    turned.orientation = ScreenOrientation::PortraitUpsideDown; // same size and area
    rf::Screen::SetMetrics(turned);
    world.Step();
    ExpectAnchors(panel, {0, 0.025f}, {1, 0.975f});

    // Now size, area and orientation change together. The fractions move to the x axis: 60 / 2400
    // = 0.025 and 2340 / 2400 = 0.975, with the full height in between.
    SafeWorld::Screen(2400, 1080, {60, 0, 2280, 1080}); // rotated: the bars are now at the sides
    world.Step();
    ExpectAnchors(panel, {0.025f, 0}, {0.975f, 1});
}

TEST(SafeArea, LogsEachChangeWhenAskedAndRefusesAnObjectWithoutALayoutRectangle) {
    SafeWorld world(1080, 2400, {0, 60, 1080, 2280});
    std::mutex lock;
    std::vector<std::pair<rf::LogType, std::string>> lines;
    const int token = rf::Log::AddListener([&](const rf::LogMessage& line) {
        std::lock_guard<std::mutex> guard(lock);
        lines.emplace_back(line.type, std::string(line.message));
    });
    world.Panel({0, 0}, {1, 1}, {.ConformX = false, .Logging = true});
    // Two more frames on an unchanged screen must not add a second line.
    world.Step(2);
    ASSERT_EQ(lines.size(), 1u) << "once, for the first refresh";
    // The message gives the safe area and the screen size in pixels, not the resulting anchors.
    EXPECT_EQ(lines[0].second,
              "New safe area applied to Panel: x=0, y=60, w=1080, h=2280 on full extents w=1080, h=2400");

    lines.clear();
    rf::GameObject& bare = world.scene().CreateObject("Bare");
    // This object has no RectTransform, so there are no anchors to fit: one error naming the
    // object is expected, and the object is gone after the step.
    bare.AddComponent<game::SafeArea>();
    world.Step();
    // The listener holds references to the local lock and lines, so it has to be removed before
    // they go out of scope.
    rf::Log::RemoveListener(token);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, rf::LogType::Error);
    EXPECT_NE(lines[0].second.find("Bare"), std::string::npos);
    EXPECT_EQ(rf::GameObject::Find("Bare"), nullptr) << "the object is destroyed";
}

} // namespace
