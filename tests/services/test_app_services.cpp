// The simulated app services without threads: the settings file and its faults, the analytics
// and crash-report lines.
#include "platform/core/Log.hpp"
#include "platform/services/Analytics.hpp"
#include "platform/services/AppServices.hpp"
#include "platform/services/CrashReporter.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

// Reads a JSON-lines file into one value per line. Analytics is flushed first so that events
// logged just before the call are on disk. A missing file gives an empty vector, the same as an
// empty file, so a test that cares about the difference checks exists() itself. A broken line
// makes parse throw, which fails the test.
std::vector<Json> ReadLines(const std::filesystem::path& file) {
    std::vector<Json> lines;
    rf::Analytics::Flush();
    if (!std::filesystem::exists(file)) return lines;
    std::istringstream in(rf::test::ReadFile(file));
    for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
    return lines;
}

// Collects error lines while alive.
struct ErrorLines {
    std::vector<std::string> lines;
    int token;
    ErrorLines() {
        rf::Log::SetConsoleLevel(rf::LogType::Exception);
        // The listener holds this, so the object must stay where it was built until the destructor
        // removes the listener.
        token = rf::Log::AddListener([this](const rf::LogMessage& m) {
            if (m.type == rf::LogType::Error) lines.emplace_back(m.message);
        });
    }
    // Removes the listener before lines is destroyed. The console level goes back to Info, not to
    // whatever was set before.
    ~ErrorLines() {
        rf::Log::RemoveListener(token);
        rf::Log::SetConsoleLevel(rf::LogType::Info);
    }
};

// The top-level section that the settings do not read raises no error, while an unknown name
// inside appServices does. The key contains KEY in capitals so that a search for that word finds
// it in a log line.
constexpr const char* kShipped = R"({
  "leaderboards": { "anything": "belongs to a service these settings do not read" },
  "appServices": {
    "projectId": "shipped-project", "appId": "1:23:desktop:abc", "apiKey": "SECRET-KEY-123",
    "dependencyStatus": "Available", "dependencyCheckSeconds": 0.1,
    "analyticsEnabled": true, "crashReportsEnabled": true,
    "remoteConfig": { "fetchResult": "success", "fetchSeconds": 0.2, "throttleSeconds": 60,
                      "values": { "speed": "1" } } } })";

struct SettingsFiles {
    // dir comes first because both paths are built from it. Just the shipped file is written;
    // settings.json does not exist until a test creates it.
    rf::test::TempDir dir;
    std::filesystem::path shipped = dir / "shipped.json";
    std::filesystem::path overrides = dir / "settings.json";
    SettingsFiles() { rf::test::WriteFile(shipped, kShipped); }
};

// The merge goes field by field, also inside nested objects: the override names
// remoteConfig.fetchResult, while throttleSeconds 60 and values.speed beside it keep their shipped
// values.
TEST(AppServicesSettings, OverrideChangesOnlyTheFieldsItNames) {
    SettingsFiles files;
    rf::test::WriteFile(files.overrides,
                        R"({"appServices": {"dependencyStatus": "UnavailableMissing",
                            "remoteConfig": {"fetchResult": "throttled"}}})");
    ErrorLines errors;
    const rf::ServiceSettings settings = rf::ServiceSettings::Load(files.shipped, files.overrides);
    EXPECT_TRUE(errors.lines.empty());
    EXPECT_EQ(settings.dependencyStatus, rf::DependencyStatus::UnavailableMissing);
    EXPECT_EQ(settings.remoteConfig.fetchResult, rf::SimulatedFetch::Throttled);
    EXPECT_DOUBLE_EQ(settings.remoteConfig.throttleSeconds, 60.0);
    EXPECT_DOUBLE_EQ(settings.dependencyCheckSeconds, 0.1);
    EXPECT_EQ(settings.options.projectId, "shipped-project");
    EXPECT_EQ(settings.remoteConfig.values.at("speed"), "1");

    // No override file: the shipped values, quietly.
    std::filesystem::remove(files.overrides);
    EXPECT_EQ(rf::ServiceSettings::Load(files.shipped, files.overrides).dependencyStatus,
              rf::DependencyStatus::Available);
    EXPECT_TRUE(errors.lines.empty());
}

// A faulty override costs exactly one error line and is dropped as a whole. Each case gets its own
// folder and listener, so the count belongs to that case.
TEST(AppServicesSettings, ABadOverrideIsReportedByFileAndFieldAndTheDefaultsStay) {
    struct Case {
        const char* text;
        const char* field; // expected in the error line after the file name
    };
    // The second case puts a correct dependencyStatus beside the wrong field: if fields were
    // applied one at a time it would become UnavailableOther, but Available is expected. In the
    // last case the value after appId is missing on the second line of the text, and the error
    // names that line instead of a field.
    const Case cases[] = {
        {R"({"appServices": {"dependencyStatus": "Sometimes"}})", "appServices.dependencyStatus"},
        {R"({"appServices": {"analyticsEnabled": "yes", "dependencyStatus": "UnavailableOther"}})",
         "appServices.analyticsEnabled"},
        {R"({"appServices": {"dependencyCheckSeconds": -1}})", "appServices.dependencyCheckSeconds"},
        {R"({"appServices": {"dependencyStatu": "Available"}})", "appServices.dependencyStatu"},
        {R"({"appServices": {"apiKey": 42}})", "appServices.apiKey"},
        {R"({"appServices": {"remoteConfig": {"values": {"speed": 2}}}})",
         "appServices.remoteConfig.values.speed"},
        {R"({"appServices": {"remoteConfig": {"fetchResult": "later"}}})",
         "appServices.remoteConfig.fetchResult"},
        {"{\"appServices\": {\"apiKey\": \"LEAKED-KEY\",\n  \"appId\": }", "not valid JSON at line 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SettingsFiles files;
        rf::test::WriteFile(files.overrides, c.text);
        ErrorLines errors;
        const rf::ServiceSettings settings = rf::ServiceSettings::Load(files.shipped, files.overrides);
        ASSERT_EQ(errors.lines.size(), 1u);
        const std::string& line = errors.lines[0];
        EXPECT_NE(line.find(files.overrides.string() + ": " + c.field), std::string::npos) << line;
        // The search is case-sensitive: it catches LEAKED-KEY and SECRET-KEY-123 but not the field
        // name apiKey, which the error line may contain.
        EXPECT_EQ(line.find("KEY"), std::string::npos) << "no key in a log line: " << line;
        // The whole faulty file is set aside: the shipped values hold, including its other fields.
        EXPECT_EQ(settings.dependencyStatus, rf::DependencyStatus::Available);
        EXPECT_TRUE(settings.analyticsEnabled);
        EXPECT_EQ(settings.options.apiKey, "SECRET-KEY-123");
    }
}

// The two files fail independently: the shipped one is refused for a number where a boolean
// belongs, and the override is then laid over the built-in defaults.
TEST(AppServicesSettings, AFaultyShippedFileFallsBackToTheBuiltInDefaults) {
    SettingsFiles files;
    rf::test::WriteFile(files.shipped, R"({"appServices": {"crashReportsEnabled": 1}})");
    rf::test::WriteFile(files.overrides, R"({"appServices": {"dependencyStatus": "UnavailableUpdating"}})");
    ErrorLines errors;
    const rf::ServiceSettings settings = rf::ServiceSettings::Load(files.shipped, files.overrides);
    ASSERT_EQ(errors.lines.size(), 1u);
    EXPECT_NE(errors.lines[0].find("shipped.json: appServices.crashReportsEnabled"), std::string::npos);
    EXPECT_TRUE(settings.crashReportsEnabled);
    EXPECT_EQ(settings.dependencyStatus, rf::DependencyStatus::UnavailableUpdating)
        << "the override still applies";
}

struct Configured : ::testing::Test {
    rf::test::TempDir dir;
    // Starts with the built-in defaults; a test that changes a field calls Configure again to hand
    // it over.
    rf::ServiceSettings settings;
    void Configure() { rf::AppServices::Configure(dir.Path(), settings); }
    void SetUp() override { Configure(); }
    // The services are configured for the whole process, so the empty directory keeps later tests
    // from writing into this fixture's folder. TearDown runs before dir is destroyed.
    void TearDown() override { rf::AppServices::Configure({}, rf::ServiceSettings{}); }
};

TEST_F(Configured, AnEventIsOneLineWithItsParametersInOrderAsTexts) {
    // The names are not in alphabetical order, so sorting would show. The values bring a quote and
    // a newline that need escaping, and an empty text that must be kept.
    const rf::AnalyticsParameter params[] = {{"zeta", "3"}, {"alpha", "say \"hi\"\n"}, {"mid", ""}};
    rf::Analytics::LogEvent("level_done", params);
    rf::Analytics::LogEvent("bare");
    rf::Analytics::Flush();
    const std::string text = rf::test::ReadFile(dir / "analytics.jsonl");
    // rfind from position 0 tests that the text starts with this. The raw text is compared because
    // a parsed Json object sorts its keys and would hide their order. The prefix ends before the
    // time, which changes from run to run.
    EXPECT_EQ(
        text.rfind(
            R"({"event": "level_done", "params": [["zeta", "3"], ["alpha", "say \"hi\"\n"], ["mid", ""]], "time": )",
            0),
        0u)
        << text;

    const std::vector<Json> lines = ReadLines(dir / "analytics.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["params"], Json::parse(R"([["zeta","3"],["alpha","say \"hi\"\n"],["mid",""]])"));
    EXPECT_EQ(lines[1]["event"], "bare");
    EXPECT_EQ(lines[1]["params"], Json::array());
    EXPECT_GT(lines[1]["time"].get<double>(), 1.6e9) << "seconds since the epoch";
}

TEST_F(Configured, CrashReportsCarryMessageAndStackAndSwitchesAreHonoured) {
    rf::CrashReporter::LogException(rf::ReportedException("boom\n", "  at Level::Build\n"));
    rf::CrashReporter::LogException(std::runtime_error("plain"));
    std::vector<Json> reports = ReadLines(dir / "crash-reports.jsonl");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0]["message"], "boom\n");
    EXPECT_EQ(reports[0]["stack"], "  at Level::Build\n");
    EXPECT_EQ(reports[0]["fatal"], false);
    EXPECT_EQ(reports[1]["message"], "plain");
    EXPECT_TRUE(reports[1]["stack"].is_string())
        << "the reporting thread's stack, where the platform has one";

    settings.analyticsEnabled = false;
    settings.crashReportsEnabled = false;
    Configure();
    rf::Analytics::LogEvent("off");
    rf::CrashReporter::LogException(std::runtime_error("off"));
    // This test logs no event while analytics is on, so the file must not exist at all. The crash
    // reports keep the two earlier lines: configuring again does not empty the file.
    EXPECT_FALSE(std::filesystem::exists(dir / "analytics.jsonl"));
    EXPECT_EQ(ReadLines(dir / "crash-reports.jsonl").size(), 2u);

    // Before the host names a data directory nothing is written anywhere.
    rf::AppServices::Configure({}, rf::ServiceSettings{});
    EXPECT_TRUE(rf::Analytics::File().empty());
}

// A report is what a dashboard receives: the player's folder and the program's place stay here.
TEST_F(Configured, CrashReportsNameNoPathOfTheDataFolderOrTheProgram) {
    // Linux only: the link gives the full path of the running test program, and read_symlink
    // throws where it does not exist.
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    const std::string folder = dir.Path().string();
    // The data folder becomes a placeholder in the message. In the stack a path shrinks to its
    // file name, so the libc frame starts with libc.so.6 and not with /lib, and the offsets stay
    // as they are.
    rf::CrashReporter::LogException(
        rf::ReportedException("prefs: could not save " + folder + "/prefs.json: No space left on device\n",
                              "  at " + program +
                                  "/ringfall(+0x1f2e) [0x55d0]\n"
                                  "  at /lib/x86_64-linux-gnu/libc.so.6(__libc_start_main+0x80) [0x7f00]\n"));
    // The folder is replaced as text: the rest of the path, here /./settings.json, is not
    // normalised.
    rf::CrashReporter::LogException(
        std::runtime_error("read " + (dir.Path() / "." / "settings.json").string()));
    const std::vector<Json> reports = ReadLines(dir / "crash-reports.jsonl");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0]["message"],
              "prefs: could not save <data-dir>/prefs.json: No space left on device\n");
    EXPECT_EQ(reports[0]["stack"],
              "  at ringfall(+0x1f2e) [0x55d0]\n  at libc.so.6(__libc_start_main+0x80) [0x7f00]\n");
    EXPECT_EQ(reports[1]["message"], "read <data-dir>/./settings.json");
    for (const Json& report : reports) {
        const std::string text = report.dump();
        EXPECT_EQ(text.find(folder), std::string::npos) << text;
        EXPECT_EQ(text.find(program), std::string::npos) << "the stack captured here: " << text;
    }
}

} // namespace
