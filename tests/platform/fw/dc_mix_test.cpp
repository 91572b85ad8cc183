// Mix modes: each of the sixteen on one pixel, and on every pixel a hatch
// or pattern fill covers.
#include "tests/platform/fw/dc_testing.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

namespace {

using namespace dctest;

TEST(DcMixModes, SixteenMixModesOnOnePixel)
{
    const std::uint32_t P = 0x3C5AA5, D = 0xC3A50F; // pen and destination (COLORREF bits)
    const std::uint32_t expected[17] = {0,
                                        0,         // R2_BLACK
                                        ~(P | D),  // R2_NOTMERGEPEN
                                        ~P & D,    // R2_MASKNOTPEN
                                        ~P,        // R2_NOTCOPYPEN
                                        P & ~D,    // R2_MASKPENNOT
                                        ~D,        // R2_NOT
                                        P ^ D,     // R2_XORPEN
                                        ~(P & D),  // R2_NOTMASKPEN
                                        P & D,     // R2_MASKPEN
                                        ~(P ^ D),  // R2_NOTXORPEN
                                        D,         // R2_NOP
                                        ~P | D,    // R2_MERGENOTPEN
                                        P,         // R2_COPYPEN
                                        P | ~D,    // R2_MERGEPENNOT
                                        P | D,     // R2_MERGEPEN
                                        0xFFFFFF}; // R2_WHITE
    for (int rop = 1; rop <= 16; ++rop) {
        SCOPED_TRACE(rop);
        fw::DC dc(QSize(4, 4));
        dc.setPixelV(1, 1, D);
        dc.selectPen({fw::PS_SOLID, 1, P});
        dc.setROP2(rop);
        dc.moveTo(1, 1);
        dc.lineTo(2, 1);
        EXPECT_EQ(probe::at(*dc.image(), 1, 1), expected[rop] & 0xFFFFFFu);
        EXPECT_EQ(probe::at(*dc.image(), 2, 1), kWhite); // the end pixel
    }
}

TEST(DcMixModes, MixModesOfHatchAndPatternFills)
{
    // Every pixel a filled figure covers gets the mix of the colour the copy
    // mode gives it with the destination: hatch lines and opaque gaps, pattern
    // cells, the outline; transparent gaps stay as they were.
    const fw::COLORREF D = 0xC3A50F, P = 0x3C5AA5, gap = 0x1E7733, cellColour = 0x5A0FC3;
    std::array<std::uint32_t, 64> cell;
    for (int k = 0; k < 64; ++k)
        cell[k] = k % 3 == 0 ? 0x00A53C5A : 0x00C30F5A; // BGR values
    struct Case {
        const char* name;
        fw::Brush brush;
        int bkMode;
    };
    const Case cases[] = {
        {"opaque hatch", fw::Brush::hatched(fw::HS_DIAGCROSS, P), fw::BKMODE_OPAQUE},
        {"transparent hatch", fw::Brush::hatched(fw::HS_CROSS, P), fw::BKMODE_TRANSPARENT},
        {"pattern", fw::Brush::pattern(cell), fw::BKMODE_OPAQUE}};
    const auto figure = [&](const Case& c, int rop) {
        auto dc = std::make_unique<fw::DC>(QSize(24, 24));
        dc->fillRect(0, -1, 24, 23, fw::Brush::solid(D));
        dc->selectPen({fw::PS_SOLID, 1, cellColour});
        dc->selectBrush(c.brush);
        dc->setBkMode(c.bkMode);
        dc->setBkColor(gap);
        dc->setROP2(rop);
        dc->rectangle(3, 2, 20, 21);
        return dc;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto copied = figure(c, fw::R2_COPYPEN);
        for (int rop = fw::R2_BLACK; rop <= fw::R2_WHITE; ++rop) {
            SCOPED_TRACE(rop);
            const auto mixed = figure(c, rop);
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x) {
                    const fw::COLORREF p = probe::at(*copied->image(), x, y);
                    const bool covered = x >= 3 && x <= 19 && y >= 3 && y <= 21;
                    const std::uint32_t mix[17] = {
                        0,     0,        ~(p | D), ~p & D, ~p, p & ~D, ~D,    p ^ D,   ~(p & D),
                        p & D, ~(p ^ D), D,        ~p | D, p,  p | ~D, p | D, 0xFFFFFF};
                    const fw::COLORREF expected = covered && p != D ? mix[rop] & 0xFFFFFFu : D;
                    ASSERT_EQ(probe::at(*mixed->image(), x, y), expected) << x << ", " << y;
                }
        }
    }
}

} // namespace
