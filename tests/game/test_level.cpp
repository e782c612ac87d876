// The level builder: the count rules, the chained tower of the real game scene, the level key.
#include "PlayFixture.hpp"
#include "game/common/PrefKeys.hpp"
#include "game/play/ScoreHandler.hpp"
#include "game/screens/GameUI.hpp"
#include "game/services/ShowLogFireBase.hpp"
#include "game/tower/LevelSpawner.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"

#include <climits>
#include <cmath>

namespace {

using playtest::PlayFixture;

// The expected values are worked out here separately from the builder. Levels up to 4 are fixed at
// four easy patterns and no normal one; the formula starts at 5.
TEST(LevelCounts, FollowTheFormulaForLevelsOneToHundred) {
    for (int level = 1; level <= 100; ++level) {
        const game::LevelCounts counts = game::CountsForLevel(level);
        if (level <= 4) {
            EXPECT_EQ(counts.ezPattern, 4);
            EXPECT_EQ(counts.normalPattern, 0);
            continue;
        }
        const int number = 3 * level + 50;
        // Each division cuts toward zero, also for the negative term: at level 52 the sum is 1 - 4
        // - 5 + 7 = -1. The number is then 206, and the easy count is (206 + 4) / 15 = 14.
        // Rounding down instead would make the third term -6 and change the result.
        const int normal = 1 - (level - 5) / 10 + (-level) / 10 + (level - 5) / 6;
        EXPECT_EQ(counts.normalPattern, normal) << level;
        EXPECT_EQ(counts.ezPattern, (number - 4 * normal) / 15) << level;
        EXPECT_LE(counts.normalPattern, 1) << level;
        if (level >= 30) {
            EXPECT_LE(counts.normalPattern, 0) << level;
        }
        // A negative normal count is an expected result at these levels, and it raises the easy
        // count. Clamping it to zero would change the towers.
        if (level >= 60) {
            EXPECT_LT(counts.normalPattern, 0) << level;
        }
    }
    struct Row {
        int level, normal, easy, built;
    };
    for (const Row& row : {Row{15, 0, 6, 6}, Row{25, 0, 8, 8}, Row{34, 0, 10, 10}, Row{52, -1, 14, 14},
                           Row{53, 0, 13, 12}, Row{54, 0, 14, 14}, Row{100, -3, 24, 24}}) {
        const game::LevelCounts counts = game::CountsForLevel(row.level);
        EXPECT_EQ(counts.normalPattern, row.normal) << row.level;
        EXPECT_EQ(counts.ezPattern, row.easy) << row.level;
        EXPECT_EQ(game::StacksBuiltFor(counts.ezPattern), row.built) << row.level;
    }
    // Stacks are built in pairs, so an odd count loses one: 13 gives 12, 5 gives 4 and 1 gives
    // none. Negative counts give none as well.
    EXPECT_EQ(game::StacksBuiltFor(5), 4);
    EXPECT_EQ(game::StacksBuiltFor(1), 0);
    EXPECT_EQ(game::StacksBuiltFor(-3), 0);
}

struct Built {
    int stacks = 0;
    int total = 0;
};

// Checks the chaining of every ring of the built tower and returns what was built.
Built CheckTower(int level) {
    playtest::PlayWorld world;
    // Has to be stored before the scene is loaded, because the tower is built from it during the
    // load.
    rf::Prefs::SetInt(game::kLevelPref, level);
    world.LoadGameScene();
    auto* spawner = rf::FindObjectOfType<game::LevelSpawner>();
    EXPECT_NE(spawner, nullptr);
    // A plain return, since the ASSERT macros can only be used in functions that return void. The
    // empty result then fails the caller's stack count.
    if (!spawner) return {};
    EXPECT_EQ(spawner->_level, level);
    int total = 0;
    // The rings of all stacks in one row from top to bottom, so the checks below also cover the
    // step from one stack to the next.
    std::vector<rf::Transform*> rings;
    for (auto& stack : spawner->Stacks()) {
        EXPECT_TRUE(stack->gameObject().activeSelf());
        total += int(stack->platformArray.size());
        for (auto& ring : stack->platformArray) rings.push_back(&ring->transform());
    }
    EXPECT_EQ(total, spawner->totalPlatforms);
    // Written as i + 1 < size because size() - 1 would wrap round to a huge number for an empty
    // tower.
    for (size_t i = 0; i + 1 < rings.size(); ++i) {
        EXPECT_NEAR(rings[i]->position().y - rings[i + 1]->position().y, 0.5f, 1e-3f)
            << level << " ring " << i;
        // The 0.01 added before the wrap and taken off after it keeps a turn that is a hair below
        // zero near zero. Without it, -0.001 would come out as 359.999.
        const float turn =
            rf::Wrap360(rings[i]->eulerAngles().y - rings[i + 1]->eulerAngles().y + 0.01f) - 0.01f;
        if (level < 6) {
            EXPECT_NEAR(turn, 5.0f, 0.05f) << level << " ring " << i;
        } else {
            const int sides = spawner->Stacks().back()->sideNumber;
            const float sector = float(360 / sides);
            // With 8 sides a sector is 45 degrees. A ring set one sector on has a turn of 5 - 45 =
            // -40, wrapped to 320; then 5 - 320 = -315 wraps to 45, which is one sector.
            const float jump = rf::Wrap360(5.0f - turn + 0.01f) - 0.01f; // whole sectors forward
            const float sectors = jump / sector;
            EXPECT_NEAR(sectors, std::round(sectors), 0.01f) << level << " ring " << i;
            EXPECT_LE(std::round(sectors), 2.0f);
        }
    }
    rf::GameObject* finish = rf::GameObject::Find("WinPlatform(Clone)");
    EXPECT_NE(finish, nullptr);
    if (finish && !rings.empty()) {
        EXPECT_TRUE(finish->CompareTag("Finish"));
        EXPECT_NEAR(finish->transform().position().y, rings.back()->position().y - 0.5f, 1e-3f);
    }
    game::Player* player = rf::FindObjectOfType<game::Player>();
    // The -1 stands in for a missing player, so the comparison fails with a message and no null
    // pointer is followed.
    EXPECT_EQ(player ? player->TotalPlatforms() : -1, total);
    return {int(spawner->Stacks().size()), total};
}

TEST(LevelBuild, GameSceneChainsTheTowerForEachLevel) {
    // The levels lie on both sides of the rules: 4 and 5 for the counts, 5 and 6 for the turn
    // between rings. At 53 an odd count is cut to an even one, and at 100 the normal count is
    // negative.
    for (int level : {1, 4, 5, 6, 15, 53, 100}) {
        const Built built = CheckTower(level);
        EXPECT_EQ(built.stacks, game::StacksBuiltFor(game::CountsForLevel(level).ezPattern)) << level;
    }
}

TEST_F(PlayFixture, FreshInstallStoresLevelOneSoTheNextLevelIsTwo) {
    ASSERT_FALSE(rf::Prefs::HasKey(game::kLevelPref));
    LoadGameScene();
    // The default of 0 tells a stored level one from one that is merely assumed when the key is
    // missing. If it were not stored, raising the level could not be relied on to give 2.
    EXPECT_EQ(rf::Prefs::GetInt(game::kLevelPref, 0), 1);
    rf::FindObjectOfType<game::LevelSpawner>()->IncreaseTheLevel();
    Step();
    EXPECT_EQ(rf::Prefs::GetInt(game::kLevelPref, 0), 2);
    // Looked up again after the step and not kept from before, so the check does not depend on the
    // old spawner still being there.
    EXPECT_EQ(rf::FindObjectOfType<game::LevelSpawner>()->_level, 2);
}

TEST_F(PlayFixture, BounceWithoutASplashPoolStillBounces) {
    // No "splash" pool: the pool hands out nothing and the bounce goes on without a splash.
    MakeTower({std::vector<uint8_t>(8, 1)});
    game::Player& player = MakeBall({0, 0.6f, -1.3f});
    Step();
    const rf::Rigidbody& body = *player.GetComponent<rf::Rigidbody>();
    // Gravity only pulls the ball down, so an upward speed above 1 shows that it has hit the ring
    // and bounced.
    ASSERT_TRUE(StepUntil([&] { return body.velocity().y > 1.0f; }, 120));
    std::vector<rf::ParticleSystem*> splashes;
    harness.engine.FindObjectsOfType(splashes);
    EXPECT_TRUE(splashes.empty());
}

// Stored numbers are whatever the file held: the tower stops growing at the largest one, the
// number shown stays the stored one, and nothing added to a stored count overflows.
TEST(StoredNumbers, LevelsPastTheLargestTowerBuildItAndShowTheStoredNumber) {
    const game::LevelCounts largest = game::CountsForLevel(game::kLargestTowerLevel);
    // From 715827866 on, 3 * level + 50 no longer fits an int: it would be 2147483648, one more
    // than INT_MAX. The level has to be limited before the formula is applied, not after.
    for (int level : {game::kLargestTowerLevel + 1, 5000, 715827866, INT_MAX}) {
        const game::LevelCounts counts = game::CountsForLevel(level);
        EXPECT_EQ(counts.number, largest.number) << level;
        EXPECT_EQ(counts.ezPattern, largest.ezPattern) << level;
        EXPECT_EQ(counts.normalPattern, largest.normalPattern) << level;
    }
    EXPECT_EQ(game::LevelAfter(41), 42);
    EXPECT_EQ(game::LevelAfter(INT_MAX), INT_MAX);

    // The tower uses the limited level while the badge and the store use the stored one, so all
    // three are checked. At INT_MAX the next level is the same level, since one more would
    // overflow.
    struct Row {
        int stored;
        const char* nextShown; // the badge beside the progress bar
        int storedNext;        // after the next-level button
    };
    for (const Row& row : {Row{game::kLargestTowerLevel + 1, "302", 302},
                           Row{715827866, "715827867", 715827867}, Row{INT_MAX, "2147483647", INT_MAX}}) {
        SCOPED_TRACE(row.stored);
        playtest::PlayWorld world;
        rf::Prefs::SetInt(game::kLevelPref, row.stored);
        world.LoadGameScene();
        auto* spawner = rf::FindObjectOfType<game::LevelSpawner>();
        ASSERT_NE(spawner, nullptr);
        EXPECT_EQ(spawner->_level, row.stored);
        EXPECT_EQ(int(spawner->Stacks().size()), game::StacksBuiltFor(largest.ezPattern));
        const rf::Image* badge = game::GameUI::instance()->desc().nextLevelImg.Get();
        ASSERT_NE(badge, nullptr);
        // The badge's number is a text on its first child, not on the image itself.
        const auto* number = badge->transform().GetChild(0).gameObject().GetComponent<rf::Text>();
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->text, row.nextShown);
        spawner->IncreaseTheLevel();
        EXPECT_EQ(rf::Prefs::GetInt(game::kLevelPref, 0), row.storedNext);
    }
}

TEST(StoredNumbers, CountsRestoredFromTheStoreSaturateInsteadOfOverflowing) {
    playtest::PlayWorld world;
    // The extreme values are stored before the load, so they take the same way in as a real saved
    // game.
    rf::Prefs::SetInt(game::kCurrentScorePref, INT_MAX);
    rf::Prefs::SetInt(game::kNumberTriesPref, INT_MAX);
    rf::Prefs::SetFloat(game::kTimePlayLevelPref, INFINITY);
    world.LoadGameScene();
    game::ScoreHandler& keeper = *game::ScoreHandler::instance;
    EXPECT_EQ(keeper.score, INT_MAX);
    // Adding to INT_MAX would be a signed overflow, which is undefined in C++, so the score has to
    // stop at the largest value. The high score follows it there.
    keeper.AddScore(2);
    EXPECT_EQ(keeper.score, INT_MAX);
    EXPECT_EQ(rf::Prefs::GetInt(game::kHighscorePref, 0), INT_MAX);
    game::ShowLogFireBase* levelLog = game::ShowLogFireBase::Instance();
    ASSERT_NE(levelLog, nullptr);
    EXPECT_EQ(levelLog->NumberTries(), INT_MAX);
    levelLog->AddNumberTriesLevel();
    EXPECT_EQ(levelLog->NumberTries(), INT_MAX);

    struct Row {
        float seconds;
        int32_t whole;
    };
    // Converting a float outside the range of the integer, or a NaN, is undefined in C++. Such
    // values therefore end at the nearest limit, and NaN becomes 0. 1e30 is finite but still too
    // large, so a test for infinity alone would not be enough.
    for (const Row& row : {Row{2.5f, 2}, Row{INFINITY, INT32_MAX}, Row{1e30f, INT32_MAX},
                           Row{-INFINITY, INT32_MIN}, Row{NAN, 0}}) {
        EXPECT_EQ(game::ShowLogFireBase::RoundedSeconds(row.seconds), row.whole) << row.seconds;
    }
}

} // namespace
