#include "platform/ui/Font.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/Log.hpp"

#include <algorithm>
#include <array>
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
    std::vector<unsigned char> bytes;
};

const std::vector<unsigned char>* LoadFontFile(FontStyle style) {
    static FontFile files[2];
    FontFile& file = files[int(style)];
    if (!file.tried) {
        file.tried = true;
        if (const std::optional<std::string> bytes = ReadWholeFile(FontPath(style)))
            file.bytes.assign(bytes->begin(), bytes->end());
        if (file.bytes.empty())
            Log::Error(std::string("Font not found (install fonts-dejavu-core): ") + FontPath(style));
    }
    return file.bytes.empty() ? nullptr : &file.bytes;
}

} // namespace

struct FontBaker {
    static std::unique_ptr<FontAtlas> Bake(const std::vector<unsigned char>& ttf, int pixelSize) {
        stbtt_fontinfo info;
        if (!stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) return nullptr;
        auto atlas = std::make_unique<FontAtlas>();
        atlas->pixelSize_ = pixelSize;
        const float scale = stbtt_ScaleForPixelHeight(&info, float(pixelSize));
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
        atlas->ascent_ = float(ascent) * scale;
        atlas->descent_ = float(descent) * scale;
        atlas->lineGap_ = float(gap) * scale;

        constexpr int kCount = int(FontAtlas::kAsciiCount + FontAtlas::kLatinCount);
        std::array<stbtt_packedchar, kCount> packed{};
        stbtt_pack_range ranges[2] = {};
        ranges[0].font_size = float(pixelSize);
        ranges[0].first_unicode_codepoint_in_range = int(FontAtlas::kFirstAscii);
        ranges[0].num_chars = int(FontAtlas::kAsciiCount);
        ranges[0].chardata_for_range = packed.data();
        ranges[1].font_size = float(pixelSize);
        ranges[1].first_unicode_codepoint_in_range = int(FontAtlas::kFirstLatin);
        ranges[1].num_chars = int(FontAtlas::kLatinCount);
        ranges[1].chardata_for_range = packed.data() + FontAtlas::kAsciiCount;

        // A fixed width and a height that doubles until every glyph fits. The glyphs' boxes
        // are measured once and only placed at each height; they are drawn once, at the first
        // height that holds them all.
        const int width = pixelSize <= 32 ? 512 : 1024;
        std::array<stbrp_rect, kCount> rects{};
        stbtt_pack_context pack;
        if (!stbtt_PackBegin(&pack, nullptr, width, 64, 0, 1, nullptr)) return nullptr;
        const int count = stbtt_PackFontRangesGatherRects(&pack, &info, ranges, 2, rects.data());
        stbtt_PackEnd(&pack);
        int height = 64;
        for (;; height *= 2) {
            if (!stbtt_PackBegin(&pack, nullptr, width, height, 0, 1, nullptr)) return nullptr;
            stbtt_PackFontRangesPackRects(&pack, rects.data(), count);
            stbtt_PackEnd(&pack);
            if (std::all_of(rects.begin(), rects.begin() + count, [](const stbrp_rect& r) { return r.was_packed; }))
                break;
            if (height >= 4096) return nullptr;
        }
        std::vector<unsigned char> alpha(size_t(width) * size_t(height), 0);
        if (!stbtt_PackBegin(&pack, alpha.data(), width, height, 0, 1, nullptr)) return nullptr;
        stbtt_PackFontRangesPackRects(&pack, rects.data(), count);
        const bool drawn = stbtt_PackFontRangesRenderIntoRects(&pack, &info, ranges, 2, rects.data()) != 0;
        stbtt_PackEnd(&pack);
        if (!drawn) return nullptr;

        // White glyphs kept as their coverage alone, a quarter of the memory of RGBA; rows
        // flipped so the first row is the bottom one.
        std::vector<uint8_t> coverage(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            std::copy_n(&alpha[size_t(y) * size_t(width)], width, &coverage[size_t(height - 1 - y) * size_t(width)]);
        atlas->texture_ = Texture::FromAlpha8(width, height, std::move(coverage));

        const float invW = 1.0f / float(width), invH = 1.0f / float(height);
        for (int i = 0; i < kCount; ++i) {
            const stbtt_packedchar& c = packed[size_t(i)];
            Glyph& g = atlas->glyphs_[i];
            g.uvMin = {float(c.x0) * invW, 1.0f - float(c.y1) * invH};
            g.uvMax = {float(c.x1) * invW, 1.0f - float(c.y0) * invH};
            g.quadMin = {c.xoff, -c.yoff2};
            g.quadMax = {c.xoff2, -c.yoff};
            g.advance = c.xadvance;
        }
        return atlas;
    }
};

const Glyph& FontAtlas::Find(uint32_t codepoint) const {
    if (codepoint >= kFirstAscii && codepoint < kFirstAscii + kAsciiCount)
        return glyphs_[codepoint - kFirstAscii];
    if (codepoint >= kFirstLatin && codepoint < kFirstLatin + kLatinCount)
        return glyphs_[kAsciiCount + codepoint - kFirstLatin];
    return glyphs_['?' - kFirstAscii];
}

int FontAtlas::BucketFor(float pixelSize) {
    for (int bucket : kBuckets)
        if (float(bucket) >= pixelSize) return bucket;
    return kBuckets[kBucketCount - 1];
}

const FontAtlas* FontAtlas::Get(FontStyle style, float pixelSize) {
    static std::unique_ptr<FontAtlas> atlases[2][kBucketCount];
    static bool failed[2][kBucketCount] = {};
    const int bucket = BucketFor(pixelSize);
    int slot = 0;
    while (kBuckets[slot] != bucket) ++slot;
    std::unique_ptr<FontAtlas>& atlas = atlases[int(style)][slot];
    if (!atlas && !failed[int(style)][slot]) {
        const std::vector<unsigned char>* ttf = LoadFontFile(style);
        if (ttf) atlas = FontBaker::Bake(*ttf, bucket);
        if (!atlas) failed[int(style)][slot] = true;
    }
    return atlas.get();
}

} // namespace rf
