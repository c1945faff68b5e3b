// Time of day, pauses and the random generator.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/graphics.h"
#include "platform/headless/twin.h"
#include "platform/keyboard.h"
#include "player/elapsed.h"

namespace {

platform::time now() {
    platform::time t;
    platform::gettime(&t);
    return t;
}

TEST(Clock, ReadsTheTimeOfDayWithHundredthsAndWrapsAtMidnight) {
    platform::HeadlessTwin twin;
    twin.set_time_of_day(23, 59, 59, 95);
    const platform::time before = now();
    EXPECT_EQ(before.ti_hour, 23);
    EXPECT_EQ(before.ti_min, 59);
    EXPECT_EQ(before.ti_sec, 59);
    EXPECT_EQ(before.ti_hund, 95);
    twin.advance_ms(70);
    const platform::time after = now();
    EXPECT_EQ(after.ti_hour, 0);
    EXPECT_EQ(after.ti_min, 0);
    EXPECT_EQ(after.ti_sec, 0);
    EXPECT_EQ(after.ti_hund, 2);
    // Across midnight the elapsed-time rule comes out 10752 above the true gap.
    EXPECT_EQ(ElapsedHundredths(before, after), 7 + 10752);
}

// Exact up to the 16-bit limit; across midnight 10752 above the true gap. A
// true gap of 327.68 s or more is due (the largest count), however far the
// 16-bit sum would have wrapped round, within the day or across midnight,
// and so is a shorter gap across midnight whose count wraps negative.
TEST(Clock, ElapsedTimeIsTheSixteenBitRuleWithLongGapsDue) {
    const struct {
        int hour, minute, second;
        long long gap_ms;
        int elapsed;
    } cases[] = {
        {10, 0, 0, 0, 0},
        {10, 0, 0, 1500, 150},
        {10, 0, 0, 327670, 32767},
        {10, 0, 0, 327680, 32767},
        {10, 0, 0, 340000, 32767},
        // The sum wraps round to 0, 1, 4464, 0: each a long gap all the same.
        {10, 0, 0, 655360, 32767},
        {10, 0, 0, 655370, 32767},
        {10, 0, 0, 700000, 32767},
        {10, 0, 0, 1310720, 32767},
        {10, 0, 0, 3600000, 32767},
        {10, 0, 0, 12LL * 3600 * 1000, 32767},
        {23, 59, 59, 1000, 100 + 10752},
        {23, 59, 59, 220150, 22015 + 10752},
        {23, 59, 59, 220160, 32767},
        {23, 59, 59, 327670, 32767},
        {23, 59, 59, 327680, 32767},
        // 547.84 s across midnight: the sum wraps round to 0.
        {23, 59, 59, 547840, 32767},
        {23, 59, 59, 3600000, 32767},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute << " + " << c.gap_ms << " ms");
        platform::HeadlessTwin twin;
        twin.set_time_of_day(c.hour, c.minute, c.second, 0);
        const platform::time start = now();
        twin.advance_ms(c.gap_ms);
        EXPECT_EQ(ElapsedHundredths(start, now()), c.elapsed);
    }
}

TEST(Clock, DelayKeepsKeysPressedMeanwhile) {
    platform::HeadlessTwin twin;
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    twin.keys("a", 500);
    const long long start = twin.now_ms();
    platform::delay(2000);
    EXPECT_EQ(twin.now_ms() - start, 2000);
    EXPECT_EQ(kbhit(), 1);
}

TEST(Random, EqualSeedsGiveEqualSequencesWithinRange) {
    std::vector<int> first, second;
    platform::srand(42);
    for (int i = 0; i < 1000; i++)
        first.push_back(platform::rand());
    platform::srand(42);
    for (int i = 0; i < 1000; i++)
        second.push_back(platform::rand());
    EXPECT_EQ(first, second);
    for (int v : first) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 32767);
    }
    // The same on every machine: the sequence is fixed by the formula.
    platform::srand(1);
    EXPECT_EQ(platform::rand(), 25401);
    EXPECT_EQ(platform::rand(), 9014);
    // Every hundredths seed deals a piece number 0 to 6.
    for (unsigned seed = 0; seed < 100; seed++) {
        platform::srand(seed);
        const int piece = platform::rand() % 7;
        EXPECT_GE(piece, 0);
        EXPECT_LE(piece, 6);
    }
}

// The game reseeds from the hundredths before every deal; the computer deals
// on a steady rhythm, so seeds a fixed step apart must still vary the shapes.
TEST(Random, SeedsAStepApartDealVariedShapes) {
    for (int step : {15, 16, 30, 45}) {
        bool seen[7] = {};
        int kinds = 0;
        for (int i = 0; i < 20; i++) {
            platform::srand((i * step) % 100);
            const int piece = platform::rand() % 7;
            kinds += !seen[piece];
            seen[piece] = true;
        }
        EXPECT_GE(kinds, 5) << "step " << step;
    }
}

}  // namespace
