// Sound effects, music and vibration: the three switches, and the effects the ball plays in
// the real game scene, heard through the recording audio backend.
#include "PlayFixture.hpp"
#include "content/Sounds.hpp"
#include "game/effects/BGMController.hpp"
#include "game/effects/SoundManager.hpp"
#include "game/play/ScoreHandler.hpp"
#include "platform/audio/AudioModule.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/audio/NullAudioBackend.hpp"
#include "platform/services/Haptics.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>

namespace {

using Kind = rf::AudioEvent::Kind;

// Puts a recording backend behind the engine's audio module, so tests drive the real game and then
// count what was played, by clip and gain. The module is added before any scene loads, so sounds
// from the first frame are recorded too. Vibration counts are global and are reset for each test.
struct SoundFixture : playtest::PlayFixture {
    SoundFixture() {
        auto owned = std::make_unique<rf::NullAudioBackend>();
        // The raw pointer is taken before ownership moves into the module, as the backend can't be
        // reached through owned afterwards.
        backend = owned.get();
        audio = std::make_unique<rf::AudioModule>(std::move(owned));
        harness.engine.AddModule(audio.get());
        rf::Haptics::ResetCounts();
    }
    // The engine belongs to the base class and outlives this class's members, so it must let go of
    // the module before audio is destroyed.
    ~SoundFixture() override { harness.engine.RemoveModule(audio.get()); }

    game::Player& GamePlayer() { return *rf::FindObjectOfType<game::Player>(); }
    rf::AudioSource& Music() { return *game::BGMController::instance->GetComponent<rf::AudioSource>(); }

    // One-shots of clip at the given gain.
    int OneShots(const std::shared_ptr<rf::AudioClip>& clip, float gain) const {
        const auto shots = backend->OneShots();
        // Clips match by address and gains within a small tolerance. The gain separates uses of
        // one clip: a bounce at 0.5 isn't counted when asking for 1.0.
        return int(std::count_if(shots.begin(), shots.end(), [&](const rf::AudioEvent& event) {
            return event.clip == clip.get() && std::abs(event.gain - gain) < 1e-6f;
        }));
    }
    int Events(Kind kind, const std::shared_ptr<rf::AudioClip>& clip) const {
        const auto events = backend->EventsOf(kind);
        return int(std::count_if(events.begin(), events.end(),
                                 [&](const rf::AudioEvent& event) { return event.clip == clip.get(); }));
    }

    // Borrowed from audio and valid only as long as that module lives.
    rf::NullAudioBackend* backend = nullptr;
    std::unique_ptr<rf::AudioModule> audio;
};

std::shared_ptr<rf::AudioClip> TestClip() {
    // Each call makes a new silent clip. As counting goes by address, the ball's own sounds in the
    // scene can't add to a test's count for it.
    return rf::AudioClip::Create("test", std::vector<int16_t>(100, 0), 1, 1000);
}

TEST_F(SoundFixture, SwitchesStartOnFlipOnlyTheirOwnAndOutliveAReloadWithoutBeingStored) {
    LoadGameScene();
    game::SoundManager* sound = game::SoundManager::instance.Get();
    game::BGMController* music = game::BGMController::instance.Get();
    ASSERT_TRUE(sound && music);
    // The order is effects, vibration, music, the same as in the expected arrays below.
    auto states = [&] { return std::array{sound->_soundPlay, sound->isHaptic, music->_bgmPlay}; };
    EXPECT_EQ(states(), (std::array{true, true, true}));

    struct Press {
        // A plain function pointer is enough because the lambdas capture nothing; both managers
        // are passed in and each press uses one.
        void (*press)(game::SoundManager&, game::BGMController&);
        std::array<bool, 3> after;
    };
    // The presses build on each other, so each row gives the state after all presses so far. The
    // fourth row turns effects back on while vibration and music stay off from rows two and three.
    const Press presses[] = {
        {[](game::SoundManager& s, game::BGMController&) { s.SoundOnOff(); }, {false, true, true}},
        {[](game::SoundManager& s, game::BGMController&) { s.HapticOnOff(); }, {false, false, true}},
        {[](game::SoundManager&, game::BGMController& m) { m.BGMOnOff(); }, {false, false, false}},
        {[](game::SoundManager& s, game::BGMController&) { s.SoundOnOff(); }, {true, false, false}},
        {[](game::SoundManager&, game::BGMController& m) { m.BGMOnOff(); }, {true, false, true}},
    };
    for (const Press& p : presses) {
        p.press(*sound, *music);
        EXPECT_EQ(states(), p.after);
    }
    sound->SoundOnOff(); // sound off, vibration off, music on going into the reload

    // Noted before the reload, since the player is looked up afresh afterwards and may be a new
    // object.
    const rf::AudioClip* bounce = GamePlayer().desc().bounceClip.get();
    harness.engine.scenes().LoadScene(content::kGameSceneIndex);
    Step(3);
    EXPECT_EQ(game::SoundManager::instance.Get(), sound)
        << "the first copy stays; the new one removes itself";
    EXPECT_EQ(game::BGMController::instance.Get(), music);
    EXPECT_EQ(states(), (std::array{false, false, true}));
    // Counts every controller in the engine, as checking the instance alone wouldn't reveal a
    // second copy left alive.
    std::vector<game::BGMController*> controllers;
    harness.engine.FindObjectsOfType(controllers);
    EXPECT_EQ(controllers.size(), 1u);
    EXPECT_EQ(Events(Kind::Start, content::Sounds().music), 1) << "one music voice, never restarted";
    EXPECT_EQ(GamePlayer().desc().bounceClip.get(), bounce) << "the reload reuses the clips made at start-up";

    // Nothing of the switches reaches the preference store: only the game's progress keys.
    const std::set<std::string> progressKeys{
        game::kLevelPref,     game::kHighscorePref,   game::kCurrentScorePref, game::kBallIdPref,
        game::kSkinCountPref, game::kNumberTriesPref, game::kTimePlayLevelPref};
    for (const rf::PrefsStore::Entry& entry : prefs.Entries())
        EXPECT_TRUE(progressKeys.count(entry.key)) << entry.key;
}

TEST_F(SoundFixture, SoundOffPlaysNoEffectWhileMusicFollowsItsOwnSwitch) {
    LoadGameScene();
    game::SoundManager& sound = *game::SoundManager::instance;
    const auto clip = TestClip();

    sound.PlaySoundEffect(clip, 0.5f);
    sound.PlaySoundEffect(clip, 0.5f); // overlaps the first
    EXPECT_EQ(OneShots(clip, 0.5f), 2);

    sound.SoundOnOff();
    // Counts one-shots of every clip, so the comparison after thirty steps covers the ball's own
    // bounces as well as the clip played here.
    const size_t shotsBefore = backend->OneShots().size();
    sound.PlaySoundEffect(clip, 1.0f);
    Step(30); // the ball keeps bouncing: its bounces are silent too
    EXPECT_EQ(backend->OneShots().size(), shotsBefore);
    EXPECT_TRUE(Music().isPlaying());

    sound.SoundOnOff();
    // A gain not used before makes this count cover only the play after switching back on.
    sound.PlaySoundEffect(clip, 0.25f);
    EXPECT_EQ(OneShots(clip, 0.25f), 1);
}

TEST_F(SoundFixture, MusicPausesAtTheNextFrameAndResumesWhereItStopped) {
    LoadGameScene();
    // Lets playback move past 0, so that resuming at the stopped position can be told from
    // starting again.
    Step(30);
    rf::AudioSource& music = Music();
    ASSERT_TRUE(music.isPlaying());
    ASSERT_GT(music.time(), 0.0f);

    game::BGMController::instance->BGMOnOff();
    // The switch only changes a flag; the controller acts on it in its next frame, so a step is
    // needed before the source reads as paused.
    Step();
    EXPECT_TRUE(music.isPaused());
    const float stoppedAt = music.time();
    Step(60);
    // A second of frames or so passes without the position moving, so the pause holds the playhead
    // and doesn't merely mute it.
    EXPECT_FLOAT_EQ(music.time(), stoppedAt);

    game::BGMController::instance->BGMOnOff();
    Step();
    EXPECT_TRUE(music.isPlaying());
    const auto resumes = backend->EventsOf(Kind::Resume);
    ASSERT_EQ(resumes.size(), 1u);
    EXPECT_NEAR(resumes[0].position, stoppedAt, 1e-6);
    EXPECT_EQ(Events(Kind::Start, content::Sounds().music), 1) << "resumed, not started again";
    Step(30);
    EXPECT_GT(music.time(), stoppedAt);
}

TEST(Vibration, FollowsItsSwitchOnBreaksAndDeath) {
    struct Case {
        bool vibration;
        uint8_t part; // 1 good: the held ball smashes the ring; 0 bad: it dies
        // The light figure means whether there was any pulse, since several may occur while the
        // ball smashes on. The heavy one is an exact count, because death happens once.
        uint64_t light, heavy;
    };
    const Case cases[] = {{true, 1, 1, 0}, {true, 0, 0, 1}, {false, 1, 0, 0}, {false, 0, 0, 0}};
    for (const Case& c : cases) {
        playtest::PlayWorld world;
        world.MakePool();
        // All eight parts of the ring are of the same kind, so the outcome doesn't depend on where
        // the ball lands.
        world.MakeTower({std::vector<uint8_t>(8, c.part)});
        rf::GameObject& holder = world.scene().CreateObject("SoundManager");
        holder.AddComponent<rf::AudioSource>();
        auto& sound = holder.AddComponent<game::SoundManager>();
        // Vibration starts switched on, so a single flip turns it off.
        if (!c.vibration) sound.HapticOnOff();
        game::Player& player = world.MakeBall({0, 0.6f, -1.3f});
        player.StageRingCount(1);
        world.Step();
        player.playerState = game::PlayerState::Play;
        // Cleared after the setup and the first step, so only pulses caused by the press are
        // counted.
        rf::Haptics::ResetCounts();
        world.harness.engine.input().PushDown({10, 10});
        // Stops at the first broken ring or at death, whichever the part leads to, with a limit so
        // that a ball doing neither can't hang the test.
        world.StepUntil(
            [&] { return player.BrokenPlatforms() > 0 || player.playerState == game::PlayerState::Dead; },
            120);
        world.Step(10);
        SCOPED_TRACE(testing::Message() << "vibration " << c.vibration << ", part " << int(c.part));
        EXPECT_EQ(rf::Haptics::Count(rf::HapticImpulse::Light) > 0 ? 1u : 0u, c.light);
        EXPECT_EQ(rf::Haptics::Count(rf::HapticImpulse::Heavy), c.heavy);
    }
}

TEST_F(SoundFixture, TheBallPlaysItsEffectsInTheGameScene) {
    LoadGameScene();
    game::Player& player = GamePlayer();
    const content::GameSounds& clips = content::Sounds();
    ASSERT_EQ(player.desc().bounceClip, clips.bounce);

    // The ball bounces before play begins, so this sound needs no input, only time.
    ASSERT_TRUE(StepUntil([&] { return OneShots(clips.bounce, 0.5f) > 0; }, 120))
        << "the waiting ball bounces";

    // Held all the way, kept from overpowering: it smashes good rings until it meets a bad part.
    player.playerState = game::PlayerState::Play;
    harness.engine.input().PushDown({10, 10});
    const bool ended = StepUntil(
        [&] {
            // Set back to zero on every check, before the end test, so overpower can't build up
            // over a long hold. That is why each broken ring must use the normal sound and the
            // overpowered one must stay at zero.
            player.StageOverpower(0.0f);
            return player.playerState == game::PlayerState::Dead ||
                   player.playerState == game::PlayerState::Finish;
        },
        6000);
    ASSERT_TRUE(ended);
    // One sound for each platform, no more and no fewer, so a smash that plays twice or silently
    // is caught.
    EXPECT_EQ(OneShots(clips.ringBreak, 0.5f), player.BrokenPlatforms());
    EXPECT_GT(player.BrokenPlatforms(), 0);
    EXPECT_EQ(OneShots(clips.overpowerBreak, 0.5f), 0);
    // The tower decides whether the hold ends in death or at the finish. Either is accepted, but
    // it must have played its own sound exactly once.
    if (player.playerState == game::PlayerState::Dead)
        EXPECT_EQ(OneShots(clips.death, 1.0f), 1);
    else
        EXPECT_EQ(OneShots(clips.win, 0.8f), 1);

    // An overpowered smash has its own sound.
    player.StageOverpower(1.0f);
    // Called directly, because the run is over and no more rings will break by themselves.
    player.IncreaseScore();
    EXPECT_EQ(OneShots(clips.overpowerBreak, 0.5f), 1);
}

// The game's clips are made at the output rate, so nothing is resampled on the way out, and
// each one's average sits at zero: a DC offset is a thump at every start and stop.
TEST(GameSounds, AreMadeAtTheOutputRateWithNoDcOffset) {
    const content::GameSounds& clips = content::Sounds();
    for (const auto& clip :
         {clips.bounce, clips.ringBreak, clips.overpowerBreak, clips.death, clips.win, clips.music}) {
        ASSERT_TRUE(clip);
        SCOPED_TRACE(clip->name());
        EXPECT_GE(clip->frequency(), 44100);
        double sum = 0.0;
        // Scales samples to about -1 to 1 before averaging. The limit of 0.0001 is just over 3
        // sample steps: a constant offset of 3 gives 0.00009 and passes, while 4 gives 0.00012 and
        // fails.
        for (int16_t sample : clip->samples()) sum += double(sample) / 32767.0;
        EXPECT_LT(std::abs(sum / double(clip->samples().size())), 1e-4) << "mean";
    }
}

} // namespace
