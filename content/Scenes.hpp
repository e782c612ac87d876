#pragma once
// The game's scenes by build index, built in code. Every run starts on the loading scene,
// which loads the game scene behind its bar.
#include "game/common/SceneIndex.hpp"
#include "platform/core/SceneManager.hpp"

#include <filesystem>

namespace content {

inline constexpr int kLoadingSceneIndex = 0;
// The game loads its scene by this index; the registration below puts the game scene there.
using game::kGameSceneIndex;

// What a run chooses about its scenes.
struct SceneOptions {
    bool frameTimeOverlay = false; // the frame-time readout over both scenes
};

// The "display" section of the settings files, {"display": {"frameTime": true}}: the shipped
// file, then the override. A faulty field is logged (file and field) and changes nothing.
bool FrameTimeSwitch(const std::filesystem::path& shipped, const std::filesystem::path& overrides);

// Authored values of the frame pacing each scene carries.
struct FramePacingValues {
    float targetFrameRate = 150.0f;
};

void RegisterScenes(rf::SceneManager& scenes, const SceneOptions& options = {});

// The steps that load the game scene, in order: the art, sounds and templates it needs made
// once, the scene itself (with its frame pacing), then the font atlases its texts draw with.
std::vector<rf::SceneBuilder> GameSceneSteps(const SceneOptions& options);

// The pacer and the (possibly disabled) frame-time overlay of a scene.
void BuildFramePacing(rf::Scene& scene, const SceneOptions& options);

} // namespace content
