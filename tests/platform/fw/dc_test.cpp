// The device context's raster rules: rectangles, line ends, mix modes,
// hatches, patterns, dashes, clip and copies. Expected pixels follow from
// the rules as documented for the classic raster device context.
#include "platform/fw/fw_dc.h"
#include "platform/fw/fw_device.h"
#include "platform/fw/fw_polyfill.h"
#include "tests/graphics/probe.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPoint>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <vector>

namespace {

using fw::RGB;
constexpr fw::COLORREF kWhite = RGB(255, 255, 255);
constexpr fw::COLORREF kRed = RGB(255, 0, 0);
constexpr fw::COLORREF kBlack = RGB(0, 0, 0);
constexpr fw::COLORREF kGreen = RGB(0, 255, 0);

TEST(DeviceContext, RectangleRuleTakesCornersInAnyOrder)
{
    // Corners (a, b), (c, d) with a < c, b < d: columns a .. c-1, rows b+1 .. d.
    const QPoint corners[][2] = {
        {{2, 3}, {6, 9}}, {{6, 9}, {2, 3}}, {{2, 9}, {6, 3}}, {{6, 3}, {2, 9}}};
    for (const auto& c : corners) {
        fw::DC dc(QSize(12, 12));
        dc.fillRect(c[0].x(), c[0].y(), c[1].x(), c[1].y(), fw::Brush::solid(kRed));
        const QImage& img = *dc.image();
        EXPECT_EQ(probe::count(img, kRed), 4 * 6);
        EXPECT_EQ(probe::changedBox(img, kWhite), QRect(2, 4, 4, 6));
    }
}

TEST(DeviceContext, LineLeavesOutItsEndPixel)
{
    fw::DC dc(QSize(20, 20));
    dc.selectPen({fw::PS_SOLID, 1, kBlack});
    dc.moveTo(2, 5);
    dc.lineTo(12, 5);
    dc.moveTo(3, 15);
    dc.lineTo(3, 8);
    const QImage& img = *dc.image();
    EXPECT_EQ(probe::at(img, 2, 5), kBlack);
    EXPECT_EQ(probe::at(img, 11, 5), kBlack);
    EXPECT_EQ(probe::at(img, 12, 5), kWhite);
    EXPECT_EQ(probe::at(img, 3, 9), kBlack);
    EXPECT_EQ(probe::at(img, 3, 8), kWhite);
    EXPECT_EQ(probe::count(img, kBlack), 10 + 7);
}

TEST(DeviceContext, SixteenMixModesOnOnePixel)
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

TEST(DeviceContext, MixModesOfHatchAndPatternFills)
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

TEST(DeviceContext, HatchRepeatsEveryEightPixels)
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

TEST(DeviceContext, DiagonalHatchesLeanAsNamed)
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

TEST(DeviceContext, PatternCellBottomRowFirst)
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

TEST(DeviceContext, APatternPictureRepeatsWholeFromTheDeviceOrigin)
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

TEST(DeviceContext, DashedPens)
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

// The pixels of a one-pixel line from a to b by the classic walk, its end
// left out, step after step over the whole line.
std::vector<QPoint> walkedLine(QPoint a, QPoint b)
{
    std::vector<QPoint> out;
    long long x = a.x(), y = a.y();
    const long long dx = std::llabs(static_cast<long long>(b.x()) - x),
                    dy = -std::llabs(static_cast<long long>(b.y()) - y);
    const int sx = x < b.x() ? 1 : -1, sy = y < b.y() ? 1 : -1;
    long long err = dx + dy;
    while (!(x == b.x() && y == b.y())) {
        out.emplace_back(static_cast<int>(x), static_cast<int>(y));
        const long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    return out;
}

TEST(DeviceContext, LinesReachingFarSetThePixelsOfTheWholeWalk)
{
    // Lines from far off the surface, solid and dashed (gaps in the
    // background colour), and polylines of such lines: each sets exactly the
    // pixels the walk over the whole line sets on the surface, in the phase
    // of the dashes the whole walk has there, and costs only the pixels it
    // walks on the surface.
    std::mt19937 random(52);
    const QSize size(64, 48);
    for (int round = 0; round < 300; ++round) {
        const int reach = round % 3 == 0 ? 3000 : round % 3 == 1 ? 200 : 70;
        std::uniform_int_distribution<int> coord(-reach, reach);
        std::vector<QPoint> line;
        for (int i = 0; i < 2 + round % 4; ++i)
            line.emplace_back(32 + coord(random), 24 + coord(random));
        const bool dashed = round % 2 == 1;
        fw::DC dc(size);
        dc.setYBase(0); // logical y is minus the device row
        dc.setBkColor(kGreen);
        dc.selectPen({dashed ? fw::PS_DASHDOT : fw::PS_SOLID, 1, kBlack});
        std::vector<QPoint> logical;
        for (const QPoint& p : line)
            logical.emplace_back(p.x(), -p.y());
        fw::resetFigureWork();
        dc.polyline(logical);
        const long long work = fw::figureWork();

        QImage expected(size, QImage::Format_RGB32);
        expected.fill(qRgb(255, 255, 255));
        const int pattern[] = {9, 6, 3, 6};
        int dash = 0;
        long long inside = 0;
        for (std::size_t i = 1; i < line.size(); ++i)
            for (const QPoint& px : walkedLine(line[i - 1], line[i])) {
                int pos = dash++ % 24, k = 0;
                while (pos >= pattern[k])
                    pos -= pattern[k++];
                if (!QRect(QPoint(0, 0), size).contains(px))
                    continue;
                ++inside;
                expected.setPixel(px, !dashed || k % 2 == 0 ? qRgb(0, 0, 0) : qRgb(0, 255, 0));
            }
        ASSERT_EQ(*dc.image(), expected) << "round " << round;
        EXPECT_EQ(work, inside) << "round " << round;
    }
}

TEST(DeviceContext, FarLinesCostTheSurface)
{
    // One-pixel lines, solid and dashed, and polygon outlines running across
    // or past the surface from the far reach of the surface's numbers: the
    // pixels walked are those on the surface.
    constexpr int far = 1 << 30;
    struct Case {
        const char* name;
        int style;
        std::vector<QPoint> points; // logical, y up from the bottom row
    };
    const Case cases[] = {
        {"row across", fw::PS_SOLID, {{-far, 20}, {far, 20}}},
        {"dashed row across", fw::PS_DASH, {{-far, 20}, {far, 20}}},
        {"diagonal across", fw::PS_SOLID, {{-far + 40, -far + 20}, {far, far - 20}}},
        {"passing below", fw::PS_SOLID, {{-far, -1}, {far, -3}, {-far, -2}}},
        {"dashed, passing beside", fw::PS_DOT, {{-1, -far}, {-2, far}, {-3, -far}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool closed : {false, true}) {
            fw::DC dc(QSize(64, 48));
            dc.selectPen({c.style, 1, kBlack});
            dc.selectBrush(fw::Brush::null());
            fw::resetFigureWork();
            if (closed)
                dc.polygon(c.points);
            else
                dc.polyline(c.points);
            EXPECT_LE(fw::figureWork(), 3 * 64);
        }
    }
}

TEST(DeviceContext, WideStrokesCutToTheSurfaceDrawAsWhole)
{
    // Wide pens, solid and dashed, round polylines reaching far beyond the
    // surface: the strokes cut where they leave it (widened by all the pen
    // can add) draw what the painter draws for the whole figure, with the
    // joins on the surface and the dashes in the phase the whole figure has
    // there; the cut moves the painter's rounding of an edge by a hair, a
    // pixel or two at most. Their cost follows the points, not the reach.
    struct Case {
        const char* name;
        fw::Pen pen;
        QPen painted;               // what the painter strokes the whole figure with
        std::vector<QPoint> points; // device
        bool closed;
    };
    const auto qpen = [](int width, Qt::PenCapStyle cap, Qt::PenJoinStyle join,
                         QList<qreal> dashes = {}) {
        QPen q(Qt::black, width, Qt::SolidLine, cap, join);
        if (!dashes.isEmpty())
            q.setDashPattern(dashes);
        return q;
    };
    const fw::Pen wide{fw::PS_SOLID, 5, kBlack};
    const QPen wideQ = qpen(5, Qt::SquareCap, Qt::MiterJoin);
    const fw::Pen dashed{fw::PS_GEOMETRIC | fw::PS_DASH | fw::PS_ENDCAP_FLAT, 3, kBlack};
    const QPen dashedQ = qpen(3, Qt::FlatCap, Qt::RoundJoin, {3, 1});
    const fw::Pen mitred{fw::PS_GEOMETRIC | fw::PS_JOIN_MITER, 6, kBlack};
    const QPen mitredQ = qpen(6, Qt::RoundCap, Qt::MiterJoin);
    // Beyond the reach the painter takes whole, within the one where it
    // draws a whole figure precisely.
    const int far = 20000;
    const std::vector<QPoint> zig{{-far, 10}, {20, 40}, {40, -far}, {70, 30}, {far, 35}};
    const std::vector<QPoint> loop{
        {-far, -far / 2}, {30, 20}, {far, -far / 3}, {far - 50, far}, {-far / 3, far}};
    const Case cases[] = {
        {"wide zig-zag", wide, wideQ, zig, false},
        {"dashed zig-zag", dashed, dashedQ, zig, false},
        {"mitred zig-zag", mitred, mitredQ, zig, false},
        {"wide loop", wide, wideQ, loop, true},
        {"dashed loop", dashed, dashedQ, loop, true},
        {"mitred loop", mitred, mitredQ, loop, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fw::DC dc(QSize(64, 48));
        dc.selectPen(c.pen);
        dc.selectBrush(fw::Brush::null());
        dc.setYBase(0);
        std::vector<QPoint> logical;
        for (const QPoint& p : c.points)
            logical.emplace_back(p.x(), -p.y());
        fw::resetFigureWork();
        if (c.closed)
            dc.polygon(logical);
        else
            dc.polyline(logical);
        // The cut points, and for a dashed pen the ends of the dashes
        // beside the surface and the pixels they mark and mix.
        EXPECT_LE(fw::figureWork(),
                  4 * static_cast<long long>(c.points.size()) + 2 * (64 + 48) + 2 * 64 * 48);

        QImage whole(64, 48, QImage::Format_RGB32);
        whole.fill(Qt::white);
        {
            QPainter p(&whole);
            p.setPen(c.painted);
            // The painter inks a pixel whose centre lies on a flat end of a
            // dash after that end, where fills ink it from a left (upper)
            // end on: the figure a hair up and left gives the fills' pixels.
            const QPointF centre =
                c.painted.style() == Qt::CustomDashLine && c.painted.capStyle() == Qt::FlatCap
                    ? QPointF(0.5 - 1.0 / 32, 0.5 - 1.0 / 32)
                    : QPointF(0.5, 0.5);
            QPainterPath path(QPointF(c.points[0]) + centre);
            for (std::size_t i = 1; i < c.points.size(); ++i)
                path.lineTo(QPointF(c.points[i]) + centre);
            if (c.closed)
                path.closeSubpath();
            p.drawPath(path);
        }
        int differing = 0, black = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                differing += dc.image()->pixel(x, y) != whole.pixel(x, y);
                black += whole.pixel(x, y) == qRgb(0, 0, 0);
            }
        EXPECT_GT(black, 100);
        EXPECT_LE(differing, 2);
    }
}

TEST(DeviceContext, MitredJoinsUpToTheMiterLimitAndBevelledBeyond)
{
    // Two lines 10 wide meeting at (80, 50) (device row 49) from the left:
    // the miter reaches past the vertex by half the width over the sine of
    // half the angle between them; a bevel stops about a pixel past it.
    struct Case {
        const char* name;
        int style;
        int spread;                  // the lines start this far above and below the vertex
        std::optional<double> limit; // set before drawing
        bool mitred;                 // the pixel 10 past the vertex is inked
    };
    constexpr int kMitre = fw::PS_GEOMETRIC | fw::PS_ENDCAP_FLAT | fw::PS_JOIN_MITER;
    const Case cases[] = {
        {"cosmetic, miter 3.2 widths, the drawing limit", fw::PS_SOLID, 20, std::nullopt, true},
        {"cosmetic, miter 6.1 widths, the drawing limit", fw::PS_SOLID, 10, std::nullopt, false},
        {"cosmetic, miter 6.1 widths, limit 10", fw::PS_SOLID, 10, 10.0, true},
        {"cosmetic, miter 3.2 widths, limit 3", fw::PS_SOLID, 20, 3.0, false},
        {"cosmetic, a limit below 1 is refused", fw::PS_SOLID, 20, 0.5, true},
        {"geometric, miter 3.2 widths, limit 3", kMitre, 20, 3.0, false},
        {"geometric, miter 6.1 widths, limit 7", kMitre, 10, 7.0, true},
        {"geometric, round joins", fw::PS_GEOMETRIC | fw::PS_ENDCAP_FLAT | fw::PS_JOIN_ROUND, 20,
         10.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fw::DC dc(QSize(100, 100));
        if (c.limit)
            dc.setMiterLimit(*c.limit);
        dc.selectPen({c.style, 10, kRed});
        const QPoint pts[] = {{20, 50 + c.spread}, {80, 50}, {20, 50 - c.spread}};
        dc.polyline(pts);
        EXPECT_EQ(probe::at(*dc.image(), 80, 49), kRed);
        EXPECT_EQ(probe::at(*dc.image(), 90, 49) == kRed, c.mitred);
    }
}

TEST(DeviceContext, PensWiderThanTwoToTheFifteenKeepTheirWidth)
{
    // A short line through the middle of a 100 x 100 surface: a pen of
    // 40 000 pixels covers the surface with round ends, and with flat ends
    // the columns of the line from top to bottom; dashes of three widths
    // start with the line. Wider than 2^16 pixels draws as 2^16.
    struct Case {
        const char* name;
        int style;
        int width;
        std::vector<QPoint> red, white; // device pixels
    };
    constexpr int kFlatDash = fw::PS_GEOMETRIC | fw::PS_ENDCAP_FLAT | fw::PS_DASH;
    const Case cases[] = {
        {"cosmetic", fw::PS_SOLID, 40000, {{0, 0}, {99, 99}, {0, 99}, {50, 50}}, {}},
        {"geometric, round ends",
         fw::PS_GEOMETRIC | fw::PS_ENDCAP_ROUND,
         40000,
         {{0, 0}, {99, 99}, {99, 0}},
         {}},
        {"geometric, flat ends, dashed",
         kFlatDash,
         40000,
         {{42, 0}, {58, 99}, {50, 50}},
         {{37, 0}, {63, 99}, {0, 50}}},
        {"geometric, flat ends, dashed, wider than 2^16",
         kFlatDash,
         1 << 30,
         {{42, 0}, {58, 99}},
         {{37, 0}, {63, 99}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fw::DC dc(QSize(100, 100));
        dc.selectPen({c.style, c.width, kRed});
        dc.moveTo(40, 50);
        dc.lineTo(60, 50);
        for (const QPoint& q : c.red)
            EXPECT_EQ(probe::at(*dc.image(), q.x(), q.y()), kRed) << q.x() << ", " << q.y();
        for (const QPoint& q : c.white)
            EXPECT_EQ(probe::at(*dc.image(), q.x(), q.y()), kWhite) << q.x() << ", " << q.y();
    }
}

TEST(DeviceContext, WidePensInkEveryPixelNearAnEllipsesOutline)
{
    // Every pixel within half the pen's width of the outline is inked, as
    // for a polygon or a rectangle, also where the pen is wider than the
    // curve's turn (a circle under a pen wider than it is a disk, not a
    // ring). The outline runs through the centres of the box's outermost
    // pixels. Rows: the pen, the box (logical corners) and the surface.
    constexpr int kRound = fw::PS_GEOMETRIC | fw::PS_ENDCAP_ROUND | fw::PS_JOIN_ROUND;
    constexpr int kBevel = fw::PS_GEOMETRIC | fw::PS_ENDCAP_FLAT | fw::PS_JOIN_BEVEL;
    struct Case {
        const char* name;
        int style, width;
        QRect box; // logical corners (x1, y1) and (x1 + w, y1 + h)
        int surface;
    };
    const Case cases[] = {
        {"round, radius 10, width 30", kRound, 30, {30, 30, 21, 21}, 80},
        {"bevelled, radius 10, width 30", kBevel, 30, {30, 30, 21, 21}, 80},
        {"cosmetic, radius 10, width 30", fw::PS_SOLID, 30, {30, 30, 21, 21}, 80},
        {"round, (0, 0, 100, 100), width 200", kRound, 200, {0, 0, 100, 100}, 260},
        {"round, flat ellipse under a pen wider than it", kRound, 24, {20, 20, 80, 20}, 120},
        {"round, folding only at the narrow ends", kRound, 30, {20, 20, 100, 50}, 140},
        {"round, ordinary width", kRound, 6, {20, 20, 61, 61}, 100},
        {"cosmetic, ordinary width", fw::PS_SOLID, 5, {20, 20, 61, 41}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fw::DC dc(QSize(c.surface, c.surface));
        dc.selectPen({c.style, c.width, kRed});
        dc.selectBrush(fw::Brush::null());
        dc.ellipse(c.box.left(), c.box.top(), c.box.left() + c.box.width(),
                   c.box.top() + c.box.height());
        // Device columns x1 .. x2 - 1, rows (H - 1 - y2) .. (H - 2 - y1).
        const double a = (c.box.width() - 1) / 2.0, b = (c.box.height() - 1) / 2.0;
        const QPointF centre(c.box.left() + 0.5 + a,
                             c.surface - 1 - (c.box.top() + c.box.height()) + 0.5 + b);
        const probe::StrokeBand band =
            probe::ellipseStrokeBand(*dc.image(), kRed, centre, a, b, c.width / 2.0);
        EXPECT_EQ(band.missing, 0);
        EXPECT_EQ(band.stray, 0);
    }
}

TEST(DeviceContext, ClipAndCopy)
{
    fw::DC dc(QSize(40, 40));
    dc.selectClipRect(QRect(10, 10, 5, 6)); // device pixels
    dc.fillRect(0, -1, 40, 39, fw::Brush::solid(kRed));
    dc.setPixelV(0, 0, kRed);
    EXPECT_EQ(probe::count(*dc.image(), kRed), 30);
    dc.selectClipRect(std::nullopt);

    fw::DC target(QSize(40, 40));
    target.bitBlt(20, 0, 40, 40, dc, 0, 0); // right half from the left half
    EXPECT_EQ(probe::count(*target.image(), kRed), 30);
    EXPECT_EQ(
        probe::changedBox(*target.image(), kWhite),
        probe::changedBox(*dc.image(), kWhite).translated(20, 0).intersected(QRect(0, 0, 40, 40)));
}

TEST(DeviceContext, StretchedPictureFollowsTheRectangleRule)
{
    // A 2 x 1 picture [red green] into corners (3, 2) .. (7, 4): columns
    // 3 .. 6, rows 3 .. 4; each source pixel doubled in width.
    QImage pic(2, 1, QImage::Format_RGB32);
    pic.setPixel(0, 0, qRgb(255, 0, 0));
    pic.setPixel(1, 0, qRgb(0, 255, 0));
    fw::DC dc(QSize(12, 12));
    dc.stretchImage(3, 2, 7, 4, pic);
    const QImage& img = *dc.image();
    EXPECT_EQ(probe::changedBox(img, kWhite), QRect(3, 3, 4, 2));
    EXPECT_EQ(probe::count(img, kRed), 4);
    EXPECT_EQ(probe::at(img, 4, 4), kRed);
    EXPECT_EQ(probe::at(img, 5, 3), kGreen);

    // The transparent colour leaves the destination; the clip holds; a
    // target far larger than the surface costs only the surface.
    fw::DC t(QSize(12, 12));
    t.fillRect(0, -1, 12, 11, fw::Brush::solid(kBlack));
    t.selectClipRect(QRect(0, 0, 12, 6)); // device rows 0 .. 5: logical 6 .. 11
    t.stretchImage(-1000000, -1000000, 1000012, 1000000, pic, kRed); // halves meet at x 6
    EXPECT_EQ(probe::at(*t.image(), 2, 10), kBlack);                 // red half: left as it was
    EXPECT_EQ(probe::at(*t.image(), 9, 10), kGreen);                 // green half
    EXPECT_EQ(probe::at(*t.image(), 9, 2), kBlack);                  // outside the clip
}

TEST(DeviceContext, PolyPolygonAndBezier)
{
    // Two overlapping squares filled together by alternate filling: the
    // overlap stays unfilled.
    const std::vector<QPoint> pts{{2, 2}, {12, 2}, {12, 12}, {2, 12},
                                  {7, 7}, {17, 7}, {17, 17}, {7, 17}};
    fw::DC dc(QSize(20, 20));
    dc.selectPen({fw::PS_NULL, 1, 0});
    dc.selectBrush(fw::Brush::solid(kRed));
    dc.polyPolygon(pts, std::vector<int>{4, 4});
    EXPECT_EQ(probe::at(*dc.image(), 4, 4), kRed);
    EXPECT_EQ(probe::at(*dc.image(), 15, 15), kRed);
    EXPECT_EQ(probe::at(*dc.image(), 9, 9), kWhite);
    // Counts that ask for more points than given, or a negative one: nothing.
    fw::DC bad(QSize(20, 20));
    bad.polyPolygon(pts, std::vector<int>{4, 5});
    bad.polyPolygon(pts, std::vector<int>{-1, 4});
    EXPECT_EQ(probe::changedBox(*bad.image(), kWhite), QRect());

    // A Bezier segment whose control points lie on its chord is that chord.
    fw::DC line(QSize(20, 20));
    const std::vector<QPoint> straight{{2, 5}, {6, 5}, {10, 5}, {14, 5}, {99, 99}};
    line.polyBezier(straight, false);
    EXPECT_EQ(probe::changedBox(*line.image(), kWhite), QRect(2, 5, 13, 1));
    // Closed and filled.
    fw::DC lens(QSize(40, 40));
    lens.selectBrush(fw::Brush::solid(kRed));
    const std::vector<QPoint> closed{{5, 20}, {10, 38}, {30, 38}, {35, 20},
                                     {30, 2}, {10, 2},  {5, 20}};
    lens.polyBezier(closed, true);
    EXPECT_EQ(probe::at(*lens.image(), 20, 20), kRed);
    EXPECT_EQ(probe::at(*lens.image(), 2, 2), kWhite);

    // A curve twice round the centre, the second time closer in: filled by
    // the polygon fill mode, its middle (gone round twice) by winding only.
    const auto loop = [](std::vector<QPoint>& pts, int r) {
        const int k = static_cast<int>(std::lround(0.5523 * r));
        const int c = 20;
        for (const auto& q :
             {std::array{QPoint(c + r, c + k), QPoint(c + k, c + r), QPoint(c, c + r)},
              std::array{QPoint(c - k, c + r), QPoint(c - r, c + k), QPoint(c - r, c)},
              std::array{QPoint(c - r, c - k), QPoint(c - k, c - r), QPoint(c, c - r)},
              std::array{QPoint(c + k, c - r), QPoint(c + r, c - k), QPoint(c + r, c)}})
            pts.insert(pts.end(), q.begin(), q.end());
    };
    std::vector<QPoint> twice{{36, 20}};
    loop(twice, 16);
    twice.insert(twice.end(), {{33, 20}, {31, 20}, {28, 20}}); // in along a straight run
    loop(twice, 8);
    for (const int mode : {fw::ALTERNATE, fw::WINDING}) {
        fw::DC dc(QSize(40, 40));
        dc.setPolyFillMode(mode);
        dc.selectPen({fw::PS_NULL, 1, 0});
        dc.selectBrush(fw::Brush::solid(kRed));
        dc.polyBezier(twice, true);
        EXPECT_EQ(probe::at(*dc.image(), 20, 8), kRed) << mode; // gone round once
        EXPECT_EQ(probe::at(*dc.image(), 20, 20), mode == fw::WINDING ? kRed : kWhite) << mode;
    }
}

namespace {

// Rings of random corners: the points of all rings and each ring's count.
struct RingSet {
    std::vector<QPoint> points;
    std::vector<int> counts;
};

RingSet randomRings(std::mt19937& random, std::uniform_int_distribution<int>& rings,
                    std::uniform_int_distribution<int>& corners,
                    std::uniform_int_distribution<int>& coordinate)
{
    RingSet set;
    for (int r = rings(random); r > 0; --r) {
        set.counts.push_back(corners(random));
        for (int i = 0; i < set.counts.back(); ++i)
            set.points.emplace_back(coordinate(random), coordinate(random));
    }
    return set;
}

// The same figures through a context on its own image (which writes solid
// fills straight into it) and through a context on an outside painter.
struct TwoRoads {
    explicit TwoRoads(QSize size) : direct(size), painted(size, QImage::Format_RGB32)
    {
        painted.fill(Qt::white);
    }
    template <class Draw>
    void draw(Draw&& figures)
    {
        QPainter painter(&painted);
        fw::DC outside(&painter, direct.image()->size());
        figures(direct);
        figures(outside);
    }
    fw::DC direct;
    QImage painted;
};

} // namespace

TEST(DeviceContext, FilledPolygonsWrittenDirectlyMatchThePainterRoad)
{
    // Random rings on a small canvas and around it: edges pass pixel centres
    // exactly, cross each other and the canvas border, so every rounding and
    // tie of the fill shows. Both fill modes, with and without a clip, with
    // no pen, a thin pen (written directly too), a wide and a dashed pen
    // (through the painter after the direct fill).
    const fw::Pen pens[] = {{fw::PS_NULL, 1, 0},
                            {fw::PS_SOLID, 1, kBlack},
                            {fw::PS_SOLID, 3, kBlack},
                            {fw::PS_DOT, 1, kBlack}};
    std::mt19937 random(11);
    std::uniform_int_distribution<int> coordinate(-12, 60), corners(3, 9), rings(1, 3);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const RingSet set = randomRings(random, rings, corners, coordinate);
        const std::vector<QPoint>& pts = set.points;
        const std::vector<int>& counts = set.counts;
        TwoRoads roads(QSize(48, 40));
        roads.draw([&](fw::DC& dc) {
            dc.selectClipRect(round % 3 == 1 ? std::optional(QRect(5, 7, 30, 20)) : std::nullopt);
            dc.setPolyFillMode(round % 2 ? fw::WINDING : fw::ALTERNATE);
            dc.selectPen(pens[round % 4]);
            dc.selectBrush(fw::Brush::solid(kRed));
            if (round % 5 == 0)
                dc.polygon(std::span(pts).first(static_cast<std::size_t>(counts[0])));
            else
                dc.polyPolygon(pts, counts);
        });
        ASSERT_EQ(*roads.direct.image(), roads.painted);
    }
}

TEST(DeviceContext, DashesAcrossTheSurfaceMixedDirectlyMatchThePainterRoad)
{
    // Flat dashes of a pen wider than the surface are strips across it,
    // marked in a mask and then mixed into the context's own image pixel
    // by pixel; through a painter they are filled by runs. Every mix mode,
    // over a picture that makes each mode show, with and without a clip.
    const std::vector<QPoint> zigzag = {{-5, 3}, {70, 40}, {2, 44}, {60, -8}, {30, 60}};
    for (int rop = fw::R2_BLACK; rop <= fw::R2_WHITE; ++rop)
        for (const bool clipped : {false, true}) {
            SCOPED_TRACE(rop);
            SCOPED_TRACE(clipped);
            TwoRoads roads(QSize(64, 48));
            roads.draw([&](fw::DC& dc) {
                dc.selectPen({fw::PS_NULL, 1, 0});
                dc.selectBrush(fw::Brush::solid(RGB(200, 60, 20)));
                dc.polygon(std::vector<QPoint>{{0, 0}, {50, 10}, {20, 47}});
                dc.selectClipRect(clipped ? std::optional(QRect(7, 5, 40, 30)) : std::nullopt);
                dc.setROP2(rop);
                dc.selectPen({fw::PS_GEOMETRIC | fw::PS_USERSTYLE | fw::PS_ENDCAP_FLAT,
                              400,
                              RGB(30, 140, 220),
                              {3, 5}});
                dc.polyline(zigzag);
            });
            ASSERT_EQ(*roads.direct.image(), roads.painted);
        }
}

TEST(DeviceContext, PolygonsCrossingThemselvesOftenMatchThePainterRoad)
{
    // Rings of many random corners cross themselves in most rows: many
    // edges in a row, in an order that changes from row to row. Both fill
    // modes, with and without a clip, some rings reaching past the canvas.
    std::mt19937 random(23);
    std::uniform_int_distribution<int> corners(30, 400), rings(1, 3);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::uniform_int_distribution<int> coordinate(round % 4 ? -20 : 0, round % 4 ? 90 : 69);
        const RingSet set = randomRings(random, rings, corners, coordinate);
        const std::vector<QPoint>& pts = set.points;
        const std::vector<int>& counts = set.counts;
        TwoRoads roads(QSize(70, 60));
        roads.draw([&](fw::DC& dc) {
            dc.selectClipRect(round % 3 == 1 ? std::optional(QRect(9, 4, 41, 37)) : std::nullopt);
            dc.setPolyFillMode(round % 2 ? fw::WINDING : fw::ALTERNATE);
            dc.selectPen({fw::PS_NULL, 1, 0});
            dc.selectBrush(fw::Brush::solid(kRed));
            dc.polyPolygon(pts, counts);
        });
        ASSERT_EQ(*roads.direct.image(), roads.painted);
    }
}

TEST(DeviceContext, FilledPolygonPixelRule)
{
    // Points on pixel centres: a pixel is filled when its centre lies inside
    // or on a right or bottom edge (device rows grow downwards).
    struct Case {
        std::vector<QPoint> pts; // device points
        QRect filled;            // device pixels
        int count;
    };
    const Case cases[] = {
        {{{2, 2}, {6, 2}, {6, 5}, {2, 5}}, QRect(QPoint(3, 3), QPoint(6, 5)), 12},
        // Counter-clockwise, the same square.
        {{{2, 2}, {2, 5}, {6, 5}, {6, 2}}, QRect(QPoint(3, 3), QPoint(6, 5)), 12},
        // A triangle: the pixels its long edge passes through belong to it
        // (the edge is a right edge), those of its left edge do not.
        {{{0, 0}, {4, 4}, {0, 4}}, QRect(QPoint(1, 1), QPoint(4, 4)), 1 + 2 + 3 + 4},
        // No area, no pixels.
        {{{1, 1}, {8, 1}, {8, 1}}, QRect(), 0},
    };
    for (const Case& c : cases) {
        fw::DC dc(QSize(10, 10));
        dc.selectPen({fw::PS_NULL, 1, 0});
        dc.selectBrush(fw::Brush::solid(kRed));
        std::vector<QPoint> logical;
        for (const QPoint& p : c.pts)
            logical.emplace_back(p.x(), 9 - p.y());
        dc.polygon(logical);
        const QImage& img = *dc.image();
        EXPECT_EQ(probe::count(img, kRed), c.count);
        QRect box;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                if (fw::fromQRgb(img.pixel(x, y)) == kRed)
                    box |= QRect(x, y, 1, 1);
        EXPECT_EQ(box, c.filled);
    }
}

TEST(DeviceContext, FarOffPolygonsStillFill)
{
    // Points beyond what the direct fill takes go through the painter: the
    // same pixels either way.
    const std::vector<QPoint> pts{{-40000, -3}, {50000, 20}, {10, 90000}};
    TwoRoads roads(QSize(30, 30));
    roads.draw([&](fw::DC& dc) {
        dc.selectPen({fw::PS_SOLID, 1, kBlack});
        dc.selectBrush(fw::Brush::solid(kRed));
        dc.polygon(pts);
    });
    EXPECT_EQ(*roads.direct.image(), roads.painted);
    EXPECT_GT(probe::count(roads.painted, kRed), 100);
}

TEST(DeviceContext, FarOffPolygonsFilledDirectlyMatchThePainterRoad)
{
    // Rings with some corners far off the canvas, up to the far reach:
    // written directly, the same pixels as through the painter. Both fill
    // modes, with and without a clip, no pen and a thin pen.
    std::mt19937 random(31);
    std::uniform_int_distribution<int> nearby(-10, 60), corners(3, 12), pick(0, 3);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const int reach = round % 3 == 0 ? fw::kFarFillReach : 40000;
        std::uniform_int_distribution<int> far(-reach, reach);
        std::vector<QPoint> pts;
        for (int i = corners(random); i > 0; --i)
            pts.emplace_back(pick(random) ? nearby(random) : far(random),
                             pick(random) ? nearby(random) : far(random));
        TwoRoads roads(QSize(50, 40));
        roads.draw([&](fw::DC& dc) {
            dc.selectClipRect(round % 4 == 1 ? std::optional(QRect(6, 3, 31, 29)) : std::nullopt);
            dc.setPolyFillMode(round % 2 ? fw::WINDING : fw::ALTERNATE);
            dc.selectPen(round % 5 ? fw::Pen{fw::PS_NULL, 1, 0} : fw::Pen{fw::PS_SOLID, 1, kBlack});
            dc.selectBrush(fw::Brush::solid(kRed));
            dc.polygon(pts);
        });
        ASSERT_EQ(*roads.direct.image(), roads.painted);
    }

    // An edge running more columns per row than the fixed-point slope holds
    // is left to the painter where it crosses rows of the surface; above
    // them it changes nothing.
    for (const int y : {10, -50}) {
        SCOPED_TRACE(y);
        const std::vector<QPoint> flat{{-20000, y}, {20000, y + 1}, {5, 25}};
        TwoRoads roads(QSize(30, 30));
        roads.draw([&](fw::DC& dc) {
            dc.selectPen({fw::PS_NULL, 1, 0});
            dc.selectBrush(fw::Brush::solid(kRed));
            dc.polygon(flat);
        });
        EXPECT_EQ(*roads.direct.image(), roads.painted);
        EXPECT_GT(probe::count(roads.painted, kRed), 20);
    }
}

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

TEST(DeviceContext, FontFamiliesAreExplicit)
{
    EXPECT_EQ(fw::mapFontFamily("Arial", 0), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(fw::mapFontFamily("times new roman", 0), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(fw::mapFontFamily("Courier New", 0), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(fw::mapFontFamily("", 32), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(fw::mapFontFamily("", 16), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(fw::mapFontFamily("", 48), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(fw::mapFontFamily("Some Face", 0), QStringLiteral("Some Face"));
    fw::LogFont lf;
    lf.height = -20;
    lf.weight = 700;
    lf.italic = true;
    const QFont f = fw::toQFont(lf);
    EXPECT_EQ(f.pixelSize(), 20);
    EXPECT_TRUE(f.bold());
    EXPECT_TRUE(f.italic());
    EXPECT_EQ(QFontInfo(f).family(), QStringLiteral("Liberation Sans"));
}

} // namespace
