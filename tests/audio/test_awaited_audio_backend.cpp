// A sound output still being opened: frames run before it is ready, and what is played after
// reaches it in order.
#include "AudioTestSupport.hpp"
#include "platform/audio/AwaitedAudioBackend.hpp"

#include <gtest/gtest.h>

using namespace rf;

namespace {

struct AwaitedHarness : rftest::EngineHarness {
    explicit AwaitedHarness(int voices) {
        audio = std::make_unique<AudioModule>(
            std::make_unique<AwaitedAudioBackend>(opening.get_future(), voices));
        engine.AddModule(audio.get());
    }
    ~AwaitedHarness() { engine.RemoveModule(audio.get()); }

    std::promise<std::unique_ptr<AudioBackend>> opening;
    std::unique_ptr<AudioModule> audio;
};

TEST(AwaitedAudioBackend, FramesRunBeforeTheDeviceOpensAndLaterSoundsReachIt) {
    AwaitedHarness h(4);
    h.Step(10); // would wait forever if a frame that plays nothing needed the device

    auto owned = std::make_unique<NullAudioBackend>(4);
    NullAudioBackend* opened = owned.get();
    h.opening.set_value(std::move(owned));
    auto& source = h.scene().CreateObject("speaker").AddComponent<AudioSource>();
    source.playOnAwake = false;
    const auto bounce = rftest::SilentClip("bounce", 0.3);
    source.PlayOneShot(bounce, 0.5f);
    h.Step();

    const auto shots = opened->OneShots();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].clip, bounce.get());
    EXPECT_TRUE(opened->HasBuffer(*bounce));
}

TEST(AwaitedAudioBackend, AnOutputWithAnotherPoolIsNotGivenVoicesItLacks) {
    AwaitedHarness h(8);
    auto owned = std::make_unique<NullAudioBackend>(2);
    NullAudioBackend* opened = owned.get();
    h.opening.set_value(std::move(owned));
    auto& source = h.scene().CreateObject("speaker").AddComponent<AudioSource>();
    source.playOnAwake = false;
    const auto bounce = rftest::SilentClip("bounce", 0.3);
    for (int i = 0; i < 8; ++i) source.PlayOneShot(bounce, 1.0f);
    h.Step();

    EXPECT_TRUE(opened->events().empty());
    EXPECT_EQ(h.audio->ActiveVoiceCount(), 8);
}

} // namespace
