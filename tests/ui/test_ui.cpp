// Interface toolkit: layout, fills, text, draw order, ray-cast and buttons.
#include "platform/render/Screen.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/CanvasGroup.hpp"
#include "platform/ui/EventSystem.hpp"
#include "platform/ui/Gui.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Outline.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/UiModule.hpp"
#include "support/EngineHarness.hpp"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace rf;

namespace {

// Holds one canvas on a 1080 x 1920 screen, where its scale is 1 and canvas units equal pixels.
// Tests that change the screen size do so to check the scaling.
struct UiFixture : ::testing::Test {
    UiModule ui; // before the engine, which still calls its modules while shutting down
    rftest::EngineHarness h;
    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;

    void SetUp() override {
        Screen::SetSize(1080, 1920);
        h.engine.AddModule(&ui);
        canvasObject = &h.scene().CreateObject("Canvas");
        canvasObject->AddComponent<RectTransform>();
        canvas = &canvasObject->AddComponent<Canvas>();
    }

    // An element placed by its bottom-left corner in canvas units (centre anchors, centre pivot).
    RectTransform& Element(const char* name, Rect area, Transform* parent = nullptr) {
        GameObject& object = h.scene().CreateObject(name, parent ? parent : &canvasObject->transform());
        RectTransform& rect = object.AddComponent<RectTransform>();
        // Both anchors sit on the parent's bottom-left corner and the pivot in the element's
        // middle, so the anchored position is the area's centre. For {100, 200, 500, 400} that is
        // (350, 400).
        rect.anchorMin = rect.anchorMax = {0, 0};
        rect.pivot = {0.5f, 0.5f};
        rect.sizeDelta = area.size();
        rect.anchoredPosition = area.center();
        return rect;
    }
    Image& ImageAt(const char* name, Rect area, Transform* parent = nullptr) {
        return Element(name, area, parent).gameObject().AddComponent<Image>();
    }
    // Lists what lies under a point, front to back, in the order the ray-cast returns it.
    std::vector<std::string> HitNames(Vec2 point) {
        std::vector<RaycastResult> hits;
        EventSystem::RaycastAll(point, hits);
        std::vector<std::string> names;
        for (const RaycastResult& hit : hits) names.push_back(hit.gameObject ? hit.gameObject->name() : "?");
        return names;
    }
    // Steps a frame after the press and another after the release, so the two arrive in different
    // frames.
    void Tap(Vec2 down, Vec2 up) {
        h.engine.input().PushDown(down);
        h.Step();
        h.engine.input().PushUp(up);
        h.Step();
    }
};

void ExpectRect(Rect actual, Rect expected, const std::string& label) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << label;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << label;
    EXPECT_NEAR(actual.width, expected.width, 1e-3f) << label;
    EXPECT_NEAR(actual.height, expected.height, 1e-3f) << label;
}

} // namespace

TEST_F(UiFixture, AnchorsPivotAndSizePlaceTheRectangle) {
    // A parent box at (100, 200) of 500 x 400, so the cases also cover a parent whose pivot is
    // not at its corner.
    RectTransform& parent = Element("parent", {100, 200, 500, 400});
    struct Case {
        const char* label;
        Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        Rect inCanvas; // expected, in canvas units
    };
    // The parent spans (100, 200) to (600, 600) with its centre at (350, 400). Where the anchors
    // coincide, sizeDelta is the size itself: 100 x 50 about the centre starts at (300, 375).
    // Where they span the parent, it is added to the parent's size: -40 makes 460 of 500, starting
    // 20 further in at 120.
    const Case cases[] = {
        {"centre", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}, {300, 375, 100, 50}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {110, 220, 100, 50}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}, {490, 530, 100, 50}},
        {"stretched with margins", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-40, -60}, {120, 230, 460, 340}},
        {"stretched along the bottom", {0, 0}, {1, 0}, {.5f, 0}, {0, 30}, {0, 80}, {100, 230, 500, 80}},
        {"top-left pivot at the centre",
         {.5f, .5f},
         {.5f, .5f},
         {0, 1},
         {0, 0},
         {100, 50},
         {350, 350, 100, 50}},
        {"stretched, moved, off-centre pivot",
         {0, 0},
         {1, 1},
         {.25f, .75f},
         {5, -5},
         {0, 0},
         {105, 195, 500, 400}},
    };
    for (const Case& c : cases) {
        GameObject& object = h.scene().CreateObject(c.label, &parent.transform());
        RectTransform& rect = object.AddComponent<RectTransform>();
        rect.anchorMin = c.anchorMin;
        rect.anchorMax = c.anchorMax;
        rect.pivot = c.pivot;
        rect.anchoredPosition = c.anchoredPosition;
        rect.sizeDelta = c.sizeDelta;
        ExpectRect(rect.canvasRect(), c.inCanvas, c.label);
        // The local rectangle is measured from the pivot: a pivot at a quarter of a width of 500
        // puts the left edge at -125.
        EXPECT_NEAR(rect.rect().x, -c.pivot.x * c.inCanvas.width, 1e-3f) << c.label;
    }
}

TEST_F(UiFixture, CanvasScalesFromThePortraitReference) {
    struct Case {
        int width, height;
        float match, scale;
    };
    // Match 0 follows the width and 1 the height. At 0.5 a landscape screen gives exactly 1, since
    // 16/9 and 9/16 are blended by ratio; a plain average would give about 1.17.
    const Case cases[] = {
        {1080, 1920, 0, 1},
        {540, 960, 0, 0.5f},
        {540, 960, 1, 0.5f},
        {1920, 1080, 0, 1920.0f / 1080},
        {1920, 1080, 1, 1080.0f / 1920},
        {1920, 1080, 0.5f, 1},
    };
    for (const Case& c : cases) {
        canvas->matchWidthOrHeight = c.match;
        const Vec2 screen{float(c.width), float(c.height)};
        EXPECT_NEAR(canvas->ScaleFactor(screen), c.scale, 1e-4f)
            << c.width << "x" << c.height << " " << c.match;
        // The canvas is as large as the screen divided by the scale: 540 pixels at 0.5 make it
        // 1080 units wide.
        EXPECT_NEAR(canvas->CanvasRectFor(screen).width * c.scale, float(c.width), 1e-2f);
    }
    // In this mode neither the screen's size nor the match left over from the last case has a say.
    canvas->scaleMode = Canvas::ScaleMode::ConstantPixelSize;
    canvas->constantScaleFactor = 2;
    EXPECT_FLOAT_EQ(canvas->ScaleFactor({1080, 1920}), 2);
}

TEST(ImageFill, LinearFillsCoverTheAmountFromTheirOrigin) {
    struct Case {
        Image::FillMethod method;
        int origin;
        float amount;
        Rect covered;
    };
    // The y axis points up, so a tenth filled from the top covers y from 90 to 100.
    const Case cases[] = {
        {Image::FillMethod::Horizontal, Image::Left, 0.25f, {0, 0, 25, 100}},
        {Image::FillMethod::Horizontal, Image::Right, 0.25f, {75, 0, 25, 100}},
        {Image::FillMethod::Vertical, Image::Bottom, 0.5f, {0, 0, 100, 50}},
        {Image::FillMethod::Vertical, Image::Top, 0.1f, {0, 90, 100, 10}},
    };
    for (const Case& c : cases) {
        Image image;
        image.type = Image::Type::Filled;
        image.fillMethod = c.method;
        image.fillOrigin = c.origin;
        image.SetFillAmount(c.amount);
        UiMesh mesh;
        image.PopulateMesh(mesh, {0, 0, 100, 100}, 1);
        // A linear fill stays a single rectangle of four corners, however much of it is covered.
        ASSERT_EQ(mesh.vertices.size(), 4u);
        // The low corners start far above and the high ones far below any real value, so the first
        // vertex sets them both.
        Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f}, uvLo{1e9f, 1e9f}, uvHi{-1e9f, -1e9f};
        for (const UiVertex& v : mesh.vertices) {
            lo = glm::min(lo, v.position), hi = glm::max(hi, v.position);
            // Without a sprite, u and v run from 0 to 1 over the whole picture, so multiplied by
            // 100 they can be held against the same covered rectangle. A quarter filled from the
            // right must read 75 to 100.
            uvLo = glm::min(uvLo, v.uv), uvHi = glm::max(uvHi, v.uv);
        }
        ExpectRect({lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}, c.covered, "position");
        // The picture is cut, not squeezed: uv follows the covered part.
        ExpectRect({uvLo.x * 100, uvLo.y * 100, (uvHi.x - uvLo.x) * 100, (uvHi.y - uvLo.y) * 100}, c.covered,
                   "uv");
    }
}

TEST(ImageFill, RadialFillSweepsFromItsOriginInItsDirection) {
    // On a square, whole eighths of a turn cover the same share of the area.
    for (int eighths = 0; eighths <= 8; ++eighths) {
        Image image;
        image.type = Image::Type::Filled;
        image.fillMethod = Image::FillMethod::Radial360;
        image.fillOrigin = Image::Radial360Top;
        image.SetFillAmount(float(eighths) / 8);
        UiMesh mesh;
        image.PopulateMesh(mesh, {0, 0, 100, 100}, 1);
        // Each eighth is a triangle from the centre with area 50 * 50 / 2 = 1250, so 3/8 must
        // cover 3750 of the 10,000.
        EXPECT_NEAR(mesh.Area(), 10000.0f * float(eighths) / 8, 0.5f) << eighths << "/8";
    }
    struct Case {
        int origin;
        bool clockwise;
        Rect quadrant; // where a quarter fill lies
    };
    // Clockwise from the top fills the upper right quarter, anticlockwise the upper left. From the
    // bottom, clockwise leads to the lower left, and from the right to the lower right.
    const Case cases[] = {
        {Image::Radial360Top, true, {50, 50, 50, 50}},
        {Image::Radial360Top, false, {0, 50, 50, 50}},
        {Image::Radial360Bottom, true, {0, 0, 50, 50}},
        {Image::Radial360Right, true, {50, 0, 50, 50}},
    };
    for (const Case& c : cases) {
        Image image;
        // The fill method is left alone here, so these cases also depend on Radial360 being the
        // default.
        image.type = Image::Type::Filled;
        image.fillOrigin = c.origin;
        image.fillClockwise = c.clockwise;
        image.SetFillAmount(0.25f);
        UiMesh mesh;
        image.PopulateMesh(mesh, {0, 0, 100, 100}, 1);
        // The area alone does not say where the fill lies, and the corners alone do not say how
        // much is filled. Together they pin down the quadrant.
        EXPECT_NEAR(mesh.Area(), 2500, 0.5f);
        // Widened by a thousandth on each side, so that rounding at the edges does not count as
        // outside.
        const Rect slack{c.quadrant.x - 1e-3f, c.quadrant.y - 1e-3f, c.quadrant.width + 2e-3f,
                         c.quadrant.height + 2e-3f};
        for (const UiVertex& v : mesh.vertices)
            EXPECT_TRUE(slack.Contains(v.position)) << "origin " << c.origin << " clockwise " << c.clockwise
                                                    << " at " << v.position.x << "," << v.position.y;
    }
}

TEST(ImageFill, AmountIsKeptWithinZeroAndOne) {
    Image image;
    image.type = Image::Type::Filled;
    image.SetFillAmount(-0.5f);
    EXPECT_EQ(image.fillAmount(), 0.0f);
    UiMesh mesh;
    image.PopulateMesh(mesh, {0, 0, 10, 10}, 1);
    // An empty fill must add no triangles at all, not one of zero size.
    EXPECT_TRUE(mesh.indices.empty());
    image.SetFillAmount(3);
    EXPECT_EQ(image.fillAmount(), 1.0f);
    // A simple image ignores its fill amount.
    image.type = Image::Type::Simple;
    image.SetFillAmount(0.1f);
    // Cleared before it is used again, so that the area is that of the simple image alone.
    mesh.Clear();
    image.PopulateMesh(mesh, {0, 0, 10, 10}, 1);
    // The full 10 x 10, although the fill amount was set to 0.1.
    EXPECT_NEAR(mesh.Area(), 100, 1e-3f);
}

TEST_F(UiFixture, RaycastReturnsTargetsFrontToBackAndSkipsTheRest) {
    ImageAt("background", {0, 0, 1080, 1920});
    Image& panel = ImageAt("panel", {100, 100, 400, 400});
    ImageAt("badge", {50, 50, 100, 100}, &panel.transform()); // a child draws over its parent
    ImageAt("sibling", {300, 300, 400, 400});
    ImageAt("glass", {0, 0, 1080, 1920}).raycastTarget = false;
    ImageAt("hidden", {0, 0, 1080, 1920}).gameObject().SetActive(false);
    // This element, like the two before it, covers the whole canvas and comes later than the
    // visible ones. Were any of them not skipped, its name would lead the lists below.
    ImageAt("collapsed", {0, 0, 1080, 1920}).transform().SetLocalScale(Vec3{0, 0, 1});

    // The point is inside the panel, which spans 100 to 500, and the sibling, which spans 300 to
    // 700. The sibling was added later and so comes first.
    EXPECT_EQ(HitNames({400, 400}), (std::vector<std::string>{"sibling", "panel", "background"}));
    // The badge is placed from the panel's corner, so it spans 150 to 250 on the canvas.
    EXPECT_EQ(HitNames({175, 175}), (std::vector<std::string>{"badge", "panel", "background"}));
    EXPECT_EQ(HitNames({1000, 100}), (std::vector<std::string>{"background"}));
    EXPECT_EQ(HitNames({2000, 100}), std::vector<std::string>{});

    // Sibling order is draw order: moving the panel last puts it in front.
    panel.transform().SetAsLastSibling();
    EXPECT_EQ(HitNames({400, 400}), (std::vector<std::string>{"panel", "sibling", "background"}));

    // A canvas with a higher sorting order is in front of this one, whatever came first.
    GameObject& popup = h.scene().CreateObject("PopupCanvas");
    popup.AddComponent<RectTransform>();
    popup.AddComponent<Canvas>().sortingOrder = 5;
    GameObject& dialog = h.scene().CreateObject("dialog", &popup.transform());
    RectTransform& dialogRect = dialog.AddComponent<RectTransform>();
    // Anchors at opposite corners with no extra size make the dialog fill its canvas.
    dialogRect.anchorMin = {0, 0};
    dialogRect.anchorMax = {1, 1};
    dialogRect.sizeDelta = {0, 0};
    dialog.AddComponent<Image>();
    // The new canvas only goes in front: elements of the lower one are still reported behind it.
    EXPECT_EQ(HitNames({1000, 100}), (std::vector<std::string>{"dialog", "background"}));
}

TEST_F(UiFixture, RaycastFollowsTurnedAndScaledElements) {
    // A bar 400 wide and 40 high centred at (540, 960), turned a quarter about its pivot.
    Image& bar = ImageAt("bar", {340, 940, 400, 40});
    bar.transform().SetLocalEulerAngles({0, 0, 90});
    // After the quarter turn the bar spans 520 to 560 across and 760 to 1160 up, so this point is
    // hit only if the turn is followed.
    EXPECT_EQ(HitNames({540, 1100}), (std::vector<std::string>{"bar"}));
    // This point lies within the bar as it was before turning, from 340 to 740.
    EXPECT_TRUE(HitNames({700, 960}).empty());
    bar.transform().SetLocalEulerAngles({0, 0, 0});
    bar.transform().SetLocalScale({2, 1, 1});
    // Doubled about its centre, the bar reaches from 140 to 940, so 900 is now inside.
    EXPECT_EQ(HitNames({900, 960}), (std::vector<std::string>{"bar"}));
    // The screen is half the reference: the same element sits at half the pixels.
    Screen::SetSize(540, 960);
    // At scale 0.5 the pixel (450, 480) is the canvas point (900, 960), the same spot as in the
    // check before.
    EXPECT_EQ(HitNames({450, 480}), (std::vector<std::string>{"bar"}));
}

TEST(ClickEvent, ListenersAreAddedRemovedAndMayRemoveThemselves) {
    ClickEvent event;
    std::vector<std::string> calls;
    const auto a = event.AddListener([&] { calls.push_back("a"); });
    ClickEvent::Token self = 0;
    // The listener needs its own token, which exists only once AddListener has returned. Holding
    // the variable by reference works because the click comes later.
    self = event.AddListener([&] {
        calls.push_back("once");
        event.RemoveListener(self);
        event.AddListener([&] { calls.push_back("late"); }); // waits for the next click
    });
    const auto b = event.AddListener([&] { calls.push_back("b"); });
    EXPECT_NE(a, b);
    event.Invoke();
    // Removing and adding inside a call must not disturb the round under way: b is still called
    // although the entry before it has just gone, and the new listener is not.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "once", "b"}));
    calls.clear();
    event.RemoveListener(a);
    event.RemoveListener(a); // twice is harmless
    event.Invoke();
    // The one-time listener is gone, and the one it added comes last, after those that were
    // already there.
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "late"}));
    event.RemoveAllListeners();
    calls.clear();
    event.Invoke();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(event.listenerCount(), 0);
}

TEST_F(UiFixture, ButtonClicksWhenPressedAndReleasedOverIt) {
    Image& image = ImageAt("play", {100, 100, 200, 100});
    Button& button = image.gameObject().AddComponent<Button>();
    ImageAt("icon", {50, 25, 50, 50}, &image.transform()); // a child picture still clicks its button
    int clicks = 0;
    button.onClick.AddListener([&] { ++clicks; });

    // The press and the release are 100 units apart but both over the button, so moving within it
    // still clicks.
    Tap({150, 150}, {250, 150});
    EXPECT_EQ(clicks, 1);
    // The icon is placed from the button's corner and spans 150 to 200 across and 125 to 175 up,
    // so it is the front element here.
    Tap({175, 150}, {175, 150}); // on the child icon
    EXPECT_EQ(clicks, 2);
    Tap({150, 150}, {600, 600}); // dragged off before release
    EXPECT_EQ(clicks, 2);
    Tap({600, 600}, {150, 150}); // pressed elsewhere
    EXPECT_EQ(clicks, 2);

    // Down and up within one frame is still a click; game time stopped does not matter.
    Time::SetTimeScale(0);
    // Both events are queued before a single step, so the press must not be lost to the release
    // that follows it.
    h.engine.input().PushDown({150, 150});
    h.engine.input().PushUp({150, 150});
    h.Step();
    EXPECT_EQ(clicks, 3);
    // Within one frame each event counts where it happened, in order.
    h.engine.input().PushDown({600, 600});
    h.engine.input().PushUp({150, 150});
    h.Step();
    EXPECT_EQ(clicks, 3) << "pressed elsewhere, released over it";
    h.engine.input().PushDown({600, 600});
    h.Step();
    // The release ends the hold outside the button, and the press after it starts a new one over
    // it, both in the same frame.
    h.engine.input().PushUp({600, 600});
    h.engine.input().PushDown({150, 150});
    h.Step();
    EXPECT_EQ(clicks, 3) << "a hold ended and a new press began: not clicked before its release";
    h.engine.input().PushUp({150, 150});
    h.Step();
    // The press from the frame before was remembered, so its release now counts.
    EXPECT_EQ(clicks, 4);

    button.interactable = false;
    Tap({150, 150}, {150, 150});
    EXPECT_EQ(clicks, 4);
    // Switched back on, so that only the cover can be the reason why the next tap does nothing.
    button.interactable = true;
    ImageAt("cover", {0, 0, 1080, 1920}); // an element in front takes the press
    Tap({150, 150}, {150, 150});
    EXPECT_EQ(clicks, 4);
}

TEST_F(UiFixture, BatchDrawsInSiblingOrderWithOutlinesBehind) {
    Image& back = ImageAt("back", {0, 0, 100, 100});
    back.color = {1, 0, 0, 1};
    Image& front = ImageAt("front", {50, 0, 100, 100});
    front.color = {0, 0, 1, 0.5f};
    Outline& outline = front.gameObject().AddComponent<Outline>();
    outline.effectColor = {0, 1, 0, 1};
    // The outline draws four copies of the graphic, shifted to the four corners of this distance.
    outline.effectDistance = {2, -2};

    Screen::SetSize(540, 960); // half scale: canvas units become half pixels
    UiBatch batch;
    ui.BuildUi(batch, {540, 960});
    ASSERT_EQ(batch.vertices.size(), 4u * 6u); // back, four outline copies, front
    ASSERT_EQ(batch.commands.size(), 1u);      // all solid: one draw
    // Six rectangles of two triangles each: 6 * 6 = 36 indices.
    EXPECT_EQ(batch.commands[0].indexCount, 36u);
    EXPECT_EQ(batch.vertices[0].color, (Color{1, 0, 0, 1}));
    // The copies take the outline's colour but multiply its alpha by the graphic's: 1 * 0.5.
    for (int copy = 0; copy < 4; ++copy)
        EXPECT_EQ(batch.vertices[size_t(4 + copy * 4)].color, (Color{0, 1, 0, 0.5f}));
    // Four vertices of back and sixteen of the copies come first, so the front picture itself
    // starts at index 20.
    EXPECT_EQ(batch.vertices[20].color, front.color);
    // Its left edge is at 50 canvas units, which is 25 pixels at half scale.
    EXPECT_NEAR(batch.vertices[20].position.x, 25, 1e-3f);
    EXPECT_NEAR(batch.vertices[4].position.x, 26, 1e-3f); // shifted by 2 units = 1 pixel

    front.transform().SetAsFirstSibling();
    batch.Clear();
    ui.BuildUi(batch, {540, 960});
    // After the reordering back is drawn last, so the final vertex of the batch must be one of its
    // own.
    EXPECT_EQ(batch.vertices.back().color, back.color);
}

TEST_F(UiFixture, CanvasGroupsMultiplyTheAlphaOfEverythingUnderThem) {
    RectTransform& panel = Element("panel", {0, 0, 400, 400});
    CanvasGroup& outer = panel.gameObject().AddComponent<CanvasGroup>();
    Image& backing = panel.gameObject().AddComponent<Image>();
    backing.color = {1, 1, 1, 0.8f};
    RectTransform& row = Element("row", {0, 0, 100, 100}, &panel.transform());
    CanvasGroup& inner = row.gameObject().AddComponent<CanvasGroup>();
    Image& icon = row.gameObject().AddComponent<Image>();
    Outline& outline = icon.gameObject().AddComponent<Outline>();
    outline.effectColor = {0, 0, 0, 1};

    struct Case {
        float outer, inner;
        size_t vertices;
        float backing, icon, outline;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 24, 0.8f, 1.0f, 1.0f},
        {0.5f, 1.0f, 24, 0.4f, 0.5f, 0.5f}, // the group's own graphic fades with it
        {0.5f, 0.5f, 24, 0.4f, 0.25f, 0.25f},
        {1.0f, 0.0f, 4, 0.8f, 0, 0}, // a group faded out draws nothing
    };
    for (const Case& c : cases) {
        outer.alpha = c.outer;
        inner.alpha = c.inner;
        UiBatch batch;
        ui.BuildUi(batch, {1080, 1920});
        const std::string label = std::to_string(c.outer) + " " + std::to_string(c.inner);
        ASSERT_EQ(batch.vertices.size(), c.vertices) << label;
        EXPECT_FLOAT_EQ(batch.vertices[0].color.a, c.backing) << label;
        if (c.vertices < 24) continue;
        EXPECT_FLOAT_EQ(batch.vertices[4].color.a, c.outline) << label;
        EXPECT_FLOAT_EQ(batch.vertices[20].color.a, c.icon) << label;
    }
    // Fading is a look, not a lock: the pointer still finds what is faded out, unless a group
    // on the way stops it.
    outer.alpha = 0;
    EXPECT_EQ(HitNames({50, 50}), (std::vector<std::string>{"row", "panel"}));
    inner.blocksRaycasts = false;
    EXPECT_EQ(HitNames({50, 50}), (std::vector<std::string>{"panel"}));
    outer.blocksRaycasts = false;
    EXPECT_EQ(HitNames({50, 50}), std::vector<std::string>{});
    outer.alpha = 1;
    inner.SetEnabled(false);
    UiBatch batch;
    ui.BuildUi(batch, {1080, 1920});
    EXPECT_FLOAT_EQ(batch.vertices[20].color.a, 1.0f); // a disabled group does not fade
}

TEST_F(UiFixture, TextIsLaidOutWithAlignmentWrapAndColourTags) {
    const FontAtlas* atlas = FontAtlas::Get(FontStyle::Normal, 32);
    if (!atlas) GTEST_SKIP() << "DejaVu fonts are not installed";
    EXPECT_EQ(FontAtlas::Get(FontStyle::Normal, 30), atlas); // one atlas per size bucket
    EXPECT_NE(FontAtlas::Get(FontStyle::Bold, 32), atlas);

    TextSettings settings;
    settings.fontSize = 32;
    settings.color = {1, 1, 1, 0.5f};
    const Rect box{0, 0, 400, 200};
    // The smallest rectangle around all the vertices, used below to see which edges of the box the
    // text touches.
    const auto bounds = [](const UiMesh& mesh) {
        Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
        for (const UiVertex& v : mesh.vertices) lo = glm::min(lo, v.position), hi = glm::max(hi, v.position);
        return Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    };
    struct Case {
        Alignment alignment;
        bool left, right, top, bottom; // which edges the text hugs
    };
    const Case cases[] = {
        {Alignment::UpperLeft, true, false, true, false},
        {Alignment::MiddleRight, false, true, false, false},
        {Alignment::LowerCenter, false, false, false, true},
    };
    for (const Case& c : cases) {
        settings.alignment = c.alignment;
        UiMesh mesh;
        LayoutText(mesh, "Level 12", settings, box, 1);
        // Seven visible characters of four vertices each.
        ASSERT_EQ(mesh.vertices.size(), 4u * 7u); // the space draws nothing
        EXPECT_EQ(mesh.texture, atlas->texture());
        const Rect b = bounds(mesh);
        EXPECT_TRUE(box.Contains(b.min()) && box.Contains(b.max()));
        // Compared as true or false both ways, so text that hugs an edge it should not also fails.
        // Touching means within 8 units of the sides, but within 20 of the top or bottom, which
        // leaves room for the line's own space around the glyphs.
        EXPECT_EQ(b.x < 8, c.left);
        EXPECT_EQ(b.xMax() > 392, c.right);
        EXPECT_EQ(b.yMax() > 180, c.top);
        EXPECT_EQ(b.y < 20, c.bottom);
        if (!c.left && !c.right) {
            EXPECT_NEAR(b.center().x, 200, 4);
        }
    }

    // Tags colour their words and keep the label's alpha; the tags themselves draw nothing.
    settings.alignment = Alignment::UpperLeft;
    UiMesh tagged;
    LayoutText(tagged, "a<color=#FF0000>b</color>c", settings, box, 1);
    // Three letters of four vertices, so the second one, inside the tag, starts at index 4 and the
    // third at 8.
    ASSERT_EQ(tagged.vertices.size(), 12u);
    EXPECT_EQ(tagged.vertices[0].color, settings.color);
    // Red comes from the tag, which carries no alpha, and 0.5 from the label's own colour.
    EXPECT_EQ(tagged.vertices[4].color, (Color{1, 0, 0, 0.5f}));
    EXPECT_EQ(tagged.vertices[8].color, settings.color);

    // Words wrap at spaces to stay inside the width.
    UiMesh wrapped;
    LayoutText(wrapped, "one two three four five six seven", settings, {0, 0, 150, 400}, 1);
    const Rect b = bounds(wrapped);
    EXPECT_LE(b.xMax(), 150);
    // More than 96 units high, which a single line of size 32 could not reach.
    EXPECT_GT(b.height, 3 * 32);
}

TEST_F(UiFixture, OverlayLabelsDrawFromTheTopLeftForOneFrame) {
    if (!FontAtlas::Get(FontStyle::Normal, 64)) GTEST_SKIP() << "DejaVu fonts are not installed";
    Gui::Label({200, 50, 1080, 38}, "16.7 ms (60 fps)", GuiStyle{64, {1, 0, 0, 1}, Alignment::UpperLeft});
    UiBatch batch;
    ui.BuildUi(batch, {1080, 1920});
    EXPECT_TRUE(batch.vertices.empty()) << "labels go in the overlay half, over every canvas";
    ui.BuildOverlay(batch, {1080, 1920});
    ASSERT_FALSE(batch.vertices.empty());
    // Finds the topmost and leftmost edge of the drawn glyphs, with y pointing up.
    float top = 0, left = 1e9f;
    for (const UiVertex& v : batch.vertices)
        top = std::max(top, v.position.y), left = std::min(left, v.position.x);
    // The label's rectangle is measured down from the top of the screen, while vertices are
    // measured up from the bottom: 50 from the top is 1870. The margin allows for the space above
    // the glyphs.
    EXPECT_NEAR(top, 1920 - 50, 20);
    EXPECT_NEAR(left, 200, 8);
    EXPECT_EQ(batch.vertices[0].color, (Color{1, 0, 0, 1}));
    h.Step(); // the end of the frame drops the label
    batch.Clear();
    ui.BuildOverlay(batch, {1080, 1920});
    EXPECT_TRUE(batch.vertices.empty());
}

// A scene's labels take their laid-out storage while it loads, so its first frames of play
// take none from the heap; labels of a scene loaded again take it again, as the last ones gave
// theirs back.
TEST_F(UiFixture, ALoadedScenesLabelsTakeTheirLayoutStorageWhileItLoads) {
    for (int i = 0; i < 4; ++i) ui.ReturnLaidOutText(std::make_unique<LaidOutText>());
    h.engine.scenes().Register(1, "Screens", [](Scene& scene) {
        GameObject& canvas = scene.CreateObject("Canvas");
        canvas.AddComponent<RectTransform>();
        canvas.AddComponent<Canvas>();
        for (const char* name : {"Title", "Score", "Hint"}) {
            GameObject& label = scene.CreateObject(name, &canvas.transform());
            label.AddComponent<RectTransform>();
            label.AddComponent<Text>().text = name;
        }
        // A label on a panel never shown hears no destroy callback; its storage comes back all the same.
        GameObject& panel = scene.CreateObject("Panel", &canvas.transform());
        panel.SetActive(false);
        GameObject& hidden = scene.CreateObject("Hidden", &panel.transform());
        hidden.AddComponent<RectTransform>();
        hidden.AddComponent<Text>().text = "Hidden";
    });
    ui.ReturnLaidOutText(std::make_unique<LaidOutText>());
    for (int load = 0; load < 3; ++load) {
        SCOPED_TRACE(load);
        h.engine.scenes().LoadScene(1);
        h.Step();
        EXPECT_EQ(ui.spareLaidOutTexts(), 1u);
    }
}

// A label takes the smallest spare with room for its text (or, with none, the largest), and
// what it is given holds nothing of the label before: it reads as a new one.
TEST_F(UiFixture, ALabelTakesTheSmallestSpareThatFitsAsANewOne) {
    const auto spareWithRoom = [](size_t glyphs) {
        auto laidOut = std::make_unique<LaidOutText>();
        laidOut->text.reserve(glyphs);
        laidOut->mesh.vertices.reserve(glyphs * 4);
        laidOut->mesh.indices.reserve(glyphs * 6);
        // What a label drew from it last.
        laidOut->valid = true;
        laidOut->text = "Level 100";
        laidOut->settings.fontSize = 60;
        laidOut->rect = {1, 2, 3, 4};
        laidOut->pixelsPerUnit = 2;
        laidOut->mesh.AddQuad({0, 0, 10, 10}, {0, 0}, {1, 1}, Color::White());
        return laidOut;
    };
    const struct {
        size_t wanted, given;
    } cases[] = {{0, 16}, {16, 16}, {17, 48}, {48, 48}, {49, 96}, {200, 96}};
    const LaidOutText fresh;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted);
        UiModule spares;
        for (size_t room : {96, 16, 48}) spares.ReturnLaidOutText(spareWithRoom(room));
        const std::unique_ptr<LaidOutText> taken = spares.TakeLaidOutText(c.wanted);
        EXPECT_EQ(taken->GlyphRoom(), c.given);
        EXPECT_EQ(spares.spareLaidOutTexts(), 2u);
        EXPECT_EQ(taken->valid, fresh.valid);
        EXPECT_EQ(taken->text, fresh.text);
        EXPECT_EQ(taken->settings, fresh.settings);
        EXPECT_EQ(taken->rect, fresh.rect);
        EXPECT_EQ(taken->pixelsPerUnit, fresh.pixelsPerUnit);
        EXPECT_TRUE(taken->mesh.vertices.empty() && taken->mesh.indices.empty());
        EXPECT_EQ(taken->mesh.texture, fresh.mesh.texture);
    }
}

// A label's text longer than a string holds in place goes back to the module with the label and
// is where the next long text is set (the smallest with room, as for layouts), a copy's too; a
// label on kept storage reads its own text only. Short texts keep nothing.
TEST_F(UiFixture, LongLabelTextsAreSetInTheRoomOfLabelsThatWent) {
    const std::string longer = "Tap anywhere to try again", shortest = "GAME OVER";
    const std::string longest = "Hold to smash through the rings, let go before the dark parts";
    std::vector<const char*> storage;
    for (const std::string* text : {&longest, &longer, &shortest}) {
        Text& label = Element("Went", {0, 0, 100, 100}).gameObject().AddComponent<Text>();
        label.SetText(*text);
        storage.push_back(label.text.data());
        Destroy(label.gameObject());
    }
    h.Step();
    ASSERT_EQ(ui.spareTextRooms(), 2u);

    const struct {
        std::string_view text;
        const char* room; // the storage it is set in, null for one of its own
    } cases[] = {{"Level 12", nullptr}, {"Watch a video to revive", storage[1]}, {longest, storage[0]}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Text& label = Element("Label", {0, 0, 100, 100}).gameObject().AddComponent<Text>();
        label.SetText(c.text);
        EXPECT_EQ(label.text, c.text);
        if (c.room) {
            EXPECT_EQ(label.text.data(), c.room);
        }
    }
    EXPECT_EQ(ui.spareTextRooms(), 0u);

    Text& model = Element("Model", {0, 0, 100, 100}).gameObject().AddComponent<Text>();
    model.SetText(longer);
    Text& gone = Element("Gone", {0, 0, 100, 100}).gameObject().AddComponent<Text>();
    gone.SetText(longer);
    const char* room = gone.text.data();
    Destroy(gone.gameObject());
    h.Step();
    ASSERT_EQ(ui.spareTextRooms(), 1u);
    const Text& copy = *Instantiate(model.gameObject()).GetComponent<Text>();
    EXPECT_EQ(copy.text, longer);
    EXPECT_EQ(copy.text.data(), room);
}

// Labels keep their laid-out text between frames: whatever changes, what they draw is what a
// fresh layout of their text gives.
TEST_F(UiFixture, LabelsDrawWhatAFreshLayoutGivesWhateverChanged) {
    if (!FontAtlas::Get(FontStyle::Normal, 48)) GTEST_SKIP() << "DejaVu fonts are not installed";
    Text& label = Element("Label", {100, 100, 400, 120}).gameObject().AddComponent<Text>();
    label.text = "Score 10";
    label.fontSize = 48;
    struct Change {
        const char* name;
        // A plain function pointer is enough, as the changes capture nothing and get the label and
        // its rectangle passed in.
        void (*apply)(Text&, RectTransform&);
    };
    // The changes pile up on one label: when the alignment is tried, the longer text and the size
    // of 30 are still in force. The first entry changes nothing, which checks that a label drawn
    // twice comes out the same.
    const Change changes[] = {
        {"nothing", [](Text&, RectTransform&) {}},
        {"the text", [](Text& t, RectTransform&) { t.text = "Score 11"; }},
        {"a longer text", [](Text& t, RectTransform&) { t.text = "Score 1100000 and counting"; }},
        {"the colour",
         [](Text& t, RectTransform&) {
             t.color = {1, 0, 0, 0.5f};
         }},
        {"the size", [](Text& t, RectTransform&) { t.fontSize = 30; }},
        {"the alignment", [](Text& t, RectTransform&) { t.alignment = Alignment::LowerRight; }},
        {"the style", [](Text& t, RectTransform&) { t.fontStyle = FontStyle::Bold; }},
        {"the rectangle",
         [](Text&, RectTransform& r) {
             r.sizeDelta = {200, 300};
         }},
    };
    UiBatch batch;
    // Drawn once before the loop, so that the first change already meets a label with a kept
    // layout.
    ui.BuildUi(batch, {1080, 1920});
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply(label, *label.GetComponent<RectTransform>());
        batch.Clear();
        ui.BuildUi(batch, {1080, 1920});
        UiMesh fresh;
        TextSettings settings;
        settings.fontSize = float(label.fontSize);
        settings.fontStyle = label.fontStyle;
        settings.color = label.color;
        settings.alignment = label.alignment;
        // Read after the change, so that the fresh layout uses the new size when the rectangle is
        // what changed.
        const Vec2 size = label.GetComponent<RectTransform>()->sizeDelta;
        // Laid out around the origin, because the pivot is in the element's middle. The element's
        // place on the canvas is added in the comparison below.
        LayoutText(fresh, label.text, settings, {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y}, 1);
        // Stops the test on a different count, since the loop indexes both lists by the same
        // number.
        ASSERT_EQ(batch.vertices.size(), fresh.vertices.size());
        // The area starts at (100, 100) and is 400 x 120, so its middle is (300, 160). The last
        // change alters only the size about this pivot and leaves the point where it is.
        const Vec2 centre{300, 160}; // where the element's pivot sits on the 1080-wide canvas
        for (size_t i = 0; i < fresh.vertices.size(); ++i) {
            // Texture coordinates and colours must match exactly. Positions get a small margin,
            // because one side has been moved by a sum that may round.
            EXPECT_EQ(batch.vertices[i].uv, fresh.vertices[i].uv);
            EXPECT_EQ(batch.vertices[i].color, fresh.vertices[i].color);
            EXPECT_NEAR(batch.vertices[i].position.x, fresh.vertices[i].position.x + centre.x, 1e-3f);
            EXPECT_NEAR(batch.vertices[i].position.y, fresh.vertices[i].position.y + centre.y, 1e-3f);
        }
    }
}

TEST_F(UiFixture, FullyTransparentGraphicsAddNothingButTheirOutlinesStill) {
    Image& clear = ImageAt("Clear", {0, 0, 100, 100});
    clear.color = {1, 1, 1, 0};
    UiBatch batch;
    ui.BuildUi(batch, {1080, 1920});
    EXPECT_TRUE(batch.vertices.empty());
    // The hit area stays: a clear image still takes taps.
    EXPECT_EQ(HitNames({50, 50}), (std::vector<std::string>{"Clear"}));
    Outline& outline = clear.gameObject().AddComponent<Outline>();
    // Otherwise the outline's alpha would be multiplied by the picture's, here 0, and the copies
    // would be just as invisible.
    outline.useGraphicAlpha = false;
    outline.effectColor = {0, 0, 0, 1};
    batch.Clear();
    ui.BuildUi(batch, {1080, 1920});
    EXPECT_EQ(batch.vertices.size(), 4u * 4u); // four offset copies, not the clear image itself
}

// An element that is not turned skips the angle's library calls; its frame must keep the exact
// bits, signed zeros included, and a turned or flipped one must still turn.
TEST_F(UiFixture, LocalFrameOfAnElementKeepsTheBitsOfItsAngle) {
    const Quat rotations[] = {QuatIdentity(),
                              Quat(1, -0.0f, -0.0f, -0.0f),
                              Quat(-1, 0, 0, 0),
                              glm::angleAxis(glm::radians(180.0f), Vec3(0, 0, 1)),
                              glm::angleAxis(glm::radians(-0.001f), Vec3(0, 0, 1)),
                              glm::angleAxis(glm::radians(30.0f), Vec3(0, 0, 1)),
                              glm::angleAxis(glm::radians(180.0f), Vec3(0, 1, 0))};
    RectTransform& rect = Element("Turned", {0, 0, 10, 10});
    for (const Quat& rotation : rotations)
        for (const Vec3 scale : {Vec3(1, 1, 1), Vec3(-2, 0.5f, 1)}) {
            rect.transform().SetLocalRotation(rotation);
            rect.transform().SetLocalScale(scale);
            const Vec3 axis = rect.transform().localRotation() * Vec3{1, 0, 0};
            const float angle = std::atan2(axis.y, axis.x);
            const float c = std::cos(angle), s = std::sin(angle);
            const Vec2 x = Vec2{c, s} * scale.x, y = Vec2{-s, c} * scale.y;
            const Affine2 frame = rect.LocalToParent({3, 4});
            const std::string label =
                "rotation " + std::to_string(rotation.w) + " " + std::to_string(rotation.z);
            EXPECT_EQ(std::memcmp(&frame.x, &x, sizeof x), 0) << label;
            EXPECT_EQ(std::memcmp(&frame.y, &y, sizeof y), 0) << label;
            EXPECT_EQ(frame.Apply({0, 0}), Vec2(3, 4)) << label;
        }
}
