#include "content/Scenes.hpp"

#include "content/Effects.hpp"
#include "content/GameScene.hpp"
#include "content/IconArt.hpp"
#include "content/LoadingScene.hpp"
#include "content/ShopBuilder.hpp"
#include "content/Sounds.hpp"
#include "content/WarmUp.hpp"
#include "game/screens/FPSDisplay.hpp"
#include "game/screens/FrameRateManager.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/JsonFieldReader.hpp"
#include "platform/core/Log.hpp"
#include "platform/ui/Text.hpp"

#include <stdexcept>

namespace content {
namespace {

struct DisplaySettingsError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void ApplyDisplaySection(const std::filesystem::path& file, bool& frameTime) {
    const std::optional<std::string> text = rf::ReadWholeFile(file);
    if (!text) return; // no override file: nothing to change
    const rf::JsonFieldReader read(file.filename().string(),
                                   &rf::JsonFieldReader::RaiseAs<DisplaySettingsError>);
    try {
        const rf::JsonFieldReader::Json root = read.Parse(*text);
        if (!root.is_object()) return;
        const rf::JsonSection display = read.Section(root, "display");
        display.Known({"frameTime"});
        display.Flag("frameTime", frameTime);
    } catch (const DisplaySettingsError& error) {
        rf::Log::Error(std::string("settings: ") + error.what());
    }
}

} // namespace

bool FrameTimeSwitch(const std::filesystem::path& shipped, const std::filesystem::path& overrides) {
    bool frameTime = false;
    ApplyDisplaySection(shipped, frameTime);
    ApplyDisplaySection(overrides, frameTime);
    return frameTime;
}

void BuildFramePacing(rf::Scene& scene, const SceneOptions& options) {
    static const FramePacingValues values;
    rf::GameObject& pacing = scene.CreateObject("FrameRate");
    pacing.AddComponent<game::FrameRateManager>(
        game::FrameRateManagerDesc{.targetFrameRate = values.targetFrameRate});
    pacing.AddComponent<game::FPSDisplay>().SetEnabled(options.frameTimeOverlay);
}

std::vector<rf::SceneBuilder> GameSceneSteps(const SceneOptions& options) {
    // One step a frame behind the loading bar; each is made once, so a reload of the game
    // scene passes through them at once. The pictures and the shop's icons are painted a few
    // a step, and only for a backend that draws them (a headless run paints what it never
    // shows only for a screenshot).
    constexpr int kPictureSteps = 5, kIconSteps = 3;
    std::vector<rf::SceneBuilder> steps{
        // The stack catalogue first: broken content is reported before any art is made.
        [](rf::Scene&) { PrepareGameTemplates(); },
        // The sound effects and the music loop are synthesised on workers while the rest is
        // made (the scene's build takes the clips), from the step after the one that shares the
        // loading screen's first frame, which they would otherwise slow.
        [](rf::Scene&) {
            StartSounds();
            SkinCatalogue(); // the skins and their meshes
        },
        // Where no worker makes the sounds (the browser), they are made in a step of their own.
        [](rf::Scene&) {
            if (!SoundsOnWorkers()) Sounds();
        },
        [](rf::Scene& scene) {
            ScreenArt();
            if (DrawsPictures(scene.engine())) PaintEffectArt();
        },
    };
    for (int part = 0; part < kPictureSteps; ++part)
        steps.push_back([part](rf::Scene& scene) {
            if (DrawsPictures(scene.engine())) PaintShare(ScreenArt().All(), part, kPictureSteps);
        });
    for (int part = 0; part < kIconSteps; ++part)
        steps.push_back([part](rf::Scene& scene) {
            if (DrawsPictures(scene.engine())) PaintShare(ShopIcons(), part, kIconSteps);
        });
    steps.push_back([options](rf::Scene& scene) {
        BuildGameScene(scene);
        BuildFramePacing(scene, options);
    });
    steps.push_back([](rf::Scene& scene) { rf::BakeFontAtlases(scene); });
    return steps;
}

void RegisterScenes(rf::SceneManager& scenes, const SceneOptions& options) {
    scenes.Register(kLoadingSceneIndex, "Loading", [options](rf::Scene& scene) {
        BuildLoadingScene(scene);
        BuildFramePacing(scene, options);
    });
    scenes.Register(kGameSceneIndex, "Game", GameSceneSteps(options));
}

} // namespace content
