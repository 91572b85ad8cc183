/*
 * Checks that lsx's saturating sum and product clamp to LONG_MAX or LONG_MIN instead of wrapping,
 * and that momentAfter adds a millisecond count to a steady_clock moment but stops at
 * time_point::max(). In-range cases are checked alongside them to show that results below the
 * limits stay exact.
 */
#include "lib/saturating.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(Saturating, SumsAndProductsStopAtTheLimits)
{
    EXPECT_EQ(lsx::saturatingAdd(LONG_MAX - 1, 1L), LONG_MAX);
    EXPECT_EQ(lsx::saturatingAdd(LONG_MAX, 2000L), LONG_MAX);
    EXPECT_EQ(lsx::saturatingAdd(LONG_MIN, -1L), LONG_MIN);
    EXPECT_EQ(lsx::saturatingAdd(-5L, 3L), -2L);
    // LONG_MAX / 1000 + 1 times 2000 is roughly twice LONG_MAX, so the product must clamp.
    EXPECT_EQ(lsx::saturatingMultiply(LONG_MAX / 1000 + 1, 2000L), LONG_MAX);
    EXPECT_EQ(lsx::saturatingMultiply(LONG_MAX, -2L), LONG_MIN);
    EXPECT_EQ(lsx::saturatingMultiply(-3L, 7L), -21L);
}

// A moment beyond what the clock counts is its last moment, never one that
// wrapped round into the past.
TEST(Saturating, MomentsEndAtTheClocksLastMoment)
{
    const Clock::time_point now = Clock::now();
    EXPECT_EQ(lsx::momentAfter<Clock>(now, 250), now + milliseconds(250));
    EXPECT_EQ(lsx::momentAfter<Clock>(now, 0), now);
    const Clock::time_point nearEnd = Clock::time_point::max() - milliseconds(5);
    EXPECT_EQ(lsx::momentAfter<Clock>(nearEnd, 4), nearEnd + milliseconds(4));
    // nearEnd is only 5 ms short of max(), so each of these counts, from 6 up to UINT64_MAX,
    // overshoots and must give max().
    for (const std::uint64_t ms : {std::uint64_t{6}, std::uint64_t{0xFFFFFFFEu} * 0xFFFFFFFEu,
                                   std::uint64_t(LLONG_MAX), UINT64_MAX})
        EXPECT_EQ(lsx::momentAfter<Clock>(nearEnd, ms), Clock::time_point::max()) << ms;
    EXPECT_EQ(lsx::momentAfter<Clock>(now, UINT64_MAX), Clock::time_point::max());
}

} // namespace
