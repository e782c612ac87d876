#include "content/ShopBuilder.hpp"

#include "content/ShopCellPool.hpp"
#include "content/SkinMeshes.hpp"
#include "game/skins/BallSelector.hpp"
#include "game/skins/BallViewUI.hpp"
#include "game/skins/ShopGrid.hpp"
#include "game/skins/UnlockSkin.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Outline.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/Text.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace content {

const ShopValues& ShopSceneValues() {
    static const ShopValues values;
    return values;
}

namespace {

rf::RectTransform& Layout(rf::GameObject& object, rf::Vec2 anchor, rf::Vec2 position, rf::Vec2 size) {
    auto& layout = object.AddComponent<rf::RectTransform>();
    layout.anchorMin = layout.anchorMax = anchor;
    layout.anchoredPosition = position;
    layout.sizeDelta = size;
    return layout;
}

void Stretch(rf::GameObject& object) {
    auto& layout = object.AddComponent<rf::RectTransform>();
    layout.anchorMin = {0, 0};
    layout.anchorMax = {1, 1};
    layout.sizeDelta = {0, 0};
}

rf::Text& Label(rf::GameObject& object, std::string_view text, int size, rf::Color colour, bool bold) {
    auto& label = object.AddComponent<rf::Text>();
    label.SetText(text);
    label.fontSize = size;
    label.color = colour;
    label.fontStyle = bold ? rf::FontStyle::Bold : rf::FontStyle::Normal;
    label.alignment = rf::Alignment::MiddleCenter;
    label.wrap = false;
    label.raycastTarget = false; // taps go to the cell or button underneath
    return label;
}

// The advert marker: a rounded orange tag with a white "play" triangle, drawn at start-up.
std::shared_ptr<rf::Sprite> DrawAdvertIcon(int size) {
    std::vector<uint8_t> pixels(size_t(size * size * 4));
    const float half = float(size) * 0.5f, corner = float(size) * 0.22f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float px = float(x) + 0.5f - half, py = float(y) + 0.5f - half;
            // Rounded square: distance outside the inner square, against the corner radius.
            const float qx = std::max(std::fabs(px) - (half - corner), 0.0f);
            const float qy = std::max(std::fabs(py) - (half - corner), 0.0f);
            const float edge = corner - std::sqrt(qx * qx + qy * qy);
            const float alpha = std::clamp(edge + 0.5f, 0.0f, 1.0f);
            // A triangle pointing right, centred a little right of the middle.
            const float tx = px + half * 0.12f;
            const bool play = tx > -half * 0.32f && std::fabs(py) < (half * 0.42f - tx) * 0.62f;
            uint8_t* out = &pixels[size_t((y * size + x) * 4)];
            out[0] = 255;
            out[1] = play ? 255 : 150;
            out[2] = play ? 255 : 30;
            out[3] = uint8_t(std::lround(alpha * 255.0f));
        }
    return rf::Sprite::FromTexture(rf::Texture::FromRgba8(size, size, std::move(pixels)));
}

// The cell template: background, icon, state line, lock line, advert icon and the unused
// selection mark, all referenced by the cell's BallViewUI.
rf::GameObject& BuildCellTemplate(rf::Scene& templates, const std::shared_ptr<rf::Sprite>& advertIcon) {
    const ShopValues& v = ShopSceneValues();
    rf::GameObject& cell = templates.CreateObject("BallCell");
    Layout(cell, {0.5f, 1.0f}, {0, 0}, {280, 330});
    cell.AddComponent<rf::Image>().color = v.cellColour;
    auto& outline = cell.AddComponent<rf::Outline>();
    outline.effectDistance = {7, -7};
    outline.useGraphicAlpha = false;
    game::BallViewUIDesc view{.button = &cell.AddComponent<rf::Button>()};

    rf::GameObject& icon = templates.CreateObject("Icon", &cell.transform());
    Layout(icon, {0.5f, 1.0f}, {0, -105}, {180, 180}); // clear of the two rows of the lock line
    auto& iconImage = icon.AddComponent<rf::Image>();
    iconImage.raycastTarget = false;
    view.icon = &iconImage;

    rf::GameObject& state = templates.CreateObject("StateText", &cell.transform());
    Layout(state, {0.5f, 0.0f}, {0, 40}, {260, 60});
    view.itemSelectState = &Label(state, game::BallViewUI::kUnlockedText, 42, v.stateTextColour, true);

    // The lock line sits in a holder at the foot of the cell; an advert skin shifts it left of
    // the advert icon. It is narrow enough that "scored 0/1000" and "level 1/15" break into
    // what is counted over the count, each row clear of the cell's sides at body-text size;
    // the count keeps to the bottom row.
    rf::GameObject& lockLine = templates.CreateObject("LockLine", &cell.transform());
    Layout(lockLine, {0.5f, 0.0f}, {0, 66}, {260, 110});
    rf::GameObject& lock = templates.CreateObject("LockText", &lockLine.transform());
    Layout(lock, {0.5f, 0.5f}, {0, 0}, {200, 110});
    rf::Text& lockText = Label(lock, "", 42, v.lockTextColour, true);
    lockText.wrap = true;
    lockText.alignment = rf::Alignment::LowerCenter;
    view.itemLockState = &lockText;

    // An advert count has the advert tag beside it and, over it, what it counts.
    rf::GameObject& ads = templates.CreateObject("AdsIcon", &cell.transform());
    Layout(ads, {0.5f, 0.0f}, {62, 34}, {52, 52});
    auto& adsImage = ads.AddComponent<rf::Image>();
    adsImage.sprite = advertIcon;
    adsImage.raycastTarget = false;
    view.adsIcon = &ads;
    rf::GameObject& counted = templates.CreateObject("AdsCounted", &ads.transform());
    Layout(counted, {0.5f, 0.5f}, {-62, 50}, {240, 50});
    Label(counted, "videos", 42, v.lockTextColour, true);

    rf::GameObject& mark = templates.CreateObject("MarkSelected", &cell.transform());
    Layout(mark, {1.0f, 1.0f}, {-30, -30}, {40, 40});
    mark.AddComponent<rf::Image>().raycastTarget = false;
    mark.SetActive(false);
    view.markSelected = &mark;
    cell.AddComponent<game::BallViewUI>(view);
    return cell;
}

// Made once per engine: the catalogue lives for the application run, as unlocks must.
struct SkinTemplates final : rf::SceneExtension {
    explicit SkinTemplates(rf::Scene& templates)
        : ballView(LoadBallView()), advertIcon(DrawAdvertIcon(64)),
          cell(&BuildCellTemplate(templates, advertIcon)) {}
    std::shared_ptr<game::BallView> ballView;
    std::shared_ptr<rf::Sprite> advertIcon;
    rf::Ref<rf::GameObject> cell;
};

SkinTemplates& Templates() {
    return rf::Scenes().Templates().Extension<SkinTemplates>();
}

rf::GameObject& BuildCloseButton(rf::Scene& scene, rf::Transform& parent) {
    const ShopValues& v = ShopSceneValues();
    rf::GameObject& close = scene.CreateObject("CloseShopBtn", &parent);
    Layout(close, {1.0f, 1.0f}, {-85, -85}, {120, 120});
    close.AddComponent<rf::Image>().color = v.closeColour;
    auto& outline = close.AddComponent<rf::Outline>();
    outline.effectColor = rf::Color{0.35f, 0.05f, 0.08f, 1.0f};
    outline.effectDistance = {5, -5};
    close.AddComponent<rf::Button>();
    rf::GameObject& cross = scene.CreateObject("Text", &close.transform());
    Stretch(cross);
    Label(cross, "X", 76, rf::Color::White(), true);
    return close;
}

} // namespace

std::shared_ptr<game::BallView> SkinCatalogue() {
    return Templates().ballView;
}

ShopObjects BuildSkins(rf::Scene& scene, rf::GameObject& screensRoot) {
    const ShopValues& v = ShopSceneValues();
    SkinTemplates& templates = Templates();
    ShopObjects shop;

    rf::GameObject& parent = screensRoot;
    rf::GameObject& panel = scene.CreateObject("ShopPanel", &parent.transform());
    Stretch(panel);
    panel.AddComponent<rf::Image>().color = v.dim; // also keeps taps from reaching the game
    shop.panel = &panel;

    // The content is the panel's sibling, drawn over it, not its child: it stays active while
    // the shop is closed (scaled to nothing, which no tap can hit), so its list is built when
    // the scene loads.
    rf::GameObject& content = scene.CreateObject("BallView", &parent.transform());
    Layout(content, {0.5f, 0.5f}, {0, v.contentRaise}, v.contentSize);
    content.AddComponent<rf::Image>().color = v.contentColour;
    auto& frame = content.AddComponent<rf::Outline>();
    frame.effectColor = v.frameColour;
    frame.effectDistance = {8, -8};
    shop.content = &content;

    rf::GameObject& title = scene.CreateObject("Title", &content.transform());
    Layout(title, {0.5f, 1.0f}, {0, -110}, {800, 130});
    Label(title, "<color=#FFD54A>BALL</color> SKINS", 96, rf::Color::White(), true);
    rf::GameObject& hint = scene.CreateObject("Hint", &content.transform());
    Layout(hint, {0.5f, 1.0f}, {0, -200}, {900, 60});
    Label(hint, "Tap a ball to wear it, or unlock it by <color=#8FE3FF>playing</color>", 42,
          rf::Color{0.85f, 0.9f, 1.0f, 1.0f}, false);
    shop.closeButton = &BuildCloseButton(scene, content.transform());

    rf::GameObject& grid = scene.CreateObject("Cells", &content.transform());
    auto& gridLayout = Layout(grid, {0.5f, 1.0f}, {0, v.gridTop}, v.gridSize);
    gridLayout.pivot = {0.5f, 1.0f};
    grid.AddComponent<game::ShopGrid>();

    shop.selector = &content.AddComponent<game::BallSelector>(game::BallSelectorDesc{
        .ballUiPrefab = templates.cell,
        .ballUiContainer = &grid.transform(),
        .ballView = templates.ballView,
        // The cells of the scene before, once there was one: a reload makes no shop cells.
        .makeCell = [](const rf::GameObject& cellTemplate, rf::Transform* parent) -> rf::GameObject& {
            return ShopCellPool::Of(rf::Engine::Get()).Take(cellTemplate, parent);
        },
    });

    rf::GameObject& notifier = scene.CreateObject("UnlockSkin");
    shop.unlockSkin = &notifier.AddComponent<game::UnlockSkin>();
    return shop;
}

} // namespace content
