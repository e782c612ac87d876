/*
 * Fires haptic impulses on the desktop and checks two traces of them, the counts by kind and the
 * info lines that appear while debug lines are on, first with those lines on and then off.
 */
#include "platform/core/Log.hpp"
#include "platform/services/Haptics.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(Haptics, EachImpulseIsCountedByKindAndLoggedOnTheDesktopWhenDebugLinesAreOn) {
    rf::Log::SetDebugLines(true);
    std::vector<std::string> lines;
    const int token = rf::Log::AddListener([&](const rf::LogMessage& message) {
        if (message.type == rf::LogType::Info) lines.emplace_back(message.message);
    });
    // The counts belong to the process, so other tests may have left some.
    rf::Haptics::ResetCounts();

    rf::Haptics::LightImpulse();
    rf::Haptics::LightImpulse();
    rf::Haptics::HeavyImpulse();
    rf::Log::RemoveListener(token);

    EXPECT_EQ(rf::Haptics::Count(rf::HapticImpulse::Light), 2u);
    EXPECT_EQ(rf::Haptics::Count(rf::HapticImpulse::Heavy), 1u);
    EXPECT_EQ(rf::Haptics::Count(), 3u);
    EXPECT_EQ(lines, (std::vector<std::string>{"haptics: light impulse", "haptics: light impulse",
                                               "haptics: heavy impulse"}));

    // In play the line is dropped: an impulse per smash must not write the log file.
    rf::Log::SetDebugLines(false);
    lines.clear();
    // This listener takes lines of every type, so a line under another type would be noticed too.
    const int quiet =
        rf::Log::AddListener([&](const rf::LogMessage& message) { lines.emplace_back(message.message); });
    rf::Haptics::HeavyImpulse();
    rf::Log::RemoveListener(quiet);
    EXPECT_TRUE(lines.empty());

    rf::Haptics::ResetCounts();
    EXPECT_EQ(rf::Haptics::Count(), 0u);
}

} // namespace
