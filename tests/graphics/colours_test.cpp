// The colour table and its conversions. Expected rows are the table's fixed
// RRGGBB values; nearest numbers and greys are worked by hand (grey rule
// k = (r/3 + g + b/2)/3, k += (255 - k)/2).
#include "graphics/colours.h"

#include <gtest/gtest.h>

namespace {

// The table is global state. Tests here append rows and one empties it, so it is refilled both
// before and after each test.
class ColourTable : public ::testing::Test {
protected:
    void SetUp() override { SETCOLORARRAY(); }
    void TearDown() override { SETCOLORARRAY(); }
};

TEST_F(ColourTable, RowsAtKnownPlaces)
{
    struct Row {
        int n;
        int r, g, b;
    };
    const Row rows[] = {
        {1, 0, 0, 160},       {5, 255, 0, 255},     {7, 192, 192, 192},   {15, 255, 255, 255},
        {16, 0, 0, 0},        {17, 240, 248, 255},  {143, 32, 32, 32},    {146, 128, 128, 128},
        {148, 192, 192, 192}, {149, 210, 210, 210}, {150, 240, 240, 240}, {232, 139, 0, 139},
        {411, 139, 139, 0},
    };
    // Numbers run from 1 to 411. Number 0 is not a row.
    ASSERT_EQ(COLORARRAY().size(), 411u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.n);
        // COLORREF keeps red in the low byte, so row 1 (0, 0, 160) is 0x00A00000. The BGR form
        // swaps red and blue.
        EXPECT_EQ(CHANGENUM2RGB(row.n), fw::RGB(row.r, row.g, row.b));
        EXPECT_EQ(CHANGENUM2BGR(row.n), fw::RGB(row.b, row.g, row.r));
    }
}

TEST_F(ColourTable, NumbersOutsideTheTableAreBlack)
{
    // Anything outside 1 .. 411 reads as black. Note that 411.5 counts as outside, while 7.9 reads
    // row 7.
    for (double n : {0.0, -3.0, 412.0, 411.5, 1e9}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(CHANGENUM2RGB(n), 0u);
        EXPECT_EQ(CHANGENUM2BGR(n), 0u);
    }
    EXPECT_EQ(CHANGENUM2RGB(15), 0x00FFFFFFu);
    EXPECT_EQ(CHANGENUM2RGB(1), 0x00A00000u);
    EXPECT_EQ(CHANGENUM2BGR(1), 0x000000A0u);
    EXPECT_EQ(CHANGENUM2RGB(7.9), CHANGENUM2RGB(7)); // the fraction is cut off
}

TEST_F(ColourTable, NearestNumber)
{
    struct Case {
        int r, g, b;
        std::size_t n;
    };
    const Case cases[] = {
        {255, 255, 255, 15}, {192, 192, 192, 7}, // also row 148: the lower number wins
        {128, 128, 128, 8},                      // also row 146
        {1, 1, 1, 16},       {128, 0, 128, 232}, // nearest: 139, 0, 139 (distance 22)
        {100, 149, 237, 69},                     // exact match
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(CHANGERGB2NUM(fw::RGB(c.r, c.g, c.b)), c.n);
    }
}

TEST_F(ColourTable, EveryNumberRoundTrips)
{
    // Each row's colour maps back to its own number, or to the lower row
    // holding the same colour.
    for (std::size_t n = 1; n <= 411; ++n) {
        // A colour that appears in several rows maps back to the lowest of them, hence the second
        // check and back <= n.
        const std::size_t back = CHANGERGB2NUM(CHANGENUM2RGB(static_cast<double>(n)));
        EXPECT_EQ(CHANGENUM2RGB(static_cast<double>(back)), CHANGENUM2RGB(static_cast<double>(n)));
        EXPECT_LE(back, n);
        const COLORREF rgb = CHANGENUM2RGB(static_cast<double>(n));
        EXPECT_EQ(CHANGECOLOR2RGB(CHANGERGB2COLOR(rgb)), rgb);
        EXPECT_EQ(CHANGECOLOR2BGR(CHANGERGB2COLOR(rgb)), CHANGENUM2BGR(static_cast<double>(n)));
    }
    // Rows 148 and 146 repeat the colours of rows 7 and 8.
    EXPECT_EQ(CHANGERGB2NUM(CHANGENUM2RGB(148)), 7u);
    EXPECT_EQ(CHANGERGB2NUM(CHANGENUM2RGB(146)), 8u);
}

TEST_F(ColourTable, GreyAndInverse)
{
    struct Case {
        COLORREF in;
        int grey;
    };
    // Three equal channels come back unchanged (100, white, black). Others follow the rule in
    // integer steps. Red: 85 / 3 = 28, then 28 + (255 - 28) / 2 = 141. (255, 255, 254): 85 + 255 +
    // 127 = 467, / 3 = 155, then 155 + 50 = 205.
    const Case cases[] = {
        {fw::RGB(255, 0, 0), 141},     {fw::RGB(0, 255, 0), 170},     {fw::RGB(0, 0, 255), 148},
        {fw::RGB(100, 100, 100), 100}, {fw::RGB(255, 255, 255), 255}, {fw::RGB(0, 0, 0), 0},
        {fw::RGB(255, 255, 254), 205}, {fw::RGB(0, 0, 160), 140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(CHANGERGB2GRAY(c.in), fw::RGB(c.grey, c.grey, c.grey));
    }
    // Each channel becomes 255 minus itself.
    EXPECT_EQ(CHANGERGB2INVERT(fw::RGB(255, 0, 0)), fw::RGB(0, 255, 255));
    EXPECT_EQ(CHANGERGB2INVERT(0x000000FFu), 0x00FFFF00u);
}

TEST_F(ColourTable, AppendedRowsAreNumbersEverywhere)
{
    // The appended row takes the next number, 412. 0x001E140A is (10, 20, 30) with red in the low
    // byte.
    EXPECT_EQ(appendColourRow(10, 20, 30), 412u);
    EXPECT_EQ(CHANGENUM2RGB(412), 0x001E140Au);
    EXPECT_EQ(CHANGERGB2NUM(fw::RGB(10, 20, 30)), 412u);
}

TEST_F(ColourTable, NearestSearchEndsOnAVeryLongTable)
{
    // Past 65,535 rows a 16-bit counter would never end the scan.
    for (int i = 0; i < 70000; ++i)
        appendColourRow(1, 2, 3);
    appendColourRow(7, 8, 9);
    // The 70,000 rows of (1, 2, 3) take numbers 412 .. 70411, so (7, 8, 9) is 70412. The repeats
    // resolve to the first of them, 412.
    EXPECT_EQ(CHANGERGB2NUM(fw::RGB(7, 8, 9)), 411u + 70001u);
    EXPECT_EQ(CHANGERGB2NUM(fw::RGB(1, 2, 3)), 412u);
}

TEST(ColourTableEmpty, NothingToFind)
{
    // With an empty table, the nearest search and the number lookup both give 0. The table is
    // refilled at the end because this test has no fixture.
    COLORARRAY().clear();
    EXPECT_EQ(CHANGERGB2NUM(fw::RGB(1, 2, 3)), 0u);
    EXPECT_EQ(CHANGENUM2RGB(1), 0u);
    SETCOLORARRAY();
}

TEST(ColourArgument, NumbersObjectsAndNothing)
{
    // A plain TEST has no fixture, so the table is filled here.
    SETCOLORARRAY();
    EXPECT_EQ(ColourArg(12).toRgb(), fw::RGB(255, 0, 0));
    EXPECT_EQ(ColourArg(QColor(1, 2, 3)).toRgb(), fw::RGB(1, 2, 3));
    EXPECT_EQ(ColourArg(QColor(1, 2, 3)).toBgr(), fw::RGB(3, 2, 1));
    EXPECT_TRUE(ColourArg().isNone());
}

} // namespace
