#include "app/IconCommand.hpp"

#include "content/DataFiles.hpp"
#include "content/SkinMeshes.hpp"
#include "game/skins/SkinCatalogLoader.hpp"
#include "game/tower/NewPlatformController.hpp"
#include "game/tower/StackCatalogLoader.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <vector>
#include <zlib.h>

namespace app {
namespace {

constexpr int kSamples = 4; // per pixel and axis, for smooth edges of the flat shapes
constexpr float kPi = 3.14159265f;

// The ring as seen from above and in front: an elliptical annulus with a thickness, in units
// of the icon's size, y down. Angles go round the ellipse from +x towards the viewer.
struct RingLook {
    float centreX = 0.5f, centreY = 0.6f;
    float outerX = 0.35f, outerY = 0.15f; // the farthest edge stays 0.39 from the middle
    float innerX = 0.12f, innerY = 0.05f;
    float depth = 0.05f;                             // the side seen below the top face
    float badFrom = 0.52f * kPi, badTo = 0.9f * kPi; // the dark part
};

struct Rgb {
    float r = 0, g = 0, b = 0;
};

Rgb Mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Scale(Rgb c, float k) {
    return {c.r * k, c.g * k, c.b * k};
}
Rgb FromColor(rf::Color c) {
    return {c.r, c.g, c.b};
}

const game::ThemeDescription& FindTheme(const game::StackCatalogDescription& catalogue,
                                        std::string_view name) {
    for (const auto& family : catalogue.families)
        for (const auto& theme : family.themes)
            if (name.empty() || theme.name == name) return theme;
    throw std::runtime_error("stacks.json has no theme named '" + std::string(name) + "'");
}

bool InEllipse(float dx, float dy, float rx, float ry) {
    return (dx * dx) / (rx * rx) + (dy * dy) / (ry * ry) <= 1.0f;
}

// What of the ring a point shows, as a shade of its part's colour (0: nothing, the background).
float RingShade(const RingLook& ring, float x, float y, bool& bad) {
    const float dx = x - ring.centreX, dy = y - ring.centreY;
    auto angleAt = [&](float ex, float ey) {
        const float angle = std::atan2(ey, ex);
        return angle < 0.0f ? angle + 2.0f * kPi : angle;
    };
    const bool inOuter = InEllipse(dx, dy, ring.outerX, ring.outerY);
    const bool inHole = InEllipse(dx, dy, ring.innerX, ring.innerY);
    if (inOuter && !inHole) { // the top face
        bad = [&] {
            const float a = angleAt(dx / ring.outerX, dy / ring.outerY);
            return a >= ring.badFrom && a <= ring.badTo;
        }();
        return 1.0f;
    }
    if (inHole && !InEllipse(dx, dy - ring.depth, ring.innerX, ring.innerY)) { // the far inner wall
        const float u = std::clamp(dx / ring.innerX, -1.0f, 1.0f);
        const float a = angleAt(u, -std::sqrt(1.0f - u * u));
        bad = a >= ring.badFrom && a <= ring.badTo;
        return 0.55f;
    }
    const float u = dx / ring.outerX;
    if (!inOuter && dy > 0.0f && std::fabs(u) <= 1.0f &&
        dy <= ring.depth + ring.outerY * std::sqrt(1.0f - u * u)) { // the near outer side
        const float a = angleAt(u, std::sqrt(1.0f - u * u));
        bad = a >= ring.badFrom && a <= ring.badTo;
        return 0.72f;
    }
    return 0.0f;
}

// PNG chunks carry a big-endian length, the type, the data and a CRC of type and data.
void AppendChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    auto put32 = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(uint8_t(v >> shift));
    };
    put32(uint32_t(data.size()));
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put32(uint32_t(crc32(0, png.data() + start, uInt(png.size() - start))));
}

// Each row with the filter that leaves the smallest differences (the usual heuristic), so the
// smooth shading and the gradient compress well.
std::vector<uint8_t> FilteredRows(const rf::Picture& picture) {
    const size_t width = size_t(picture.width), stride = width * 3;
    std::vector<uint8_t> rows, previous(stride, 0), row(stride), best(stride), trial(stride);
    for (int y = picture.height - 1; y >= 0; --y) { // PNG rows go top to bottom; ours bottom to top
        for (size_t x = 0; x < width; ++x)
            for (size_t c = 0; c < 3; ++c) row[x * 3 + c] = picture.rgba[(size_t(y) * width + x) * 4 + c];
        long bestScore = -1;
        uint8_t bestFilter = 0;
        for (uint8_t filter = 0; filter < 5; ++filter) {
            long score = 0;
            for (size_t i = 0; i < stride; ++i) {
                const int a = i >= 3 ? row[i - 3] : 0, b = previous[i], c = i >= 3 ? previous[i - 3] : 0;
                int predicted = 0;
                if (filter == 1) predicted = a;
                if (filter == 2) predicted = b;
                if (filter == 3) predicted = (a + b) / 2;
                if (filter == 4) {
                    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                }
                trial[i] = uint8_t(row[i] - predicted);
                score += trial[i] < 128 ? trial[i] : 256 - trial[i];
            }
            if (bestScore < 0 || score < bestScore) bestScore = score, bestFilter = filter, best.swap(trial);
        }
        rows.push_back(bestFilter);
        rows.insert(rows.end(), best.begin(), best.end());
        previous.swap(row);
    }
    return rows;
}

// An opaque RGB PNG at zlib's best compression: a third of what the screenshot writer makes
// of the same picture, which matters for a file every install downloads.
bool WriteIconPng(const std::string& path, const rf::Picture& picture) {
    const std::vector<uint8_t> rows = FilteredRows(picture);
    uLongf packedSize = compressBound(uLong(rows.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, rows.data(), uLong(rows.size()), Z_BEST_COMPRESSION) != Z_OK)
        return false;
    packed.resize(packedSize);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    for (uint32_t v : {uint32_t(picture.width), uint32_t(picture.height)})
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(uint8_t(v >> shift));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits per channel, RGB, deflate, no interlace
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", packed);
    AppendChunk(png, "IEND", {});
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), out) == png.size();
    return std::fclose(out) == 0 && written;
}

} // namespace

rf::Picture DrawAppIcon(int size, std::string_view themeName) {
    const auto skins = game::SkinCatalogLoader::LoadFile(content::DataFile("skins.json"));
    const auto catalogue = game::StackCatalogLoader::LoadFile(content::DataFile("stacks.json"));
    if (skins.empty()) throw std::runtime_error("skins.json lists no skin");
    const game::ThemeDescription& theme = FindTheme(catalogue, themeName);

    // The ball as the shop shows it, resting on the front of the ring.
    const int ballSize = std::max(8, int(float(size) * 0.42f));
    const auto ball =
        content::DrawSkinIcon(*content::SkinMesh(skins.front()), skins.front().colour, ballSize);
    const int ballLeft = (size - ballSize) / 2;
    const int ballTop = int(float(size) * 0.54f) - ballSize / 2;

    const RingLook ring;
    const Rgb top = FromColor(theme.backgroundTop), bottom = FromColor(theme.backgroundBottom);
    const Rgb good = FromColor(theme.partColor), dark = FromColor(game::NewPlatformController::kBadColor);

    rf::Picture picture;
    picture.width = picture.height = size;
    picture.rgba.resize(size_t(size) * size_t(size) * 4);
    for (int row = 0; row < size; ++row) { // row 0 is the top of the icon
        for (int col = 0; col < size; ++col) {
            Rgb sum;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const float x = (float(col) + (float(sx) + 0.5f) / kSamples) / float(size);
                    const float y = (float(row) + (float(sy) + 0.5f) / kSamples) / float(size);
                    Rgb colour = Mix(top, bottom, y);
                    bool bad = false;
                    const float shade = RingShade(ring, x, y, bad);
                    if (shade > 0.0f) colour = Scale(bad ? dark : good, shade);
                    sum = {sum.r + colour.r, sum.g + colour.g, sum.b + colour.b};
                }
            Rgb colour = Scale(sum, 1.0f / float(kSamples * kSamples));
            // The ball over it all; its picture holds straight alpha with rows bottom to top.
            const int bx = col - ballLeft, by = row - ballTop;
            if (bx >= 0 && by >= 0 && bx < ballSize && by < ballSize) {
                const uint8_t* px =
                    &ball->pixels()[(size_t(ballSize - 1 - by) * size_t(ballSize) + size_t(bx)) * 4];
                const float alpha = float(px[3]) / 255.0f;
                colour = Mix(colour, Rgb{float(px[0]) / 255.0f, float(px[1]) / 255.0f, float(px[2]) / 255.0f},
                             alpha);
            }
            uint8_t* out = &picture.rgba[(size_t(size - 1 - row) * size_t(size) + size_t(col)) * 4];
            out[0] = uint8_t(std::lround(std::clamp(colour.r, 0.0f, 1.0f) * 255.0f));
            out[1] = uint8_t(std::lround(std::clamp(colour.g, 0.0f, 1.0f) * 255.0f));
            out[2] = uint8_t(std::lround(std::clamp(colour.b, 0.0f, 1.0f) * 255.0f));
            out[3] = 255;
        }
    }
    return picture;
}

int RunIconCommand(const Options& options) {
    if (options.iconOut.empty()) {
        std::cerr << "ringfall icon: --out FILE.png is needed\n";
        return 2;
    }
    const rf::Picture picture = DrawAppIcon(options.iconSize, options.iconTheme);
    if (!WriteIconPng(options.iconOut.string(), picture)) {
        std::cerr << "ringfall icon: could not write " << options.iconOut.string() << "\n";
        return 1;
    }
    std::cout << "Ringfall: drew the " << options.iconSize << " px icon into " << options.iconOut.string()
              << "\n";
    return 0;
}

} // namespace app
