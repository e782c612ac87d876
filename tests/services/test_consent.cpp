// The simulated consent service: the status by geography and answer, the form answered
// through its buttons, the answer kept across restarts in consent.json, and every failure path.
#include "platform/services/ConsentService.hpp"
#include "services/ServicesRig.hpp"

#include <deque>
#include <gtest/gtest.h>

using namespace rftest;
using rf::ConsentChoice;
using rf::ConsentFormPage;
using rf::ConsentStatus;

namespace {

// Records one completion. The service may call it on another thread, so the test thread polls
// calls and reads the other fields once calls is above zero.
struct Completion {
    std::atomic<int> calls{0};
    std::atomic<bool> offFrameThread{false};
    std::optional<rf::FormError> error;
    rf::ConsentCompletion Callback(std::thread::id frameThread) {
        // The callback keeps this, so a Completion must not move while a request is pending.
        return [this, frameThread](const std::optional<rf::FormError>& e) {
            error = e;
            offFrameThread = std::this_thread::get_id() != frameThread;
            // Counted last: a test that sees calls above zero then also sees error and
            // offFrameThread, although error itself is not atomic.
            ++calls;
        };
    }
};

struct ConsentTest : ::testing::Test {
    ServicesRig rig;

    // Updates with the request the game makes and waits for the completion.
    Completion& Update(rf::ConsentRequestParameters parameters = {}) {
        auto& done = completions.emplace_back();
        rig.consent().Update(parameters, done.Callback(rig.frameThread));
        rig.StepUntil([&] { return done.calls > 0; });
        return done;
    }
    // Ends on whichever comes first, the completion or the form on screen. calls tells them apart:
    // 0 means that the form waits for an answer, 1 that nothing was asked or an error came.
    Completion& ShowFormIfRequired() {
        auto& done = completions.emplace_back();
        rig.consent().LoadAndShowConsentFormIfRequired(done.Callback(rig.frameThread));
        rig.StepUntil([&] { return done.calls > 0 || rig.services->consentForm().shown(); });
        return done;
    }
    // Empty when the page on screen lacks that button, so the tests also use it to check which
    // buttons a page offers.
    std::optional<rf::Rect> Button(ConsentChoice choice) {
        return rig.services->consentForm().ButtonRect(choice);
    }
    // Opens the file anew, so it shows what is on disk and not what the service has in memory.
    // Absent keys read as empty texts: a file without an answer gives just the slash.
    std::string StoredStatus() {
        rf::PrefsStore stored(rig.dir / rf::PhoneServices::kConsentFile);
        return stored.GetString("consentStatus") + "/" + stored.GetString("answer");
    }

    // A vector would not do: the atomics make Completion immovable, and pending callbacks point to
    // the elements. A deque leaves its elements in place when more are added.
    std::deque<Completion> completions;
};

TEST_F(ConsentTest, FirstStartInTheEeaAsksOnceAndTheAnswerSurvivesARestart) {
    rig.Start();
    EXPECT_FALSE(rig.consent().CanRequestAds());
    EXPECT_EQ(rig.consent().GetConsentStatus(), ConsentStatus::Unknown);

    Completion& updated = Update();
    EXPECT_EQ(updated.calls, 1);
    EXPECT_TRUE(updated.offFrameThread);
    EXPECT_FALSE(updated.error);
    EXPECT_EQ(rig.consent().GetConsentStatus(), ConsentStatus::Required);
    EXPECT_FALSE(rig.consent().CanRequestAds());

    Completion& form = ShowFormIfRequired();
    EXPECT_EQ(form.calls, 0) << "the form waits for the player";
    EXPECT_TRUE(rig.services->IsModalShown());
    EXPECT_EQ(rig.services->consentForm().page(), ConsentFormPage::Consent);
    EXPECT_TRUE(Button(ConsentChoice::ManageOptions));
    EXPECT_FALSE(Button(ConsentChoice::Close));
    rig.Seconds(5);
    EXPECT_EQ(form.calls, 0);

    rig.Tap(Button(ConsentChoice::Consent));
    rig.Step();
    EXPECT_EQ(form.calls, 1);
    EXPECT_TRUE(form.offFrameThread);
    EXPECT_FALSE(form.error);
    EXPECT_FALSE(rig.services->IsModalShown());
    EXPECT_EQ(rig.consent().GetConsentStatus(), ConsentStatus::Obtained);
    EXPECT_TRUE(rig.consent().CanRequestAds());
    EXPECT_EQ(StoredStatus(), "Obtained/consented");
    EXPECT_FALSE(std::filesystem::exists(rig.dir / "consent.json.tmp")) << "written by rename";

    rig.Start(); // the next run of the program
    EXPECT_TRUE(rig.consent().CanRequestAds()) << "known before any update";
    EXPECT_EQ(rig.consent().Answer(), rf::ConsentAnswer::Consented);
    // An update in the EEA turns Unknown into Required, but must not take back a stored answer.
    Update();
    EXPECT_EQ(rig.consent().GetConsentStatus(), ConsentStatus::Obtained);
    Completion& again = ShowFormIfRequired();
    EXPECT_EQ(again.calls, 1) << "nothing to ask";
    EXPECT_FALSE(rig.services->consentForm().shown());
}

TEST_F(ConsentTest, DoNotConsentStillAllowsLimitedAdvertsAndManageOptionsComesBack) {
    rig.Start();
    Update();
    Completion& form = ShowFormIfRequired();
    rig.Tap(Button(ConsentChoice::ManageOptions));
    EXPECT_EQ(rig.services->consentForm().page(), ConsentFormPage::Options);
    EXPECT_FALSE(Button(ConsentChoice::ManageOptions));
    // Close leads back to the consent page because no answer exists yet; after an answer the same
    // button ends the privacy form.
    rig.Tap(Button(ConsentChoice::Close));
    EXPECT_EQ(rig.services->consentForm().page(), ConsentFormPage::Consent)
        << "the consent form needs an answer";
    EXPECT_EQ(form.calls, 0);
    rig.Tap(Button(ConsentChoice::DoNotConsent));
    rig.Step();
    EXPECT_EQ(form.calls, 1);
    EXPECT_EQ(rig.consent().Answer(), rf::ConsentAnswer::Declined);
    // Declining is an answer too, so the status becomes Obtained and adverts may be requested.
    EXPECT_TRUE(rig.consent().CanRequestAds());
    EXPECT_EQ(StoredStatus(), "Obtained/declined");
}

TEST_F(ConsentTest, GeographyAndTheRequestDecideTheStatus) {
    struct Case {
        const char* what;
        rf::ConsentGeography geography;
        rf::ConsentRequestParameters request;
        ConsentStatus status;
        rf::PrivacyOptionsRequirementStatus privacy;
    };
    // The debug geography wins over the configured one in a request that lists the test device;
    // the second and third cases set the two against each other.
    const rf::ConsentDebugSettings inEea{rf::DebugGeography::EEA, {kTestDevice}};
    const rf::ConsentDebugSettings outside{rf::DebugGeography::NotEEA, {kTestDevice}};
    const Case cases[] = {
        {"outside the EEA",
         rf::ConsentGeography::NotEEA,
         {},
         ConsentStatus::NotRequired,
         rf::PrivacyOptionsRequirementStatus::NotRequired},
        {"debug geography EEA",
         rf::ConsentGeography::NotEEA,
         {false, inEea},
         ConsentStatus::Required,
         rf::PrivacyOptionsRequirementStatus::Required},
        {"debug geography not EEA",
         rf::ConsentGeography::EEA,
         {false, outside},
         ConsentStatus::NotRequired,
         rf::PrivacyOptionsRequirementStatus::NotRequired},
        {"under the age of consent",
         rf::ConsentGeography::EEA,
         {true, std::nullopt},
         ConsentStatus::NotRequired,
         rf::PrivacyOptionsRequirementStatus::Required},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is the same for every case, so a status stored by one could be read by the
        // next Start.
        std::filesystem::remove(rig.dir / rf::PhoneServices::kConsentFile);
        rig.desc.consent.geography = c.geography;
        rig.Start();
        Update(c.request);
        EXPECT_EQ(rig.consent().GetConsentStatus(), c.status);
        EXPECT_EQ(rig.consent().GetPrivacyOptionsRequirementStatus(), c.privacy);
        // No case has an answer yet, so adverts may be requested only where no consent is
        // required. Under the age of consent the status is NotRequired, yet the privacy options
        // stay Required.
        EXPECT_EQ(rig.consent().CanRequestAds(), c.status == ConsentStatus::NotRequired);
        if (c.status == ConsentStatus::NotRequired) {
            Completion& form = ShowFormIfRequired();
            EXPECT_EQ(form.calls, 1) << "no form: done at once";
            EXPECT_FALSE(form.error);
            EXPECT_FALSE(rig.services->consentForm().shown());
        }
    }
}

// Each Start takes over the switches changed just before it, so the three parts run as separate
// starts in one folder. No answer is given in any of them.
TEST_F(ConsentTest, FailureSwitchesReportErrorsAndChangeNothing) {
    rig.desc.consent.updateError = true;
    rig.Start();
    Completion& update = Update();
    EXPECT_EQ(update.calls, 1);
    ASSERT_TRUE(update.error);
    EXPECT_FALSE(update.error->message.empty());
    EXPECT_EQ(rig.consent().GetConsentStatus(), ConsentStatus::Unknown);

    rig.desc.consent.updateError = false;
    rig.desc.consent.formError = true;
    rig.Start();
    Update();
    Completion& form = ShowFormIfRequired();
    EXPECT_EQ(form.calls, 1);
    ASSERT_TRUE(form.error);
    EXPECT_FALSE(rig.services->consentForm().shown());
    EXPECT_EQ(rig.consent().GetConsentStatus(), ConsentStatus::Required);

    rig.desc.consent.formError = false;
    rig.Start();
    Update();
    ShowFormIfRequired();
    // ShowFormIfRequired would not wait here, because the first form is already shown and ends its
    // wait at once. The request is made directly and given one step.
    Completion& second = completions.emplace_back();
    rig.consent().LoadAndShowConsentFormIfRequired(second.Callback(rig.frameThread));
    rig.Step();
    EXPECT_EQ(second.calls, 1);
    ASSERT_TRUE(second.error) << "one form at a time";
    EXPECT_TRUE(rig.services->consentForm().shown()) << "the first stays up";
}

TEST_F(ConsentTest, ResetForgetsTheAnswerAndThePrivacyFormKeepsIt) {
    rig.Start();
    Update();
    ShowFormIfRequired();
    rig.Tap(Button(ConsentChoice::Consent));

    Completion& privacy = completions.emplace_back();
    rig.consent().ShowPrivacyOptionsForm(privacy.Callback(rig.frameThread));
    rig.StepUntil([&] { return rig.services->consentForm().shown(); });
    EXPECT_EQ(rig.services->consentForm().page(), ConsentFormPage::Options);
    // With an answer on record, Close ends the form instead of going back to the consent page, and
    // counts as no change.
    rig.Tap(Button(ConsentChoice::Close));
    rig.Step();
    EXPECT_EQ(privacy.calls, 1);
    EXPECT_FALSE(privacy.error);
    EXPECT_EQ(rig.consent().Answer(), rf::ConsentAnswer::Consented) << "closed unchanged";

    // Reset clears the answer in memory and on disk, so the next start knows nothing of it and the
    // update asks again.
    rig.consent().Reset();
    EXPECT_FALSE(rig.consent().CanRequestAds());
    EXPECT_EQ(StoredStatus(), "/");
    rig.Start();
    EXPECT_EQ(rig.consent().GetConsentStatus(), ConsentStatus::Unknown);
    Update();
    EXPECT_EQ(rig.consent().GetConsentStatus(), ConsentStatus::Required) << "asked again";

    rig.desc.consent.geography = rf::ConsentGeography::NotEEA;
    rig.Start();
    Update();
    // A form that cannot be offered still ends its request with one completion, so a caller
    // waiting for it goes on.
    Completion& none = completions.emplace_back();
    rig.consent().ShowPrivacyOptionsForm(none.Callback(rig.frameThread));
    rig.Step();
    EXPECT_EQ(none.calls, 1);
    EXPECT_TRUE(none.error) << "no privacy options outside the EEA";
}

TEST_F(ConsentTest, ACorruptConsentFileIsSetAsideAndThePlayerIsAskedAgain) {
    // Written before Start, which reads the file. A file that cannot be parsed is kept under the
    // name consent.json.corrupt, and the service starts without a status.
    rf::test::WriteFile(rig.dir / rf::PhoneServices::kConsentFile, "{ not json");
    rig.Start();
    EXPECT_EQ(rig.consent().GetConsentStatus(), ConsentStatus::Unknown);
    EXPECT_TRUE(std::filesystem::exists(rig.dir / "consent.json.corrupt"));
    Update();
    EXPECT_EQ(rig.consent().GetConsentStatus(), ConsentStatus::Required);
}

} // namespace
