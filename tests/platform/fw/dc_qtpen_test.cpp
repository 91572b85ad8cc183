// Hatch and pattern brushes: their cells, their lean and their phase at
// the device origin.
#include "tests/platform/fw/dc_testing.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>

namespace {

using namespace dctest;

TEST(DcBrushes, HatchRepeatsEveryEightPixels)
{
    for (int style = fw::HS_HORIZONTAL; style <= fw::HS_DIAGCROSS; ++style) {
        SCOPED_TRACE(style);
        fw::DC dc(QSize(32, 32));
        dc.setBkMode(fw::BKMODE_OPAQUE);
        dc.setBkColor(kGreen);
        dc.fillRect(0, -1, 32, 31, fw::Brush::hatched(style, kBlack));
        const QImage& img = *dc.image();
        const auto present = probe::colours(img, QRect(0, 0, 32, 32));
        EXPECT_EQ(present, (std::set<fw::COLORREF>{kBlack, kGreen}));
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                ASSERT_EQ(probe::at(img, x, y), probe::at(img, x + 8, y));
                ASSERT_EQ(probe::at(img, x, y), probe::at(img, x, y + 8));
            }
        // Transparent mode leaves the gaps as they were.
        fw::DC clear(QSize(32, 32));
        clear.setBkMode(fw::BKMODE_TRANSPARENT);
        clear.fillRect(0, -1, 32, 31, fw::Brush::hatched(style, kBlack));
        EXPECT_EQ(probe::colours(*clear.image(), QRect(0, 0, 32, 32)),
                  (std::set<fw::COLORREF>{kBlack, kWhite}));
        EXPECT_EQ(probe::count(*clear.image(), kBlack), probe::count(img, kBlack));
    }
}

TEST(DcBrushes, DiagonalHatchesLeanAsNamed)
{
    // '\' runs from top-left to bottom-right as seen: one pixel right is one
    // device row lower.
    fw::DC dc(QSize(16, 16));
    dc.setBkMode(fw::BKMODE_TRANSPARENT);
    dc.fillRect(0, -1, 16, 15, fw::Brush::hatched(fw::HS_FDIAGONAL, kBlack));
    const QImage& img = *dc.image();
    for (int r = 0; r < 15; ++r)
        for (int x = 0; x < 15; ++x) {
            if (fw::fromQRgb(img.pixel(x, r)) == kBlack) {
                ASSERT_EQ(fw::fromQRgb(img.pixel(x + 1, r + 1)), kBlack);
            }
        }
}

TEST(DcBrushes, PatternCellBottomRowFirst)
{
    std::array<std::uint32_t, 64> cell;
    cell.fill(0x00FFFFFF);
    for (int k = 0; k < 8; ++k)
        cell[k] = 0x00FF0000; // BGR red: the cell's bottom row
    fw::DC dc(QSize(16, 16));
    dc.setBkMode(fw::BKMODE_TRANSPARENT); // a pattern ignores the background mode
    dc.fillRect(0, -1, 16, 15, fw::Brush::pattern(cell));
    const QImage& img = *dc.image();
    for (int r = 0; r < 16; ++r)
        EXPECT_EQ(fw::fromQRgb(img.pixel(3, r)), r % 8 == 7 ? kRed : kWhite) << "row " << r;
}

TEST(DcBrushes, APatternPictureRepeatsWholeFromTheDeviceOrigin)
{
    // A 3 x 2 picture: red, white, white over white, white, blue.
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    picture.setPixel(2, 1, qRgb(0, 0, 255));
    const fw::Brush brush = fw::Brush::pattern(picture);
    // Filled directly, and as a figure's interior under a mix mode (each
    // pixel mixed: white XOR the pattern).
    for (const int rop : {fw::R2_COPYPEN, fw::R2_XORPEN}) {
        SCOPED_TRACE(rop);
        fw::DC dc(QSize(12, 6));
        dc.setYBase(5);
        dc.setROP2(rop);
        if (rop == fw::R2_COPYPEN) {
            dc.fillRect(0, 5, 12, -1, brush);
        } else {
            dc.selectPen({fw::PS_NULL, 1, 0});
            dc.selectBrush(brush);
            dc.rectangle(0, 5, 13, -2);
        }
        const QImage& img = *dc.image();
        const auto expected = [&](int x, int y) {
            const QRgb p = picture.pixel(x % 3, y % 2) & 0x00FFFFFFu;
            return rop == fw::R2_COPYPEN ? p : (p ^ 0x00FFFFFFu);
        };
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 12; ++x)
                EXPECT_EQ(img.pixel(x, y) & 0x00FFFFFFu, expected(x, y)) << x << ", " << y;
    }
}

} // namespace
