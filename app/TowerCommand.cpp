/*
 * Builds one level's tower without a window and prints what was built as a single JSON line. The
 * level goes into an in-memory store, the game scene is loaded and one frame is run, after which
 * the level builder found in the scene is read stack by stack. Each ring is reduced to a height, a
 * yaw and a string of part codes, so two towers can be compared as text.
 */
#include "app/TowerCommand.hpp"

#include "app/Session.hpp"
#include "content/GameScene.hpp"
#include "content/Scenes.hpp"
#include "game/common/PrefKeys.hpp"
#include "game/tower/LevelSpawner.hpp"
#include "game/tower/NewPlatformController.hpp"
#include "game/tower/PlatformPartController.hpp"
#include "game/tower/StackManager.hpp"
#include "platform/fx/FxModule.hpp"
#include "platform/physics/PhysicsModule.hpp"
#include "platform/tween/Tween.hpp"

#include <iostream>
#include <nlohmann/json.hpp>

namespace app {
namespace {

// One character per sector: 0 bad, 1 good, other codes as they are, '.' a gap.
std::string KindCodes(const rf::GameObject& ring, int sides) {
    // Every sector starts as a gap, so sectors without a part, or a ring without a controller,
    // need no further handling. A negative side count gives an empty string.
    std::string codes(size_t(std::max(sides, 0)), '.');
    const auto* controller = ring.GetComponent<game::NewPlatformController>();
    if (!controller) return codes;
    const game::NewPlatformControllerDesc& kinds = controller->desc();
    // The parts and their codes are parallel lists; the walk stops at the shorter one.
    for (size_t i = 0; i < kinds._platforms.size() && i < kinds.platformsPartType.size(); ++i) {
        const auto* part = kinds._platforms[i].Get();
        if (!part) continue;
        const std::string& name = part->gameObject().name(); // "Part<sector>"
        // The sector comes from the name, not the list position: "Part12" is sector 12 wherever it
        // is listed. A name of four characters or fewer falls back to the list index.
        const int sector = name.size() > 4 ? std::atoi(name.c_str() + 4) : int(i);
        // Sectors outside the ring are dropped. With 8 sides, code 1 on "Part3" gives "...1....".
        // The remainder keeps one character per sector, so code 12 shows as 2.
        if (sector >= 0 && sector < sides)
            codes[size_t(sector)] = char('0' + kinds.platformsPartType[i] % 10);
    }
    return codes;
}

float Round(float value) {
    return std::round(value * 1000.0f) / 1000.0f;
}

} // namespace

int RunTowerCommand(const Options& options, std::ostream& out) {
    // The inspector must not change the player's progress: it builds from a store of its own.
    Session session(options, ClockKind::Manual, PrefsKind::Memory);
    rf::Engine& engine = session.engine();
    rf::PhysicsModule physics;
    rf::FxModule fx;
    rf::TweenModule tweens; // the screens start their tweens while the tower is built
    engine.AddModule(&physics);
    engine.AddModule(&fx);
    engine.AddModule(&tweens);
    // Stored before the frame that builds the tower, so the level is in place when the scene comes
    // up.
    rf::Prefs::SetInt(game::kLevelPref, options.level);
    content::RegisterScenes(engine.scenes());
    if (!engine.scenes().IsRegistered(content::kGameSceneIndex))
        engine.scenes().Register(content::kGameSceneIndex, "Game", content::BuildGameScene);
    // Straight to the game scene: the inspector wants one level's tower, built in one frame;
    // a loading screen would only add frames nobody sees.
    engine.scenes().LoadScene(content::kGameSceneIndex);
    session.manualClock()->Advance(1.0 / 60.0);
    // The requested scene is brought in during this frame, so the level builder can be looked up
    // only after it.
    engine.Frame();

    auto* spawner = engine.FindObjectOfType<game::LevelSpawner>();
    if (!spawner) {
        std::cerr << "ringfall tower: the game scene has no level builder\n";
        return 1;
    }
    nlohmann::json stacks = nlohmann::json::array(), rings = nlohmann::json::array();
    for (const auto& stack : spawner->Stacks()) {
        if (!stack) continue;
        std::string name = stack->gameObject().name();
        // Cuts the name from the clone mark onwards, leaving the name of the template the stack
        // was copied from.
        if (const auto at = name.find("(Clone)"); at != std::string::npos) name.erase(at);
        stacks.push_back({{"template", name},
                          {"sideNumber", stack->sideNumber},
                          {"rings", stack->platformArray.size()},
                          {"y", Round(stack->transform().position().y)},
                          {"yaw", Round(stack->transform().eulerAngles().y)}});
        // Rings of all stacks go into one flat list in stack order; each stack's ring count tells
        // where the next stack's rings begin.
        for (const auto& ring : stack->platformArray)
            rings.push_back({{"y", Round(ring->transform().position().y)},
                             {"yaw", Round(ring->transform().eulerAngles().y)},
                             {"kinds", KindCodes(*ring, stack->sideNumber)}});
    }
    // Without a finish platform the report gives a height of 0, the same as for one standing at 0.
    const rf::GameObject* finish = spawner->WinPlatform();
    nlohmann::json report = {{"level", spawner->_level},
                             {"seed", session.seed()},
                             {"family", spawner->SelectedFamily()},
                             {"theme", spawner->SelectedTheme()},
                             {"stacks", stacks},
                             {"rings", rings},
                             {"totalPlatforms", spawner->totalPlatforms},
                             {"finishY", finish ? Round(finish->transform().position().y) : 0.0f}};
    out << report.dump() << "\n";
    return 0;
}

int RunTowerCommand(const Options& options) {
    return RunTowerCommand(options, std::cout);
}

} // namespace app
