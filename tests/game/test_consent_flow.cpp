// The consent flow in the real game scene: every way a gathering can go on the simulated
// consent SDK, what the ad manager is then told (its completion, its follow-up routine), the
// answer kept across starts, a second gathering while one runs, and the privacy-options form.
#include "AdsFixture.hpp"

#include <functional>

namespace {

using adstest::AdsWorld;
using rf::ConsentChoice;

// Each row gets its own directory and world, so no answer or log line carries over. The adverts
// may start after the completion, after the follow-up routine or after both, so the two counts and
// the initialisation are checked separately.
TEST(ConsentFlow, EveryWayAGatheringGoes) {
    // A failed form shows why the columns are separate: the completion comes once, yet no
    // follow-up runs and the adverts stay uninitialised. An update that fails after an earlier
    // answer does the reverse, with no completion, one follow-up and the adverts started.
    struct Case {
        const char* name;
        std::function<void(rf::ConsentSettings&)> configure;
        std::optional<ConsentChoice> answer; // the form shows and the player answers it so
        int completions;                     // the ad manager's completion ("OnConsentCallback ")
        int followUps;                       // its follow-up routine, by either route ("ConsentSuccess ")
        bool initialised;
        const char* line;      // logged once: how the gathering went
        const char* errorLine; // logged at error level, or null
    };
    auto answeredBefore = [](rf::ConsentSettings& s) { s.answer = rf::ConsentAnswer::Consented; };
    const Case cases[] = {
        {"first start in the EEA: consent", nullptr, ConsentChoice::Consent, 1, 1, true,
         "UMP OBTAINED --> LOAD AND SHOW SUCCESS", nullptr},
        {"first start in the EEA: do not consent (limited adverts)", nullptr, ConsentChoice::DoNotConsent, 1,
         1, true, "UMP OBTAINED --> LOAD AND SHOW SUCCESS", nullptr},
        {"consent not required", [](rf::ConsentSettings& s) { s.geography = rf::ConsentGeography::NotEEA; },
         std::nullopt, 1, 0, true, "UMP NOTREQUIRED --> LOAD AND SHOW SUCCESS", nullptr},
        // The request carries the debug settings: a player elsewhere is asked as in the EEA.
        {"debug geography EEA",
         [](rf::ConsentSettings& s) {
             s.geography = rf::ConsentGeography::NotEEA;
             s.debugGeography = rf::DebugGeography::EEA;
             s.testDeviceIds = {"0123456789ABCDEF0123456789ABCDEF"};
         },
         ConsentChoice::Consent, 1, 1, true, "UMP OBTAINED --> LOAD AND SHOW SUCCESS", nullptr},
        // Handed to the dispatcher by the update's completion, and run nested by the gathering.
        {"already gathered on an earlier start", answeredBefore, std::nullopt, 0, 1, true,
         "UMP Update OBTAINED -- Consent has already been gathered or not required", nullptr},
        {"the update fails on a first start", [](rf::ConsentSettings& s) { s.updateError = true; },
         std::nullopt, 0, 0, false, "UMP UNKNOWN --> UPDATE",
         "error: UMP UNKNOWN --> Error updating consent information: the consent server could not be reached "
         "(simulated)."},
        {"the update fails after an earlier answer",
         [&](rf::ConsentSettings& s) {
             // Both settings are needed: the stored answer is what still lets the adverts start
             // once the update has failed.
             answeredBefore(s);
             s.updateError = true;
         },
         std::nullopt, 0, 1, true, "UMP OBTAINED --> UPDATE",
         "error: UMP OBTAINED --> Error updating consent information: the consent server could not be "
         "reached (simulated)."},
        {"the form fails to load", [](rf::ConsentSettings& s) { s.formError = true; }, std::nullopt, 1, 0,
         false, "UMP REQUIRED --> LOAD AND SHOW ConsentForm If Required",
         "error: UMP REQUIRED --> The consent form could not be loaded (simulated)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rf::test::TempDir dir;
        AdsWorld world(dir.Path(), [&](rf::PhoneServicesDesc& d) {
            // A row with a null configure keeps the world's default settings, which are those of a
            // first start in the EEA. Calling an empty std::function would throw.
            if (c.configure) c.configure(d.consent);
        });
        // Rows without an answer expect no form. If one came up anyway, nobody would close it and
        // the check after the two seconds would fail.
        if (c.answer) world.Answer(*c.answer);
        world.Seconds(2);
        EXPECT_FALSE(world.form().shown());
        game::UMP& consent = *game::UMP::Instance();
        EXPECT_EQ(world.log.Count("OnConsentCallback "), c.completions);
        EXPECT_EQ(world.log.Count("ConsentSuccess "), c.followUps) << "its work runs once";
        // The ad log lives in the directory and grows across starts, so this count is the count of
        // one start only because the directory is new.
        EXPECT_EQ(world.AdLogCount("call initialize"), c.initialised ? 1 : 0);
        EXPECT_EQ(world.log.Count(c.line), 1);
        // The error state and the error line go together: a row that expects no line also expects
        // no error to be remembered.
        EXPECT_EQ(consent.HasUnknownError(), c.errorLine != nullptr);
        if (c.errorLine) {
            EXPECT_EQ(world.log.Count(c.errorLine), 1);
        }
        // True after failures as well: a gathering that ended in an error must not look as if it
        // were still running.
        EXPECT_TRUE(consent.Initialize()) << "the gathering ran to its end";
        EXPECT_EQ(consent.CanRequestAds(), c.initialised);
    }
}

// All four worlds share one directory, which carries the answer from start to start. The inner
// blocks end each world before the next one opens the same files.
TEST(ConsentFlow, ThePlayersAnswerIsKeptAcrossStarts) {
    rf::test::TempDir dir;
    {
        AdsWorld first(dir.Path());
        first.Answer(ConsentChoice::Consent);
        first.Seconds(1);
        EXPECT_EQ(first.AdLogCount("call initialize"), 1);
    }
    {
        AdsWorld second(dir.Path());
        second.Seconds(2);
        EXPECT_FALSE(second.form().shown()) << "answered on the first start";
        EXPECT_EQ(
            second.log.Count("UMP Update OBTAINED -- Consent has already been gathered or not required"), 1);
        EXPECT_EQ(second.services->consent().Answer(), rf::ConsentAnswer::Consented);
        EXPECT_EQ(second.AdLogCount("call initialize"), 2) << "one more in this start's lines of the ad log";
    }
    // The developer's switch forgets it at every gathering: that start still goes by the answer
    // it read first, and the form comes back on the next one.
    AdsWorld::Manager forgetful;
    // Both switches are set on a copy of the manager's settings that only the third start
    // receives. The fourth uses the defaults again, so it shows the form because the answer is
    // gone and not because of a switch.
    forgetful.ads._checkUMP = true;
    forgetful.consent.resetConsentOnGather = true;
    {
        AdsWorld third(
            dir.Path(), [](rf::PhoneServicesDesc&) {}, forgetful);
        third.Seconds(2);
        EXPECT_FALSE(third.form().shown());
        // The stored answer is already gone although no form was shown, since this start had read
        // it before the reset.
        EXPECT_EQ(third.services->consent().Answer(), rf::ConsentAnswer::None);
    }
    AdsWorld fourth(dir.Path());
    EXPECT_TRUE(fourth.StepUntil([&] { return fourth.form().shown(); }, 120));
}

TEST(ConsentFlow, ASecondGatheringWhileOneRunsLogsAndChangesNothing) {
    rf::test::TempDir dir;
    AdsWorld world(dir.Path());
    // The first gathering has to be waiting for the player here, otherwise the second would not
    // overlap it.
    ASSERT_TRUE(world.StepUntil([&] { return world.form().shown(); }, 120));
    game::UMP& consent = *game::UMP::Instance();
    int secondCompletions = 0;
    bool secondFollowUp = false;
    // The flag is a parameter and not a capture, because a coroutine keeps its parameters in its
    // own frame while captures stay in the lambda object. Calling this only makes the routine; if
    // the body ran at once, the flag would be set even for a refused gathering.
    auto followUp = [](bool& ran) -> rf::Routine {
        ran = true;
        co_return;
    };
    world.ads().StartCoroutine(
        consent.DOGatherConsent(followUp(secondFollowUp), [&](bool) { ++secondCompletions; }));
    // Checked without a step in between: the second gathering is turned away as soon as it is
    // started. The status is still REQUIRED because the player has not answered.
    EXPECT_EQ(world.log.Count("error: UMP REQUIRED CHECKING"), 1);
    world.Answer(ConsentChoice::Consent);
    world.Seconds(1);
    // The refused gathering drops both its completion and its follow-up, even after the first one
    // has ended well. Code that starts a second gathering cannot wait for either.
    EXPECT_EQ(secondCompletions, 0);
    EXPECT_FALSE(secondFollowUp);
    EXPECT_EQ(world.log.Count("OnConsentCallback "), 1);
    EXPECT_EQ(world.log.Count("UMP OBTAINED --> UPDATE"), 0) << "no second update was asked for";
    EXPECT_EQ(world.AdLogCount("call initialize"), 1);
}

// Success is reported as an empty message and failure as a text, so the callback must come once in
// both rows and only its content differs.
TEST(ConsentFlow, ThePrivacyOptionsFormSetsItsButtonByTheRequirement) {
    struct Case {
        const char* name;
        rf::ConsentGeography where;
        bool interactable;
        const char* message; // what onComplete receives, or null for nothing
    };
    const Case cases[] = {
        {"in the EEA: options required", rf::ConsentGeography::EEA, true, nullptr},
        {"elsewhere: not required", rf::ConsentGeography::NotEEA, false,
         "Privacy options are not required for this user."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rf::test::TempDir dir;
        AdsWorld world(dir.Path(), [&](rf::PhoneServicesDesc& d) {
            d.consent.geography = c.where;
            // With an answer already stored, no consent form opens at the start that could be
            // mistaken for the options form.
            d.consent.answer = rf::ConsentAnswer::Consented;
        });
        world.Seconds(1);
        auto& button = world.harness.scene().CreateObject("PrivacyButton").AddComponent<rf::Button>();
        // Starts switched off, so the EEA row passes only if the flow itself switches the button
        // on.
        button.interactable = false;
        int completions = 0;
        std::optional<std::string> received;
        game::UMP::Instance()->ShowPrivacyOptionsForm(&button,
                                                      [&](const std::optional<std::string>& message) {
                                                          ++completions;
                                                          received = message;
                                                      });
        // Only the row without a message opens a form, and its completion waits until the player
        // closes it. The other row must complete without any tap.
        if (c.message == nullptr) {
            ASSERT_TRUE(world.StepUntil([&] { return world.form().shown(); }, 120));
            EXPECT_EQ(world.form().page(), rf::ConsentFormPage::Options);
            world.TapRect(world.form().ButtonRect(ConsentChoice::Close));
        }
        world.Step(3);
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(received.has_value(), c.message != nullptr);
        if (c.message) {
            EXPECT_EQ(*received, c.message);
        }
        EXPECT_EQ(button.interactable, c.interactable);
        // The message is turned into a string only in the branch where it is not null; building a
        // std::string from a null pointer would be undefined.
        EXPECT_EQ(world.log.Count(c.message ? "error: UMP Showing privacy options form - ERROR " +
                                                  std::string(c.message)
                                            : std::string("UMP Showing privacy options form - SUCCESS")),
                  1);
    }
}

} // namespace
