// The smoothing spline as arithmetic: the worked example of six knots, the
// weighted least-squares line as the limit, straight segments, and the
// degenerate data that once divided by zero.
#include "graphics/smoothingspline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Knot = SmoothingSpline::Knot;

// x = 10, 30, .., 110 in device units, sigma 30 everywhere.
std::vector<Knot> example()
{
    const double y[] = {100, 140, 90, 160, 120, 130};
    std::vector<Knot> k;
    for (int i = 0; i < 6; ++i)
        k.push_back({10.0 + 20.0 * i, y[i], 30.0});
    return k;
}

// The weighted least-squares line through the knots (weights 1 / sigma^2),
// by the normal equations: value at x.
double lineFit(const std::vector<Knot>& k, double x)
{
    double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Knot& p : k) {
        const double w = 1.0 / (p.sigma * p.sigma);
        sw += w;
        sx += w * p.x;
        sy += w * p.y;
        sxx += w * p.x * p.x;
        sxy += w * p.x * p.y;
    }
    const double slope = (sw * sxy - sx * sy) / (sw * sxx - sx * sx);
    return (sy - slope * sx) / sw + slope * x;
}

void expectRelative(double actual, double expected, double rel)
{
    EXPECT_LE(std::abs(actual - expected), rel * std::max(1.0, std::abs(expected)))
        << actual << " vs " << expected;
}

TEST(SmoothingSpline, InterpolatesWithNaturalEndsAndSmoothJoints)
{
    const auto k = example();
    const SmoothingSpline s(k, 0.0);
    ASSERT_EQ(s.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(s.a()[i], k[i].y) << i; // exactly the knots
    expectRelative(s.c().front(), 0.0, 1e-9);
    expectRelative(s.c().back(), 0.0, 1e-9);
    // First and second derivative of the left segment at its right end
    // equal those of the right segment at its left end.
    for (std::size_t i = 0; i + 2 < 6; ++i) {
        const double hi = k[i + 1].x - k[i].x;
        const double slopeLeft = s.b()[i] + s.c()[i] * hi + s.d()[i] * hi * hi / 2.0;
        const double curvLeft = s.c()[i] + s.d()[i] * hi;
        expectRelative(slopeLeft, s.b()[i + 1], 1e-9);
        expectRelative(curvLeft, s.c()[i + 1], 1e-9);
    }
    for (const Knot& p : k)
        EXPECT_EQ(s.GETCOORDINATE(p.x), static_cast<int>(p.y));
}

TEST(SmoothingSpline, SmoothingBoundOneMeetsTheWorkedExample)
{
    const SmoothingSpline s(example(), 1.0);
    // Published to five and two decimals: the iteration stops after three
    // solutions, which follow the one with p = 0.
    EXPECT_NEAR(s.fit(), 1.00009, 0.000005);
    EXPECT_EQ(s.solutions(), 1 + 3);
    const double a[] = {103.79, 127.17, 109.02, 143.29, 128.73, 128.00};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(s.a()[i], a[i], 0.005) << i;
    // F is the weighted sum of squares of the curve's own deviations.
    double f = 0.0;
    for (std::size_t i = 0; i < 6; ++i) {
        const double r = (s.knots()[i].y - s.a()[i]) / 30.0;
        f += r * r;
    }
    expectRelative(f, s.fit(), 1e-9);
}

TEST(SmoothingSpline, LargeBoundIsLoweredToTheStraightLineFit)
{
    const auto k = example();
    for (double bound : {10000.0, -1.0}) {
        SCOPED_TRACE(bound);
        const SmoothingSpline s(k, bound);
        EXPECT_NEAR(s.smoothing(), 3.29725, 0.000005);
        const double a[] = {111.90, 116.48, 121.05, 125.62, 130.19, 134.76};
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(s.a()[i], a[i], 0.005) << i;
            EXPECT_NEAR(s.a()[i], lineFit(k, k[i].x), 0.005) << i;
        }
    }
}

TEST(SmoothingSpline, StraightSegments)
{
    // Fewer than three knots, or a negative bound other than -1.
    const std::vector<Knot> two{{10, 20, 30}, {50, 100, 30}};
    const SmoothingSpline s2(two, 5.0);
    EXPECT_EQ(s2.solutions(), 0);
    EXPECT_EQ(s2.b()[0], 2.0);
    EXPECT_EQ(s2.GETCOORDINATE(30), 60);

    const auto k = example();
    const SmoothingSpline s(k, -5.0);
    EXPECT_EQ(s.solutions(), 0);
    for (std::size_t i = 0; i + 1 < k.size(); ++i) {
        EXPECT_EQ(s.a()[i], k[i].y);
        EXPECT_EQ(s.c()[i], 0.0);
        EXPECT_EQ(s.d()[i], 0.0);
        expectRelative(s.value((k[i].x + k[i + 1].x) / 2), (k[i].y + k[i + 1].y) / 2, 1e-12);
    }
}

TEST(SmoothingSpline, CollinearKnotsGiveTheirLineWithoutDividingByZero)
{
    std::vector<Knot> k;
    for (int i = 0; i < 7; ++i)
        k.push_back({5.0 + 10.0 * i, 3.0 + 2.5 * 10.0 * i, 30.0});
    for (double bound : {0.0, 1.0, 10000.0}) {
        SCOPED_TRACE(bound);
        const SmoothingSpline s(k, bound);
        for (double x = 5.0; x <= 65.0; x += 0.5) {
            const double v = s.value(x);
            ASSERT_TRUE(std::isfinite(v));
            expectRelative(v, 3.0 + 2.5 * (x - 5.0), 1e-9);
        }
    }
}

TEST(SmoothingSpline, UnequalSigmaPullsTheCurveTowardsTheSureKnot)
{
    auto k = example();
    k[2].sigma = 3.0; // y = 90 is known well
    const SmoothingSpline sure(k, 1.0);
    const SmoothingSpline plain(example(), 1.0);
    EXPECT_LT(std::abs(sure.a()[2] - 90.0), std::abs(plain.a()[2] - 90.0));
}

TEST(SmoothingSpline, UsableKnotsStopAtTheFirstStepBackAndKeepNegativeX)
{
    const std::vector<Knot> k{{-20, 1, 30}, {0, 2, 30}, {15, 3, 30}, {15, 4, 30}, {40, 5, 30}};
    const auto used = SmoothingSpline::usableKnots(k);
    ASSERT_EQ(used.size(), 3u);
    EXPECT_EQ(used.front().x, -20.0);
    EXPECT_TRUE(SmoothingSpline::usableKnots({{30, 1, 30}, {10, 2, 30}}).size() == 1);
}

} // namespace
