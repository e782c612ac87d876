// The app icon the web build installs: drawn from the game's own skins and themes, opaque,
// and with nothing outside the middle 80% (launchers cut icons to circles and squircles).
#include "app/IconCommand.hpp"
#include "content/DataFiles.hpp"
#include "game/tower/StackCatalogLoader.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Draws the Ocean icon at 96 pixels and compares it, pixel by pixel, with a gradient worked out
// here from that theme's own colours in stacks.json. A second test asks for a theme that does not
// exist and expects an exception that carries its name. Colours are held as ints from 0 to 255, so
// the one-step tolerance is plain arithmetic.
struct Pixel {
    int r, g, b, a;
};

// The picture stores its bottom row first, so the row is flipped: in a 96-pixel icon, row 0 from
// the top reads stored row 95. Nothing is range-checked; col and row must lie inside the picture.
Pixel At(const rf::Picture& picture, int col, int rowFromTop) {
    const size_t i = (size_t(picture.height - 1 - rowFromTop) * size_t(picture.width) + size_t(col)) * 4;
    return {picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2], picture.rgba[i + 3]};
}

int Byte(float v) {
    return int(std::lround(v * 255.0f));
}

} // namespace

TEST(AppIcon, OpaqueBallOverTheThemeWithAMarginLaunchersMayCut) {
    constexpr int kSize = 96;
    const rf::Picture icon = app::DrawAppIcon(kSize, "Ocean");
    ASSERT_EQ(icon.width, kSize);
    ASSERT_EQ(icon.height, kSize);
    game::ThemeDescription ocean;
    for (const auto& family : game::StackCatalogLoader::LoadFile(content::DataFile("stacks.json")).families)
        for (const auto& theme : family.themes)
            if (theme.name == "Ocean") ocean = theme;

    int outside = 0, ballRed = 0;
    for (int row = 0; row < kSize; ++row) {
        // Sampled at the pixel's centre: row 0 gives 0.5 / 96, about 0.005, and row 95 about
        // 0.995, so neither end colour is reached exactly.
        const float t = (float(row) + 0.5f) / float(kSize);
        const int expect[3] = {
            Byte(ocean.backgroundTop.r + (ocean.backgroundBottom.r - ocean.backgroundTop.r) * t),
            Byte(ocean.backgroundTop.g + (ocean.backgroundBottom.g - ocean.backgroundTop.g) * t),
            Byte(ocean.backgroundTop.b + (ocean.backgroundBottom.b - ocean.backgroundTop.b) * t)};
        for (int col = 0; col < kSize; ++col) {
            const Pixel p = At(icon, col, row);
            ASSERT_EQ(p.a, 255) << "at " << col << "," << row;
            const float dx = (float(col) + 0.5f) / kSize - 0.5f, dy = (float(row) + 0.5f) / kSize - 0.5f;
            // The middle 80% is a circle of radius 0.40; the extra 0.01 is about one pixel at this
            // size.
            if (std::sqrt(dx * dx + dy * dy) > 0.41f) {
                ++outside;
                EXPECT_NEAR(p.r, expect[0], 1)
                    << "background only outside the middle, at " << col << "," << row;
                EXPECT_NEAR(p.g, expect[1], 1);
                EXPECT_NEAR(p.b, expect[2], 1);
            }
            if (p.r > 150 && p.g < 90 && p.b < 100) ++ballRed;
        }
    }
    // Guards against a loop that tested too little: the area outside the circle is about 47% of
    // 9216 pixels, well over the 2304 asked for.
    EXPECT_GT(outside, kSize * kSize / 4);
    EXPECT_GT(ballRed, kSize * kSize / 40) << "the first skin's red ball is the icon's subject";
}

TEST(AppIcon, AnUnknownThemeIsAnErrorNamingIt) {
    try {
        app::DrawAppIcon(32, "Nowhere");
        FAIL() << "drew an icon for a theme that does not exist";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("Nowhere"), std::string::npos) << error.what();
    }
}
