#pragma once
// Font atlases baked with stb_truetype from the DejaVu fonts (Debian's fonts-dejavu-core).
// One atlas per style and size bucket, built on first use and kept for the program's life,
// so drawing text never bakes glyphs per frame; each keeps its glyphs' coverage only (an
// Alpha8 texture).
#include "platform/render/Texture.hpp"

#include <cstdint>
#include <memory>
#include <string_view>

namespace rf {

enum class FontStyle { Normal, Bold };
// Which glyphs an atlas holds: printable ASCII, or ASCII and Latin-1. Text that is all ASCII
// (all of the game's) is drawn from the smaller one; the other is baked only if asked for.
enum class FontGlyphs { Ascii, Latin1 };

struct Glyph {
    Vec2 uvMin, uvMax;
    Vec2 quadMin, quadMax; // relative to the pen on the baseline, y up, atlas pixels
    float advance = 0;
};

class FontAtlas {
public:
    // Printable ASCII, and Latin-1 in an atlas that holds it; anything else draws as '?'.
    const Glyph& Find(uint32_t codepoint) const;
    int pixelSize() const { return pixelSize_; }
    float ascent() const { return ascent_; }
    float descent() const { return descent_; } // negative
    float lineHeight() const { return ascent_ - descent_ + lineGap_; }
    const Texture* texture() const { return texture_.get(); }

    // Null (with one logged error per font) when the font file cannot be read. Safe on any thread.
    static const FontAtlas* Get(FontStyle style, float pixelSize, FontGlyphs glyphs = FontGlyphs::Ascii);
    // The glyphs a text needs: Latin-1 when any of its bytes is not ASCII.
    static FontGlyphs GlyphsFor(std::string_view text);
    // The bucket an atlas for this pixel size is baked at.
    static int BucketFor(float pixelSize);

private:
    friend struct FontBaker;
    static constexpr uint32_t kFirstAscii = 32, kAsciiCount = 95, kFirstLatin = 160, kLatinCount = 96;

    int pixelSize_ = 0;
    bool latin1_ = false;
    float ascent_ = 0, descent_ = 0, lineGap_ = 0;
    Glyph glyphs_[kAsciiCount + kLatinCount];
    std::shared_ptr<Texture> texture_;
};

} // namespace rf
