// Font atlases: glyphs measured at once, drawn later, exactly as stb_truetype's own packing
// places and draws them.
#include "platform/render/Texture.hpp"
#include "platform/ui/Font.hpp"

#include <array>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

using namespace rf;

namespace {

// Reads the bytes unchanged, without skipping white space. A missing file gives an empty vector,
// which the test takes as a reason to skip.
std::vector<unsigned char> ReadFont(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(Fonts, AtlasesPlaceMeasureAndDrawGlyphsAsTheFontLibraryDoes) {
    const char* paths[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
    // The style doubles as the index into paths, so the order of the files must follow the enum:
    // normal, then bold.
    for (FontStyle style : {FontStyle::Normal, FontStyle::Bold}) {
        const std::vector<unsigned char> ttf = ReadFont(paths[int(style)]);
        if (ttf.empty() || !FontAtlas::Get(style, 12)) GTEST_SKIP() << "DejaVu fonts are not installed";
        for (int size : {12, 20, 32, 48, 80, 128})
            for (FontGlyphs glyphs : {FontGlyphs::Ascii, FontGlyphs::Latin1}) {
                SCOPED_TRACE(std::to_string(size) + (glyphs == FontGlyphs::Latin1 ? " latin-1" : " ascii") +
                             (style == FontStyle::Bold ? " bold" : ""));
                // Advances are compared exactly below, so each size in the list has to be one that
                // atlases are really drawn at, not one rounded to a neighbour.
                const FontAtlas* atlas = FontAtlas::Get(style, float(size), glyphs);
                ASSERT_NE(atlas, nullptr);
                // Where glyphs land depends on the width of the sheet, so the reference takes its
                // width from the atlas under test.
                const Texture& texture = *atlas->texture();
                // The library's own way, on a sheet of the same width, tall enough for all.
                const int width = texture.width(), tall = 4096;
                std::vector<unsigned char> sheet(size_t(width) * tall);
                // Room for both ranges: 95 printable ASCII characters and the 96 from 160 to 255.
                std::array<stbtt_packedchar, 191> packed{};
                // The second range writes its results from index 95 on, right behind the first, so
                // one index runs through both.
                stbtt_pack_range ranges[2] = {{float(size), 32, nullptr, 95, packed.data(), 0, 0},
                                              {float(size), 160, nullptr, 96, packed.data() + 95, 0, 0}};
                stbtt_pack_context pack;
                // A stride of 0 means rows without gaps, and one pixel of padding separates the
                // glyphs. The atlas has to use the same padding for the positions to agree.
                ASSERT_TRUE(stbtt_PackBegin(&pack, sheet.data(), width, tall, 0, 1, nullptr));
                // Fails if any glyph finds no room. For ASCII only the first range is passed.
                ASSERT_TRUE(
                    stbtt_PackFontRanges(&pack, ttf.data(), 0, ranges, glyphs == FontGlyphs::Latin1 ? 2 : 1));
                // Frees only the packer's own working memory; the sheet and the packed data belong
                // to the test.
                stbtt_PackEnd(&pack);
                const int count = glyphs == FontGlyphs::Latin1 ? 191 : 95;
                const std::vector<uint8_t>& pixels = texture.pixels(); // drawn here, rows bottom up
                for (int i = 0; i < count; ++i) {
                    // Undoes the joined numbering: index 94 is 126, index 95 is 160, and index 168
                    // is 233.
                    const uint32_t codepoint = i < 95 ? uint32_t(32 + i) : uint32_t(160 + i - 95);
                    const stbtt_packedchar& c = packed[size_t(i)];
                    const Glyph& g = atlas->Find(codepoint);
                    ASSERT_EQ(g.advance, c.xadvance) << codepoint;
                    // The library measures y downwards from the baseline and the glyphs measure it
                    // upwards, so the sign flips and the library's lower edge, yoff2, gives the
                    // minimum.
                    ASSERT_EQ(g.quadMin, Vec2(c.xoff, -c.yoff2)) << codepoint;
                    ASSERT_EQ(g.quadMax, Vec2(c.xoff2, -c.yoff)) << codepoint;
                    ASSERT_NEAR(g.uvMin.x * float(width), float(c.x0), 1e-3f) << codepoint;
                    // Texture v starts at the bottom, so the glyph's top row is found from 1 -
                    // uvMax.y.
                    ASSERT_NEAR((1.0f - g.uvMax.y) * float(texture.height()), float(c.y0), 1e-3f)
                        << codepoint;
                    // Compares every pixel of the glyph's box. Row 0 of the sheet is the last row
                    // of the texture, hence height - 1 - y.
                    for (int y = c.y0; y < c.y1; ++y)
                        for (int x = c.x0; x < c.x1; ++x)
                            ASSERT_EQ(pixels[size_t(texture.height() - 1 - y) * size_t(width) + size_t(x)],
                                      sheet[size_t(y) * size_t(width) + size_t(x)])
                                << codepoint << " at " << x << "," << y;
                }
            }
    }
}

TEST(Fonts, AllAsciiTextsUseTheSmallerAtlasAndOthersTheOneWithLatin1) {
    // Colour tags are plain ASCII as well, so tagged text does not need the larger atlas.
    EXPECT_EQ(FontAtlas::GlyphsFor("SCORE 10 <color=#FF0000>!</color>"), FontGlyphs::Ascii);
    // The two bytes are the UTF-8 form of U+00E9, which lies in the Latin-1 range.
    EXPECT_EQ(FontAtlas::GlyphsFor("caf\xc3\xa9"), FontGlyphs::Latin1);
    const FontAtlas* ascii = FontAtlas::Get(FontStyle::Normal, 24);
    if (!ascii) GTEST_SKIP() << "DejaVu fonts are not installed";
    const FontAtlas* latin = FontAtlas::Get(FontStyle::Normal, 24, FontGlyphs::Latin1);
    // The addresses are compared, not the contents: a missing character must give the very glyph
    // stored for the question mark.
    EXPECT_EQ(&ascii->Find(0xE9), &ascii->Find('?')); // not in it: drawn as a question mark
    EXPECT_NE(&latin->Find(0xE9), &latin->Find('?'));
    EXPECT_LT(ascii->texture()->height(), latin->texture()->height());
}
