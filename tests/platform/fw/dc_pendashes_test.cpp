// The dash patterns pens draw with: which pens keep their gaps.
#include "tests/platform/fw/dc_testing.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace dctest;

TEST(DcPenDashes, DashedPens)
{
    // A geometric dashed pen keeps its gaps at any width; a cosmetic pen
    // wider than one pixel draws solid.
    struct Case {
        int style;
        int width;
        bool gaps;
    };
    const Case cases[] = {{fw::PS_GEOMETRIC | fw::PS_ENDCAP_FLAT | fw::PS_DASH, 3, true},
                          {fw::PS_COSMETIC | fw::PS_DASH, 1, true},
                          {fw::PS_COSMETIC | fw::PS_DASH, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        SCOPED_TRACE(c.width);
        fw::DC dc(QSize(120, 20));
        dc.fillRect(0, -1, 120, 19, fw::Brush::solid(kGreen));
        dc.setBkMode(fw::BKMODE_TRANSPARENT);
        dc.selectPen({c.style, c.width, kBlack});
        dc.moveTo(5, 10);
        dc.lineTo(115, 10);
        int black = 0, green = 0;
        for (int x = 10; x < 110; ++x)
            (probe::at(*dc.image(), x, 10) == kBlack ? black : green)++;
        EXPECT_GT(black, 0);
        EXPECT_EQ(green > 0, c.gaps);
        const auto present = probe::colours(*dc.image(), QRect(0, 0, 120, 20));
        EXPECT_EQ(present, (std::set<fw::COLORREF>{kBlack, kGreen}));
    }
}

} // namespace
