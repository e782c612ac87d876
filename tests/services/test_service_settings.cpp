// The advert, consent and attribution settings: the shipped file makes a normal game, an
// override changes only what it names, a bad value is reported by file and field and keeps the
// value it would have replaced, and the command line's overrides.
#include "platform/core/Log.hpp"
#include "platform/services/ServiceOverrides.hpp"
#include "platform/services/ServiceSettings.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Loads the service settings from the shipped file plus an override file and checks the merged
// result field by field, while this struct collects the error lines logged in between. Tests that
// need the unchanged values load with an override path that does not exist and compare against
// that baseline. The last test lays command-line overrides over loaded settings through ApplyTo,
// which edits the three settings objects in place. The log listener and the console level belong
// to the whole process, so an ErrorLines object has to be alive around the load it observes.
struct ErrorLines {
    std::vector<std::string> lines;
    int token;
    ErrorLines() {
        // Errors provoked on purpose stay off the console at this level, yet the listener still
        // receives them.
        rf::Log::SetConsoleLevel(rf::LogType::Exception);
        // The lambda holds this, so the object must stay at one address until the destructor
        // removes the listener. A copy would carry the same token and end the registration early.
        token = rf::Log::AddListener([this](const rf::LogMessage& m) {
            if (m.type == rf::LogType::Error) lines.emplace_back(m.message);
        });
    }
    ~ErrorLines() {
        rf::Log::RemoveListener(token);
        // Sets Info outright instead of restoring a saved level, so code that wants another level
        // must set it again afterwards.
        rf::Log::SetConsoleLevel(rf::LogType::Info);
    }
};

const std::filesystem::path kShipped = std::filesystem::path(RINGFALL_CONTENT_DIR) / "data" / "settings.json";

TEST(PhoneServiceSettings, TheShippedFileMakesANormalGame) {
    ErrorLines errors;
    const rf::ServiceSettings settings = rf::ServiceSettings::Load(kShipped, "/nonexistent/settings.json");
    // The streamed front() is evaluated only when the check fails, so an empty list is never
    // dereferenced. The check also shows that a missing override file is not an error.
    EXPECT_TRUE(errors.lines.empty()) << errors.lines.front();

    const rf::AdSettings& ads = settings.ads;
    EXPECT_FALSE(ads.initNeverCompletes);
    EXPECT_LT(ads.initialize.max, 1.0);
    for (size_t i = 0; i < rf::kAdSlotCount; ++i) {
        const rf::AdSlotSettings& slot = ads.slots[i];
        SCOPED_TRACE(std::string(rf::AdSlotName(rf::AdSlot(i))));
        EXPECT_TRUE(rf::AdSettings::IsAdUnitId(slot.unitId));
        // A round trip from slot to format and unit id and back. It fails if two slots of one
        // format share a unit id, because the lookup can return only one of them.
        EXPECT_EQ(ads.SlotForUnit(rf::FormatOfSlot(rf::AdSlot(i)), slot.unitId), rf::AdSlot(i));
        EXPECT_FLOAT_EQ(slot.fillRate, 1.0f);
        EXPECT_LT(slot.load.max, 1.0) << "a fraction of a second";
        EXPECT_FALSE(slot.loadError);
        EXPECT_FALSE(slot.showError);
    }
    EXPECT_EQ(settings.consent.geography, rf::ConsentGeography::EEA) << "consent asked on first start";
    EXPECT_LT(settings.consent.update.max, 1.0);
    EXPECT_FALSE(settings.consent.updateError);
    EXPECT_FALSE(settings.consent.formError);
    EXPECT_FALSE(settings.attribution.devKey.empty());
    EXPECT_FALSE(settings.attribution.appId.empty());
    EXPECT_EQ(settings.attribution.conversionOutcome, rf::AttributionOutcome::Success);
}

TEST(PhoneServiceSettings, ABadValueIsReportedByFileAndFieldAndKeepsItsValue) {
    rf::test::TempDir dir;
    const auto file = dir / "settings.json";
    struct Case {
        const char* text;
        const char* field;
    };
    // Each case also sets ads.currency, which must still apply.
    const Case cases[] = {
        {R"("ads": {"currency": "EUR", "slots": {"rewarded": {"fillRate": 1.5}}})",
         "ads.slots.rewarded.fillRate"},
        {R"("ads": {"currency": "EUR", "slots": {"banner": {"unitId": "ca-app-pub-SECRETSECRET/123"}}})",
         "ads.slots.banner.unitId"},
        {R"("ads": {"currency": "EUR", "slots": {"banner": {"watchSeconds": 5}}})",
         "ads.slots.banner.watchSeconds"},
        {R"("ads": {"currency": "EUR", "initializeSeconds": [2, 1]})", "ads.initializeSeconds"},
        {R"("ads": {"currency": "EUR", "slots": {"interstitialOpen": {"unitId": "ca-app-pub-3940256099942544/8691691433"}}})",
         "ads.slots.interstitialOpen.unitId"},
        {R"("ads": {"currency": "EUR"}, "consent": {"geography": "SECRET-MARS"})", "consent.geography"},
        {R"("ads": {"currency": "EUR"}, "consent": {"testDeviceIds": ["ok", 7]})", "consent.testDeviceIds"},
        {R"("ads": {"currency": "EUR"}, "consent": {"updateEror": true})", "consent.updateEror"},
        {R"("ads": {"currency": "EUR"}, "attribution": {"devKey": ""})", "attribution.devKey"},
        {R"("ads": {"currency": "EUR"}, "attribution": {"conversionData": "SECRET not json"})",
         "attribution.conversionData"},
    };
    const rf::ServiceSettings shipped = rf::ServiceSettings::Load(kShipped, "/nonexistent/settings.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case holds only the members of the root object, so the outer braces are added here
        // to make a whole JSON document.
        rf::test::WriteFile(file, std::string("{") + c.text + "}");
        // Made anew for each case, so the count below starts from zero and covers this load alone.
        ErrorLines errors;
        const rf::ServiceSettings settings = rf::ServiceSettings::Load(kShipped, file);
        // One bad value must give exactly one report. The check is fatal because the next line
        // indexes the list.
        ASSERT_EQ(errors.lines.size(), 1u);
        const std::string& line = errors.lines[0];
        // For the first case the line must contain the file's path followed by ":
        // ads.slots.rewarded.fillRate:". The closing colon keeps a longer field name from
        // matching.
        EXPECT_NE(line.find(file.string() + ": " + c.field + ":"), std::string::npos) << line;
        // Only the cases with SECRET in their text, such as the geography "SECRET-MARS", put this
        // to the test; for the others it holds trivially.
        EXPECT_EQ(line.find("SECRET"), std::string::npos) << "a value is never quoted: " << line;
        EXPECT_EQ(settings.ads.currency, "EUR") << "the file's other fields apply";
        // The loop includes the slot that the case names, so a rejected fill rate of 1.5 must
        // leave the shipped rate in place and not a clamped one.
        for (size_t i = 0; i < rf::kAdSlotCount; ++i) {
            EXPECT_EQ(settings.ads.slots[i].unitId, shipped.ads.slots[i].unitId);
            EXPECT_FLOAT_EQ(settings.ads.slots[i].fillRate, shipped.ads.slots[i].fillRate);
            EXPECT_DOUBLE_EQ(settings.ads.slots[i].watchSeconds, shipped.ads.slots[i].watchSeconds);
        }
        EXPECT_EQ(settings.ads.initialize, shipped.ads.initialize);
        EXPECT_EQ(settings.consent.geography, shipped.consent.geography);
        // The list ["ok", 7] is refused as a whole: the valid first entry must not survive the bad
        // second one.
        EXPECT_EQ(settings.consent.testDeviceIds, shipped.consent.testDeviceIds);
        EXPECT_EQ(settings.consent.updateError, shipped.consent.updateError);
        EXPECT_EQ(settings.attribution.devKey, shipped.attribution.devKey);
        EXPECT_EQ(settings.attribution.conversionData, shipped.attribution.conversionData);
    }
}

TEST(PhoneServiceSettings, AnOverrideChangesOnlyWhatItNames) {
    rf::test::TempDir dir;
    const auto file = dir / "settings.json";
    // The fill rate of 0 is a legal value here, so the loader has to tell a zero from a field that
    // is absent.
    rf::test::WriteFile(file, R"({"ads": {"slots": {"rewarded": {"fillRate": 0, "loadSeconds": 2}}},
                                  "consent": {"geography": "notEEA", "testDeviceIds": ["HASHED-1"]},
                                  "attribution": {"conversion": "failure", "conversionData": {"af_status": "Non-organic"}}})");
    const rf::ServiceSettings shipped = rf::ServiceSettings::Load(kShipped, "/nonexistent/settings.json");
    const rf::ServiceSettings settings = rf::ServiceSettings::Load(kShipped, file);
    EXPECT_FLOAT_EQ(settings.ads.slot(rf::AdSlot::Rewarded).fillRate, 0.0f);
    // A single number stands for a fixed latency, so 2 gives the same value as
    // Latency::Fixed(2.0).
    EXPECT_EQ(settings.ads.slot(rf::AdSlot::Rewarded).load, rf::Latency::Fixed(2.0));
    EXPECT_EQ(settings.ads.slot(rf::AdSlot::Rewarded).unitId, shipped.ads.slot(rf::AdSlot::Rewarded).unitId);
    EXPECT_FLOAT_EQ(settings.ads.slot(rf::AdSlot::Banner).fillRate, 1.0f);
    EXPECT_EQ(settings.consent.geography, rf::ConsentGeography::NotEEA);
    EXPECT_EQ(settings.consent.testDeviceIds, std::vector<std::string>{"HASHED-1"});
    EXPECT_EQ(settings.attribution.conversionOutcome, rf::AttributionOutcome::Failure);
    // The override gives an object, but the setting holds text: the object is written back as
    // compact JSON, without the space that followed the colon in the file.
    EXPECT_EQ(settings.attribution.conversionData, R"({"af_status":"Non-organic"})");
    EXPECT_EQ(settings.options.projectId, shipped.options.projectId);
}

TEST(PhoneServiceSettings, CommandLineOverridesApplyOverTheSettings) {
    rf::ServiceSettings settings = rf::ServiceSettings::Load(kShipped, "/nonexistent/settings.json");
    rf::ServiceOverrides overrides;
    overrides.adsFillRate = 0.0f;
    overrides.adsLengthSeconds = 2.0;
    // The dereference needs a successful parse; a list with an unknown name gives an empty result,
    // as checked further down.
    overrides.adsLoadErrorSlots = *rf::ServiceOverrides::ParseSlots("banner,rewarded");
    overrides.adsShowErrorSlots = *rf::ServiceOverrides::ParseSlots("all");
    overrides.consent = rf::ServiceOverrides::ParseConsent("not-required");
    overrides.attributionConversion = rf::ServiceOverrides::ParseAttribution("failure");
    overrides.consentFormError = true;
    overrides.ApplyTo(settings.ads, settings.consent, settings.attribution);
    for (const rf::AdSlotSettings& slot : settings.ads.slots) {
        EXPECT_FLOAT_EQ(slot.fillRate, 0.0f);
        EXPECT_DOUBLE_EQ(slot.watchSeconds, 2.0);
        EXPECT_TRUE(slot.showError);
    }
    EXPECT_TRUE(settings.ads.slot(rf::AdSlot::Banner).loadError);
    EXPECT_TRUE(settings.ads.slot(rf::AdSlot::Rewarded).loadError);
    // Only banner and rewarded were listed, so this slot must keep its load setting, although
    // "all" turned on its show error.
    EXPECT_FALSE(settings.ads.slot(rf::AdSlot::Interstitial).loadError);
    EXPECT_EQ(settings.consent.geography, rf::ConsentGeography::NotEEA);
    EXPECT_TRUE(settings.consent.formError);
    // This override was left unset, and an unset one must not touch the setting.
    EXPECT_FALSE(settings.consent.updateError);
    EXPECT_EQ(settings.attribution.conversionOutcome, rf::AttributionOutcome::Failure);

    // One unknown name rejects the whole list, even though "banner" is valid.
    EXPECT_FALSE(rf::ServiceOverrides::ParseSlots("banner,popup"));
    // An empty list is a failed parse, not a selection of no slots.
    EXPECT_FALSE(rf::ServiceOverrides::ParseSlots(""));
    EXPECT_FALSE(rf::ServiceOverrides::ParseConsent("maybe"));
    // Clears the earlier overrides, so the second ApplyTo carries consent alone. The settings
    // still hold NotEEA from the first one, so the EEA expected below can come only from
    // "obtained".
    overrides = {};
    overrides.consent = rf::ServiceOverrides::ParseConsent("obtained");
    overrides.ApplyTo(settings.ads, settings.consent, settings.attribution);
    EXPECT_EQ(settings.consent.geography, rf::ConsentGeography::EEA);
    EXPECT_EQ(settings.consent.answer, rf::ConsentAnswer::Consented)
        << "a later start of a player who answered";
    EXPECT_FALSE(rf::ServiceOverrides::ParseAttribution("yes"));
}

} // namespace
