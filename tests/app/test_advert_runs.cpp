// Whole runs of the program with the simulated adverts and consent: the configured identifiers
// reach no file the program writes, and one seed repeats a run exactly, adverts included.
#include "app/Autoplay.hpp"
#include "app/CommandLine.hpp"
#include "app/Commands.hpp"
#include "platform/core/Log.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>
#include <iostream>
#include <sstream>

namespace {

// Paired by index with the slot names in SettingsText. All share one publisher number, which the
// first test also searches for by itself.
const char* const kUnits[] = {
    "ca-app-pub-9090909090909090/3000000001", "ca-app-pub-9090909090909090/3000000002",
    "ca-app-pub-9090909090909090/3000000003", "ca-app-pub-9090909090909090/3000000004",
    "ca-app-pub-9090909090909090/3000000005"};
const char* const kTestDevice = "5C0FFEE5C0FFEE5C0FFEE5C0FFEE5C0F";

// The run's settings file, outside the data directory as a player's would be.
std::string SettingsText() {
    // Must stay in step with kUnits, five entries each, as the loop below walks both with one
    // index.
    const char* slots[] = {"appOpen", "banner", "interstitial", "interstitialOpen", "rewarded"};
    std::string text = "{\"ads\": {\"slots\": {";
    for (int i = 0; i < 5; ++i)
        text += std::string(i ? ", " : "") + "\"" + slots[i] + "\": {\"unitId\": \"" + kUnits[i] +
                "\", \"loadSeconds\": 0.2, \"watchSeconds\": 2}";
    text += "}}, \"consent\": {\"debugGeography\": \"EEA\", \"testDeviceIds\": [\"" +
            std::string(kTestDevice) + "\"]}}";
    return text;
}

// out holds standard output followed by standard error, not interleaved as they were written.
struct Outcome {
    int code;
    std::string out;
};

// Runs the program inside the test process, with std::cout and std::cerr captured for the length
// of the run.
Outcome Play(std::vector<std::string> args) {
    std::vector<const char*> argv{"ringfall"};
    // These pointers refer to the strings in args, a copy owned by this call, so they stay valid
    // until it returns.
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    const app::Options options = app::ParseCommandLine(int(argv.size()), argv.data());
    std::stringstream out, err;
    rf::Log::SetConsoleLevel(rf::LogType::Error); // the file keeps every line
    auto* oldOut = std::cout.rdbuf(out.rdbuf());
    auto* oldErr = std::cerr.rdbuf(err.rdbuf());
    const int code = options.autoplay ? app::RunAutoplay(options) : app::RunHeadless(options);
    // The old buffers go back before out and err are destroyed; otherwise the global streams would
    // point at dead buffers.
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    rf::Log::SetConsoleLevel(rf::LogType::Info);
    return {code, out.str() + err.str()};
}

// The settings file does contain the identifiers, so it sits in a directory of its own, apart from
// the data directory that is searched afterwards.
TEST(AdvertRuns, NoConfiguredIdentifierReachesAnyFileTheProgramWrites) {
    rf::test::TempDir input, data;
    rf::test::WriteFile(input / "settings.json", SettingsText());
    const std::string settings = (input / "settings.json").string(), dir = data.Path().string();
    const std::vector<std::vector<std::string>> runs = {
        // The bot: consent form, app-open advert, banner, rewarded revives; then failures.
        {"--headless", "--autoplay", "3", "--seed", "5"},
        {"--headless", "--autoplay", "2", "--seed", "6", "--ads-show-error", "rewarded", "--ads-load-error",
         "interstitial,banner"},
        // A later start of a player who answered, recorded.
        {"--headless", "--frames", "900", "--seed", "7", "--consent", "obtained", "--record",
         (data / "run.replay").string()},
    };
    // Taken by value because the common arguments are appended to it. The runs share one data
    // directory, so the search below covers what they leave there together.
    for (std::vector<std::string> args : runs) {
        args.insert(args.end(), {"--settings", settings, "--data-dir", dir});
        const Outcome run = Play(args);
        ASSERT_EQ(run.code, 0) << run.out;
        for (const char* unit : kUnits)
            EXPECT_EQ(run.out.find(unit), std::string::npos) << "printed: " << unit;
    }
    // Without these checks the search could pass simply because the logs were never written.
    ASSERT_TRUE(std::filesystem::exists(data / "ads.jsonl"));
    ASSERT_TRUE(std::filesystem::exists(data / "ringfall.log"));
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data.Path())) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const std::string text = rf::test::ReadFile(entry.path());
        for (const char* id : kUnits)
            EXPECT_EQ(text.find(id), std::string::npos) << entry.path() << ": " << id;
        EXPECT_EQ(text.find(kTestDevice), std::string::npos) << entry.path();
        // Catches an identifier that was cut short or split, which a search for the complete unit
        // would miss.
        EXPECT_EQ(text.find("9090909090909090"), std::string::npos)
            << entry.path() << ": the publisher number";
    }
    EXPECT_GE(files, 4);
    // The lines that quote the network's response information were written, without an id.
    const std::string log = rf::test::ReadFile(data / "ringfall.log");
    EXPECT_NE(log.find("App open ad loaded with response : "), std::string::npos);
    EXPECT_NE(log.find("Reward ad failed to open full screen content with error : "), std::string::npos);
}

// Plays the same seed in two fresh directories, so nothing saved by the first run can steer the
// second. The output has to match exactly, so it must not depend on the directory's path either.
TEST(AdvertRuns, ASeedRepeatsTheRunAdvertsAndConsentIncluded) {
    auto run = [](const std::filesystem::path& dir) {
        const Outcome played =
            Play({"--headless", "--autoplay", "3", "--seed", "5", "--data-dir", dir.string()});
        // An EXPECT, since the ASSERT macros return without a value and cannot be used in a lambda
        // that returns one.
        EXPECT_EQ(played.code, 0) << played.out;
        return std::make_pair(played.out, rf::test::ReadFile(dir / "ads.jsonl"));
    };
    rf::test::TempDir first, second;
    const auto [out, adLog] = run(first.Path());
    // Makes sure the run really included a revive and an earned reward; two runs without adverts
    // would match and prove little.
    EXPECT_NE(out.find(" revived"), std::string::npos) << "the bot revives by a rewarded advert\n" << out;
    EXPECT_NE(adLog.find("\"reward earned\""), std::string::npos);
    const auto again = run(second.Path());
    EXPECT_EQ(again.first, out);
    EXPECT_EQ(again.second, adLog);
}

} // namespace
