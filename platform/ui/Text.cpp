/*
 * Turns strings with colour tags into textured quads. NextToken reads one tag or character at a
 * time; BreakLines uses it to find the lines and their widths, and LayoutText walks the same
 * tokens again to place glyphs, so both passes must read the text alike. A Text component keeps
 * its last layout and hands out copies of the triangles until an input changes, borrowing storage
 * for its string and layout from the engine's UiModule. BakeFontAtlases requests the atlases in
 * advance, choosing them by style, pixel size and glyph set as layout does.
 */
#include "platform/ui/Text.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/RenderModule.hpp"
#include "platform/render/Screen.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/UiModule.hpp"

#include <algorithm>
#include <vector>

namespace rf {
namespace {

// codepoint counts only for Glyph and color only for Push; next is the byte offset just past the
// token.
struct Token {
    enum Kind { Glyph, Push, Pop, Skip } kind = Glyph;
    uint32_t codepoint = 0;
    Color color;
    size_t next = 0;
};

// Names must match exactly, in lower case. out is left as it was when the value is not a colour.
bool ParseColor(std::string_view value, Color& out) {
    struct Named {
        std::string_view name;
        Color color;
    };
    static const Named kNames[] = {
        {"red", {1, 0, 0, 1}},        {"green", {0, 0.5f, 0, 1}}, {"blue", {0, 0, 1, 1}},
        {"white", {1, 1, 1, 1}},      {"black", {0, 0, 0, 1}},    {"yellow", {1, 0.92f, 0.016f, 1}},
        {"orange", {1, 0.65f, 0, 1}},
    };
    if (!value.empty() && value[0] == '#') {
        const std::optional<Color> hex = Color::FromHex(value, true);
        if (hex) out = *hex;
        return hex.has_value();
    }
    for (const Named& named : kNames)
        if (named.name == value) {
            out = named.color;
            return true;
        }
    return false;
}

// Malformed or cut-off input gives '?' and still moves next forward by at least one byte, so loops
// over the text end. For the bytes C3 A9, extra is 1, the lead byte leaves 3, and (3 << 6) | 0x29
// gives E9.
uint32_t DecodeUtf8(std::string_view text, size_t pos, size_t& next) {
    const auto byte = [&](size_t i) { return i < text.size() ? uint32_t(uint8_t(text[i])) : 0u; };
    const uint32_t b0 = byte(pos);
    if (b0 < 0x80) {
        next = pos + 1;
        return b0;
    }
    const int extra = (b0 & 0xE0) == 0xC0 ? 1 : (b0 & 0xF0) == 0xE0 ? 2 : (b0 & 0xF8) == 0xF0 ? 3 : 0;
    if (extra == 0 || pos + size_t(extra) >= text.size()) {
        next = pos + 1;
        return '?';
    }
    uint32_t cp = b0 & (0x3Fu >> extra);
    for (int i = 1; i <= extra; ++i) {
        const uint32_t b = byte(pos + size_t(i));
        if ((b & 0xC0) != 0x80) {
            // Resume at the byte that broke the sequence, as it may start a character of its own.
            next = pos + size_t(i);
            return '?';
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    next = pos + size_t(extra) + 1;
    return cp;
}

// pos must lie inside text, since text[pos] is read unchecked when richText is on.
Token NextToken(std::string_view text, size_t pos, bool richText) {
    Token token;
    if (richText && text[pos] == '<') {
        const size_t close = text.find('>', pos);
        if (close != std::string_view::npos) {
            const std::string_view tag = text.substr(pos + 1, close - pos - 1);
            token.next = close + 1;
            if (tag.substr(0, 6) == "color=" && ParseColor(tag.substr(6), token.color)) {
                token.kind = Token::Push;
                return token;
            }
            if (tag == "/color") {
                token.kind = Token::Pop;
                return token;
            }
            if (tag == "b" || tag == "/b" || tag == "i" || tag == "/i") {
                token.kind = Token::Skip;
                return token;
            }
        }
    }
    // An unknown or unclosed tag also ends up here, and next is overwritten, so its '<' is drawn
    // as an ordinary character: "<3>" shows as three glyphs.
    token.codepoint = DecodeUtf8(text, pos, token.next);
    return token;
}

// Byte offsets into the text, end exclusive. The newline or space a line was broken at is in
// neither the range nor the width.
struct Line {
    size_t begin, end;
    float width;
};

// Breaks text into lines at newlines and, when wrapping, at the last space that fits.
void BreakLines(std::string_view text, const FontAtlas& atlas, float scale, bool richText, float maxWidth,
                std::vector<Line>& lines) {
    lines.clear();
    size_t lineStart = 0, pos = 0;
    size_t spacePos = std::string_view::npos, afterSpace = 0;
    float width = 0, widthBeforeSpace = 0, widthAfterSpace = 0;
    while (pos < text.size()) {
        const Token token = NextToken(text, pos, richText);
        if (token.kind == Token::Glyph && token.codepoint == '\n') {
            lines.push_back({lineStart, pos, width});
            lineStart = token.next;
            width = 0;
            // A space from the finished line must not serve as a break point in the new one.
            spacePos = std::string_view::npos;
        } else if (token.kind == Token::Glyph) {
            const float advance = atlas.Find(token.codepoint).advance * scale;
            // A maxWidth of 0 turns wrapping off. Requiring width > 0 puts at least one glyph on a
            // line, however narrow the rectangle, and a space itself never forces a break, so it
            // may hang over the edge.
            if (maxWidth > 0 && width > 0 && width + advance > maxWidth && token.codepoint != ' ') {
                if (spacePos != std::string_view::npos) {
                    lines.push_back({lineStart, spacePos, widthBeforeSpace});
                    lineStart = afterSpace;
                    // The word already begun moves down with its width: with 52 gathered so far
                    // and 35 up to the end of the space, the new line starts at 17.
                    width -= widthAfterSpace;
                } else {
                    // No space to break at, so the word is split in front of this glyph.
                    lines.push_back({lineStart, pos, width});
                    lineStart = pos;
                    width = 0;
                }
                spacePos = std::string_view::npos;
            }
            if (token.codepoint == ' ') {
                spacePos = pos;
                afterSpace = token.next;
                widthBeforeSpace = width;
                widthAfterSpace = width + advance;
            }
            width += advance;
        }
        pos = token.next;
    }
    // The last line is added even when empty, so a text ending in a newline counts one line more.
    lines.push_back({lineStart, text.size(), width});
}

// Scratch kept for its storage; one per thread, as engines on other threads lay out text too.
std::vector<Line>& LineScratch() {
    thread_local std::vector<Line> lines;
    return lines;
}

} // namespace

void LayoutText(UiMesh& mesh, std::string_view text, const TextSettings& settings, const Rect& rect,
                float pixelsPerUnit) {
    if (text.empty() || settings.fontSize <= 0) return;
    const FontAtlas* atlas =
        FontAtlas::Get(settings.fontStyle, settings.fontSize * pixelsPerUnit, FontAtlas::GlyphsFor(text));
    if (!atlas) return;
    mesh.texture = atlas->texture();
    // From atlas pixels to the rectangle's units: font size 20 drawn from a 40-pixel atlas gives
    // 0.5.
    const float scale = settings.fontSize / float(atlas->pixelSize());
    std::vector<Line>& lines = LineScratch();
    BreakLines(text, *atlas, scale, settings.richText, settings.wrap ? rect.width : 0.0f, lines);

    // Relies on the order of Alignment, three columns to a row: MiddleRight is 5, so column 2 and
    // row 1.
    const int column = int(settings.alignment) % 3, row = int(settings.alignment) / 3;
    const float lineHeight = atlas->lineHeight() * scale * settings.lineSpacing;
    const float total = lineHeight * float(lines.size());
    // y points up. In a rectangle from 0 to 100 with 40 of text, the block's top is at 100, 70 or
    // 40 for upper, middle and lower. Text taller than the rectangle runs past it.
    const float top = row == 0 ? rect.yMax() : row == 1 ? rect.center().y + total * 0.5f : rect.y + total;

    // Tag colours keep the label's alpha, so fading a label fades its coloured words too.
    constexpr int kMaxDepth = 8;
    Color stack[kMaxDepth];
    // Lives outside the line loop, so a colour opened on one line carries on over a wrap or
    // newline.
    int depth = 0;
    auto current = [&] {
        if (depth == 0) return settings.color;
        Color c = stack[depth - 1];
        c.a *= settings.color.a;
        return c;
    };

    float baseline = top - atlas->ascent() * scale;
    for (const Line& line : lines) {
        float pen = column == 0   ? rect.x
                    : column == 1 ? rect.center().x - line.width * 0.5f
                                  : rect.xMax() - line.width;
        for (size_t pos = line.begin; pos < line.end;) {
            const Token token = NextToken(text, pos, settings.richText);
            pos = token.next;
            if (token.kind == Token::Push) {
                if (depth < kMaxDepth) stack[depth++] = token.color;
                continue;
            }
            if (token.kind == Token::Pop) {
                if (depth > 0) --depth;
                continue;
            }
            if (token.kind == Token::Skip) continue;
            const Glyph& glyph = atlas->Find(token.codepoint);
            // A glyph with an empty quad adds no triangles but still moves the pen.
            if (glyph.quadMax.x > glyph.quadMin.x) {
                const Vec2 lo = Vec2{pen, baseline} + glyph.quadMin * scale;
                const Vec2 size = (glyph.quadMax - glyph.quadMin) * scale;
                mesh.AddQuad({lo.x, lo.y, size.x, size.y}, glyph.uvMin, glyph.uvMax, current());
            }
            pen += glyph.advance * scale;
        }
        baseline -= lineHeight;
    }
}

// Breaks lines just as LayoutText does, so the two agree when given the same width and scale.
// maxWidth is ignored when wrap is off.
Vec2 MeasureText(std::string_view text, const TextSettings& settings, float maxWidth, float pixelsPerUnit) {
    const FontAtlas* atlas =
        FontAtlas::Get(settings.fontStyle, settings.fontSize * pixelsPerUnit, FontAtlas::GlyphsFor(text));
    if (!atlas || text.empty()) return {0, 0};
    const float scale = settings.fontSize / float(atlas->pixelSize());
    std::vector<Line>& lines = LineScratch();
    BreakLines(text, *atlas, scale, settings.richText, settings.wrap ? maxWidth : 0.0f, lines);
    float widest = 0;
    for (const Line& line : lines) widest = std::max(widest, line.width);
    return {widest, atlas->lineHeight() * scale * settings.lineSpacing * float(lines.size())};
}

// A copy is made by the current engine, before it is attached to an object.
Text::Text(const Text& other)
    : Behaviour<Text, Graphic>(other), fontSize(other.fontSize), fontStyle(other.fontStyle),
      alignment(other.alignment), richText(other.richText), wrap(other.wrap), lineSpacing(other.lineSpacing) {
    // Assigned here rather than in the initialiser list so the string can take room from the
    // module. laidOut_ is not copied and starts null.
    AssignText(other.text, Engine::TryGet());
}

size_t LaidOutText::GlyphRoom() const {
    // A glyph needs one quad, which is 4 vertices and 6 indices, and the scarcest store decides:
    // room for 32 bytes, 96 vertices and 192 indices holds 24 glyphs.
    return std::min({text.capacity(), mesh.vertices.capacity() / 4, mesh.indices.capacity() / 6});
}

void LaidOutText::Reset() {
    valid = false;
    text.clear();
    settings = {};
    rect = {};
    pixelsPerUnit = 0;
    mesh.Clear();
}

// A label that never came into play (one on a panel never shown) hears no OnDestroy, so its
// storage goes back from here too; the engine that removes it is the current one.
Text::~Text() {
    ReturnLayout(Engine::TryGet());
    ReturnText(Engine::TryGet());
}

void Text::OnDestroy() {
    Engine* engine = HasOwner() ? &gameObject().engine() : nullptr;
    ReturnLayout(engine);
    ReturnText(engine);
}

void Text::SetText(std::string_view value) {
    AssignText(value, HasOwner() ? &gameObject().engine() : Engine::TryGet());
}

void Text::AssignText(std::string_view value, Engine* engine) {
    // The module is asked only when the present room is too small; without one the string grows by
    // itself. value must not point into text, which may be replaced before value is read.
    if (value.size() > text.capacity() && engine)
        if (UiModule* ui = engine->Module<UiModule>()) text = ui->TakeTextRoom(value.size());
    text.assign(value);
}

void Text::ReturnText(Engine* engine) {
    if (!engine) return;
    if (UiModule* ui = engine->Module<UiModule>()) ui->ReturnTextRoom(text);
}

void Text::ReturnLayout(Engine* engine) const {
    // With no engine the layout stays with the label and is freed along with it.
    if (!laidOut_ || !engine) return;
    if (UiModule* ui = engine->Module<UiModule>()) ui->ReturnLaidOutText(std::move(laidOut_));
}

size_t Text::GlyphRoomFor(size_t textSize) {
    constexpr size_t kSpareGlyphs = 8, kStep = 16;
    // 5 bytes give 16 and 9 bytes give 32. Bytes stand in for glyphs, as a glyph takes at least
    // one byte.
    return (textSize + kSpareGlyphs + kStep - 1) / kStep * kStep;
}

void Text::PrepareLayout(UiModule& ui) const {
    const size_t glyphs = GlyphRoomFor(text.size());
    if (!laidOut_) laidOut_ = ui.TakeLaidOutText(glyphs);
    // Reserved even for a layout already held, whose room may be too small for the present text.
    // Nothing is laid out yet; PopulateMesh does that.
    laidOut_->text.reserve(glyphs);
    laidOut_->mesh.vertices.reserve(glyphs * 4);
    laidOut_->mesh.indices.reserve(glyphs * 6);
}

void Text::PopulateMesh(UiMesh& mesh, const Rect& rect, float pixelsPerUnit) const {
    // This copy is what the kept layout is compared by. A new field that affects layout must be
    // added to TextSettings and copied here, or changing it would leave the old triangles in use.
    TextSettings settings;
    settings.fontSize = float(fontSize);
    settings.fontStyle = fontStyle;
    settings.color = color;
    settings.alignment = alignment;
    settings.richText = richText;
    settings.wrap = wrap;
    settings.lineSpacing = lineSpacing;
    if (!laidOut_) {
        UiModule* ui = HasOwner() ? gameObject().engine().Module<UiModule>() : nullptr;
        laidOut_ = ui ? ui->TakeLaidOutText(GlyphRoomFor(text.size())) : std::make_unique<LaidOutText>();
    }
    LaidOutText& kept = *laidOut_;
    if (!kept.valid || kept.pixelsPerUnit != pixelsPerUnit || !(kept.rect == rect) ||
        !(kept.settings == settings) || kept.text != text) {
        // Assignments reuse the kept storage: a label that changes in play (the score) lays
        // itself out again without reaching the heap once its longest text has been seen.
        kept.mesh.Clear();
        // LayoutText appends and can return early, hence the clearing first. An empty result is
        // kept as valid too and is not tried again until an input changes.
        LayoutText(kept.mesh, text, settings, rect, pixelsPerUnit);
        kept.text = text;
        kept.settings = settings;
        kept.rect = rect;
        kept.pixelsPerUnit = pixelsPerUnit;
        kept.valid = true;
    }
    // The kept indices count from 0, so they are shifted past the vertices already in mesh: with 8
    // there, index 2 becomes 10.
    const auto base = uint32_t(mesh.vertices.size());
    mesh.vertices.insert(mesh.vertices.end(), kept.mesh.vertices.begin(), kept.mesh.vertices.end());
    for (uint32_t index : kept.mesh.indices) mesh.indices.push_back(base + index);
    if (kept.mesh.texture) mesh.texture = kept.mesh.texture;
}

void BakeFontAtlases(const Scene& scene) {
    const Vec2 screen = Screen::size();
    // The glyphs' pixels only for a backend that draws them: a headless run keeps none.
    const RenderModule* render = scene.engine().Module<RenderModule>();
    const bool drawn = render && render->DrawsPictures();
    for (const auto& object : scene.objects()) {
        const Text* text = object ? object->GetComponent<Text>() : nullptr;
        if (!text) continue;
        // The scale comes from the canvas on the root object; a text under a root without one is
        // passed over.
        const Canvas* canvas = object->transform().root().gameObject().GetComponent<Canvas>();
        if (!canvas) continue;
        // Must ask for the size that drawing will ask for, or another bucket could be baked: font
        // size 20 at a scale factor of 1.5 requests 30 pixels.
        const FontAtlas* atlas =
            FontAtlas::Get(text->fontStyle, float(text->fontSize) * canvas->ScaleFactor(screen),
                           FontAtlas::GlyphsFor(text->text));
        if (atlas && drawn) atlas->texture()->Paint();
    }
}

} // namespace rf
