// The device context itself: a window's context reports the areas it
// would paint rather than painting them.
#include "tests/platform/fw/dc_testing.h"

#include <gtest/gtest.h>

namespace {

using namespace dctest;

TEST(DeviceContext, WindowContextReportsInsteadOfPainting)
{
    std::vector<QRect> reported;
    fw::DC dc([&](const QRect& r) { reported.push_back(r); }, QSize(100, 50));
    dc.fillRect(10, 9, 20, 19, fw::Brush::solid(kRed));
    dc.selectClipRect(QRect(0, 0, 15, 50));
    dc.fillRect(10, 9, 20, 19, fw::Brush::solid(kRed));
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0], QRect(10, 30, 10, 10)); // device rows 49 - 19 .. 49 - 10
    EXPECT_EQ(reported[1], QRect(10, 30, 5, 10));
    EXPECT_EQ(dc.image(), nullptr);
    EXPECT_EQ(dc.getPixel(12, 12), fw::CLR_INVALID);
}

} // namespace
