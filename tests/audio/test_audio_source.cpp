// Audio sources on the recording backend: one-shots, pause and resume, loops, the voice pool.
#include "AudioTestSupport.hpp"
#include "platform/audio/AudioListener.hpp"

#include <gtest/gtest.h>

using namespace rf;
using Kind = AudioEvent::Kind;

namespace {

// Drives audio sources on a headless engine and checks them from two sides: the state a source
// reports, and the events the recording backend noted for it. Playback moves on only when the
// harness steps frames, 60 to a second, so tests start a sound, step some seconds and then look.
// Positions reached by stepping are compared within one and a half frames, those set directly
// without that slack.
constexpr double kFrameSlack = 1.5 / 60.0; // positions move in whole frames

// A one-shot's gain is the source volume times its own: 0.5 x 0.8 = 0.4 for the second. The null
// clip is ignored, which leaves three shots from four calls. The same clip played twice gets two
// voices.
TEST(AudioSource, OverlappingOneShotsAreEachRecordedWithTheirVolume) {
    rftest::AudioHarness h;
    auto bounce = rftest::SilentClip("bounce", 0.3);
    auto smash = rftest::SilentClip("smash", 0.3);
    AudioSource& source = h.Source();
    source.volume = 0.5f;

    source.PlayOneShot(bounce, 1.0f);
    source.PlayOneShot(smash, 0.8f);
    source.PlayOneShot(bounce, 0.5f); // the same clip again, over the first
    source.PlayOneShot(nullptr, 1.0f);

    const auto shots = h.backend->OneShots();
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(shots[0].clip, bounce.get());
    EXPECT_FLOAT_EQ(shots[0].gain, 0.5f);
    EXPECT_EQ(shots[1].clip, smash.get());
    EXPECT_FLOAT_EQ(shots[1].gain, 0.4f);
    EXPECT_EQ(shots[2].clip, bounce.get());
    EXPECT_FLOAT_EQ(shots[2].gain, 0.25f);
    EXPECT_NE(shots[0].voice, shots[2].voice);
    EXPECT_EQ(h.audio->ActiveVoiceCount(), 3);
    EXPECT_FALSE(source.isPlaying()) << "one-shots are not the source's main voice";

    // Muting reaches voices already playing; the listener volume scales everything.
    source.mute = true;
    h.Step();
    // One gain change for each of the three voices, sent on the step after mute was set.
    EXPECT_EQ(h.backend->EventsOf(Kind::Gain).size(), 3u);
    EXPECT_FLOAT_EQ(h.backend->EventsOf(Kind::Gain)[0].gain, 0.0f);
    source.mute = false;
    AudioListener::SetVolume(0.5f);
    h.Step();
    // The last event belongs to the third shot: source 0.5 x shot 0.5 x listener 0.5 = 0.125.
    EXPECT_FLOAT_EQ(h.backend->EventsOf(Kind::Gain).back().gain, 0.125f);

    // Longer than the 0.3 s clips, so all three voices end, and each end is recorded as a Stop.
    h.StepSeconds(0.4);
    EXPECT_EQ(h.audio->ActiveVoiceCount(), 0);
    EXPECT_EQ(h.backend->EventsOf(Kind::Stop).size(), 3u);
}

TEST(AudioSource, PausedSourceResumesWhereItStopped) {
    rftest::AudioHarness h;
    AudioSource& music = h.Source("music");
    music.clip = rftest::SilentClip("theme", 4.0);
    music.Play();
    h.StepSeconds(1.0);

    music.Pause();
    const float pausedAt = music.time();
    EXPECT_NEAR(pausedAt, 1.0, kFrameSlack);
    EXPECT_FALSE(music.isPlaying());
    EXPECT_TRUE(music.isPaused());
    h.StepSeconds(2.0);
    EXPECT_FLOAT_EQ(music.time(), pausedAt);

    music.UnPause();
    music.UnPause(); // no effect while already playing
    EXPECT_TRUE(music.isPlaying());
    const auto resumes = h.backend->EventsOf(Kind::Resume);
    // Two UnPause calls but one Resume event: the second call must not reach the backend.
    ASSERT_EQ(resumes.size(), 1u);
    EXPECT_FLOAT_EQ(float(resumes[0].position), pausedAt);
    EXPECT_FLOAT_EQ(float(h.backend->EventsOf(Kind::Pause)[0].position), pausedAt);
    h.StepSeconds(0.5);
    EXPECT_NEAR(music.time(), pausedAt + 0.5, kFrameSlack);
    EXPECT_EQ(h.backend->EventsOf(Kind::Start).size(), 1u) << "resuming must not restart the clip";
}

TEST(AudioSource, PositionsRunOnUnscaledTimeSoAFrozenGameKeepsItsMusic) {
    rftest::AudioHarness h;
    AudioSource& music = h.Source("music");
    music.clip = rftest::SilentClip("theme", 4.0);
    music.Play();
    Time::SetTimeScale(0.0f);
    h.StepSeconds(1.0);
    // The time scale is global, so it is put back before the check and a failure cannot leave
    // later tests frozen.
    Time::SetTimeScale(1.0f);
    EXPECT_NEAR(music.time(), 1.0, kFrameSlack);
}

TEST(AudioSource, LoopWrapsAndAPlainClipEndsAndRewinds) {
    rftest::AudioHarness h;
    AudioSource& looping = h.Source("loop");
    looping.clip = rftest::SilentClip("loop", 1.0);
    looping.loop = true;
    AudioSource& once = h.Source("once");
    once.clip = rftest::SilentClip("once", 1.0);
    looping.Play();
    once.Play();

    // Half a second past the end of both 1 s clips: the loop wraps to 0.5, while the plain clip
    // stops and goes back to 0. The wrap itself records no Stop, so the one found below is the
    // plain clip's.
    h.StepSeconds(1.5);
    EXPECT_TRUE(looping.isPlaying());
    EXPECT_NEAR(looping.time(), 0.5, kFrameSlack);
    EXPECT_FALSE(once.isPlaying());
    EXPECT_FLOAT_EQ(once.time(), 0.0f);
    const auto stops = h.backend->EventsOf(Kind::Stop);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].clip, once.clip.get());

    // Turning loop off while playing lets the clip run out at its end.
    looping.loop = false;
    // The loop was at about 0.5 s of 1.0, so 0.6 s carries it past its end.
    h.StepSeconds(0.6);
    EXPECT_FALSE(looping.isPlaying());
    EXPECT_FALSE(h.backend->EventsOf(Kind::Loop).back().loop);
}

TEST(AudioSource, PlayRestartsStopRewindsAndSetTimeSeeks) {
    rftest::AudioHarness h;
    AudioSource& source = h.Source();
    source.clip = rftest::SilentClip("theme", 4.0);
    source.Play();
    h.StepSeconds(1.0);
    source.Play();
    EXPECT_FLOAT_EQ(source.time(), 0.0f);
    EXPECT_EQ(h.audio->ActiveVoiceCount(), 1) << "a restart must not leave the old voice running";

    source.SetTime(2.5f);
    EXPECT_FLOAT_EQ(source.time(), 2.5f);
    source.Stop();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_FLOAT_EQ(source.time(), 0.0f);

    source.SetTime(3.0f); // while stopped: where the next Play starts
    source.Play();
    // The two earlier Play calls recorded Starts as well, so the last event is the one to look at.
    EXPECT_FLOAT_EQ(float(h.backend->EventsOf(Kind::Start).back().position), 3.0f);
}

TEST(AudioSource, PlaysOnAwakeWhenEnabledAndFallsSilentWhenDisabledOrDestroyed) {
    rftest::AudioHarness h;
    GameObject& object = h.scene().CreateObject("music");
    // Switched off before the component is added, because play-on-awake would otherwise fire
    // before the clip is set. The harness's Source helper is not used here, since it turns
    // play-on-awake off.
    object.SetActive(false);
    AudioSource& music = object.AddComponent<AudioSource>();
    music.clip = rftest::SilentClip("theme", 4.0);
    // A one-shot sounds even on an inactive object, while the main clip waits for activation. The
    // long tick is still running when the object is switched off, so the zero count below covers
    // both voices.
    music.PlayOneShot(rftest::SilentClip("tick", 4.0));
    EXPECT_EQ(h.audio->ActiveVoiceCount(), 1);

    object.SetActive(true);
    EXPECT_TRUE(music.isPlaying());
    object.SetActive(false);
    EXPECT_EQ(h.audio->ActiveVoiceCount(), 0);

    object.SetActive(true);
    music.PlayOneShot(rftest::SilentClip("tick", 4.0));
    EXPECT_EQ(h.audio->ActiveVoiceCount(), 2);
    Destroy(object);
    // The voices are checked after a full frame, which gives the destroy time to take effect.
    h.Step();
    EXPECT_EQ(h.audio->ActiveVoiceCount(), 0);
}

// Three voices hold the music, a and b. Then c takes the voice of a, and d that of b, so two Stops
// are recorded in that order. The music is older than all of them but keeps its voice, because
// only one-shots give way.
TEST(AudioSource, AFullPoolGivesTheOldestOneShotsVoiceAndKeepsMusic) {
    rftest::AudioHarness h(3);
    AudioSource& music = h.Source("music");
    music.clip = rftest::SilentClip("theme", 4.0);
    music.Play();
    AudioSource& effects = h.Source("effects");
    // Keeps the clips alive, so the pointers in the recorded events can still be compared with
    // them.
    std::vector<std::shared_ptr<AudioClip>> clips;
    for (const char* name : {"a", "b", "c", "d"}) {
        clips.push_back(rftest::SilentClip(name, 1.0));
        effects.PlayOneShot(clips.back());
    }
    EXPECT_TRUE(music.isPlaying());
    EXPECT_EQ(h.audio->ActiveVoiceCount(), 3);
    const auto stops = h.backend->EventsOf(Kind::Stop);
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[0].clip, clips[0].get());
    EXPECT_EQ(stops[1].clip, clips[1].get());
}

// One clip is made before the backend exists and one after, and both must have a buffer.
TEST(AudioClip, EveryBackendHoldsABufferForEveryLiveClip) {
    auto early = rftest::SilentClip("early", 0.1);
    rftest::AudioHarness h;
    auto late = rftest::SilentClip("late", 0.1);
    EXPECT_TRUE(h.backend->HasBuffer(*early));
    EXPECT_TRUE(h.backend->HasBuffer(*late));
    // The id is read first, because the clip is gone after the reset and its buffer can be asked
    // for only by id.
    const auto gone = late->uid();
    late.reset();
    EXPECT_FALSE(h.backend->HasBuffer(gone));
}

// Refused in turn: 3 samples that do not divide into 2 channels, a channel count of 3, and a
// sample rate of 0. Length counts frames, not samples: 88200 / 2 channels / 44100 = 1 s.
TEST(AudioClip, RejectsMalformedSampleData) {
    EXPECT_THROW(AudioClip::Create("x", {0, 0, 0}, 2, 44100), std::invalid_argument);
    EXPECT_THROW(AudioClip::Create("x", {0, 0}, 3, 44100), std::invalid_argument);
    EXPECT_THROW(AudioClip::Create("x", {0, 0}, 1, 0), std::invalid_argument);
    auto stereo = AudioClip::Create("x", std::vector<int16_t>(88200, 0), 2, 44100);
    EXPECT_FLOAT_EQ(stereo->length(), 1.0f);
}

} // namespace
