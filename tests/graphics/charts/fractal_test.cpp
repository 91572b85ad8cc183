// The fractal renderer: parameters, iteration and colours, walk orders, and
// drawings on a memory bitmap (y-up: probe::at(img, x, y)).
#include "graphics/charts/fractal.h"
#include "graphics/context/graphics.h"
#include "testing/fake_device.h"
#include "tests/graphics/memory.h"
#include "tests/graphics/probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

namespace {

using fw::RGB;
constexpr fw::COLORREF kWhite = RGB(255, 255, 255);

class Fractal : public ::testing::Test {
protected:
    void SetUp() override { SETCOLORARRAY(); }
};

std::size_t distinct(const std::vector<std::pair<int, int>>& points)
{
    return std::set<std::pair<int, int>>(points.begin(), points.end()).size();
}

// Saves the picture when LSX_CHART_PNG_DIR is set, for a look by eye.
void keep(const QImage& img, const char* name)
{
    if (const char* dir = std::getenv("LSX_CHART_PNG_DIR"))
        img.save(QString::fromUtf8(dir) + "/" + name + ".png");
}

TEST_F(Fractal, ParametersAreCompletedInPlace)
{
    FractalParamArray a(10);
    const FractalSettings s = validateFractalParams(a);
    ASSERT_EQ(a.size(), kFractalSlots);
    EXPECT_FLOAT_EQ(static_cast<float>(a[0].number()), 1.1f);
    EXPECT_FLOAT_EQ(static_cast<float>(a[3].number()), -1.5f);
    EXPECT_EQ(a[4].number(), 64);
    EXPECT_EQ(a[5].number(), 65); // slot 5 + 1, outside its own range
    EXPECT_TRUE(a[8].isNil());
    EXPECT_TRUE(a[9].isNil());
    EXPECT_EQ(a[10].number(), 3);
    EXPECT_EQ(a[13].number(), 5);
    EXPECT_EQ(a[19].number(), 5);
    EXPECT_TRUE(s.cFollowsPoint);
    EXPECT_EQ(s.skipDivisor, 65);

    FractalParamArray text(kFractalSlots);
    text[4] = "64";
    EXPECT_EQ(validateFractalParams(text).maxIterations, 64);
    EXPECT_EQ(text[4].number(), 64);
    FractalParamArray big(kFractalSlots);
    big[4] = 300;
    validateFractalParams(big);
    EXPECT_EQ(big[4].number(), 64);

    FractalParamArray c1(kFractalSlots);
    c1[8] = 0.3;
    const FractalSettings j1 = validateFractalParams(c1);
    EXPECT_FALSE(j1.cFollowsPoint);
    EXPECT_FLOAT_EQ(j1.cr, 0.3f);
    EXPECT_TRUE(c1[9].isNil());
    FractalParamArray c2(kFractalSlots);
    c2[8] = 0.3;
    c2[9] = 5;
    validateFractalParams(c2);
    EXPECT_EQ(c2[9].number(), 0.0);
    FractalParamArray c3(kFractalSlots);
    c3[9] = 0.5;
    const FractalSettings j3 = validateFractalParams(c3);
    EXPECT_TRUE(c3[8].isNil());
    EXPECT_FALSE(j3.cFollowsPoint);
    EXPECT_FLOAT_EQ(j3.ci, 0.5f);
}

TEST_F(Fractal, IterationAndColours)
{
    FractalParamArray a;
    const FractalSettings s = validateFractalParams(a);
    const FractalPoint inside = iterateFractal(s, 0.25f, 0.0f);
    EXPECT_FALSE(inside.escaping);
    EXPECT_EQ(inside.n, 65);
    const FractalPoint corner = iterateFractal(s, -1.5f, 1.1f);
    EXPECT_TRUE(corner.escaping);
    EXPECT_EQ(corner.n, 2);
    EXPECT_NEAR(corner.m, 5.0516f, 1e-4);

    FractalColouring out = prepareColouring(3, 0, 1, RGB(0, 0, 0), kWhite);
    EXPECT_EQ(*fractalColour(s, out, corner, kWhite), RGB(255, 107, 107));

    struct Saturation {
        fw::COLORREF line, base;
    };
    for (const Saturation& k : {Saturation{RGB(200, 200, 0), RGB(255, 0, 0)},
                                Saturation{RGB(255, 255, 0), RGB(255, 255, 0)},
                                Saturation{RGB(0, 0, 0), RGB(255, 0, 0)}}) {
        const FractalColouring c = prepareColouring(3, 0, 1, k.line, kWhite);
        EXPECT_EQ(RGB(c.base[0], c.base[1], c.base[2]), k.base);
    }
    const FractalColouring plain = prepareColouring(3, 4, 1, RGB(200, 200, 0), kWhite);
    EXPECT_EQ(RGB(plain.base[0], plain.base[1], plain.base[2]), RGB(200, 200, 0));

    // Towards black, reversed, at n = slot 5: the base colour itself.
    FractalColouring back = prepareColouring(3, 3, 1, RGB(0, 0, 0), kWhite);
    EXPECT_EQ(*fractalColour(s, back, FractalPoint{64, 5.0f, true}, kWhite), RGB(255, 0, 0));
    // Palette at n = slot 5: the last table entry.
    FractalColouring palette = prepareColouring(6, 0, 1, 0, kWhite);
    const ColourRow last = COLORARRAY().back();
    EXPECT_EQ(*fractalColour(s, palette, FractalPoint{64, 5.0f, true}, kWhite),
              RGB(last[0], last[1], last[2]));
    FractalColouring none = prepareColouring(0, 0, 1, 0, kWhite);
    EXPECT_FALSE(fractalColour(s, none, corner, kWhite).has_value());
}

// One step from (0.5, 0.25), c following the point: zr = 0.6875, zi = 0.5,
// so zr2 = 0.47265625 and zi2 = 0.25; with one iteration allowed the point
// stays non-escaping and keeps that step's measure. The constant c = (-1, 0)
// from (1, 0) gives zr2 = 0, raised to 0.000001 by measures 13 and 14.
TEST_F(Fractal, EscapeMeasures)
{
    const double zr2 = 0.47265625, zi2 = 0.25;
    struct Case {
        int measure;
        double m;
    };
    const Case cases[] = {
        {0, zr2 + zi2},
        {1, zr2},
        {2, zi2},
        {3, std::sqrt(zr2) + zi2},
        {4, zr2 + std::sqrt(zi2)},
        {5, std::sqrt(zr2) + std::sqrt(zi2)},
        {6, std::sqrt(zr2 + zi2)},
        {7, zr2 * zr2 + zi2},
        {8, zr2 + zi2 * zi2},
        {9, zr2 * zr2 + zi2 * zi2},
        {10, (zr2 + zi2) * (zr2 + zi2)},
        {11, std::sqrt(zr2) + zi2 * zi2},
        {12, zr2 * zr2 + std::sqrt(zi2)},
        {13, std::abs(std::log10(zr2)) + zi2},
        {14, std::sqrt(std::abs(std::log10(zr2))) + zi2},
    };
    for (const Case& k : cases) {
        FractalSettings s;
        s.maxIterations = 1;
        s.measure = k.measure;
        const FractalPoint p = iterateFractal(s, 0.5f, 0.25f);
        EXPECT_FALSE(p.escaping) << k.measure;
        EXPECT_EQ(p.n, 2) << k.measure;
        EXPECT_NEAR(p.m, k.m, 1e-6) << k.measure;

        FractalSettings j = s;
        j.cFollowsPoint = false;
        j.cr = -1.0f;
        j.ci = 0.0f;
        const float raised = iterateFractal(j, 1.0f, 0.0f).m;
        if (k.measure == 13) {
            EXPECT_NEAR(raised, 6.0, 1e-5);
        } else if (k.measure == 14) {
            EXPECT_NEAR(raised, std::sqrt(6.0), 1e-5);
        }
    }
    // The measure decides the escape: from (0.5, 0.25) with bound 0.4 and
    // two iterations, zr2 (measure 1) is beyond the bound after the first
    // step; zi2 (measure 2) stays within it, passes it only at the second
    // step, beyond the budget, and the point counts as non-escaping.
    FractalSettings e;
    e.maxIterations = 2;
    e.bound = 0.4f;
    e.measure = 1;
    const FractalPoint first = iterateFractal(e, 0.5f, 0.25f);
    EXPECT_TRUE(first.escaping);
    EXPECT_EQ(first.n, 2);
    e.measure = 2;
    EXPECT_FALSE(iterateFractal(e, 0.5f, 0.25f).escaping);
}

// The rainbow colouring: three bands of width w. Escaping points: v = n,
// w = slot 5 / 3. Non-escaping points: v = m / slot 7, w fixed by the first
// such point (and again after a point whose v is 0); v beyond 3w becomes
// 1 / v. Each row is coloured in order with one colouring per class.
TEST_F(Fractal, RainbowColouring)
{
    FractalSettings s;
    s.maxIterations = 30; // escaping: w = 10
    s.bound = 4.0f;
    struct Row {
        bool escaping;
        int n;
        float m;
        fw::COLORREF colour;
    };
    const Row rows[] = {
        {true, 4, 0.0f, RGB(0, 102, 255)},    // first band: (0, g, 255)
        {true, 10, 0.0f, RGB(0, 255, 255)},   // its upper edge
        {true, 14, 0.0f, RGB(0, 255, 153)},   // second band: (0, 255, 255 - g)
        {true, 20, 0.0f, RGB(0, 255, 0)},     // its upper edge
        {true, 26, 0.0f, RGB(153, 102, 0)},   // third band: (g, 255 - g, 0)
        {true, 30, 0.0f, RGB(255, 0, 0)},     // its upper edge
        {false, 0, 3.0f, RGB(255, 0, 0)},     // v = 0.75 fixes w = 0.25: the top edge
        {false, 0, 0.375f, RGB(0, 96, 255)},  // v = 0.09375 (g = 95.6 rounds to 96)
        {false, 0, 8.0f, RGB(0, 255, 0)},     // v = 2 > 0.75 becomes 0.5: b2
        {false, 0, 0.0f, RGB(0, 0, 255)},     // v = 0: blue, and w is fixed again
        {false, 0, 1.5f, RGB(255, 0, 0)},     // v = 0.375 fixes w = 0.125: the top edge
        {false, 0, 0.375f, RGB(0, 191, 255)}, // v = 0.09375 in the new first band
        {false, 0, -1.0f, RGB(0, 255, 0)},    // v = -0.25 negated: b2
    };
    FractalColouring escaping = prepareColouring(7, 0, 1, 0, kWhite);
    FractalColouring inside = prepareColouring(7, 0, 1, 0, kWhite);
    int i = 0;
    for (const Row& r : rows) {
        const FractalPoint p{r.escaping ? r.n : s.maxIterations + 1, r.m, r.escaping};
        EXPECT_EQ(*fractalColour(s, r.escaping ? escaping : inside, p, kWhite), r.colour)
            << "row " << i;
        ++i;
    }
}

TEST_F(Fractal, WalkOrders)
{
    const std::vector<std::pair<int, int>> spiral = {
        {2, 2}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {1, 2}, {1, 1}, {2, 1}, {3, 1},
        {4, 1}, {4, 2}, {4, 3}, {4, 4}, {3, 4}, {2, 4}, {1, 4}, {0, 4}, {0, 3},
        {0, 2}, {0, 1}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    EXPECT_EQ(fractalWalk(3, 5, 5, 1).points, spiral);

    const FractalWalk narrow = fractalWalk(3, 6, 4, 1);
    EXPECT_EQ(narrow.points.front(), (std::pair<int, int>{2, 3}));
    EXPECT_EQ(distinct(narrow.points), 24u);

    auto rows = [](int H) {
        std::vector<int> r;
        const FractalWalk w = fractalWalk(2, 1, H, 1);
        for (const auto& p : w.points)
            r.push_back(p.first);
        return r;
    };
    EXPECT_EQ(rows(6), (std::vector<int>{0, 4, 2, 3, 1, 5}));
    EXPECT_EQ(rows(7), (std::vector<int>{0, 6, 2, 4, 3, 5, 1}));
    EXPECT_EQ(rows(1), (std::vector<int>{0}));

    for (std::uint32_t seed : {1u, 2u, 12345u}) {
        const FractalWalk w = fractalWalk(4, 7, 9, seed);
        EXPECT_EQ(w.points.size(), 63u);
        EXPECT_EQ(distinct(w.points), 63u);
        for (std::size_t i = 0; i < w.points.size(); ++i)
            EXPECT_EQ(w.points[i].second, static_cast<int>(i % 7)); // column by column
    }
    EXPECT_EQ(fractalWalk(4, 7, 9, 5).points, fractalWalk(4, 7, 9, 5).points);
}

TEST_F(Fractal, DefaultViewPixels)
{
    Memory m(QSize(65, 49));
    m.g.PAINTFRACTAL(0, 0, 65, 49);
    EXPECT_EQ(probe::at(m.img(), 1, 1), RGB(255, 107, 107));
    EXPECT_EQ(probe::at(m.img(), 0, 0), RGB(255, 107, 107));
    EXPECT_EQ(probe::at(m.img(), 57, 25), kWhite);
    EXPECT_FLOAT_EQ(m.g.state().R4TOPV_, 1.1f);
    EXPECT_FLOAT_EQ(m.g.state().R4LEFTV_, -1.5f);
    EXPECT_NE(probe::count(m.img(), kWhite), 65 * 49);
    Memory big(QSize(320, 240));
    FractalParamArray framed(kFractalSlots);
    framed[17] = 1;
    framed[20] = 1;
    big.g.PAINTFRACTAL(0, 0, 320, 240, 0, &framed);
    keep(big.img(), "fractal");

    // Skip divisor 2: escaping points under 32 iterations stay unpainted.
    Memory skip(QSize(65, 49));
    FractalParamArray a(kFractalSlots);
    a[5] = 1;
    skip.g.PAINTFRACTAL(0, 0, 65, 49, 0, &a);
    EXPECT_EQ(probe::at(skip.img(), 1, 1), kWhite);
}

TEST_F(Fractal, ViewMemory)
{
    // Mode 1 with the random walk: the middle half of the width.
    Memory m(QSize(64, 48));
    FractalParamArray a(kFractalSlots);
    a[16] = 4;
    a[17] = 1;
    m.g.PAINTFRACTAL(0, 0, 64, 48, 0, &a, false, 7u);
    EXPECT_NEAR(m.g.state().R4LEFT_, -1.015873f, 1e-5);
    EXPECT_NEAR(m.g.state().R4RIGHT_, -0.015873f, 1e-5);
    EXPECT_NEAR(m.g.state().R4BOTTOM_, -0.57340f, 1e-5);
    EXPECT_NEAR(m.g.state().R4TOP_, 0.52660f, 1e-5);

    // Mode 4 redraws the view of the drawing before, byte for byte.
    Memory first(QSize(60, 40));
    FractalParamArray v(kFractalSlots);
    v[0] = 0.4;
    v[1] = -0.2;
    v[2] = -0.5;
    v[3] = -1.0;
    first.g.PAINTFRACTAL(0, 0, 60, 40, 0, &v);
    const QImage before = first.img().copy();
    first.g.PAINTERASECANVAS();
    FractalParamArray again(kFractalSlots);
    again[17] = 4;
    first.g.PAINTFRACTAL(0, 0, 60, 40, 0, &again);
    EXPECT_EQ(first.img(), before);

    // Mode 3 repeated zooms in until the view is too small, then starts over.
    Memory z(QSize(40, 30));
    FractalParamArray zoom(kFractalSlots);
    zoom[17] = 3;
    zoom[4] = 16;
    float lastTop = 0.0f;
    bool restarted = false;
    for (int i = 0; i < 60 && !restarted; ++i) {
        z.g.PAINTFRACTAL(0, 0, 40, 30, 0, &zoom);
        if (i > 0 && z.g.state().R4TOPV_ == 1.1f)
            restarted = true;
        lastTop = z.g.state().R4TOPV_;
    }
    EXPECT_TRUE(restarted) << lastTop;
}

} // namespace
