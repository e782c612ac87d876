#include "platform/ui/Font.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/Log.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

namespace rf {
namespace {

constexpr int kBuckets[] = {12, 16, 20, 24, 32, 40, 48, 64, 80, 96, 128};
constexpr int kBucketCount = int(std::size(kBuckets));

// Debian's fonts-dejavu-core folder on the desktop; the web build packs a subset of the same
// two fonts into its own file system (RINGFALL_FONT_DIR set by the build).
#ifndef RINGFALL_FONT_DIR
#define RINGFALL_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

const char* FontPath(FontStyle style) {
    return style == FontStyle::Bold ? RINGFALL_FONT_DIR "/DejaVuSans-Bold.ttf"
                                    : RINGFALL_FONT_DIR "/DejaVuSans.ttf";
}

struct FontFile {
    bool tried = false;
    std::unique_ptr<MappedFile> file; // mapped: only the glyphs baked are ever read in
};

std::string_view LoadFontFile(FontStyle style) {
    static FontFile files[2];
    FontFile& font = files[int(style)];
    if (!font.tried) {
        font.tried = true;
        font.file = std::make_unique<MappedFile>(FontPath(style));
        if (font.file->empty())
            Log::Error(std::string("Font not found (install fonts-dejavu-core): ") + FontPath(style));
    }
    return font.file->bytes();
}

} // namespace

struct FontBaker {
    static constexpr int kCount = int(FontAtlas::kAsciiCount + FontAtlas::kLatinCount);
    using Rects = std::array<stbrp_rect, kCount>;

    // The glyph ranges of an atlas: ASCII, and Latin-1 when asked for.
    struct Ranges {
        std::array<stbtt_packedchar, kCount> packed{};
        stbtt_pack_range ranges[2] = {};
        int count = 1;

        Ranges(int pixelSize, bool latin1) : count(latin1 ? 2 : 1) {
            ranges[0].font_size = float(pixelSize);
            ranges[0].first_unicode_codepoint_in_range = int(FontAtlas::kFirstAscii);
            ranges[0].num_chars = int(FontAtlas::kAsciiCount);
            ranges[0].chardata_for_range = packed.data();
            ranges[1].font_size = float(pixelSize);
            ranges[1].first_unicode_codepoint_in_range = int(FontAtlas::kFirstLatin);
            ranges[1].num_chars = int(FontAtlas::kLatinCount);
            ranges[1].chardata_for_range = packed.data() + FontAtlas::kAsciiCount;
            // As the packer's gathering step sets them; drawing reads them too.
            for (stbtt_pack_range& range : ranges) range.h_oversample = range.v_oversample = 1;
        }
        Ranges(const Ranges&) = delete;
    };

    static bool Open(std::string_view file, stbtt_fontinfo& info) {
        const auto* ttf = reinterpret_cast<const unsigned char*>(file.data());
        return stbtt_InitFont(&info, ttf, stbtt_GetFontOffsetForIndex(ttf, 0)) != 0;
    }

    // The glyphs' measures now, their pixels when the atlas is first drawn (headless runs lay
    // text out but never draw it, and keep no pixels for it at all).
    static std::unique_ptr<FontAtlas> Bake(std::string_view file, int pixelSize, bool latin1) {
        stbtt_fontinfo info;
        if (!Open(file, info)) return nullptr;
        auto atlas = std::make_unique<FontAtlas>();
        atlas->pixelSize_ = pixelSize;
        atlas->latin1_ = latin1;
        const float scale = stbtt_ScaleForPixelHeight(&info, float(pixelSize));
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
        atlas->ascent_ = float(ascent) * scale;
        atlas->descent_ = float(descent) * scale;
        atlas->lineGap_ = float(gap) * scale;

        // A fixed width, and the height the glyphs take: their boxes are measured once and
        // placed on a sheet as tall as the largest atlas may be; the atlas is cut to the
        // placed boxes (the placement is the same on it).
        Ranges ranges(pixelSize, latin1);
        const int width = pixelSize <= 32 ? 512 : 1024;
        constexpr int kTallest = 4096;
        Rects rects{};
        stbtt_pack_context pack;
        if (!stbtt_PackBegin(&pack, nullptr, width, kTallest, 0, 1, nullptr)) return nullptr;
        const int count =
            stbtt_PackFontRangesGatherRects(&pack, &info, ranges.ranges, ranges.count, rects.data());
        stbtt_PackFontRangesPackRects(&pack, rects.data(), count);
        stbtt_PackEnd(&pack);
        int height = 1;
        for (int i = 0; i < count; ++i) {
            if (!rects[size_t(i)].was_packed) return nullptr;
            height = std::max(height, int(rects[size_t(i)].y + rects[size_t(i)].h));
        }
        height = (height + 1 + 3) / 4 * 4; // the packer keeps one row of padding off the edge
        if (!Measure(info, ranges, rects, /*padding=*/1)) return nullptr;

        const float invW = 1.0f / float(width), invH = 1.0f / float(height);
        for (int i = 0; i < kCount; ++i) {
            const stbtt_packedchar& c = ranges.packed[size_t(i)];
            Glyph& g = atlas->glyphs_[i];
            g.uvMin = {float(c.x0) * invW, 1.0f - float(c.y1) * invH};
            g.uvMax = {float(c.x1) * invW, 1.0f - float(c.y0) * invH};
            g.quadMin = {c.xoff, -c.yoff2};
            g.quadMax = {c.xoff2, -c.yoff};
            g.advance = c.xadvance;
        }
        // The font file stays mapped for the life of the process.
        atlas->texture_ = Texture::Deferred(width, height, TextureFormat::Alpha8, [=] {
            return Draw(file, pixelSize, latin1, rects, width, height);
        });
        return atlas;
    }

    // The placed boxes and offsets of the glyphs, exactly as stb_truetype's drawing step sets
    // them (one row and column of padding, no oversampling), without drawing.
    static bool Measure(const stbtt_fontinfo& info, Ranges& ranges, const Rects& rects, int padding) {
        int k = 0, missingGlyph = -1;
        const float recip = 1.0f, shift = stbtt__oversample_shift(1);
        for (int i = 0; i < ranges.count; ++i) {
            const stbtt_pack_range& range = ranges.ranges[i];
            const float scale = stbtt_ScaleForPixelHeight(&info, range.font_size);
            for (int j = 0; j < range.num_chars; ++j, ++k) {
                stbrp_rect r = rects[size_t(k)];
                stbtt_packedchar& bc = range.chardata_for_range[j];
                if (r.was_packed && r.w != 0 && r.h != 0) {
                    const int glyph = stbtt_FindGlyphIndex(&info, range.first_unicode_codepoint_in_range + j);
                    r.x += stbrp_coord(padding);
                    r.y += stbrp_coord(padding);
                    r.w -= stbrp_coord(padding);
                    r.h -= stbrp_coord(padding);
                    int advance = 0, lsb = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                    stbtt_GetGlyphHMetrics(&info, glyph, &advance, &lsb);
                    stbtt_GetGlyphBitmapBox(&info, glyph, scale, scale, &x0, &y0, &x1, &y1);
                    bc.x0 = stbtt_int16(r.x);
                    bc.y0 = stbtt_int16(r.y);
                    bc.x1 = stbtt_int16(r.x + r.w);
                    bc.y1 = stbtt_int16(r.y + r.h);
                    bc.xadvance = scale * float(advance);
                    bc.xoff = float(x0) * recip + shift;
                    bc.yoff = float(y0) * recip + shift;
                    bc.xoff2 = float(x0 + r.w) * recip + shift;
                    bc.yoff2 = float(y0 + r.h) * recip + shift;
                    if (glyph == 0) missingGlyph = j;
                } else if (r.was_packed && r.w == 0 && r.h == 0 && missingGlyph >= 0) {
                    bc = range.chardata_for_range[missingGlyph];
                } else {
                    return false;
                }
            }
        }
        return true;
    }

    // White glyphs kept as their coverage alone (a quarter of the memory of RGBA), rows
    // flipped so the first row is the bottom one.
    static std::vector<uint8_t> Draw(std::string_view file, int pixelSize, bool latin1, Rects rects,
                                     int width, int height) {
        std::vector<uint8_t> alpha(size_t(width) * size_t(height), 0);
        stbtt_fontinfo info;
        Ranges ranges(pixelSize, latin1);
        stbtt_pack_context pack;
        if (Open(file, info) && stbtt_PackBegin(&pack, alpha.data(), width, height, 0, 1, nullptr)) {
            stbtt_PackFontRangesRenderIntoRects(&pack, &info, ranges.ranges, ranges.count, rects.data());
            stbtt_PackEnd(&pack);
        }
        for (int y = 0; y < height / 2; ++y)
            std::swap_ranges(&alpha[size_t(y) * size_t(width)], &alpha[size_t(y + 1) * size_t(width)],
                             &alpha[size_t(height - 1 - y) * size_t(width)]);
        return alpha;
    }
};

const Glyph& FontAtlas::Find(uint32_t codepoint) const {
    if (codepoint >= kFirstAscii && codepoint < kFirstAscii + kAsciiCount)
        return glyphs_[codepoint - kFirstAscii];
    if (latin1_ && codepoint >= kFirstLatin && codepoint < kFirstLatin + kLatinCount)
        return glyphs_[kAsciiCount + codepoint - kFirstLatin];
    return glyphs_['?' - kFirstAscii];
}

int FontAtlas::BucketFor(float pixelSize) {
    for (int bucket : kBuckets)
        if (float(bucket) >= pixelSize) return bucket;
    return kBuckets[kBucketCount - 1];
}

FontGlyphs FontAtlas::GlyphsFor(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return FontGlyphs::Latin1;
    return FontGlyphs::Ascii;
}

const FontAtlas* FontAtlas::Get(FontStyle style, float pixelSize, FontGlyphs glyphs) {
    static std::unique_ptr<FontAtlas> atlases[2][kBucketCount][2];
    static bool failed[2][kBucketCount][2] = {};
    // A window's runner bakes the loading screen's atlases on a worker while the frame thread
    // starts the GL backend; an atlas, once made, is never replaced.
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    const int bucket = BucketFor(pixelSize);
    int slot = 0;
    while (kBuckets[slot] != bucket) ++slot;
    const bool latin1 = glyphs == FontGlyphs::Latin1;
    std::unique_ptr<FontAtlas>& atlas = atlases[int(style)][slot][latin1];
    if (!atlas && !failed[int(style)][slot][latin1]) {
        const std::string_view ttf = LoadFontFile(style);
        if (!ttf.empty()) atlas = FontBaker::Bake(ttf, bucket, latin1);
        if (!atlas) failed[int(style)][slot][latin1] = true;
    }
    return atlas.get();
}

} // namespace rf
