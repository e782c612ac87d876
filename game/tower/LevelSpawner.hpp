#pragma once
// Builds the whole tower of the current level when the game scene is created: picks a
// family and a theme, decides how many stacks the level has, chains them down a helix and
// puts the finish platform under the last ring. Also moves the player on to the next level.
#include "game/common/KeptRoom.hpp"
#include "game/skins/BallView.hpp"
#include "game/tower/StackList.hpp"
#include "platform/core/Core.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/ui/Image.hpp"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace game {

class BallSelector;
class StackManager;

// How many stacks a level asks for: hard ones (normalPattern) and easy ones (ezPattern).
struct LevelCounts {
    int number = 0; // stack budget, levels from 5 on
    int normalPattern = 0;
    int ezPattern = 0;
};
// Levels past kLargestTowerLevel build its tower: level 300's is 64 stacks (about 770 rings)
// and takes a few hundred milliseconds to build, while the tower grows without end with the
// level (level 10,000's would take seconds and half a gigabyte). The level shown is the stored one.
inline constexpr int kLargestTowerLevel = 300;
LevelCounts CountsForLevel(int level);
// The level after `level`, staying at the largest number a level can have.
int LevelAfter(int level);
// A requested count builds that many rounded down to an even number, and none below 2.
int StacksBuiltFor(int requested);

// What the scene authors on the level builder: the catalogues, the templates and materials it
// builds and tints the level from, and the ball and shop of the skin half.
struct LevelSpawnerDesc {
    std::shared_ptr<StackList> platformStackList{}; // its families' templates are made as drawn
    rf::Ref<rf::GameObject> _winPrefab{}; // template named WinPlatform; its touched part is tagged "Finish"
    rf::Ref<rf::Transform> stackParent{};
    std::shared_ptr<BallView> ballView{}; // the skin catalogue
    rf::Ref<BallSelector> ballSelector{}; // the skin shop
    rf::Ref<rf::Image> background{};
    std::shared_ptr<rf::Material> plateMaterial{}; // "_Tint" is the level colour
    std::shared_ptr<rf::Material> baseMaterial{}, particleMaterial{}, newPlaneMaterial{}, bgMaterial{};
    // The tower's column: it takes the theme's colour darkened to this share, so it stays
    // behind the rings and the interface.
    std::shared_ptr<rf::Material> poleMaterial{};
    float poleShade = 0.45f;
    rf::Ref<rf::Image> currentLevelImage{}, nextLevelImage{};
    rf::Ref<rf::MeshRenderer> playerMesh{};       // the ball; the mesh filter beside it takes the skin's mesh
    rf::Ref<rf::GameObject> playerLimbs{};        // the ball's limbs, shown for the skins that wear them
    std::shared_ptr<rf::Material> limbMaterial{}; // takes the worn skin's limb colour
    // Where each stack comes from: a copy of its template under the parent given, as
    // Instantiate makes one (the default), or one kept from an earlier level in that state;
    // active or not, the builder deactivates it at once.
    std::function<rf::GameObject&(const rf::GameObject& stackTemplate, rf::Transform* parent)> makeStack{};
    // The finish platform, a root of the scene, active: Instantiate makes one (the default), or
    // one kept from an earlier level in that state.
    std::function<rf::GameObject&(const rf::GameObject& finishTemplate)> makeFinish{};

    void VisitRefs(rf::RefVisitor& visit) {
        visit(_winPrefab);
        visit(stackParent);
        visit(ballSelector);
        visit(background);
        visit(currentLevelImage);
        visit(nextLevelImage);
        visit(playerMesh);
        visit(playerLimbs);
    }
};

class LevelSpawner : public rf::Behaviour<LevelSpawner>, private LevelSpawnerDesc {
public:
    explicit LevelSpawner(LevelSpawnerDesc desc = {}) : LevelSpawnerDesc(std::move(desc)) {}

    void Awake() override;
    void Update() override { BallLockState(); }
    void OnDestroy() override;
    void VisitRefs(rf::RefVisitor& visit) override {
        LevelSpawnerDesc::VisitRefs(visit);
        visit(_selectedEasyPlatforms);
        visit(_selectedHardPlatforms);
        visit(stackPlatforms);
        visit(_normalPlatforms);
        visit(_winPlatform);
    }

    // The shop's selection: wears the skin, reports the usage of the one left, stores the choice.
    void OnSelectBall(int id);
    // Stores the next level number and reloads the game scene.
    void IncreaseTheLevel();
    // Parks every created stack in the pool.
    void PoolingStack();

    // Read by the ball, the screens, the score keeper and the level analytics.
    using LevelSpawnerDesc::ballView;
    using LevelSpawnerDesc::plateMaterial;
    int _level = 1;
    int totalPlatforms = 0; // rings in the level

    // What the build made and drew, for tools and tests.
    const std::vector<rf::Ref<StackManager>>& Stacks() const { return stackPlatforms; }
    rf::GameObject* WinPlatform() const { return _winPlatform.Get(); }
    int SelectedFamily() const { return selectedFamily; }
    int SelectedTheme() const { return selectedTheme; }

private:
    void SetBallData();
    void LoadBallData();
    void BallLockState();
    void Wear(const Ball& skin);
    void LevelManagement();
    void ApplyLevelColour();
    void PlatformSelection();
    void SpawnPattern(const std::vector<rf::Ref<StackManager>>& templates, int requested);
    void CreateStack(const StackManager& stackTemplate);
    void ChainStacks();
    void SpawnWinPlatform();

    using StackRefs = std::vector<rf::Ref<StackManager>>;
    using EasyRoom = KeptRoom<struct SpawnerEasyStacks, StackRefs>;
    using HardRoom = KeptRoom<struct SpawnerHardStacks, StackRefs>;
    using BuiltRoom = KeptRoom<struct SpawnerBuiltStacks, StackRefs>;
    // `length` empty places, in the room a level builder that went left.
    template <class Room>
    static StackRefs EmptyPlaces(size_t length) {
        StackRefs places = Room::Take();
        places.resize(length);
        return places;
    }

    StackRefs _selectedEasyPlatforms = EmptyPlaces<EasyRoom>(10);
    StackRefs _selectedHardPlatforms = EmptyPlaces<HardRoom>(11);
    StackRefs stackPlatforms = BuiltRoom::Take(); // top to bottom
    rf::Ref<rf::GameObject> _normalPlatforms;     // the stack created last
    rf::Ref<rf::GameObject> _winPlatform;
    [[maybe_unused]] int _platformAddition = 7; // authored default; nothing depends on it
    int number = 0;                             // stack budget of levels from 5 on
    int normalPattern = 0;
    int ezPattern = 0;
    int selectedFamily = -1;
    int selectedTheme = -1;
};

} // namespace game
