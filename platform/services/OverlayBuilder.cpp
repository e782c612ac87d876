/*
 * Creates the canvases and elements of the overlays and relates them to the real screen. Root
 * makes a canvas, Element places a child below a parent, and Label and TextButton build on
 * Element. Fit adapts a canvas to the present screen size and safe area, so it has to run again
 * when these change. PixelRect goes the other way, from an element to its pixels.
 */
#include "platform/services/OverlayBuilder.hpp"

namespace rf {

GameObject& OverlayBuilder::Root(const char* name, int sortingOrder) {
    GameObject& root = Scenes().PersistentScene().CreateObject(name);
    auto& canvas = root.AddComponent<Canvas>();
    canvas.sortingOrder = sortingOrder;
    auto& rect = root.AddComponent<RectTransform>();
    // Anchors on opposite corners with no extra size make the rectangle follow its parent area
    // exactly.
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    rect.sizeDelta = {0, 0};
    return root;
}

GameObject& OverlayBuilder::Element(const char* name, Transform& parent, const Place& place) {
    // Made in the parent's own scene, so everything below a Root object is in the persistent scene
    // too.
    GameObject& object = parent.gameObject().scene().CreateObject(name, &parent);
    auto& rect = object.AddComponent<RectTransform>();
    rect.anchorMin = place.anchorMin;
    rect.anchorMax = place.anchorMax;
    rect.anchoredPosition = place.position;
    rect.sizeDelta = place.size;
    rect.pivot = place.pivot;
    return object;
}

Image& OverlayBuilder::Fill(GameObject& object, Color colour, bool takesTaps) {
    auto& image = object.AddComponent<Image>();
    image.color = colour;
    image.raycastTarget = takesTaps;
    return image;
}

Text& OverlayBuilder::Label(const char* name, Transform& parent, const Place& place, std::string text,
                            const Style& style) {
    GameObject& object = Element(name, parent, place);
    auto& label = object.AddComponent<Text>();
    label.text = std::move(text);
    label.fontSize = style.size;
    label.color = style.colour;
    label.fontStyle = style.bold ? FontStyle::Bold : FontStyle::Normal;
    label.alignment = style.alignment;
    label.raycastTarget = false; // taps go to what is under it
    return label;
}

Button& OverlayBuilder::TextButton(const char* name, Transform& parent, const Place& place,
                                   std::string caption, Color fill, const Style& style) {
    GameObject& object = Element(name, parent, place);
    // The fill takes taps and the caption does not, so a tap on the letters lands on the rectangle
    // that carries the Button.
    Fill(object, fill, true);
    Label("Caption", object.transform(), Stretch(), std::move(caption), style);
    return object.AddComponent<Button>();
}

void OverlayBuilder::Fit(Canvas& canvas, RectTransform& safeArea) {
    const Vec2 screen = Screen::size();
    const Vec2 reference = canvas.referenceResolution;
    // Compares the two aspect ratios by cross-multiplying, so a zero height needs no division.
    // With a 1080 x 1920 reference, a 1920 x 1080 screen gives 3686400 > 1166400 and matches
    // height; a 1080 x 2400 one gives 2073600 against 2592000 and matches width.
    canvas.matchWidthOrHeight = screen.x * reference.y > reference.x * screen.y ? 1.0f : 0.0f;
    // The divisions below need a real size; until there is one, the safe area keeps its former
    // anchors.
    if (screen.x <= 0 || screen.y <= 0) return;
    const ScreenRect area = Screen::safeArea();
    // Anchors are fractions of the screen: on a height of 2000, an area from y = 100 that is 1800
    // high gives 0.05 and 0.95.
    safeArea.anchorMin = {area.x / screen.x, area.y / screen.y};
    safeArea.anchorMax = {(area.x + area.width) / screen.x, (area.y + area.height) / screen.y};
    safeArea.sizeDelta = {0, 0};
    safeArea.anchoredPosition = {0, 0};
}

std::optional<Rect> OverlayBuilder::PixelRect(const GameObject* element) {
    if (!element || !element->IsAlive() || !element->activeInHierarchy()) return std::nullopt;
    const RectTransform* rect = element->GetComponent<RectTransform>();
    // The canvas is looked for on the topmost object only, which is where Root puts it.
    const Canvas* canvas = element->transform().root().gameObject().GetComponent<Canvas>();
    if (!rect || !canvas) return std::nullopt;
    const Rect units = rect->canvasRect();
    // Turns canvas units into pixels: at a scale of 0.5, a width of 100 units is 50 pixels.
    const float scale = canvas->scaleFactor();
    return Rect{units.x * scale, units.y * scale, units.width * scale, units.height * scale};
}

} // namespace rf
