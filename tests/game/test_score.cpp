// The score keeper: one keeper for the whole run, the best score, and the run score kept
// across scene reloads and across a restart of the application.
#include "game/play/ScoreHandler.hpp"
#include "platform/ui/Text.hpp"
#include "support/EngineHarness.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using game::ScoreHandler;

// The parts of the game scene the keeper meets: its label and itself.
void BuildScoreScene(rf::Scene& scene) {
    rf::GameObject& canvas = scene.CreateObject("Canvas");
    scene.CreateObject("ScoreText", &canvas.transform()).AddComponent<rf::Text>().text = "0";
    scene.CreateObject("ScoreHandler").AddComponent<ScoreHandler>();
}

// One run of the application: an engine on a manual clock with the game scene loaded, and the
// store saved on pause and quit as the session saves it.
struct App : rf::ApplicationListener {
    explicit App(rf::PrefsStore& prefs) : prefs(prefs) {
        h.engine.UsePrefs(&prefs);
        h.engine.AddApplicationListener(this);
        h.engine.scenes().Register(1, "Game", BuildScoreScene);
        Reload();
    }

    void Reload() {
        h.engine.scenes().LoadScene(1);
        h.Step(2);
    }
    std::string Label() {
        rf::GameObject* label = rf::GameObject::Find("ScoreText");
        return label ? label->GetComponent<rf::Text>()->text : "(no label)";
    }
    int Keepers() {
        std::vector<ScoreHandler*> keepers;
        h.engine.FindObjectsOfType(keepers);
        return int(keepers.size());
    }

    void OnApplicationEvent(rf::ApplicationEvent event) override {
        if (event != rf::ApplicationEvent::Resume) prefs.Save();
    }

    rf::PrefsStore& prefs;
    rftest::EngineHarness h;
};

TEST(ScoreHandler, AFreshInstallStartsAtZeroAndTheFirstRingMakesBothOne) {
    rf::PrefsStore prefs;
    App app(prefs);
    ScoreHandler* keeper = ScoreHandler::instance.Get();
    ASSERT_NE(keeper, nullptr);
    EXPECT_EQ(keeper->score, 0);
    EXPECT_EQ(app.Label(), "0");
    EXPECT_EQ(keeper->unlockedSkin, 1);
    keeper->AddScore(1);
    EXPECT_EQ(keeper->score, 1);
    EXPECT_EQ(prefs.GetInt("Highscore", -1), 1);
    EXPECT_EQ(app.Label(), "1");
}

TEST(ScoreHandler, TheBestScoreMovesOnlyWhileTheRunScoreIsAboveIt) {
    rf::PrefsStore prefs;
    prefs.SetInt("Highscore", 5);
    App app(prefs);
    ScoreHandler& keeper = *ScoreHandler::instance;
    keeper.AddScore(5);
    EXPECT_EQ(prefs.GetInt("Highscore"), 5);
    keeper.AddScore(2);
    EXPECT_EQ(prefs.GetInt("Highscore"), 7);
    keeper.AddScore(1);
    EXPECT_EQ(prefs.GetInt("Highscore"), 8);
    keeper.ResetScore();
    keeper.AddScore(3);
    EXPECT_EQ(prefs.GetInt("Highscore"), 8);
}

TEST(ScoreHandler, OneKeeperCarriesTheScoreAcrossSceneReloads) {
    rf::PrefsStore prefs;
    App app(prefs);
    ScoreHandler* keeper = ScoreHandler::instance.Get();
    keeper->AddScore(3);
    EXPECT_FALSE(prefs.HasKey("CurrentScore"));

    app.Reload();
    // The new scene's keeper removed itself; the first one found the new label.
    EXPECT_EQ(ScoreHandler::instance.Get(), keeper);
    EXPECT_EQ(app.Keepers(), 1);
    EXPECT_EQ(keeper->score, 3);
    EXPECT_EQ(app.Label(), "3");
    EXPECT_EQ(prefs.GetInt("CurrentScore", -1), 3);

    // A replay zeroes the score before reloading: the label and the store follow.
    keeper->score = 0;
    app.Reload();
    EXPECT_EQ(app.Label(), "0");
    EXPECT_EQ(prefs.GetInt("CurrentScore", -1), 0);
    EXPECT_EQ(prefs.GetInt("Highscore"), 3);
}

TEST(ScoreHandler, ARestartRestoresTheRunScoreStoredAtTheLastReload) {
    rf::test::TempDir dir;
    const auto file = dir / "prefs.txt";
    {
        rf::PrefsStore prefs(file);
        App app(prefs);
        ScoreHandler::instance->AddScore(4);
        app.Reload(); // stores 4 as the run score
        ScoreHandler::instance->AddScore(2);
        app.h.engine.DeliverQuit();
    }
    EXPECT_FALSE(ScoreHandler::instance);

    rf::PrefsStore prefs(file);
    App app(prefs);
    ScoreHandler* keeper = ScoreHandler::instance.Get();
    ASSERT_NE(keeper, nullptr);
    EXPECT_EQ(keeper->score, 4);
    EXPECT_EQ(app.Label(), "4");
    EXPECT_EQ(prefs.GetInt("Highscore"), 6);
    // Restored once per run: a reload after the restart does not add it again.
    app.Reload();
    EXPECT_EQ(keeper->score, 4);
    EXPECT_EQ(app.Keepers(), 1);
}

// The in-game interface hidden at load, as the game scene starts: the keeper waits for its
// label to be shown, with one label or with two of that name (the shown one is the one).
TEST(ScoreHandler, ALabelHiddenAtLoadGetsTheScoreOnceShown) {
    for (const int labels : {1, 2}) {
        SCOPED_TRACE(labels);
        rftest::EngineHarness h;
        rf::PrefsStore prefs;
        h.engine.UsePrefs(&prefs);
        std::vector<rf::GameObject*> canvases;
        h.engine.scenes().Register(1, "Game", [&](rf::Scene& scene) {
            for (int i = 0; i < labels; ++i) {
                rf::GameObject& canvas = scene.CreateObject("Canvas");
                canvas.SetActive(false);
                scene.CreateObject("ScoreText", &canvas.transform()).AddComponent<rf::Text>().text = "0";
                canvases.push_back(&canvas);
            }
            scene.CreateObject("ScoreHandler").AddComponent<ScoreHandler>();
        });
        h.engine.scenes().LoadScene(1);
        h.Step(2);
        ScoreHandler::instance->AddScore(7);
        h.Step(2);
        rf::GameObject* shown = canvases.back();
        shown->SetActive(true);
        h.Step(1);
        EXPECT_EQ(shown->transform().GetChild(0).gameObject().GetComponent<rf::Text>()->text, "7");
        EXPECT_EQ(canvases.front()->transform().GetChild(0).gameObject().GetComponent<rf::Text>()->text,
                  labels == 1 ? "7" : "0");
    }
}

} // namespace
