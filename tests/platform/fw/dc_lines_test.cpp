// One-pixel lines and polylines: the end pixel left out, the pixels and
// dash phase of the whole walk, a cost that follows the surface, and the
// share of dashes finer than a pixel on pixels and on a device that writes
// figures.
#include "tests/platform/fw/dc_testing.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPicture>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <vector>

namespace {

using namespace dctest;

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

TEST(DcLines, LineLeavesOutItsEndPixel)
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

TEST(DcLines, LinesReachingFarSetThePixelsOfTheWholeWalk)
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

TEST(DcLines, FarLinesCostTheSurface)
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

TEST(DcLines, OnePixelLinesWrittenDirectlyMatchThePainterRoad)
{
    // One-pixel lines, solid and dashed (every dash style, a user style,
    // every other pixel), are written straight into the context's own image
    // with each pixel mixed by the mix mode; through an outside painter
    // they are drawn as points. The same pixels either way: every mix mode
    // over a picture that makes each mode show, opaque and transparent gaps,
    // no clip, a clip rectangle and a clip of several rectangles (which the
    // painter takes on both roads). The figures cross themselves, so that a
    // pixel is mixed more than once, and reach past the surface.
    struct Case {
        const char* name;
        fw::Pen pen;
    };
    const Case cases[] = {
        {"solid", {fw::PS_SOLID, 1, RGB(30, 140, 220)}},
        {"dash", {fw::PS_DASH, 1, RGB(30, 140, 220)}},
        {"dot", {fw::PS_DOT, 0, RGB(250, 10, 90)}},
        {"dash dot", {fw::PS_DASHDOT, 1, RGB(30, 140, 220)}},
        {"dash dot dot", {fw::PS_DASHDOTDOT, 1, RGB(5, 200, 40)}},
        {"alternate", {fw::PS_COSMETIC | fw::PS_ALTERNATE, 1, RGB(30, 140, 220)}},
        {"user style", {fw::PS_COSMETIC | fw::PS_USERSTYLE, 1, RGB(30, 140, 220), {2, 3, 1, 4}}},
        {"geometric, one pixel",
         {fw::PS_GEOMETRIC | fw::PS_USERSTYLE | fw::PS_ENDCAP_FLAT, 1, RGB(120, 0, 220), {1, 2}}},
    };
    enum class Clip { none, rect, region };
    const std::vector<QPoint> zigzag = {{-30, 3}, {70, 40}, {2, 44}, {60, -8}, {30, 60}, {5, 5}};
    const std::vector<QPoint> star = {{32, 2}, {40, 45}, {5, 15}, {60, 15}, {22, 45}};
    for (const Case& c : cases)
        for (const int bkMode : {fw::BKMODE_OPAQUE, fw::BKMODE_TRANSPARENT})
            for (const Clip clip : {Clip::none, Clip::rect, Clip::region})
                for (int rop = fw::R2_BLACK; rop <= fw::R2_WHITE; ++rop) {
                    SCOPED_TRACE(c.name);
                    SCOPED_TRACE(bkMode);
                    SCOPED_TRACE(static_cast<int>(clip));
                    SCOPED_TRACE(rop);
                    TwoRoads roads(QSize(64, 48));
                    roads.draw([&](fw::DC& dc) {
                        dc.selectPen({fw::PS_NULL, 1, 0});
                        dc.selectBrush(fw::Brush::solid(RGB(200, 60, 20)));
                        dc.polygon(std::vector<QPoint>{{0, 0}, {50, 10}, {20, 47}});
                        if (clip == Clip::rect)
                            dc.selectClipRect(QRect(7, 5, 40, 30));
                        else if (clip == Clip::region)
                            dc.selectClipRegion(QRegion(7, 5, 20, 30) + QRegion(30, 10, 30, 30));
                        dc.setROP2(rop);
                        dc.setBkMode(bkMode);
                        dc.setBkColor(RGB(90, 255, 160));
                        dc.selectPen(c.pen);
                        dc.selectBrush(fw::Brush::null());
                        dc.polyline(zigzag);
                        dc.polygon(star);
                        dc.moveTo(-100, 20);
                        dc.lineTo(100, 22);
                        dc.ellipse(10, 10, 50, 40);
                    });
                    ASSERT_EQ(*roads.direct.image(), roads.painted);
                }
}

TEST(DcLines, DashesOfAUnitInkTheirShareOnEverySize)
{
    // {1, 2}-unit dashes of a pen 3 units wide, the ends flat, round a
    // heptagon in a picture 600 units a side, drawn on surfaces of many
    // sizes: the period maps to S / 200 pixels, exactly one pixel on 200 x
    // 200 and half a pixel on 100 x 100. Whatever the size, a third of the
    // solid stroke's pixels are inked, spread along it: no size inks
    // nothing or everything. One-pixel pens (up to 299 x 299) and wider ones
    // alike, and pens stroked with a pattern (here one inking every pixel)
    // as well as plain ones.
    for (const int side :
         {50, 64, 99, 100, 101, 128, 150, 199, 200, 201, 250, 300, 400, 600, 700}) {
        SCOPED_TRACE(side);
        const double unit = side / 600.0;
        const int width = std::max(1, int(std::lround(3 * unit)));
        std::vector<QPoint> heptagon;
        for (int i = 0; i <= 7; ++i) {
            const double turn = 2.0 * std::numbers::pi * (i % 7) / 7.0;
            heptagon.emplace_back(int(std::lround(side * (0.5 + 0.4 * std::cos(turn)))),
                                  int(std::lround(side * (0.5 + 0.4 * std::sin(turn)))));
        }
        const auto inked = [&](fw::Pen pen) {
            fw::DC dc(QSize(side, side));
            dc.selectPen(pen);
            dc.polyline(heptagon);
            return probe::count(*dc.image(), kBlack);
        };
        const int style = fw::PS_GEOMETRIC | fw::PS_ENDCAP_FLAT;
        fw::Brush pattern;
        pattern.kind = fw::Brush::Kind::Pattern; // a cell of black
        for (const fw::Brush& brush : {fw::Brush::null(), pattern}) {
            SCOPED_TRACE(brush.kind == fw::Brush::Kind::Pattern ? "pattern" : "plain");
            const double solid = inked({style | fw::PS_SOLID, width, kBlack, {}, brush});
            const double dashed =
                inked({style | fw::PS_USERSTYLE, width, kBlack, {unit, 2 * unit}, brush});
            ASSERT_GT(solid, 0);
            EXPECT_NEAR(dashed / solid, 1.0 / 3.0, 0.03);
        }
    }
}

TEST(DcLines, OnePixelDashesFinerThanAPixelGoToAFigureWriterAsTheirShare)
{
    // A one-pixel pen's dashes far below a pixel handed to a device that
    // writes figures (whose reader makes every dash it is handed): played
    // back, the line inks the pattern's share of the solid line's pixels,
    // as on pixels; a pattern of no ink draws nothing, one of no gaps all.
    struct Case {
        std::vector<double> dashes;
        double share;
    };
    const Case cases[] = {{{1e-4, 2e-4}, 1.0 / 3.0},
                          {{2e-4, 1e-4}, 2.0 / 3.0},
                          {{1e-6, 0.3, 0.5, 0.1}, 0.500001 / 0.900001},
                          {{0.0, 1e-4}, 0.0},
                          {{1e-4, 0.0}, 1.0}};
    const QSize size(300, 300);
    std::vector<QPoint> heptagon;
    for (int i = 0; i <= 7; ++i) {
        const double turn = 2.0 * std::numbers::pi * (i % 7) / 7.0;
        heptagon.emplace_back(int(std::lround(150 + 120 * std::cos(turn))),
                              int(std::lround(150 + 120 * std::sin(turn))));
    }
    const auto played = [&](const fw::Pen& pen) {
        QPicture picture;
        {
            QPainter painter(&picture);
            fw::DC dc(&painter, size);
            dc.selectPen(pen);
            dc.polyline(heptagon);
        }
        QImage page(size, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.drawPicture(0, 0, picture);
        painter.end();
        return double(probe::count(page, kBlack));
    };
    const int style = fw::PS_GEOMETRIC | fw::PS_ENDCAP_FLAT;
    const double solid = played({style | fw::PS_SOLID, 1, kBlack});
    ASSERT_GT(solid, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.share);
        EXPECT_NEAR(played({style | fw::PS_USERSTYLE, 1, kBlack, c.dashes}) / solid, c.share, 0.03);
    }
}

} // namespace
