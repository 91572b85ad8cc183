// Helmert estimation, residuals, residual distribution and the outlier test.
// Target points come from PROJ's helmert operation (cct) with known
// parameters; the estimate must give those parameters back.
#include "platform/terrakit/terrakit.h"
#include "tests/platform/terrakit/tool_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>

namespace {

using tktest::lastError;
using tktest::numberRows;
using tktest::runTool;
using tktest::str;

using Block = std::vector<double>; // three doubles per point

// Points on a lon/lat raster of the given size around a centre, made
// geocentric by cct on the ellipsoid (a, b).
Block geocentricPoints(double lon0, double lat0, double dlon, double dlat, int n, double a,
                       double b)
{
    // Each cct input line holds lon, lat, height and time, and cct writes one output row per input
    // line; the size check at the end relies on that.
    std::string input;
    for (int i = 0; i < n; ++i) {
        // A scattered, deterministic pattern (no three points on a line).
        const double u = std::fmod(i * 0.618033988749895, 1.0) * 2 - 1;
        const double v = std::fmod(i * 0.414213562373095 + 0.3, 1.0) * 2 - 1;
        // Heights grow by 37 m per point (100, 137, 174, ...), so the points do not share one
        // height either.
        input += str(lon0 + u * dlon) + " " + str(lat0 + v * dlat) + " " + str(100.0 + 37.0 * i) +
                 " 0\n";
    }
    Block block;
    // With -d 9 cct prints nine decimals. Only the first three columns (X, Y, Z) of each row are
    // kept and the time column is dropped, which gives the flat layout of three doubles per point.
    for (const auto& row : numberRows(
             runTool({"cct", "-d", "9", "+proj=cart", "+a=" + str(a), "+b=" + str(b)}, input)))
        block.insert(block.end(), row.begin(), row.begin() + 3);
    // A cct row that is missing or failed shows up here as a size mismatch, not later as wrong
    // parameters.
    EXPECT_EQ(block.size(), std::size_t(3 * n));
    return block;
}

// PROJ's position-vector Helmert applied to a block.
Block projHelmert(const Block& source, const double p[7])
{
    std::string input;
    for (std::size_t i = 0; i < source.size(); i += 3)
        input += str(source[i]) + " " + str(source[i + 1]) + " " + str(source[i + 2]) + " 0\n";
    Block block;
    // The seven parameters go to their PROJ options in the order x, y, z, rx, ry, rz, s.
    // gettranshelmert hands back the same order, and the tests compare against it.
    for (const auto& row : numberRows(
             runTool({"cct", "-d", "9", "+proj=helmert", "+x=" + str(p[0]), "+y=" + str(p[1]),
                      "+z=" + str(p[2]), "+rx=" + str(p[3]), "+ry=" + str(p[4]), "+rz=" + str(p[5]),
                      "+s=" + str(p[6]), "+convention=position_vector"},
                     input)))
        block.insert(block.end(), row.begin(), row.begin() + 3);
    // There is one output point per input point, so source and target stay aligned index by index.
    EXPECT_EQ(block.size(), source.size());
    return block;
}

// Number of points, e.g. a block of 36 doubles holds 12 points.
uint32_t count(const Block& b)
{
    return static_cast<uint32_t>(b.size() / 3);
}

class Terrakit : public ::testing::Test {
protected:
    // Every test stops at once if the library cannot be initialised.
    void SetUp() override { ASSERT_TRUE(terrakit::setdllinit()); }
};

struct EstimateCase {
    const char* what;
    double lon0, lat0, dlon, dlat;
    int n;
    double a, b;
    double p[7];
    double tolerance; // in the parameters' units: m, arc seconds, ppm
};

TEST_F(Terrakit, EstimateGivesBackProjParameters)
{
    // The minor semi-axis follows from the major one and the inverse flattening rf as b = a (1 -
    // 1/rf).
    const double bessel[2] = {6377397.155, 6377397.155 * (1 - 1 / 299.1528128)};
    const double grs80[2] = {6378137.0, 6378137.0 * (1 - 1 / 298.257222101)};
    const double intl[2] = {6378388.0, 6378388.0 * (1 - 1 / 297.0)};
    const EstimateCase cases[] = {
        {"region around 50N 8E",
         8,
         50,
         1.5,
         1.0,
         12,
         bessel[0],
         bessel[1],
         {598.1, 73.7, 418.2, 0.202, 0.045, -2.455, 6.7},
         1e-6},
        {"continent",
         20,
         45,
         15,
         10,
         25,
         grs80[0],
         grs80[1],
         {-87, -98, -121, 0.5, -0.3, 0.8, -3.5},
         1e-6},
        {"southern hemisphere, shifts only",
         -60,
         -35,
         2,
         2,
         8,
         intl[0],
         intl[1],
         {-148, 136, 90, 0, 0, 0, 0},
         1e-6},
        // Three points in a patch of 1 km fix all seven parameters, but the
        // translation only as well as a rotation of 1e-12 rad over the Earth's
        // radius allows.
        {"three points, 1 km",
         11,
         48,
         0.007,
         0.0045,
         3,
         grs80[0],
         grs80[1],
         {10, -20, 30, 1, 2, 3, 1},
         1e-4},
    };
    for (const EstimateCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Block source = geocentricPoints(c.lon0, c.lat0, c.dlon, c.dlat, c.n, c.a, c.b);
        const Block target = projHelmert(source, c.p);
        // Preset to -1 so that a count the call never writes fails the range checks below.
        int16_t iterations = -1;
        double p[7];
        // After the point count come kind 1, a limit of 30 iterations, the iteration count and
        // seven parameters as outputs, and a reserved pointer. That pointer must be null;
        // EstimateFailsCleanly shows a non-null one is refused.
        ASSERT_TRUE(terrakit::gettranshelmert(source.data(), target.data(), count(source), 1, 30,
                                              &iterations, p, nullptr))
            << lastError();
        // Exact data must converge in one to five iterations. The noisy test below pins the count
        // to exactly two.
        EXPECT_GE(iterations, 1);
        EXPECT_LE(iterations, 5);
        for (int k = 0; k < 7; ++k)
            EXPECT_NEAR(p[k], c.p[k], c.tolerance) << "parameter " << k + 1;

        // The residuals of exact data vanish.
        Block residuals(source.size());
        // The residuals use the estimated parameters p, not the true ones, so this also checks
        // that the estimate fits every point to 1e-5 m.
        ASSERT_TRUE(terrakit::gettransresiduals(source.data(), target.data(), residuals.data(),
                                                count(source), 1, p));
        for (double v : residuals)
            EXPECT_NEAR(v, 0.0, 1e-5);
    }
}

TEST_F(Terrakit, IterationLimitReachedIsReportedByTheCount)
{
    const double p[7] = {598.1, 73.7, 418.2, 0.202, 0.045, -2.455, 6.7};
    const Block source = geocentricPoints(8, 50, 1, 1, 6, 6378137.0, 6356752.314140);
    const Block target = projHelmert(source, p);
    int16_t iterations = -1;
    double estimate[7];
    // A limit of one iteration is not a failure: the call succeeds, and the reported count equals
    // the limit.
    ASSERT_TRUE(terrakit::gettranshelmert(source.data(), target.data(), 6, 1, 1, &iterations,
                                          estimate, nullptr));
    EXPECT_EQ(iterations, 1);
}

TEST_F(Terrakit, EstimateFailsCleanly)
{
    const Block good = geocentricPoints(8, 50, 1, 1, 5, 6378137.0, 6356752.314140);
    // Points on one straight line in space (and two coinciding points).
    Block line, same;
    // The line points step by (100, -30, 70) m, so all six lie on one straight line. same repeats
    // one position six times.
    for (int i = 0; i < 6; ++i) {
        line.insert(line.end(), {4000000.0 + 100.0 * i, 600000.0 - 30.0 * i, 4900000.0 + 70.0 * i});
        same.insert(same.end(), {4000000.0, 600000.0, 4900000.0});
    }
    // Index 3 is the second point's X, so same ends up with exactly two distinct positions among
    // its six points.
    same[3] += 10.0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Block withNan = good;
    // Index 7 is the Y coordinate of the second point.
    withNan[7] = nan;
    // Only its address is used, as a non-null pointer for the reserved argument.
    const int marker = 1;
    // The cases hold references to the blocks above, and those blocks outlive the loop.
    const struct {
        const char* what;
        const Block& source;
        const Block& target;
        uint32_t n;
        int16_t kind, maxIterations;
        const void* reserved;
    } cases[] = {
        {"no points", good, good, 0, 1, 30, nullptr},
        {"two points", good, good, 2, 1, 30, nullptr},
        {"collinear points", line, line, 6, 1, 30, nullptr},
        {"two distinct positions", same, same, 6, 1, 30, nullptr},
        {"not a number", withNan, good, 5, 1, 30, nullptr},
        {"unknown kind", good, good, 5, 2, 30, nullptr},
        {"no iterations allowed", good, good, 5, 1, 0, nullptr},
        {"reserved argument set", good, good, 5, 1, 30, &marker},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Sentinels: a refused call must leave both outputs untouched, which the last two checks
        // confirm.
        int16_t iterations = -7;
        double p[7] = {-1, -1, -1, -1, -1, -1, -1};
        EXPECT_FALSE(terrakit::gettranshelmert(c.source.data(), c.target.data(), c.n, c.kind,
                                               c.maxIterations, &iterations, p, c.reserved));
        EXPECT_FALSE(lastError().empty());
        EXPECT_EQ(iterations, -7);
        EXPECT_EQ(p[0], -1);
    }
}

TEST_F(Terrakit, ConcurrentEstimatesEqualSequentialOnes)
{
    const double p[7] = {-87, -98, -121, 0.5, -0.3, 0.8, -3.5};
    const Block source = geocentricPoints(20, 45, 15, 10, 64, 6378137.0, 6356752.314140);
    // Adding up to 1 cm of sin(i) makes the fit inexact. The estimate then depends on the whole
    // floating-point path, so any state shared between threads would show in the last bits.
    Block target = projHelmert(source, p);
    for (std::size_t i = 0; i < target.size(); ++i)
        target[i] += 0.01 * std::sin(double(i)); // not an exact fit
    // Sets of 8 consecutive points, estimated once sequentially, then by 8
    // threads at the same time.
    constexpr int kSets = 57;
    std::vector<double> reference(7 * kSets);
    for (int s = 0; s < kSets; ++s) {
        int16_t it;
        ASSERT_TRUE(terrakit::gettranshelmert(&source[3 * s], &target[3 * s], 8, 1, 30, &it,
                                              &reference[7 * s], nullptr));
    }
    // Each thread writes only its own counter, so the counting itself needs no lock.
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                for (int s = 0; s < kSets; ++s) {
                    int16_t it;
                    double q[7];
                    // Room for 8 points of three residuals each.
                    double residuals[24];
                    // A failed call counts as a mismatch and skips the comparison.
                    if (!terrakit::gettranshelmert(&source[3 * s], &target[3 * s], 8, 1, 30, &it, q,
                                                   nullptr) ||
                        !terrakit::gettransresiduals(&source[3 * s], &target[3 * s], residuals, 8,
                                                     1, q)) {
                        ++mismatches[t];
                        continue;
                    }
                    // Comparing bit patterns demands identical results, not close ones: a
                    // difference in the last bit, or in the sign of a zero, counts as a mismatch.
                    for (int k = 0; k < 7; ++k)
                        if (std::bit_cast<uint64_t>(q[k]) !=
                            std::bit_cast<uint64_t>(reference[7 * s + k]))
                            ++mismatches[t];
                }
        });
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

TEST_F(Terrakit, ResidualsAreTargetMinusTransformedSource)
{
    const double p[7] = {598.1, 73.7, 418.2, 0.202, 0.045, -2.455, 6.7};
    const Block source = geocentricPoints(8, 50, 1, 1, 4, 6377397.155, 6356078.962818);
    Block target = projHelmert(source, p);
    // Indices 6 to 8 are the third point. The expected residuals carry the same +0.1, -0.2, +0.3
    // there and zero elsewhere, which fixes the sign as target minus transformed source.
    target[6] += 0.1;
    target[7] -= 0.2;
    target[8] += 0.3;
    // Pre-filled with 99 so that a residual the call never writes cannot pass as zero.
    Block residuals(source.size(), 99.0);
    ASSERT_TRUE(
        terrakit::gettransresiduals(source.data(), target.data(), residuals.data(), 4, 1, p));
    const double expected[12] = {0, 0, 0, 0, 0, 0, 0.1, -0.2, 0.3, 0, 0, 0};
    for (int k = 0; k < 12; ++k)
        EXPECT_NEAR(residuals[k], expected[k], 1e-6) << k;
    // Kind 3 is refused.
    EXPECT_FALSE(
        terrakit::gettransresiduals(source.data(), target.data(), residuals.data(), 4, 3, p));
}

TEST_F(Terrakit, ResidualCorrectionByInverseDistanceWeighting)
{
    // Two identical points 3 m apart on the X axis with residuals along Z.
    const double target[6] = {1000.0, 0, 0, 1003.0, 0, 0};
    const double residuals[6] = {0, 0, 0.04, 0, 0, -0.02};
    const struct {
        const char* what;
        double in[3];
        double dz; // hand-computed correction
    } cases[] = {
        // d = 1 and 2: (1 * 0.04 + 1/4 * -0.02) / (1 + 1/4) = 0.028
        {"between the points", {1001.0, 0, 0}, 0.028},
        {"midway", {1001.5, 0, 0}, 0.01},
        // d = 3 and 6 (beyond the first point): (0.04/9 - 0.02/36) / (1/9 + 1/36)
        {"outside", {997.0, 0, 0}, 0.028},
        {"within 1 mm of the first point", {1000.0005, 0, 0}, 0.04},
        {"on the second point", {1003.0, 0, 0}, -0.02},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        double out[3] = {0, 0, 0};
        // Only Z carries residuals here, so X and Y must come back unchanged while Z moves by the
        // hand-computed correction. Those hand values weight each point's residual by 1/d².
        ASSERT_TRUE(terrakit::gettransresidualcoord(target, residuals, 2, c.in, out));
        EXPECT_NEAR(out[0], c.in[0], 1e-12);
        EXPECT_NEAR(out[1], c.in[1], 1e-12);
        // In the case 0.5 mm from the first point, pure 1/d² weights (4e6 and about 0.111) would
        // give about 0.04 - 1.7e-9. That is outside the 1e-12 tolerance, so a point that close
        // must supply its residual alone.
        EXPECT_NEAR(out[2], c.in[2] + c.dz, 1e-12);
    }
    // The engine corrects a position in place.
    double position[3] = {1001.0, 0, 0};
    // Input and output are the same array here, and the result must still be the full correction
    // 0.028.
    ASSERT_TRUE(terrakit::gettransresidualcoord(target, residuals, 2, position, position));
    EXPECT_NEAR(position[2], 0.028, 1e-12);

    double out[3] = {-1, -1, -1};
    const double in[3] = {1001.0, 0, 0};
    // With zero points the call is refused.
    EXPECT_FALSE(terrakit::gettransresidualcoord(target, residuals, 0, in, out));
    const double bad[3] = {std::numeric_limits<double>::quiet_NaN(), 0, 0};
    // A NaN position is refused, and out keeps its -1.
    EXPECT_FALSE(terrakit::gettransresidualcoord(target, residuals, 2, bad, out));
    EXPECT_EQ(out[0], -1);
}

// Noise of up to 5 mm per coordinate from a fixed generator.
void addNoise(Block& block, uint32_t seed)
{
    // The state starts from seed, so the same seed gives the same noise in every run.
    uint64_t state = 0x9E3779B97F4A7C15ull ^ seed;
    for (double& v : block) {
        // A 64-bit linear congruential step; the recurrence relies on unsigned overflow wrapping
        // around.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The top 53 bits scaled by 2^-53 give a value in [0, 1). Subtracting 0.5 and scaling by
        // 0.01 gives noise in [-5 mm, +5 mm).
        v += (double((state >> 11) & ((1ull << 53) - 1)) / double(1ull << 53) - 0.5) * 0.01;
    }
}

// The vector (2, -1, 2) / 3 has length exactly 1, so the point moves by length metres. oneBased
// counts from 1, so point 7 starts at index 18.
void plant(Block& block, int oneBased, double length)
{
    // Along (2, -1, 2) / 3.
    block[3 * (oneBased - 1)] += length * 2 / 3;
    block[3 * (oneBased - 1) + 1] -= length / 3;
    block[3 * (oneBased - 1) + 2] += length * 2 / 3;
}

// Points that no similarity transformation fits exactly (noise, or a
// large rotation and scale on top): the estimate is the least-squares
// optimum, i.e. moving any parameter either way makes the sum of squared
// residuals (from gettransresiduals) larger, and the one step that solves
// the model in closed form is confirmed by the second step.
TEST_F(Terrakit, NoisyPointsGiveTheLeastSquaresOptimumAfterTwoSteps)
{
    const double bessel[2] = {6377397.155, 6356078.962818};
    const struct {
        const char* what;
        double lon0, lat0, dlon, dlat;
        int n;
        double p[7];
        double noise; // factor of addNoise's 5 mm
    } cases[] = {
        {"region around 50N 8E",
         8,
         50,
         1.5,
         1.0,
         20,
         {598.1, 73.7, 418.2, 0.202, 0.045, -2.455, 6.7},
         1.0},
        {"large rotation and scale", 10, 51, 3, 2, 12, {100, -50, 20, 40, -25, 60, 350}, 4.0},
        {"six points, 1 km", 11, 48, 0.007, 0.0045, 6, {10, -20, 30, 1, 2, 3, 1}, 0.6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Block source =
            geocentricPoints(c.lon0, c.lat0, c.dlon, c.dlat, c.n, bessel[0], bessel[1]);
        Block target = projHelmert(source, c.p);
        // The noise comes from its own block with seed 3 and is scaled per case. Every case
        // therefore shares one pattern at a different size: up to 5, 20 and 3 mm.
        Block noise(target.size(), 0.0);
        addNoise(noise, 3);
        for (std::size_t i = 0; i < target.size(); ++i)
            target[i] += c.noise * noise[i];
        int16_t iterations = -1;
        double p[7];
        ASSERT_TRUE(terrakit::gettranshelmert(source.data(), target.data(), count(source), 1, 30,
                                              &iterations, p, nullptr))
            << lastError();
        // Noisy data must stop after exactly two iterations, whereas exact data above may take up
        // to five.
        EXPECT_EQ(iterations, 2);

        // Sums the squared residuals of all points for a parameter set q. It uses
        // gettransresiduals, so the optimum is judged by the same residuals the library reports.
        auto squares = [&](const double* q) {
            Block v(source.size());
            EXPECT_TRUE(terrakit::gettransresiduals(source.data(), target.data(), v.data(),
                                                    count(source), 1, q));
            double sum = 0.0;
            for (double x : v)
                sum += x * x;
            return sum;
        };
        const double best = squares(p);
        // Steps that move the points by about 0.1 mm: a translation, a
        // rotation about the Earth's centre, a scale change.
        const double radius = 6.4e6;
        const double arcSecond = 3.14159265358979323846 / 648000.0;
        // A rotation step of 1e-4 / 6.4e6 = 1.5625e-11 rad is about 3.2e-6 arc seconds, and the
        // scale step 1e-4 / 6.4e6 * 1e6 is about 1.6e-5 ppm. Like the 1e-4 m translations, each
        // moves a point at the Earth's radius by about 0.1 mm.
        const double steps[7] = {1e-4,
                                 1e-4,
                                 1e-4,
                                 1e-4 / radius / arcSecond,
                                 1e-4 / radius / arcSecond,
                                 1e-4 / radius / arcSecond,
                                 1e-4 / radius * 1e6};
        for (int k = 0; k < 7; ++k)
            for (double sign : {-1.0, 1.0}) {
                double q[7];
                std::copy(p, p + 7, q);
                q[k] += sign * steps[k];
                // Both directions must raise the sum strictly, so p is a minimum in each parameter
                // and not a point on a slope.
                EXPECT_GT(squares(q), best) << "parameter " << k + 1 << " moved by " << sign;
            }
    }
}

TEST_F(Terrakit, OutlierTestFindsPlantedBlundersOnly)
{
    const double p[7] = {598.1, 73.7, 418.2, 0.202, 0.045, -2.455, 6.7};
    const Block source = geocentricPoints(10, 51, 3, 2, 20, 6377397.155, 6356078.962818);
    const Block exact = projHelmert(source, p);
    // Five noise seeds, each checked first without blunders and then with them.
    for (uint32_t seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        Block target = exact;
        addNoise(target, seed);
        // A capacity of 100 results, more than 20 points can fill.
        double values[100];
        int32_t indices[100];
        int32_t found = -1;
        // The arguments are the 20 points, the two output arrays with their capacity, the number
        // found, and a final 0.
        ASSERT_TRUE(terrakit::gettransoutliers(source.data(), target.data(), 20, values, indices,
                                               100, &found, 0));
        EXPECT_EQ(found, 0) << "noise alone is no outlier";

        // Blunders of 0.3 m at point 13 and 0.5 m at point 7, far above the 5 mm noise.
        plant(target, 13, 0.3);
        plant(target, 7, 0.5);
        ASSERT_TRUE(terrakit::gettransoutliers(source.data(), target.data(), 20, values, indices,
                                               100, &found, 0));
        ASSERT_EQ(found, 2);
        // Indices are the 1-based point numbers given to plant. Point 7 comes first, being both
        // the lower number and the larger blunder.
        EXPECT_EQ(indices[0], 7);
        EXPECT_EQ(indices[1], 13);
        // Part of a blunder goes into the estimate; most of it stays visible.
        EXPECT_GT(values[0], 0.35);
        EXPECT_LT(values[0], 0.55);
        EXPECT_GT(values[1], 0.2);
        EXPECT_LT(values[1], 0.35);

        // Room for one: the larger one, and the count of all.
        ASSERT_TRUE(terrakit::gettransoutliers(source.data(), target.data(), 20, values, indices, 1,
                                               &found, 0));
        EXPECT_EQ(found, 2);
        EXPECT_EQ(indices[0], 7);
    }
}

TEST_F(Terrakit, OutlierTestKeepsSevenPoints)
{
    // Shifts only, with three blunders of 5, 3 and 1 m among nine points.
    const double p[7] = {10, 20, 30, 0, 0, 0, 0};
    const Block source = geocentricPoints(10, 51, 3, 2, 9, 6378137.0, 6356752.314140);
    Block target = projHelmert(source, p);
    plant(target, 2, 5.0);
    plant(target, 5, 3.0);
    plant(target, 8, 1.0);
    double values[10];
    int32_t indices[10];
    int32_t found = -1;
    ASSERT_TRUE(terrakit::gettransoutliers(source.data(), target.data(), 9, values, indices, 10,
                                           &found, 0));
    // At most two points may be flagged, since flagging more would leave fewer than seven of the
    // nine.
    EXPECT_LE(found, 2);
    EXPECT_TRUE(std::is_sorted(indices, indices + found));

    // Two points, and a negative capacity, are each refused.
    EXPECT_FALSE(terrakit::gettransoutliers(source.data(), target.data(), 2, values, indices, 10,
                                            &found, 0));
    EXPECT_FALSE(lastError().empty());
    EXPECT_FALSE(terrakit::gettransoutliers(source.data(), target.data(), 9, values, indices, -1,
                                            &found, 0));
}

} // namespace

namespace {

TEST_F(Terrakit, OutlierTestPumpsEventsOnlyWhenAskedAndOnTheOwnerThread)
{
    const double p[7] = {10, 20, 30, 0, 0, 0, 0};
    const Block source = geocentricPoints(10, 51, 3, 2, 20, 6378137.0, 6356752.314140);
    Block target = projHelmert(source, p);
    plant(target, 4, 2.0);
    plant(target, 9, 1.0);
    int calls = 0;
    // The hook only counts its calls; calls is read after each run and after the join.
    terrakit::seteventloophook([&calls] { ++calls; });
    // An ASSERT inside the lambda returns from the lambda only, not from the test.
    auto run = [&] {
        double values[10];
        int32_t indices[10];
        int32_t found = 0;
        ASSERT_TRUE(terrakit::gettransoutliers(source.data(), target.data(), 20, values, indices,
                                               10, &found, 0));
        EXPECT_EQ(found, 2);
    };
    run();
    EXPECT_EQ(calls, 0) << "the event loop is off by default";
    terrakit::seteventloop(1);
    run();
    EXPECT_GT(calls, 0);
    const int before = calls;
    // The same work on a new thread must not call the hook, even with the event loop on.
    std::thread(run).join();
    EXPECT_EQ(calls, before) << "no pump on another thread";
    terrakit::seteventloop(0);
    run();
    EXPECT_EQ(calls, before);
    // The empty hook replaces the callback that captures the local calls by reference, so nothing
    // can call into it after this test ends.
    terrakit::seteventloophook({});
}

} // namespace
