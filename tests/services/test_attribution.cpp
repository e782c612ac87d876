// The simulated attribution service: results by name on the frame thread after the latency,
// with and without a receiver, refused keys, and the failure paths of the settings.
#include "platform/services/AttributionService.hpp"
#include "services/ServicesRig.hpp"

#include <gtest/gtest.h>

using namespace rftest;

namespace {

struct AttributionTest : ::testing::Test {
    ServicesRig rig;

    // The receiver is created once per name and not at all for an empty one, so a test may call
    // this again after a restart. InitSdk must come before StartSdk, which does nothing without
    // it.
    void StartSdk(const char* receiver, const char* devKey = kDevKey) {
        if (*receiver && !rf::GameObject::Find(receiver)) rig.Receiver(receiver);
        rf::AttributionService& attribution = rig.services->attribution();
        attribution.SetIsDebug(true);
        attribution.InitSdk(devKey, kAttributionAppId, receiver);
        attribution.StartSdk();
    }
    std::vector<std::string> Methods() const {
        std::vector<std::string> names;
        for (const auto& m : rig.messages) names.push_back(m.object + "." + m.method);
        return names;
    }
};

TEST_F(AttributionTest, WithAReceiverTheConversionDataArrivesOnceByNameOnTheFrameThread) {
    rig.desc.attribution.appOpenAttribution = rf::AttributionOutcome::Success;
    rig.Start();
    rig.Step();
    const uint64_t started = rig.h.engine.frameCount();
    StartSdk("AppsFlyerObject");
    // The latency shows in frames: 31 steps deliver nothing and the 32nd brings both messages,
    // which is frame started + 32.
    rig.Step(31);
    EXPECT_TRUE(rig.messages.empty()) << "not before the latency";
    rig.Step();
    ASSERT_EQ(Methods(), (std::vector<std::string>{"AppsFlyerObject.onConversionDataSuccess",
                                                   "AppsFlyerObject.onAppOpenAttribution"}));
    EXPECT_EQ(rig.messages[0].frame, started + 32);
    EXPECT_EQ(rig.messages[0].thread, rig.frameThread);
    EXPECT_EQ(nlohmann::json::parse(rig.messages[0].text)["af_status"], "Organic");
    // Waiting on shows that neither message is repeated.
    rig.Seconds(3);
    EXPECT_EQ(rig.messages.size(), 2u);
}

TEST_F(AttributionTest, WithoutAReceiverNothingIsDelivered) {
    rig.Start();
    StartSdk("");
    rig.Seconds(3);
    EXPECT_TRUE(rig.messages.empty());
    // Starting succeeds without a receiver; just the delivery falls away.
    EXPECT_TRUE(rig.services->attribution().IsStarted());
}

TEST_F(AttributionTest, ARefusedKeyOrAFailingServerReportsAFailure) {
    rig.Start();
    // The first run uses a wrong key with no app-open outcome set, the second the right key with a
    // failing server. rig.messages is kept across Start, so the list below holds one message from
    // the first run and two from the second.
    StartSdk("Receiver", "not-the-key");
    rig.Seconds(2);
    rig.desc.attribution.conversionOutcome = rf::AttributionOutcome::Failure;
    rig.desc.attribution.appOpenAttribution = rf::AttributionOutcome::Failure;
    rig.Start();
    StartSdk("Receiver");
    rig.Seconds(2);
    EXPECT_EQ(Methods(),
              (std::vector<std::string>{"Receiver.onConversionDataFail", "Receiver.onConversionDataFail",
                                        "Receiver.onAppOpenAttributionFailure"}));
    EXPECT_NE(rig.messages[0].text.find("not accepted"), std::string::npos);
    // The message says that the key was refused without quoting it.
    EXPECT_EQ(rig.messages[0].text.find("not-the-key"), std::string::npos);
}

TEST_F(AttributionTest, AStartBeforeInitialisingDoesNothing) {
    rig.Start();
    rig.services->attribution().StartSdk();
    rig.Seconds(2);
    EXPECT_TRUE(rig.messages.empty());
    EXPECT_FALSE(rig.services->attribution().IsStarted());
}

} // namespace
