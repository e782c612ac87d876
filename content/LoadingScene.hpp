#pragma once
// The loading scene (build index 0), the first thing every run shows: the game's title over a
// small painted tower, and a bar that fills while the game scene is prepared and built behind
// it. It also starts the attribution service, once per run.
#include "platform/core/Core.hpp"
#include "platform/ui/Font.hpp"

#include <vector>

namespace content {

// Authored values of the loading screen on the 1080 x 1920 canvas.
struct LoadingSceneValues {
    rf::Color backgroundTop{0.33f, 0.77f, 0.84f, 1.0f};
    rf::Color backgroundBottom{0.05f, 0.15f, 0.27f, 1.0f};
    rf::Vec2 emblemSize{420, 500};
    float emblemY = 180;
    float titleY = -330; // from the top
    int titleSize = 176;
    int loadingTextSize = 48;
    rf::Vec2 barSize{760, 56};
    float barY = 420; // from the bottom
    float barInset = 8;
    // Attribution: results are logged; the key and app id come from the settings file.
    bool attributionDebug = false;
    bool getConversionData = true;
};

const LoadingSceneValues& LoadingValues();

// Fills the loading scene: its own pictures are small and painted here, so the screen shows
// at once.
void BuildLoadingScene(rf::Scene& scene);

// Paints the loading screen's pictures now, once per process; safe on another thread, so a
// window's runner can have them ready while the window opens. The scene waits for them if
// they are not done when it is built.
void PaintLoadingArt();
// Bakes and paints the font atlases of the loading screen's texts as they are drawn on a
// screen of this size, and gives them; safe on another thread as the pictures are, so the
// first frame that draws them does not.
std::vector<const rf::FontAtlas*> PaintLoadingText(rf::Vec2 screen);

} // namespace content
