// The loading screen's pictures painted on a worker thread while the loading scene is built on
// the frame thread, as the window's runner does at start-up. Also run under the thread sanitizer.
#include "content/LoadingScene.hpp"
#include "content/Scenes.hpp"
#include "platform/ui/Image.hpp"
#include "support/EngineHarness.hpp"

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

} // namespace
