// Rounding, angle helpers and version codes.
#include "graphics/gmath.h"
#include "graphics/context/graphics.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

TEST(Whole, HalvesAwayFromZero)
{
    struct Case {
        double in;
        int out;
    };
    // Halves round away from zero for both signs (2.5 to 3, -0.5 to -1). ±1e12 saturate at the int
    // limits, -0.0 gives 0, and NaN, checked below, also gives 0.
    const Case cases[] = {{2.5, 3},   {-2.5, -3},         {2.4999, 2},
                          {-0.5, -1}, {0.5, 1},           {12.0, 12},
                          {-0.0, 0},  {1e12, 2147483647}, {-1e12, -2147483647 - 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(whole(c.in), c.out);
    }
    EXPECT_EQ(whole(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(Ginteg, TowardsZero)
{
    // GINTEG truncates towards zero and keeps the double type, so -0.5 gives 0.0 and 256.05 gives
    // 256.0.
    EXPECT_EQ(GINTEG(2.7), 2.0);
    EXPECT_EQ(GINTEG(-2.7), -2.0);
    EXPECT_EQ(GINTEG(0.0), 0.0);
    EXPECT_EQ(GINTEG(-0.5), 0.0);
    EXPECT_EQ(GINTEG(256.05), 256.0);
}

TEST(AngleHelpers, Gatan2AndGasin)
{
    constexpr double pi = std::numbers::pi;
    EXPECT_DOUBLE_EQ(GATAN2(0, -1), -pi); // std::atan2 would give +pi
    // Negative zero also gives -pi, so y = 0 with x < 0 yields -pi whatever the zero's sign. (0,
    // 0) gives 0.
    EXPECT_DOUBLE_EQ(GATAN2(-0.0, -1), -pi);
    EXPECT_DOUBLE_EQ(GATAN2(1, 0), pi / 2);
    EXPECT_DOUBLE_EQ(GATAN2(-1, 0), -pi / 2);
    EXPECT_DOUBLE_EQ(GATAN2(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(GATAN2(1, -1), 3 * pi / 4);
    EXPECT_DOUBLE_EQ(GATAN2(-1, -1), -3 * pi / 4);
    EXPECT_NEAR(GASIN(0.5), pi / 6, 1e-15);
    EXPECT_DOUBLE_EQ(GASIN(1.0), pi / 2);
    EXPECT_DOUBLE_EQ(GASIN(-1.0), -pi / 2);
    EXPECT_DOUBLE_EQ(GASIN(1.5), pi / 2); // clamped rather than NaN
}

TEST(Version, RuntimeCodesAndLibraryVersion)
{
    struct Case {
        const char* text;
        int code;
    };
    // Only the leading major.minor counts: "2.0 build 2.8" gives 20 and "2.7 SP1" gives 27. The
    // unlisted "3.1" and an empty string both fall back to 27.
    const Case cases[] = {{"2.8", 28},           {"2.7 SP1", 27}, {"2.6", 26}, {"2.5", 25},
                          {"2.0 build 2.8", 20}, {"3.1", 27},     {"", 27}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(runtimeVersionCode(c.text), c.code);
    }
    // gnRuntimeVersion reads 0 until INITFUNCTION runs, so this check expects that no earlier test
    // in the program has called it.
    EXPECT_EQ(gnRuntimeVersion, 0);
    INITFUNCTION();
    EXPECT_GE(gnRuntimeVersion, 27);
    EXPECT_EQ(GETVOVERSION(), gnRuntimeVersion);
    // Two fixed decimals compare the version as text rather than by exact floating-point equality.
    EXPECT_EQ(QString::number(GETGRAPHICSVERSION(), 'f', 2), QStringLiteral("12.05"));
}

} // namespace
