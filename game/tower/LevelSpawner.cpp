/*
 * Turns the stored level number and skin choice into a playable scene: a dressed ball, a column of
 * ring stacks and a finish below them. Awake runs the whole build, skin first and then
 * LevelManagement, where the drawn family fills two template lists, SpawnPattern makes stacks from
 * them into stackPlatforms, and ChainStacks places those. Each step reads members the previous one
 * filled, so the order matters. Later, shop taps arrive through OnSelectBall and skin locks are
 * checked on every update, while the preferences carry level and choice across scene loads.
 */
#include "game/tower/LevelSpawner.hpp"

#include "game/common/PoolTags.hpp"
#include "game/common/PrefKeys.hpp"
#include "game/common/SceneIndex.hpp"
#include "game/common/StoredCounts.hpp"
#include "game/play/ScoreHandler.hpp"
#include "game/pool/Pooler.hpp"
#include "game/services/GameFirebase.hpp"
#include "game/services/ShowLogFireBase.hpp"
#include "game/skins/BallSelector.hpp"
#include "game/tower/StackManager.hpp"
#include "platform/render/Light.hpp"
#include "platform/ui/Sprite.hpp"

#include <algorithm>

namespace game {

// Level 5 gives number 65, one hard stack and (65 - 4) / 15 = 4 easy ones; SpawnPattern then
// rounds each count down to even, so 4 easy and no hard stacks are built.
LevelCounts CountsForLevel(int level) {
    LevelCounts counts;
    if (level <= 4) {
        counts.normalPattern = 0;
        counts.ezPattern = 4;
        return counts;
    }
    const int L = std::min(level, kLargestTowerLevel);
    counts.number = 3 * L + 50;
    // Each division drops its fraction separately, so merging the terms changes the result. The
    // sum may be negative: level 300 gives 1 - 29 - 30 + 49 = -9, which builds no hard stacks and
    // lifts the easy count to (950 + 36) / 15 = 65.
    counts.normalPattern = 1 - (L - 5) / 10 + (-L) / 10 + (L - 5) / 6;
    counts.ezPattern = (counts.number - 4 * counts.normalPattern) / 15;
    return counts;
}

int LevelAfter(int level) {
    return SaturatingAdd(level, 1);
}

// Must agree with the loop in SpawnPattern: 5 gives 4, while 1 and negative requests give 0.
int StacksBuiltFor(int requested) {
    return requested >= 2 ? 2 * (requested / 2) : 0;
}

void LevelSpawner::Awake() {
    // The callback holds a Ref and tests it, so a tap arriving after this builder is gone does
    // nothing.
    if (ballSelector)
        ballSelector->onSelectBall = [self = rf::Ref<LevelSpawner>(this)](int id) {
            if (self) self->OnSelectBall(id);
        };
    // Repairs the stored choice before LoadBallData reads it.
    SetBallData();
    LoadBallData();
    LevelManagement();
}

// Hands the three lists to their rooms, where the next builder's member initialisers take them.
void LevelSpawner::OnDestroy() {
    EasyRoom::Give(_selectedEasyPlatforms);
    HardRoom::Give(_selectedHardPlatforms);
    BuiltRoom::Give(stackPlatforms);
}

void LevelSpawner::SetBallData() {
    if (!rf::Prefs::HasKey(kBallIdPref)) {
        rf::Prefs::SetInt(kBallIdPref, 0);
        return;
    }
    // A stored choice with no record wears skin 0 (WornIndex warns); store that, so every
    // reader of the choice agrees on the skin worn.
    const int stored = rf::Prefs::GetInt(kBallIdPref, 0);
    // An empty catalogue is excluded because WornIndex returns -1 for it, which would differ from
    // the stored choice and overwrite it with 0.
    if (ballView && !ballView->listData.empty() && ballView->WornIndex(stored) != stored)
        rf::Prefs::SetInt(kBallIdPref, 0);
}

void LevelSpawner::LoadBallData() {
    if (!ballView) return;
    const int worn = ballView->WornIndex(rf::Prefs::GetInt(kBallIdPref, 0));
    if (worn >= 0) Wear(ballView->listData[size_t(worn)]);
}

void LevelSpawner::Wear(const Ball& skin) {
    if (playerLimbs && playerLimbs->activeSelf() != skin.limbs.has_value())
        playerLimbs->SetActive(skin.limbs.has_value());
    // A skin without limbs leaves the material's last colour alone, since the limbs are hidden
    // then.
    if (limbMaterial && skin.limbs) limbMaterial->SetColor(*skin.limbs);
    if (!playerMesh) return;
    if (auto* filter = playerMesh->GetComponent<rf::MeshFilter>()) filter->SetMesh(skin.mesh);
    playerMesh->SetSharedMaterial(skin.material);
}

// Runs on every Update and only ever clears locks, so a skin stays unlocked even if the stored
// score drops later. Advert skins are not touched here.
void LevelSpawner::BallLockState() {
    if (!ballView) return;
    const int currentScore = rf::Prefs::GetInt(kCurrentScorePref, 0);
    const int level = rf::Prefs::GetInt(kLevelPref, 0);
    for (Ball& skin : ballView->listData) {
        if (skin.unlockType == UnlockType::Score && currentScore >= skin.unlockCondition)
            skin.isLocked = false;
        if (skin.unlockType == UnlockType::Level && level >= skin.unlockCondition) skin.isLocked = false;
    }
}

// An id without a record changes nothing. Choosing the skin already stored wears it again but
// reports no usage.
void LevelSpawner::OnSelectBall(int id) {
    if (!ballView) return;
    const Ball* chosen = ballView->GetCellDataById(id);
    if (!chosen) return;
    Wear(*chosen);
    // The old choice must be read before the new one is stored below, as the usage belongs to the
    // skin being left. With 3 uses on its record and 2 in the score keeper, the event reports 5
    // and the keeper restarts from 0.
    const int previousId = rf::Prefs::GetInt(kBallIdPref, 0);
    if (previousId != chosen->id) {
        ScoreHandler* keeper = ScoreHandler::instance.Get();
        if (Ball* previous = ballView->GetCellDataById(previousId)) {
            previous->skinCount += keeper ? keeper->skinCount : 0;
            GameFirebase::SendEvent("pic_skin", {"id_skin", std::to_string(previous->id), "number_uses",
                                                 std::to_string(previous->skinCount)});
        }
        if (keeper) keeper->skinCount = 0;
        if (ShowLogFireBase* analytics = ShowLogFireBase::Instance()) analytics->PickSkin();
    }
    rf::Prefs::SetInt(kBallIdPref, id);
}

void LevelSpawner::LevelManagement() {
    ApplyLevelColour();
    _level = rf::Prefs::GetInt(kLevelPref, 1);
    // Fills the template lists that both SpawnPattern calls draw from.
    PlatformSelection();

    const LevelCounts counts = CountsForLevel(_level);
    number = counts.number;
    normalPattern = counts.normalPattern;
    ezPattern = counts.ezPattern;
    // At most the requested counts are built: room for them at once, not grown stack by stack.
    stackPlatforms.reserve(stackPlatforms.size() + size_t(std::max(0, ezPattern)) +
                           size_t(std::max(0, normalPattern)));
    // Easy stacks are created first, so they form the top of the tower and the hard ones follow
    // below.
    SpawnPattern(_selectedEasyPlatforms, ezPattern);
    SpawnPattern(_selectedHardPlatforms, normalPattern);

    for (auto& stack : stackPlatforms)
        if (stack) totalPlatforms += int(stack->platformArray.size());
    // The stacks are still inactive while they are placed; the loop after this switches them on.
    ChainStacks();
    for (auto& stack : stackPlatforms)
        if (stack && !stack->gameObject().activeSelf()) stack->gameObject().SetActive(true);
    // Comes after chaining because the finish is placed from the last stack's final position.
    SpawnWinPlatform();
}

void LevelSpawner::ApplyLevelColour() {
    if (!plateMaterial) return;
    const rf::Color tint = plateMaterial->GetColor(rf::Material::kTint);
    if (baseMaterial)
        baseMaterial->SetColor(rf::Color{tint.r + 0.5f, tint.g + 0.5f, tint.b + 0.5f, tint.a + 1.0f});
    if (newPlaneMaterial) newPlaneMaterial->SetColor(rf::Material::kTint, tint);
    if (particleMaterial) particleMaterial->SetColor(tint);
    if (currentLevelImage) currentLevelImage->color = tint;
    if (nextLevelImage) nextLevelImage->color = tint;
}

// An early return leaves the lists with their empty places, and SpawnPattern creates nothing from
// an empty place.
void LevelSpawner::PlatformSelection() {
    if (!platformStackList || platformStackList->stackList.empty()) return;
    const int familyCount = int(platformStackList->stackList.size());
    selectedFamily = rf::Random::Range(0, familyCount - 1);
    const StackObject& family = platformStackList->Family(size_t(selectedFamily));
    if (family.colorAndBG.empty()) return;
    selectedTheme = rf::Random::Range(0, int(family.colorAndBG.size()) - 1);
    const ColorAndBG& theme = family.colorAndBG[size_t(selectedTheme)];
    if (background && theme.background) background->sprite = rf::Sprite::FromTexture(theme.background);
    // The picture also fills the screen behind the tower, drawn before the 3D passes.
    if (theme.background) rf::RenderSettings::SetBackground(theme.background);
    if (poleMaterial && theme.material) {
        const rf::Color part = theme.material->GetColor(rf::Material::kTint);
        poleMaterial->SetColor(rf::Color{part.r * poleShade, part.g * poleShade, part.b * poleShade, 1.0f});
    }

    // The theme is put on the templates themselves, before any stack is made from them.
    _selectedEasyPlatforms = family.easyStack;
    _selectedHardPlatforms = family.hardStack;
    for (auto& stack : _selectedEasyPlatforms)
        if (stack) stack->SetRandomPlatform(theme.material);
    for (auto& stack : _selectedHardPlatforms)
        if (stack) stack->SetRandomPlatform(theme.material);
}

// A request of 5 sets the bound to -2, so i takes 0, -0.5, -1 and -1.5: four stacks. A request of
// 1 or less never enters the loop. A pick that hits an empty template uses up its turn.
void LevelSpawner::SpawnPattern(const std::vector<rf::Ref<StackManager>>& templates, int requested) {
    if (templates.empty()) return;
    // A half-step float counter, as authored: builds the request rounded down to an even count.
    for (float i = 0.0f; i > float(-requested / 2); i -= 0.5f) {
        const int pick = rf::Random::Range(0, int(templates.size()) - 1);
        if (const StackManager* stackTemplate = templates[size_t(pick)].Get()) CreateStack(*stackTemplate);
    }
}

void LevelSpawner::CreateStack(const StackManager& stackTemplate) {
    rf::GameObject& stack = makeStack ? makeStack(stackTemplate.gameObject(), stackParent.Get())
                                      : rf::Instantiate(stackTemplate.gameObject(), stackParent.Get(), false);
    // Stays inactive until LevelManagement has chained the whole tower.
    stack.SetActive(false);
    _normalPlatforms = &stack;
    auto* manager = stack.GetComponent<StackManager>();
    if (!manager) return;
    manager->InitPlatforms();
    manager->SetPlatformRotation();
    stackPlatforms.emplace_back(manager);
}

// Works from the top down, because each stack hangs from the last ring of the one above, which
// must already be in place. The first stack keeps the position it was created with.
void LevelSpawner::ChainStacks() {
    const int lastSides = _normalPlatforms ? _normalPlatforms->GetComponent<StackManager>()->sideNumber : 0;
    for (size_t j = 1; j < stackPlatforms.size(); ++j) {
        StackManager* above = stackPlatforms[j - 1].Get();
        StackManager* stack = stackPlatforms[j].Get();
        if (!above || !stack) continue;
        stack->transform().SetPosition(rf::Vec3(0, above->LastPlatformPosition() - kRingSpacing, 0));
        float yaw = above->LastPlatformRotation() - kRingTwist;
        // From level 6 a random number of whole side steps is added; with 4 sides the extra turn
        // is a multiple of 90 degrees. The side count comes from the stack created last and serves
        // the whole tower.
        if (_level >= 6 && lastSides > 0) yaw += float(rf::Random::Range(0, 2) * (360 / lastSides));
        stack->transform().SetRotation(rf::EulerToQuat(rf::Vec3(0, yaw, 0)));
    }
}

void LevelSpawner::SpawnWinPlatform() {
    if (!_winPrefab) return;
    rf::GameObject& finish = makeFinish ? makeFinish(*_winPrefab) : rf::Instantiate(*_winPrefab);
    _winPlatform = &finish;
    // Without a last stack the finish sits one ring spacing below the origin.
    const float lastY = stackPlatforms.empty() || !stackPlatforms.back()
                            ? 0.0f
                            : stackPlatforms.back()->LastPlatformPosition();
    finish.transform().SetPosition(rf::Vec3(0, lastY - kRingSpacing, 0));
}

void LevelSpawner::IncreaseTheLevel() {
    // Stored before the load, because the reloaded scene's builder reads its level from this
    // preference.
    rf::Prefs::SetInt(kLevelPref, LevelAfter(rf::Prefs::GetInt(kLevelPref, 0)));
    rf::Scenes().LoadScene(kGameSceneIndex);
}

void LevelSpawner::PoolingStack() {
    for (auto& stack : stackPlatforms)
        if (stack) Pooler::AddPlatformToPool(kStackPoolTag, stack->gameObject());
}

} // namespace game
