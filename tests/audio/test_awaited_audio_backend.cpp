// A sound output opened later: frames run before it is opened, what is played after reaches
// it, and one with another voice pool is kept out of the way.
#include "AudioTestSupport.hpp"
#include "platform/audio/AwaitedAudioBackend.hpp"

#include <atomic>
#include <gtest/gtest.h>

using namespace rf;

namespace {

// Announces `voices` to the module while the factory builds a backend with `openedVoices`, so the
// two pools can be set apart. The factory captures `this` and writes to `opens` and `opened`, so
// the harness has to stay in place while an opening may still run.
struct AwaitedHarness : rftest::EngineHarness {
    AwaitedHarness(int voices, int openedVoices) {
        auto device = std::make_unique<AwaitedAudioBackend>(
            [this, openedVoices] {
                ++opens;
                auto owned = std::make_unique<NullAudioBackend>(openedVoices);
                opened = owned.get();
                return owned;
            },
            voices);
        // Taken before the move, since the module owns the backend from the next line on and
        // BeginOpening is called through this pointer.
        awaited = device.get();
        audio = std::make_unique<AudioModule>(std::move(device));
        engine.AddModule(audio.get());
        source = &scene().CreateObject("speaker").AddComponent<AudioSource>();
        source->playOnAwake = false;
    }
    // The engine sits in the base and outlives `audio`, so the module has to leave it before the
    // members are destroyed.
    ~AwaitedHarness() { engine.RemoveModule(audio.get()); }

    // Atomic because the factory may run on the opening thread while the test reads the count.
    std::atomic<int> opens{0};
    // Not owned, and null until the factory has run.
    NullAudioBackend* opened = nullptr;
    AwaitedAudioBackend* awaited = nullptr;
    std::unique_ptr<AudioModule> audio;
    AudioSource* source = nullptr;
    const std::shared_ptr<AudioClip> bounce = rftest::SilentClip("bounce", 0.3);
};

TEST(AwaitedAudioBackend, OpensOnceWhenBegunOrFirstNeededAndTakesEverySoundAfter) {
    for (const bool begun : {true, false}) {
        SCOPED_TRACE(begun ? "opening begun on a thread" : "opened by the first sound");
        AwaitedHarness h(4, 4);
        h.Step(10);
        EXPECT_EQ(h.opens, 0) << "frames that play nothing need no device";
        if (begun) {
            h.awaited->BeginOpening();
            // The second call must not open another output: `opens` is still expected to be 1.
            h.awaited->BeginOpening();
        }
        h.source->PlayOneShot(h.bounce, 0.5f);
        h.source->PlayOneShot(h.bounce, 0.25f);
        h.Step();

        EXPECT_EQ(h.opens, 1);
        ASSERT_NE(h.opened, nullptr);
        // Two different gains show that both sounds arrive, and in the order played.
        const auto shots = h.opened->OneShots();
        ASSERT_EQ(shots.size(), 2u);
        EXPECT_FLOAT_EQ(shots[0].gain, 0.5f);
        EXPECT_FLOAT_EQ(shots[1].gain, 0.25f);
        EXPECT_TRUE(h.opened->HasBuffer(*h.bounce));
    }
}

// Counts the commands it is given into a count that outlives it.
struct CommandCounter final : AudioBackend {
    // The count is shared with the test because the backend may be destroyed once it is set aside.
    // VoiceCount adds nothing to it, so asking for the pool's size still leaves zero.
    CommandCounter(int voices, std::shared_ptr<int> commands)
        : voices(voices), commands(std::move(commands)) {}
    int VoiceCount() const override { return voices; }
    void CreateBuffer(const AudioClip&) override { ++*commands; }
    void ReleaseBuffer(const AudioClip&) override { ++*commands; }
    void Start(const VoiceStart&) override { ++*commands; }
    void Pause(int, double) override { ++*commands; }
    void Resume(int, double) override { ++*commands; }
    void Stop(int, double) override { ++*commands; }
    void Seek(int, double) override { ++*commands; }
    void SetGain(int, float) override { ++*commands; }
    void SetLoop(int, bool) override { ++*commands; }
    int voices;
    std::shared_ptr<int> commands;
};

TEST(AwaitedAudioBackend, AnOutputWithAnotherPoolIsNotGivenVoicesItLacks) {
    rftest::EngineHarness h;
    auto commands = std::make_shared<int>(0);
    AudioModule audio(std::make_unique<AwaitedAudioBackend>(
        [commands] { return std::make_unique<CommandCounter>(2, commands); }, 8));
    h.engine.AddModule(&audio);
    auto& source = h.scene().CreateObject("speaker").AddComponent<AudioSource>();
    source.playOnAwake = false;
    const auto bounce = rftest::SilentClip("bounce", 0.3);
    // Eight sounds fill the announced pool of 8, so a backend with 2 voices would be sent voice
    // numbers beyond its own.
    for (int i = 0; i < 8; ++i) source.PlayOneShot(bounce, 1.0f);
    h.Step();

    EXPECT_EQ(*commands, 0) << "the output with two voices was set aside before any command";
    EXPECT_EQ(audio.ActiveVoiceCount(), 8);
    // `audio` is declared after `h` and destroyed before it, so it is removed while both still
    // exist.
    h.engine.RemoveModule(&audio);
}

} // namespace
