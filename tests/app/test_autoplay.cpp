// Whole autoplay runs with the bot's styles: what the first levels ask of a player (one long
// hold is not enough; a careful player with a human reaction time gets through), and a run
// with a reaction delay repeating exactly for its seed.
#include "app/Autoplay.hpp"
#include "app/CommandLine.hpp"
#include "platform/core/Log.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>
#include <iostream>
#include <sstream>

namespace {

std::string Autoplay(std::vector<std::string> args) {
    rf::test::TempDir dir;
    args.insert(args.end(), {"--headless", "--no-revive", "--data-dir", dir.Path().string()});
    std::vector<const char*> argv{"ringfall"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    const app::Options options = app::ParseCommandLine(int(argv.size()), argv.data());
    std::stringstream out;
    rf::Log::SetConsoleLevel(rf::LogType::Error);
    auto* old = std::cout.rdbuf(out.rdbuf());
    const int code = app::RunAutoplay(options);
    std::cout.rdbuf(old);
    rf::Log::SetConsoleLevel(rf::LogType::Info);
    EXPECT_EQ(code, 0) << out.str();
    return out.str();
}

bool Finished(const std::string& out) {
    return out.find(" 1 finished") != std::string::npos;
}

TEST(Autoplay, OneLongHoldLosesTheFirstLevelsWhereACarefulPlayerWins) {
    // The first levels build the same kind of tower, so each level gets seeds of its own.
    const std::pair<const char*, const char*> runs[] = {{"1", "1"}, {"1", "2"}, {"1", "3"}, {"1", "4"},
                                                        {"1", "5"}, {"2", "6"}, {"2", "7"}, {"2", "8"},
                                                        {"2", "9"}, {"2", "10"}};
    int carefulWins = 0;
    for (const auto& [level, seed] : runs) {
        SCOPED_TRACE(std::string("level ") + level + " seed " + seed);
        const std::string held =
            Autoplay({"--autoplay", "1", "--bot", "hold", "--level", level, "--seed", seed});
        EXPECT_FALSE(Finished(held)) << held;
        EXPECT_EQ(held.find(" revived"), std::string::npos) << "--no-revive declines the advert";
        carefulWins += Finished(Autoplay({"--autoplay", "1", "--bot", "careful", "--reaction-ms", "250",
                                          "--level", level, "--seed", seed}));
    }
    EXPECT_GE(carefulWins, 6) << "of 10";
}

TEST(Autoplay, AReactionDelayRepeatsForItsSeedAndChangesThePlay) {
    const std::vector<std::string> slow = {"--autoplay",    "3",   "--bot",  "careful",
                                           "--reaction-ms", "250", "--seed", "7"};
    const std::string first = Autoplay(slow);
    EXPECT_EQ(Autoplay(slow), first);
    EXPECT_NE(Autoplay({"--autoplay", "3", "--bot", "careful", "--seed", "7"}), first);
}

} // namespace
