// The game's analytics events read back from analytics.jsonl, driven through the real game
// scene: the level counters across replays, a revive and runs, the rounding of the play
// time, events lost before the services are ready, and the pause report without a scene.
#include "ScreensFixture.hpp"
#include "game/play/ScoreHandler.hpp"
#include "game/services/GameFirebase.hpp"
#include "game/services/ShowLogFireBase.hpp"
#include "game/tower/LevelSpawner.hpp"
#include "platform/services/Analytics.hpp"
#include "platform/services/AppServices.hpp"
#include "support/TempDir.hpp"

#include <nlohmann/json.hpp>
#include <sstream>

namespace {

using game::GameFirebase;
using game::PlayerState;
using game::ShowLogFireBase;
using Json = nlohmann::json;

// Services writing into a fresh folder; constructed before the engine, so it outlives it.
struct ServicesSetup {
    rf::test::TempDir dir;
    rf::ServicesModule services;

    // checkSeconds is how long the simulated dependency check takes. A larger value keeps the
    // services unready through the first frames.
    explicit ServicesSetup(double checkSeconds = 0.0) {
        rf::ServiceSettings settings;
        settings.dependencyCheckSeconds = checkSeconds;
        rf::AppServices::Configure(dir.Path(), settings);
        GameFirebase::ResetForNewRun();
        // Continuations are static, so ones left by an earlier test would otherwise run in this
        // one.
        rf::ServiceContinuations::Clear();
    }
    ~ServicesSetup() {
        // The workers have to finish first, since one still running could queue a continuation
        // after the clear. The services are then turned away from the folder, which is deleted
        // only after this body, when the members are destroyed.
        rf::AppServices::WaitForWorkers();
        rf::ServiceContinuations::Clear();
        rf::AppServices::Configure({}, rf::ServiceSettings{});
        GameFirebase::ResetForNewRun();
    }

    std::vector<Json> Events() const {
        std::vector<Json> events;
        // Events may still be buffered, so they are written out before the file is read. A missing
        // file means that nothing was logged and gives an empty list.
        rf::Analytics::Flush();
        if (!std::filesystem::exists(dir / "analytics.jsonl")) return events;
        std::istringstream in(rf::test::ReadFile(dir / "analytics.jsonl"));
        for (std::string line; std::getline(in, line);) events.push_back(Json::parse(line));
        return events;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const Json& event : Events()) names.push_back(event["event"]);
        return names;
    }
    // Builds the logged form: an array of two-element arrays, with the values as strings even for
    // numbers, such as [["id_level","1"]]. Order counts in the comparison.
    static Json Params(std::initializer_list<std::pair<const char*, std::string>> pairs) {
        Json list = Json::array();
        for (const auto& [name, value] : pairs) list.push_back({name, value});
        return list;
    }
};

// The services base comes before the world base, so it is built first and destroyed last, and the
// engine never outlives the module it uses.
struct Playthrough : ::testing::Test, ServicesSetup, screenstest::ScreensWorld {
    Playthrough() {
        harness.engine.AddModule(&services);
        rf::AppServices::WaitForWorkers(); // the scene's bootstrap checked on its first frame
        // The finished check is handed back to the game on a frame, so the services count as ready
        // after this step.
        Step();
    }
    // The world's destructor shuts the engine down again, so Shutdown has to accept a second call.
    ~Playthrough() override { harness.engine.Shutdown(); }

    // Holds the press until the player reaches the wanted state. The overpower is set again before
    // each frame, so play cannot change it: at 1 the ball gets through to the finish, at 0 it ends
    // on a fatal part. A failed assertion leaves this helper but not the calling test.
    void Hold(bool overpowered, PlayerState until) {
        harness.engine.input().PushDown({540, 1000});
        ASSERT_TRUE(StepUntil(
            [&] {
                player().StageOverpower(overpowered ? 1.0f : 0.0f);
                return player().playerState == until;
            },
            6000));
        harness.engine.input().PushUp({540, 1000});
        Step();
    }
    void StartRun() {
        Tap({540, 1000});
        ASSERT_EQ(player().playerState, PlayerState::Play);
    }
    void ReplayFromGameOver() {
        ASSERT_TRUE(StepUntil([&] { return ui().desc().gameOverUI->activeSelf(); }, 600))
            << "the offer runs out";
        // Noted while the panel is up, because a later run may raise the stored value and each
        // event must match its own moment.
        bestScores.push_back(std::to_string(rf::Prefs::GetInt("Highscore")));
        ASSERT_TRUE(UntilItTakesTaps(*ui().desc().gameOverUI));
        Tap(*ui().desc().gameOverUI);
        Step(2); // the reload
        ASSERT_EQ(player().playerState, PlayerState::Prepare);
    }
    ShowLogFireBase& levelLog() { return *ShowLogFireBase::Instance(); }
    std::vector<std::string> bestScores; // "Highscore" as each game-over panel showed
};

// Plays three tries of level 1: one revived and lost, one lost, one finished. It then picks
// another skin, pauses and quits, and compares the whole log with that story.
TEST_F(Playthrough, EveryEventWithItsParametersInOrder) {
    ASSERT_TRUE(GameFirebase::IsInitialized());
    StartRun();
    Hold(false, PlayerState::Dead);
    ui().RevivePlayer(); // what a watched advert grants
    EXPECT_EQ(levelLog().NumberTries(), 1) << "a revive is not a new try";
    Hold(false, PlayerState::Dead); // straight to game over
    ReplayFromGameOver();
    EXPECT_EQ(levelLog().NumberTries(), 2);
    StartRun();
    Hold(false, PlayerState::Dead);
    ReplayFromGameOver();
    EXPECT_EQ(levelLog().NumberTries(), 3);

    StartRun();
    const float started = levelLog().TimeStartLevel();
    Hold(true, PlayerState::Finish);
    // Rounded by the game's own function, so the two values can differ only by when they were
    // taken, which the tolerance of 1 below covers.
    const int playTime = ShowLogFireBase::RoundedSeconds(rf::Time::time() - started);
    EXPECT_EQ(levelLog().NumberTries(), 1) << "a finished level starts its counters again";

    game::ScoreHandler& keeper = *game::ScoreHandler::instance;
    game::LevelSpawner& spawner = *rf::GameObject::Find("LevelSpawner")->GetComponent<game::LevelSpawner>();
    // The stored uses plus those of this scene, read before the selection, since choosing a skin
    // moves the count on to the new one.
    const int uses = spawner.ballView->GetCellDataById(0)->skinCount + keeper.skinCount;
    spawner.OnSelectBall(1);
    harness.engine.QueuePause(true);
    Step();
    harness.engine.QueuePause(false);
    Step();

    const std::string score = std::to_string(keeper.score);
    std::vector<Json> events = Events();
    ASSERT_EQ(Names(), (std::vector<std::string>{"revive", "best_score", "best_score", "complete_level",
                                                 "pic_skin", "pause_game"}));
    EXPECT_EQ(events[0]["params"], Params({{"id_level", "1"}}));
    // Guards the two indexed reads below.
    ASSERT_EQ(bestScores.size(), 2u);
    EXPECT_EQ(events[1]["params"], Params({{"best_score", bestScores[0]}, {"id_level", "1"}}));
    EXPECT_EQ(events[2]["params"], Params({{"best_score", bestScores[1]}, {"id_level", "1"}}));
    const Json& complete = events[3]["params"];
    ASSERT_EQ(complete.size(), 3u);
    EXPECT_EQ(complete[0], Json({"id_level", "1"}));
    EXPECT_NEAR(std::stoi(complete[1][1].get<std::string>()), playTime, 1)
        << "the finish came in a fixed step";
    EXPECT_EQ(complete[1][0], "time_play");
    // Two replays after the first try make three, while the revive added none.
    EXPECT_EQ(complete[2], Json({"number_tries", "3"}));
    EXPECT_EQ(events[4]["params"], Params({{"id_skin", "0"}, {"number_uses", std::to_string(uses)}}));
    EXPECT_GT(uses, 0) << "the runs played in skin 0 count";
    EXPECT_EQ(events[5]["params"], Params({{"id_level", "1"},
                                           {"time_play", "0"},
                                           {"number_tries", "1"},
                                           {"level_point", score},
                                           {"id_skin", "1"},
                                           {"number_uses", "0"}}));
    EXPECT_EQ(rf::Prefs::GetInt("CurrentScore"), keeper.score);
    // The stored count leaves out the try in progress: one try is begun, so 0 is stored, and
    // loading adds it back.
    EXPECT_EQ(rf::Prefs::GetInt("numbertries"), 0);

    // Quitting stores the counters and reports once more.
    harness.engine.DeliverQuit();
    EXPECT_EQ(Names().size(), 7u);
    EXPECT_EQ(Names().back(), "pause_game");
}

// A run resumed from the stored counters and paused at once: the report carries the stored
// play time rounded to whole seconds, halves to even, and the stored tries plus the one begun.
TEST(LevelAnalytics, PausedReportRoundsTheResumedTimeHalfToEven) {
    struct Case {
        float storedTime;
        int storedTries;
        const char* timePlay;
        const char* numberTries;
    };
    // Ties go to the even neighbour: 2.5 gives 2, but 3.5 gives 4. Negative stored values count as
    // zero, so -2 tries are reported as 1, the one just begun.
    const Case cases[] = {
        {2.5f, 2, "2", "3"},   {3.5f, 0, "4", "1"}, {0.5f, 1, "0", "2"},   {1.5f, 0, "2", "1"},
        {65.4f, 2, "65", "3"}, {0.0f, 0, "0", "1"}, {-4.0f, -2, "0", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.storedTime << " s, " << c.storedTries << " tries");
        ServicesSetup setup;
        playtest::PlayWorld world;
        world.harness.engine.AddModule(&setup.services);
        // Written before the scene loads, as the level reads its counters when it starts.
        rf::Prefs::SetFloat("timeplaylevel", c.storedTime);
        rf::Prefs::SetInt("numbertries", c.storedTries);
        // Services ready before the level starts; the game scene's own copy then removes itself.
        constexpr double kFrame = 1.0 / 64.0; // keeps the game clock exact
        world.scene().CreateObject("GameFirebase").AddComponent<GameFirebase>();
        world.harness.Step(1, kFrame);
        rf::AppServices::WaitForWorkers();
        world.harness.Step(1, kFrame);
        ASSERT_TRUE(GameFirebase::IsInitialized());
        // Registered and loaded by hand because LoadGameScene steps with the default frame length,
        // which would spoil the exact clock.
        world.harness.engine.scenes().Register(content::kGameSceneIndex, "Game", content::BuildGameScene);
        world.harness.engine.scenes().LoadScene(content::kGameSceneIndex);
        world.harness.Step(2, kFrame);
        world.harness.engine.QueuePause(true); // delivered before the clock moves on
        world.harness.Step(1, kFrame);

        const std::vector<Json> events = setup.Events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]["event"], "pause_game");
        EXPECT_EQ(events[0]["params"][1], Json({"time_play", c.timePlay}));
        EXPECT_EQ(events[0]["params"][2], Json({"number_tries", c.numberTries}));
        EXPECT_NEAR(rf::Prefs::GetFloat("timeplaylevel"), std::max(c.storedTime, 0.0f), 1e-4f);
        // The try just begun is reported but not stored. Otherwise each pause and resume would add
        // one: 2 stored gives 3 in the report and 2 stored again.
        EXPECT_EQ(rf::Prefs::GetInt("numbertries"), std::max(c.storedTries, 0));
        world.harness.engine.Shutdown();
    }
}

// Pauses once before the services are ready and once after, and expects the second report alone.
TEST(LevelAnalytics, EventsBeforeTheServicesAreReadyAreLost) {
    ServicesSetup setup(1.0); // a slow check: the first frames run before it completes
    playtest::PlayWorld world;
    world.harness.engine.AddModule(&setup.services);
    world.LoadGameScene();
    ASSERT_FALSE(GameFirebase::IsInitialized());
    world.harness.engine.QueuePause(true);
    world.Step();
    ShowLogFireBase::Instance()->ShowCompleteLevel();
    // The default of -1 tells a counter never written from one stored as 0.
    EXPECT_EQ(rf::Prefs::GetInt("numbertries", -1), 0) << "the counters are stored all the same";

    rf::AppServices::WaitForWorkers();
    world.Step();
    ASSERT_TRUE(GameFirebase::IsInitialized());
    world.harness.engine.QueuePause(true);
    world.Step();
    EXPECT_EQ(setup.Names(), std::vector<std::string>{"pause_game"}) << "nothing was queued for later";
    world.harness.engine.Shutdown();
}

// Outside the game scene (the loading screen) there is no score keeper, level builder or
// skin: the report is skipped and the counters are still stored.
TEST(LevelAnalytics, PauseWithoutTheGameSceneStoresTheCountersOnly) {
    // Takes away one thing the report needs at a time. The case with everything present shows that
    // the report does come under the same steps.
    struct Missing {
        const char* what;
        bool keeper, builder, skin;
    };
    const Missing cases[] = {
        {"all present", true, true, true},
        {"no score keeper", false, true, true},
        {"no level builder", true, false, true},
        {"no skin record", true, true, false},
    };
    for (const Missing& c : cases) {
        SCOPED_TRACE(c.what);
        ServicesSetup setup;
        playtest::PlayWorld world;
        world.harness.engine.AddModule(&setup.services);
        world.LoadGameScene();
        rf::AppServices::WaitForWorkers();
        world.Step();
        ASSERT_TRUE(GameFirebase::IsInitialized());
        ShowLogFireBase& levelLog = *ShowLogFireBase::Instance();
        // Raises the tries from 1 to 2, so the stored value should be 2 - 1 = 1, which differs
        // from an untouched counter.
        levelLog.AddNumberTriesLevel();
        if (!c.keeper) rf::Destroy(game::ScoreHandler::instance->gameObject());
        if (!c.builder) rf::Destroy(*rf::GameObject::Find("LevelSpawner"));
        // No skin has this id, so the lookup finds no record.
        if (!c.skin) rf::Prefs::SetInt("ball_Id", 999);
        world.Step();
        // A value the game never stores, so the 1 read below must come from this pause.
        rf::Prefs::SetInt("numbertries", -1);
        world.harness.engine.QueuePause(true);
        world.Step();
        EXPECT_EQ(setup.Names().size(), c.keeper && c.builder && c.skin ? 1u : 0u);
        EXPECT_EQ(rf::Prefs::GetInt("numbertries"), 1);
        EXPECT_GT(rf::Prefs::GetFloat("timeplaylevel"), 0.0f);
        world.harness.engine.DeliverQuit();
        // Quitting reports a second time under the same condition: two events with everything
        // present, still none otherwise.
        EXPECT_EQ(setup.Names().size(), c.keeper && c.builder && c.skin ? 2u : 0u);
        world.harness.engine.Shutdown();
    }
}

} // namespace
