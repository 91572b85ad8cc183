// The fractal renderer: parameters, iteration and colours, walk orders, and
// drawings on a memory bitmap (y-up: probe::at(img, x, y)).
#include "graphics/charts/fractal.h"
#include "graphics/context/graphics.h"
#include "testing/fake_device.h"
#include "tests/graphics/probe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {

using fw::RGB;
// White is the background colour of the memory bitmap; several checks compare pixels against it.
constexpr fw::COLORREF kWhite = RGB(255, 255, 255);

class Fractal : public ::testing::Test {
protected:
    // Fills the colour table before every case. The palette check reads the table's last row
    // through COLORARRAY().
    void SetUp() override { SETCOLORARRAY(); }
};

// The set's size equals points.size() only when no pair repeats, so comparing the two shows that a
// walk visits each point once.
std::size_t distinct(const std::vector<std::pair<int, int>>& points)
{
    return std::set<std::pair<int, int>>(points.begin(), points.end()).size();
}

// Saves the picture when LSX_CHART_PNG_DIR is set, for a look by eye.
void keep(const QImage& img, const char* name)
{
    // Nothing is written unless the variable is set. A failed save is not checked, so no test
    // depends on the file system here.
    if (const char* dir = std::getenv("LSX_CHART_PNG_DIR"))
        img.save(QString::fromUtf8(dir) + "/" + name + ".png");
}

// dev is declared before g, so it is constructed first and is already alive when g's constructor
// receives its address.
struct Memory {
    explicit Memory(QSize size) : dev(DEVICE_MEMORY, size), g(&dev) {}
    const QImage& img() const { return dev.image(); }
    FakeDevice dev;
    GRAPHICS g;
};

TEST_F(Fractal, ParametersAreCompletedInPlace)
{
    // The ten slots start nil. Validation grows the array to kFractalSlots and writes the defaults
    // into it, so the caller sees the completed values as well as the returned settings.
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
    // The default slot 5 of 64 gives a skipDivisor of 65, slot 5 plus one.
    EXPECT_EQ(s.skipDivisor, 65);

    // Slot 4, the returned maxIterations, accepts the text "64" and is rewritten in place as the
    // number 64. An input of 300 also ends as 64.
    FractalParamArray text(kFractalSlots);
    text[4] = "64";
    EXPECT_EQ(validateFractalParams(text).maxIterations, 64);
    EXPECT_EQ(text[4].number(), 64);
    FractalParamArray big(kFractalSlots);
    big[4] = 300;
    validateFractalParams(big);
    EXPECT_EQ(big[4].number(), 64);

    // Setting only slot 8 fixes the real part of c at 0.3 and turns cFollowsPoint off. Slot 9
    // stays nil rather than being filled.
    FractalParamArray c1(kFractalSlots);
    c1[8] = 0.3;
    const FractalSettings j1 = validateFractalParams(c1);
    EXPECT_FALSE(j1.cFollowsPoint);
    EXPECT_FLOAT_EQ(j1.cr, 0.3f);
    EXPECT_TRUE(c1[9].isNil());
    // With slot 8 set, an imaginary part of 5 in slot 9 is replaced by 0.0.
    FractalParamArray c2(kFractalSlots);
    c2[8] = 0.3;
    c2[9] = 5;
    validateFractalParams(c2);
    EXPECT_EQ(c2[9].number(), 0.0);
    // Slot 9 alone fixes the imaginary part in the same way and leaves slot 8 nil.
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
    // (0.25, 0) never escapes, so n is one past the 64 iterations of slot 4, which gives 65.
    const FractalPoint inside = iterateFractal(s, 0.25f, 0.0f);
    EXPECT_FALSE(inside.escaping);
    EXPECT_EQ(inside.n, 65);
    // The expected m matches a trace of z² + c for c = -1.5 + 1.1i. z1 = c, with |z|² = 3.46. z2 =
    // -0.46 - 2.2i, with |z|² = 0.2116 + 4.84 = 5.0516, at n = 2.
    const FractalPoint corner = iterateFractal(s, -1.5f, 1.1f);
    EXPECT_TRUE(corner.escaping);
    EXPECT_EQ(corner.n, 2);
    EXPECT_NEAR(corner.m, 5.0516f, 1e-4);

    // Colouring 3, with a black line colour and a white background, maps this n = 2 escape to
    // (255, 107, 107). The default-view pixels below expect the same colour.
    FractalColouring out = prepareColouring(3, 0, 1, RGB(0, 0, 0), kWhite);
    EXPECT_EQ(*fractalColour(s, out, corner, kWhite), RGB(255, 107, 107));

    struct Saturation {
        fw::COLORREF line, base;
    };
    // With second argument 0, the base colour is derived from the line colour. (255, 255, 0) stays
    // as it is, while (200, 200, 0) and black both give (255, 0, 0). With 4, as below, the line
    // colour is taken unchanged.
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
    // Colouring 0 yields no colour at all, so the optional must be checked before it is
    // dereferenced.
    FractalColouring none = prepareColouring(0, 0, 1, 0, kWhite);
    EXPECT_FALSE(fractalColour(s, none, corner, kWhite).has_value());
}

TEST_F(Fractal, WalkOrders)
{
    // Walk 3 on a 5 x 5 grid starts at the centre (2, 2) and spirals outwards. It covers all 25
    // points once and ends at (4, 0).
    const std::vector<std::pair<int, int>> spiral = {
        {2, 2}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {1, 2}, {1, 1}, {2, 1}, {3, 1},
        {4, 1}, {4, 2}, {4, 3}, {4, 4}, {3, 4}, {2, 4}, {1, 4}, {0, 4}, {0, 3},
        {0, 2}, {0, 1}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    EXPECT_EQ(fractalWalk(3, 5, 5, 1).points, spiral);

    // On a 6 x 4 grid the walk starts at (2, 3) and every one of the 24 points still appears once.
    const FractalWalk narrow = fractalWalk(3, 6, 4, 1);
    EXPECT_EQ(narrow.points.front(), (std::pair<int, int>{2, 3}));
    EXPECT_EQ(distinct(narrow.points), 24u);

    // With width 1, walk 2 yields one point per row, and the lambda keeps the first element of
    // each pair.
    auto rows = [](int H) {
        std::vector<int> r;
        const FractalWalk w = fractalWalk(2, 1, H, 1);
        for (const auto& p : w.points)
            r.push_back(p.first);
        return r;
    };
    // For 6 and 7 rows the order is a fixed interleaving that visits every row once, starting with
    // row 0. A single row gives just 0.
    EXPECT_EQ(rows(6), (std::vector<int>{0, 4, 2, 3, 1, 5}));
    EXPECT_EQ(rows(7), (std::vector<int>{0, 6, 2, 4, 3, 5, 1}));
    EXPECT_EQ(rows(1), (std::vector<int>{0}));

    // For each seed, walk 4 covers all 7 x 9 = 63 points once. The second element of each point
    // cycles from 0 to 6 in step with the index.
    for (std::uint32_t seed : {1u, 2u, 12345u}) {
        const FractalWalk w = fractalWalk(4, 7, 9, seed);
        EXPECT_EQ(w.points.size(), 63u);
        EXPECT_EQ(distinct(w.points), 63u);
        for (std::size_t i = 0; i < w.points.size(); ++i)
            EXPECT_EQ(w.points[i].second, static_cast<int>(i % 7)); // column by column
    }
    // The same seed gives the same order, so a drawing made with a given seed can be reproduced.
    EXPECT_EQ(fractalWalk(4, 7, 9, 5).points, fractalWalk(4, 7, 9, 5).points);
}

TEST_F(Fractal, DefaultViewPixels)
{
    // Uses a 65 x 49 bitmap with the default parameters. The corner pixels get the n = 2 escape
    // colour checked above.
    Memory m(QSize(65, 49));
    m.g.PAINTFRACTAL(0, 0, 65, 49);
    EXPECT_EQ(probe::at(m.img(), 1, 1), RGB(255, 107, 107));
    EXPECT_EQ(probe::at(m.img(), 0, 0), RGB(255, 107, 107));
    EXPECT_EQ(probe::at(m.img(), 57, 25), kWhite);
    // After painting, the state holds the view that was used: top 1.1 and left -1.5, the defaults
    // of slots 0 and 3.
    EXPECT_FLOAT_EQ(m.g.state().R4TOPV_, 1.1f);
    EXPECT_FLOAT_EQ(m.g.state().R4LEFTV_, -1.5f);
    // Not every pixel is white, so something was drawn over the background.
    EXPECT_NE(probe::count(m.img(), kWhite), 65 * 49);
    // Slots 17 and 20 are set to 1 on a larger canvas. The picture is only kept for viewing, and
    // nothing about it is asserted.
    Memory big(QSize(320, 240));
    FractalParamArray framed(kFractalSlots);
    framed[17] = 1;
    framed[20] = 1;
    big.g.PAINTFRACTAL(0, 0, 320, 240, 0, &framed);
    keep(big.img(), "fractal");

    // Skip divisor 2: escaping points under 32 iterations stay unpainted.
    Memory skip(QSize(65, 49));
    // Slot 5 = 1 makes the skipDivisor 2, and 64 / 2 gives the 32-iteration threshold. Pixel (1,
    // 1), painted in the default view, therefore stays white.
    FractalParamArray a(kFractalSlots);
    a[5] = 1;
    skip.g.PAINTFRACTAL(0, 0, 65, 49, 0, &a);
    EXPECT_EQ(probe::at(skip.img(), 1, 1), kWhite);
}

TEST_F(Fractal, ViewMemory)
{
    // Mode 1 with the random walk: the middle half of the width.
    Memory m(QSize(64, 48));
    // Slot 16 picks walk 4 and slot 17 picks mode 1. Seed 7 fixes the walk, so the expected view
    // can be reproduced.
    FractalParamArray a(kFractalSlots);
    a[16] = 4;
    a[17] = 1;
    m.g.PAINTFRACTAL(0, 0, 64, 48, 0, &a, false, 7u);
    // The new view is 1.0 wide (-1.015873 to -0.015873) and 1.1 tall (-0.5734 to 0.5266).
    EXPECT_NEAR(m.g.state().R4LEFT_, -1.015873f, 1e-5);
    EXPECT_NEAR(m.g.state().R4RIGHT_, -0.015873f, 1e-5);
    EXPECT_NEAR(m.g.state().R4BOTTOM_, -0.57340f, 1e-5);
    EXPECT_NEAR(m.g.state().R4TOP_, 0.52660f, 1e-5);

    // Mode 4 redraws the view of the drawing before, byte for byte.
    Memory first(QSize(60, 40));
    // Slots 0 to 3 give an explicit view, with top 0.4 and left -1.0, matching the roles of slots
    // 0 and 3 in the default view.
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
    // After the erase, mode 4 with default slots paints the same image. The previous view
    // therefore survives in the GRAPHICS state between calls.
    first.g.PAINTFRACTAL(0, 0, 60, 40, 0, &again);
    EXPECT_EQ(first.img(), before);

    // Mode 3 repeated zooms in until the view is too small, then starts over.
    Memory z(QSize(40, 30));
    FractalParamArray zoom(kFractalSlots);
    zoom[17] = 3;
    // Sixteen iterations keep each of up to 60 paints short. If no restart happens within 60
    // paints, the loop ends and the expectation fails, printing the last top.
    zoom[4] = 16;
    float lastTop = 0.0f;
    bool restarted = false;
    for (int i = 0; i < 60 && !restarted; ++i) {
        z.g.PAINTFRACTAL(0, 0, 40, 30, 0, &zoom);
        // A restart is recognised only by the top returning exactly to the default 1.1f. The first
        // paint is excluded because it starts there.
        if (i > 0 && z.g.state().R4TOPV_ == 1.1f)
            restarted = true;
        lastTop = z.g.state().R4TOPV_;
    }
    EXPECT_TRUE(restarted) << lastTop;
}

} // namespace
