#pragma once
// Builds the services' overlays (consent form, test adverts, banner) from interface elements
// in the persistent scene, so they survive scene loads. Each overlay is a canvas of its own
// with a high sorting order: the pointer ray-cast hits it before anything of the game, so a
// tap on an overlay reaches its buttons and never a game button or the game's starting tap.
#include "platform/core/Core.hpp"
#include "platform/render/Screen.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Rect.hpp"
#include "platform/ui/Text.hpp"

#include <optional>
#include <string>

namespace rf {

class OverlayBuilder {
public:
    // Sorting orders: the banner under full-screen adverts, the consent form over everything.
    static constexpr int kBannerOrder = 30000;
    static constexpr int kAdvertOrder = 30100;
    static constexpr int kConsentOrder = 30200;
    // Canvas units per density-independent pixel: the 1080-unit canvas is 411 of them wide.
    static constexpr float kUnitsPerDp = 1080.0f / 411.0f;

    struct Place {
        Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
        Vec2 position{0, 0};
        Vec2 size{100, 100};
        Vec2 pivot{0.5f, 0.5f};
    };
    static Place Stretch() { return {{0, 0}, {1, 1}, {0, 0}, {0, 0}}; }
    static Place At(Vec2 anchor, Vec2 position, Vec2 size) { return {anchor, anchor, position, size}; }

    struct Style {
        int size = 44;
        Color colour = Color::White();
        bool bold = false;
        Alignment alignment = Alignment::MiddleCenter;
    };

    // A new canvas at the root of the persistent scene, stretched over the screen.
    static GameObject& Root(const char* name, int sortingOrder);
    static GameObject& Element(const char* name, Transform& parent, const Place& place);
    static Image& Fill(GameObject& object, Color colour, bool takesTaps);
    static Text& Label(const char* name, Transform& parent, const Place& place, std::string text,
                       const Style& style);
    // A filled rectangle with a centred caption that is clicked as a whole.
    static Button& TextButton(const char* name, Transform& parent, const Place& place, std::string caption,
                              Color fill, const Style& style);

    // Keeps a canvas's whole reference layout on screen (match width on tall screens, height on
    // wide ones), and a container's anchors on the screen's safe area. Cheap when unchanged.
    static void Fit(Canvas& canvas, RectTransform& safeArea);
    // The element's rectangle in screen pixels, origin bottom-left; none when it is not shown.
    static std::optional<Rect> PixelRect(const GameObject* element);
};

} // namespace rf
