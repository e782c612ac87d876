// The loading screen's pictures and text atlases painted on a worker thread while the loading
// scene is built on the frame thread, as the window's runner does at start-up. Also run under
// the thread sanitizer.
#include "content/LoadingScene.hpp"
#include "content/Scenes.hpp"
#include "platform/render/Screen.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"
#include "support/EngineHarness.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

TEST(LoadingArtThreads, PaintedOnAWorkerWhileTheSceneIsBuiltEveryPictureIsReadyAndWhole) {
    rftest::EngineHarness h;
    h.engine.scenes().Register(content::kLoadingSceneIndex, "Loading", content::BuildLoadingScene);
    std::thread painter(content::PaintLoadingArt);
    h.engine.LoadStartScene(content::kLoadingSceneIndex);
    painter.join();

    std::vector<rf::Image*> images;
    for (rf::Transform* root : h.scene().roots()) root->gameObject().GetComponentsInChildren(images, true);
    size_t pictures = 0;
    for (const rf::Image* image : images) {
        if (!image->sprite || !image->sprite->texture) continue;
        const rf::Texture& texture = *image->sprite->texture;
        ++pictures;
        EXPECT_TRUE(texture.painted()) << image->gameObject().name();
        EXPECT_EQ(texture.pixels().size(),
                  size_t(texture.width()) * size_t(texture.height()) * size_t(texture.bytesPerPixel()))
            << image->gameObject().name();
    }
    // The background, the emblem, and the bar's track and fill.
    EXPECT_GE(pictures, 4u);
}

// The atlases painted ahead must be the very ones the screen's texts draw with, on a phone, a
// tall phone, a tablet and landscape windows (where the canvas matches the other side).
TEST(LoadingArtThreads, TheTextAtlasesPaintedOnAWorkerAreTheOnesTheLoadingScreenDrawsWith) {
    const std::vector<rf::Vec2> screens{{540, 960}, {1080, 2400}, {1536, 2048}, {1920, 1080}, {800, 600}};
    for (const rf::Vec2 screen : screens) {
        SCOPED_TRACE(testing::Message() << screen.x << " x " << screen.y);
        rftest::EngineHarness h;
        rf::Screen::SetSize(int(screen.x), int(screen.y));
        h.engine.scenes().Register(content::kLoadingSceneIndex, "Loading", content::BuildLoadingScene);
        std::vector<const rf::FontAtlas*> painted;
        std::thread painter([&] { painted = content::PaintLoadingText(screen); });
        h.engine.LoadStartScene(content::kLoadingSceneIndex);
        painter.join();

        std::vector<rf::Text*> texts;
        for (rf::Transform* root : h.scene().roots()) root->gameObject().GetComponentsInChildren(texts, true);
        ASSERT_EQ(texts.size(), 2u) << "the title and the word under the bar";
        for (const rf::Text* text : texts) {
            const rf::Canvas* canvas = text->transform().root().gameObject().GetComponent<rf::Canvas>();
            ASSERT_NE(canvas, nullptr);
            const rf::FontAtlas* drawnWith =
                rf::FontAtlas::Get(text->fontStyle, float(text->fontSize) * canvas->ScaleFactor(screen),
                                   rf::FontAtlas::GlyphsFor(text->text));
            ASSERT_NE(drawnWith, nullptr);
            EXPECT_NE(std::find(painted.begin(), painted.end(), drawnWith), painted.end()) << text->text;
            EXPECT_TRUE(drawnWith->texture()->painted()) << text->text;
        }
    }
    rf::Screen::ResetToDefaults();
}

} // namespace
