/*
 * Fits a panel's anchors to the part of the screen that is free to use. Awake records the authored
 * anchors, then Refresh runs once there and again every frame, comparing area, size and
 * orientation with the last ones applied. On a change ApplySafeArea turns the pixel rectangle into
 * anchor fractions, and ApplyOffsetAnchor may combine them with the authored anchors.
 */
#include "game/screens/SafeArea.hpp"

#include <string>

namespace game {
namespace {

constexpr rf::ScreenRect Fraction(float x, float y, float width, float height) {
    return {x, y, width, height};
}

std::string Number(float value) {
    std::string text = std::to_string(value);
    // Trailing zeros say nothing: "60.000000" reads as "60".
    text.erase(text.find_last_not_of('0') + 1);
    // The search for zeros stops at the decimal point, so those of the whole part survive:
    // "100.000000" becomes "100." and then "100".
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

} // namespace

// Pixels over the full extent: in portrait 102 are left free below and 2436 - 102 - 2202 = 132
// above; in landscape 132 on each side and 63 below.
const SafeArea::SimAreas SafeArea::NSA_iPhoneX{
    Fraction(0, 102.0f / 2436, 1, 2202.0f / 2436),
    Fraction(132.0f / 2436, 63.0f / 1125, 2172.0f / 2436, 1062.0f / 1125)};
const SafeArea::SimAreas SafeArea::NSA_iPhoneXsMax{
    Fraction(0, 102.0f / 2688, 1, 2454.0f / 2688),
    Fraction(132.0f / 2688, 63.0f / 1242, 2424.0f / 2688, 1179.0f / 1242)};
// The two Pixel entries differ in landscape only: here the 171 pixels are cut off on the right, in
// the next one on the left.
const SafeArea::SimAreas SafeArea::NSA_Pixel3XL_LSL{Fraction(0, 0, 1, 2789.0f / 2960),
                                                    Fraction(0, 0, 2789.0f / 2960, 1)};
const SafeArea::SimAreas SafeArea::NSA_Pixel3XL_LSR{Fraction(0, 0, 1, 2789.0f / 2960),
                                                    Fraction(171.0f / 2960, 0, 2789.0f / 2960, 1)};

void SafeArea::Awake() {
    Panel = GetComponent<rf::RectTransform>();
    if (!Panel) {
        rf::Log::Error("SafeArea: no RectTransform found on " + gameObject().name());
        rf::Destroy(gameObject());
        return;
    }
    // Has to be read before the first Refresh, which overwrites the panel's anchors.
    originAnchorMin = Panel->anchorMin;
    originAnchorMax = Panel->anchorMax;
    Refresh();
}

void SafeArea::Refresh() {
    if (!Panel) return;
    const rf::ScreenRect safe = GetSafeArea();
    const rf::Vec2 size{float(rf::Screen::width()), float(rf::Screen::height())};
    const rf::ScreenOrientation orientation = rf::Screen::orientation();
    if (safe != LastSafeArea || size != LastScreenSize || LastOrientation != orientation) {
        LastScreenSize = size;
        LastOrientation = orientation;
        ApplySafeArea(safe);
    }
}

rf::ScreenRect SafeArea::GetSafeArea() const {
    if (!RunningInEditor || Sim == SimDevice::None) return rf::Screen::safeArea();
    const SimAreas* areas = nullptr;
    switch (Sim) {
    case SimDevice::iPhoneX:
        areas = &NSA_iPhoneX;
        break;
    case SimDevice::iPhoneXsMax:
        areas = &NSA_iPhoneXsMax;
        break;
    case SimDevice::Pixel3XL_LSL:
        areas = &NSA_Pixel3XL_LSL;
        break;
    case SimDevice::Pixel3XL_LSR:
        areas = &NSA_Pixel3XL_LSR;
        break;
    case SimDevice::None:
        return rf::Screen::safeArea();
    }
    const float width = float(rf::Screen::width()), height = float(rf::Screen::height());
    // A square screen counts as landscape. For the first preset at 1125 x 2436 the portrait entry
    // gives y = 102 and height = 2202.
    const rf::ScreenRect& n = (*areas)[height > width ? 0 : 1];
    return {n.x * width, n.y * height, n.width * width, n.height * height};
}

void SafeArea::ApplySafeArea(rf::ScreenRect r) {
    // Stored before the conform flags change r, because Refresh compares it with the raw area; an
    // altered copy would differ every frame and be applied again each time.
    LastSafeArea = r;
    const float width = float(rf::Screen::width()), height = float(rf::Screen::height());
    if (!ConformX) {
        r.x = 0;
        r.width = width;
    }
    if (!ConformY) {
        r.y = 0;
        r.height = height;
    }
    // Keeps the divisions below from a zero extent.
    if (width >= 1 && height >= 1) {
        rf::Vec2 anchorMin{r.x / width, r.y / height};
        // Anchors are fractions of the screen: with y = 102 and height = 2202 on 2436 pixels they
        // run from about 0.042 to 0.946.
        rf::Vec2 anchorMax{(r.x + r.width) / width, (r.y + r.height) / height};
        // A comparison with a value that is not a number fails: such an area changes nothing.
        if (anchorMin.x >= 0 && anchorMin.y >= 0 && anchorMax.x >= 0 && anchorMax.y >= 0) {
            ApplyOffsetAnchor(anchorMin, anchorMax);
            Panel->anchorMin = anchorMin;
            Panel->anchorMax = anchorMax;
        }
    }
    if (Logging)
        rf::Log::Info("New safe area applied to " + gameObject().name() + ": x=" + Number(r.x) +
                      ", y=" + Number(r.y) + ", w=" + Number(r.width) + ", h=" + Number(r.height) +
                      " on full extents w=" + Number(width) + ", h=" + Number(height));
}

// Works from the authored anchors, not the panel's present ones, so repeated changes do not add
// up. A flagged edge moves inward by its inset: a top authored at 0.9 with the safe area ending at
// 0.95 gives 0.95 - (1 - 0.9) = 0.85. An unflagged edge keeps its authored value.
void SafeArea::ApplyOffsetAnchor(rf::Vec2& anchorMin, rf::Vec2& anchorMax) const {
    const OffsetAnchorConfig& edges = offsetAnchorConfig;
    if (!edges.use) return;
    anchorMin.x = edges.left ? anchorMin.x + originAnchorMin.x : originAnchorMin.x;
    anchorMax.x = edges.right ? anchorMax.x - (1 - originAnchorMax.x) : originAnchorMax.x;
    anchorMin.y = edges.bottom ? anchorMin.y + originAnchorMin.y : originAnchorMin.y;
    anchorMax.y = edges.top ? anchorMax.y - (1 - originAnchorMax.y) : originAnchorMax.y;
}

} // namespace game
