// The level-end store reaches the preference file when the next level's scene loads, with no
// pause or quit: what a browser reload right after a level relies on.
#include "app/Modules.hpp"
#include "app/SceneChangeSaver.hpp"
#include "app/Session.hpp"
#include "content/Scenes.hpp"
#include "game/common/PrefKeys.hpp"
#include "game/tower/LevelSpawner.hpp"
#include "platform/core/Prefs.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

namespace {

// Steps a headless game by hand and, at each stage, reads the level back through a fresh store
// opened on the file, so a value held only in the session's memory cannot pass. A level that was
// never written reads as 0. The saver joins the engine as a module and counts its saves.
int StoredLevel(const std::filesystem::path& dataDir) {
    return rf::PrefsStore(dataDir / "prefs.json").GetInt(game::kLevelPref, 0);
}

// The manual clock moves only when told to, so it is advanced by 1/60 s before each frame.
struct Frames {
    app::Session& session;
    void Step(int count) {
        for (int i = 0; i < count; ++i) {
            session.manualClock()->Advance(1.0 / 60.0);
            session.engine().Frame();
        }
    }
};

} // namespace

TEST(SceneChangeSaver, TheNextLevelIsOnDiskOnceItsSceneHasLoaded) {
    rf::test::TempDir dir;
    app::Options options;
    options.dataDir = dir.Path();
    options.seed = 3;
    app::Session session(options, app::ClockKind::Manual);
    app::Modules modules(session.engine(), app::Presentation::Headless, std::nullopt);
    app::SceneChangeSaver saver;
    session.engine().AddModule(&saver);
    content::RegisterScenes(session.engine().scenes());
    session.engine().scenes().LoadScene(content::kGameSceneIndex);
    Frames frames{session};
    frames.Step(5);
    EXPECT_EQ(saver.saves(), 0) << "the first load replaces no game scene";
    EXPECT_EQ(StoredLevel(dir.Path()), 0) << "nothing is written before a scene is replaced";

    auto* spawner = session.engine().FindObjectOfType<game::LevelSpawner>();
    ASSERT_NE(spawner, nullptr);
    // Raises the level from 1 to 2; the single frame that follows must both load the next scene
    // and save.
    spawner->IncreaseTheLevel(); // the finish screen's next-level button
    frames.Step(1);
    EXPECT_EQ(saver.saves(), 1);
    EXPECT_EQ(StoredLevel(dir.Path()), 2) << "the new level is on disk before any pause or quit";

    frames.Step(10);
    EXPECT_EQ(saver.saves(), 1) << "steady play writes nothing";
    // The saver is declared after the session and so is destroyed before it; the engine must let
    // go of its pointer first.
    session.engine().RemoveModule(&saver);
}
