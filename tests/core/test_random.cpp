/*
 * Pins down the seeded generator by what it hands out: exact words for known seeds, then bounds
 * and counts over long runs of draws. The tests draw from sources with fixed seeds, so the
 * statistical tolerances are checked against the same sequence on each run and the verdict does
 * not flicker. Where the static facade is used, an engine harness is built before InitState,
 * because the facade hands out the running engine's own source.
 */
#include "platform/core/Random.hpp"
#include "support/EngineHarness.hpp"

#include <array>
#include <climits>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

using rf::Random;
using rf::RandomSource;

// Takes the source by reference, so the draws advance the caller's generator and a second call
// goes on where the first stopped.
std::vector<uint32_t> Draw(RandomSource& source, int count) {
    std::vector<uint32_t> values;
    for (int i = 0; i < count; ++i) values.push_back(source.NextU32());
    return values;
}

TEST(RandomTest, OneSeedGivesOneSequenceOnEveryBuild) {
    RandomSource a(42), b(42), other(43);
    const auto first = Draw(a, 64);
    EXPECT_EQ(first, Draw(b, 64));
    EXPECT_NE(first, Draw(other, 64));

    a.Seed(42);
    EXPECT_EQ(Draw(a, 64), first) << "Seed must restart the sequence";
    rftest::EngineHarness h;
    Random::InitState(42);
    EXPECT_EQ(&Random::Source(), &h.engine.random()) << "the facade draws from the engine's source";
    EXPECT_EQ(Draw(Random::Source(), 64), first);

    // Recorded runs replay from a seed, so the generator itself must never change.
    RandomSource pinned(12345);
    // The extra parentheses keep the commas inside the braces from being read as separators
    // between macro arguments.
    EXPECT_EQ(Draw(pinned, 4), (std::vector<uint32_t>{2314518269u, 2498321016u, 2055377852u, 4042509560u}));
}

TEST(RandomTest, DieRollsAreEvenAndReachBothEnds) {
    RandomSource source(7);
    constexpr int kDraws = 60000;
    std::array<int, 6> counts{};
    for (int i = 0; i < kDraws; ++i) {
        const int roll = source.Range(1, 6);
        ASSERT_GE(roll, 1);
        ASSERT_LE(roll, 6);
        // The fatal assertions above leave the test on a bad roll, so this index stays within 0 to
        // 5.
        ++counts[roll - 1];
    }
    // Expected 10000 each with a standard deviation near 91; 500 is a loose bound.
    for (int face = 0; face < 6; ++face) EXPECT_NEAR(counts[face], kDraws / 6, 500) << "face " << face + 1;
}

TEST(RandomTest, WideRangesHaveNoModuloBias) {
    // A span of 3 * 2^30: reducing a 32-bit draw with % would put half the draws in the first third.
    RandomSource source(99);
    const int low = INT_MIN;
    // The span is 3221225472, too large for an int, hence 64-bit sums. The first third ends at
    // -2147483648 + 1073741824 = -1073741824, and the top bound, 1073741823, fits an int again.
    const int64_t span = int64_t{3} << 30;
    const int64_t thirdEnd = int64_t{low} + span / 3;
    int inFirstThird = 0;
    constexpr int kDraws = 30000;
    for (int i = 0; i < kDraws; ++i) {
        if (source.Range(low, static_cast<int>(low + span - 1)) < thirdEnd) ++inFirstThird;
    }
    // Even draws give about 10000 with a standard deviation near 82; plain % would give about
    // 15000.
    EXPECT_NEAR(inFirstThird, kDraws / 3, 600);
}

TEST(RandomTest, IntegerRangeEdges) {
    // a and b are the arguments as passed, low and high the inclusive bounds expected back; the
    // row 6, 1 shows that reversed arguments mean the same range.
    struct Case {
        int a, b, low, high;
    };
    const Case cases[] = {
        {5, 5, 5, 5},
        {6, 1, 1, 6},
        {-3, -1, -3, -1},
        {INT_MAX - 1, INT_MAX, INT_MAX - 1, INT_MAX},
        {INT_MIN, INT_MIN + 1, INT_MIN, INT_MIN + 1},
    };
    RandomSource source(3);
    for (const Case& c : cases) {
        bool sawLow = false, sawHigh = false;
        for (int i = 0; i < 200; ++i) {
            const int value = source.Range(c.a, c.b);
            ASSERT_GE(value, c.low) << c.a << ".." << c.b;
            ASSERT_LE(value, c.high) << c.a << ".." << c.b;
            sawLow |= value == c.low;
            sawHigh |= value == c.high;
        }
        EXPECT_TRUE(sawLow && sawHigh) << c.a << ".." << c.b;
    }

    // The whole int range must not overflow or collapse to one value.
    bool negative = false, positive = false;
    // This range holds 2^32 values, a count that wraps to 0 in 32 bits.
    for (int i = 0; i < 64; ++i) {
        const int value = source.Range(INT_MIN, INT_MAX);
        negative |= value < 0;
        positive |= value > 0;
    }
    EXPECT_TRUE(negative && positive);
}

TEST(RandomTest, FloatsStayInTheirRange) {
    RandomSource source(11);
    double sum = 0;
    constexpr int kDraws = 20000;
    for (int i = 0; i < kDraws; ++i) {
        const float value = source.Value();
        ASSERT_GE(value, 0.0f);
        ASSERT_LT(value, 1.0f);
        sum += value;
        const float ranged = source.Range(3.0f, -2.0f);
        ASSERT_GE(ranged, -2.0f);
        ASSERT_LE(ranged, 3.0f);
    }
    // The mean of 20000 even draws has a standard deviation near 0.002, so 0.01 is about five of
    // them.
    EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
    EXPECT_EQ(source.Range(2.5f, 2.5f), 2.5f);
    rftest::EngineHarness h;
    Random::InitState(1);
    const float shared = Random::Range(10.0f, 20.0f);
    EXPECT_GE(shared, 10.0f);
    EXPECT_LE(shared, 20.0f);
}

} // namespace
