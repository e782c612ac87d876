#pragma once
// Keeps an interface panel inside the screen's safe area (clear of notches, rounded corners
// and system bars). Whenever the safe area, the screen size or the orientation changes, the
// panel's anchors are set so that it covers exactly the safe area, or, edge by edge, so that
// its authored anchors move inward by that edge's inset.
#include "platform/core/Core.hpp"
#include "platform/render/Screen.hpp"
#include "platform/ui/RectTransform.hpp"

#include <array>
#include <optional>
#include <utility>

namespace game {

// Per-edge fitting: with use set, only the flagged edges follow the safe area.
struct OffsetAnchorConfig {
    bool use = false;
    bool top = false;
    bool bottom = false;
    bool left = false;
    bool right = false;
};

// Phone models whose safe area a development editor can simulate.
enum class SimDevice { None = 0, iPhoneX = 1, iPhoneXsMax = 2, Pixel3XL_LSL = 3, Pixel3XL_LSR = 4 };

// What the scene authors on a fitted panel.
struct SafeAreaDesc {
    bool ConformX = true; // follow the safe area horizontally
    bool ConformY = true; // and vertically
    OffsetAnchorConfig offsetAnchorConfig{};
    bool Logging = false; // a log line for every change applied
};

class SafeArea : public rf::Behaviour<SafeArea>, private SafeAreaDesc {
public:
    explicit SafeArea(SafeAreaDesc desc = {}) : SafeAreaDesc(std::move(desc)) {}
    const SafeAreaDesc& desc() const { return *this; }

    // The simulated device; read only inside a development editor, which this game has none
    // of (the desktop build simulates a notch with --safe-area instead).
    static inline SimDevice Sim = SimDevice::None;
    static inline bool RunningInEditor = false;

    // Normalised safe areas (x, y, width, height; y from the bottom): portrait, then landscape.
    using SimAreas = std::array<rf::ScreenRect, 2>;
    static const SimAreas NSA_iPhoneX, NSA_iPhoneXsMax, NSA_Pixel3XL_LSL, NSA_Pixel3XL_LSR;

    void Awake() override;
    void Update() override { Refresh(); }
    void VisitRefs(rf::RefVisitor& visit) override { visit(Panel); }

    void Refresh();
    // The safe area in pixels: the platform's, or the simulated device's inside an editor.
    rf::ScreenRect GetSafeArea() const;
    void ApplySafeArea(rf::ScreenRect r);

    rf::ScreenRect lastSafeArea() const { return LastSafeArea; }

private:
    void ApplyOffsetAnchor(rf::Vec2& anchorMin, rf::Vec2& anchorMax) const;

    rf::Ref<rf::RectTransform> Panel;
    rf::ScreenRect LastSafeArea{0, 0, 0, 0};
    rf::Vec2 LastScreenSize{0, 0}; // whole pixels
    // Nothing yet: the first refresh always applies, whatever the screen's orientation.
    std::optional<rf::ScreenOrientation> LastOrientation;
    rf::Vec2 originAnchorMin{0, 0}, originAnchorMax{1, 1}; // the panel's anchors as authored
};

} // namespace game
