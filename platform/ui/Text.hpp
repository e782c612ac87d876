#pragma once
// A text label: font size in canvas units, colour, alignment in its rectangle, word wrap and
// colour tags (<color=#RRGGBB>..</color>, also #RRGGBBAA and a few names).
#include "platform/core/Component.hpp"
#include "platform/ui/Font.hpp"
#include "platform/ui/Graphic.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace rf {

class Engine;
class Scene;
class UiModule;

enum class Alignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};
using TextAnchor = Alignment;

struct TextSettings {
    float fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    Color color{0.196f, 0.196f, 0.196f, 1.0f};
    Alignment alignment = Alignment::UpperLeft;
    bool richText = true;
    bool wrap = true;
    float lineSpacing = 1.0f;
    friend bool operator==(const TextSettings&, const TextSettings&) = default;
};

// Lays text out into rect (local units); pixelsPerUnit picks the atlas bucket. Appends to
// mesh and sets its texture; draws nothing when the font is missing.
void LayoutText(UiMesh& mesh, std::string_view text, const TextSettings& settings, const Rect& rect,
                float pixelsPerUnit);
// Width of the widest line and the total height, in the same units as fontSize.
Vec2 MeasureText(std::string_view text, const TextSettings& settings, float maxWidth, float pixelsPerUnit);

// Bakes the font atlases that the texts of the scene (shown or hidden) draw with on the current
// screen at their resting size, glyph pixels included, so that the first frame that shows one
// does not: a step of a scene's loading.
void BakeFontAtlases(const Scene& scene);

// A text laid out once: what it was laid out from and the triangles it gave.
struct LaidOutText {
    bool valid = false;
    std::string text;
    TextSettings settings;
    Rect rect;
    float pixelsPerUnit = 0;
    UiMesh mesh;

    // Glyphs the kept storage holds without growing.
    size_t GlyphRoom() const;
    // Back to what a new one holds, its storage kept.
    void Reset();
};

class Text : public Behaviour<Text, Graphic> {
public:
    Text() { color = TextSettings{}.color; }
    // A copy lays itself out afresh.
    Text(const Text& other);
    ~Text() override;

    std::string text;
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    Alignment alignment = Alignment::UpperLeft;
    bool richText = true;
    bool wrap = true;
    float lineSpacing = 1.0f;

    // Lays the text out again only when the text, a setting, the rectangle or the scale has
    // changed since the last frame; otherwise the kept triangles are handed out. The room they
    // are kept in comes from the interface module and goes back to it when the label goes, so
    // labels of a reloaded scene reuse the storage of the ones before.
    void PopulateMesh(UiMesh& mesh, const Rect& rect, float pixelsPerUnit) const override;
    void OnDestroy() override;
    // Sets text. One longer than the string's room takes the room a label that went left, and
    // a label hands its room back when it goes, so the labels of a scene loaded again (and
    // copies of labels) set their texts without the heap.
    void SetText(std::string_view value);
    // Takes the room for the laid-out text from the module now, with space for this text.
    void PrepareLayout(UiModule& ui) const;

    // Glyphs of room a label of `textSize` bytes keeps: a few to spare for a label that grows in
    // play (the score gains a digit), rounded up so that labels of near lengths share spares.
    static size_t GlyphRoomFor(size_t textSize);

private:
    void ReturnLayout(Engine* engine) const;
    void ReturnText(Engine* engine);
    void AssignText(std::string_view value, Engine* engine);

    mutable std::unique_ptr<LaidOutText> laidOut_;
};

} // namespace rf
