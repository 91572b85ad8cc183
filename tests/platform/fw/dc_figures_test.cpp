// Polygons, ellipses and Bezier runs: the fill's pixel rule, fills written
// straight into the image against the painter's, wide pens round an
// ellipse; figures under a clip of many rectangles.
#include "tests/platform/fw/dc_testing.h"
#include "platform/fw/fw_dc_impl.h"
#include "platform/fw/fw_polyfill.h"

#include <gtest/gtest.h>

#include <QPicture>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <vector>

namespace {

using namespace dctest;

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

TEST(DcFigures, WidePensInkEveryPixelNearAnEllipsesOutline)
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

TEST(DcFigures, SmallCirclesInkThePaintersPixels)
{
    // Ellipses of boxes 1 x 1 to 16 x 16 in a one-pixel pen, on the
    // context's own image, alone and under a clip of two rectangles (the
    // road that cuts a figure to the region): the pixels of the same
    // ellipse stroked by the painter (the context on a recording painter,
    // which hands it the curve), none vanishing, none with a pixel of its
    // own beside it.
    const QRegion halves = QRegion(0, 0, 30, 11) + QRegion(0, 11, 30, 19);
    for (const bool clipped : {false, true})
        for (int w = 1; w <= 16; ++w)
            for (int h = 1; h <= 16; ++h) {
                const QSize size(30, 30);
                const auto draw = [&](fw::DC& dc) {
                    if (clipped) {
                        ASSERT_TRUE(dc.selectClipRegion(halves));
                    }
                    dc.selectPen({fw::PS_SOLID, 1, kBlack});
                    dc.selectBrush(fw::Brush::null());
                    dc.ellipse(5, 5, 5 + w, 5 + h);
                };
                fw::DC direct(size);
                draw(direct);
                QPicture picture;
                {
                    QPainter recorder(&picture);
                    fw::DC figures(&recorder, size);
                    draw(figures);
                }
                QImage painted(size, QImage::Format_RGB32);
                painted.fill(Qt::white);
                {
                    QPainter player(&painted);
                    player.drawPicture(0, 0, picture);
                }
                EXPECT_EQ(unlikeThePaintersOutline(*direct.image(), painted), "")
                    << w << " x " << h << (clipped ? ", clipped" : "");
            }
}

TEST(DcFigures, PolyPolygonAndBezier)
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

TEST(DcFigures, FilledPolygonsWrittenDirectlyMatchThePainterRoad)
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

TEST(DcFigures, PolygonsCrossingThemselvesOftenMatchThePainterRoad)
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

TEST(DcFigures, FilledPolygonPixelRule)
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

TEST(DcFigures, FarOffPolygonsStillFill)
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

TEST(DcFigures, FarOffPolygonsFilledDirectlyMatchThePainterRoad)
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

} // namespace

// A comb of many small rectangles, banded as a region holds them.
QRegion combRegion(int side)
{
    std::vector<QRect> rects;
    for (int y = 0; y < side; y += 2)
        for (int x = (y * 7) % 5; x + 3 <= side; x += 6)
            rects.emplace_back(x, y, 3, 1);
    QRegion region;
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

TEST(DcFigures, TheClipNearAFigureIsTheRegionCutToIt)
{
    std::mt19937 random(62);
    std::uniform_int_distribution<int> corner(-40, 240), size(0, 120);
    std::vector<QRegion> regions{combRegion(200), QRegion(20, 30, 50, 60)};
    QRegion scattered;
    for (int i = 0; i < 60; ++i)
        scattered += QRect(corner(random), corner(random), size(random), size(random));
    regions.push_back(scattered);
    for (const QRegion& region : regions) {
        for (int i = 0; i < 200; ++i) {
            const QRect area(corner(random), corner(random), size(random), size(random));
            const QRegion within = fw::regionWithin(region, area);
            EXPECT_TRUE((within ^ (region & area)).isEmpty())
                << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
            // A walk told to stop after a few rectangles hands on the first
            // few of those the whole walk does, in order, and no more.
            std::vector<QRect> all;
            fw::forEachRectWithin(region, area, [&](const QRect& r) { all.push_back(r); });
            for (const std::size_t few : {1, 2, 4}) {
                std::vector<QRect> handed;
                fw::forEachRectWithin(region, area, [&](const QRect& r) {
                    handed.push_back(r);
                    return handed.size() < few;
                });
                const std::vector<QRect> first(
                    all.begin(), all.begin() + std::ptrdiff_t(std::min(few, all.size())));
                EXPECT_EQ(handed, first) << "stopped after " << few;
            }
        }
    }
}

// A clip too large for the painter at once goes to it in parts: together
// the region, each within the painter's room unless it is a single band
// (a band taller than the room holds rectangles the painter must have
// together).
TEST(DcFigures, AClipInPartsIsTheRegionInPartsThePainterTakes)
{
    std::vector<QRect> tall;
    for (int x = 0; x < 3000; x += 3)
        tall.emplace_back(x, 0, 2, 4000);
    QRegion oneTallBand;
    oneTallBand.setRects(tall.data(), static_cast<int>(tall.size()));
    for (const QRegion& region :
         {combRegion(1500), oneTallBand, QRegion(5, 5, 10, 10), QRegion()}) {
        const std::vector<QRegion> parts = fw::clipParts(region);
        QRegion joined;
        int rects = 0;
        for (const QRegion& part : parts) {
            const bool oneBand = std::all_of(part.begin(), part.end(), [&](const QRect& r) {
                return r.top() == part.begin()->top();
            });
            EXPECT_TRUE(fw::clipSpans(part) <= fw::kMostClipSpans || oneBand);
            joined += part;
            rects += part.rectCount();
        }
        EXPECT_TRUE((joined ^ region).isEmpty());
        EXPECT_EQ(rects, region.rectCount());
        EXPECT_EQ(parts.size() > 1,
                  fw::clipSpans(region) > fw::kMostClipSpans && region != oneTallBand);
    }
}

// Draws a figure on a blank surface unclipped and under clip: under the
// clip it inks the pixels it inks unclipped that lie in the clip, all but
// mostWrong of them.
using Draw = std::function<void(fw::DC&)>;
void expectInkedWithin(QSize size, const QRegion& clip, const Draw& draw, long long mostWrong = 0)
{
    QImage inClip(size, QImage::Format_Grayscale8);
    inClip.fill(0);
    for (const QRect& r : clip)
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::fill_n(inClip.scanLine(y) + r.left(), r.width(), uchar(1));
    fw::DC blank(size), free(size), clipped(size);
    draw(free);
    ASSERT_TRUE(clipped.selectClipRegion(clip));
    draw(clipped);
    long long inked = 0, wrong = 0;
    for (int y = 0; y < size.height(); ++y) {
        const auto* b = reinterpret_cast<const QRgb*>(blank.image()->constScanLine(y));
        const auto* f = reinterpret_cast<const QRgb*>(free.image()->constScanLine(y));
        const auto* c = reinterpret_cast<const QRgb*>(clipped.image()->constScanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const QRgb want = inClip.constScanLine(y)[x] ? f[x] : b[x];
            inked += want != b[x];
            wrong += c[x] != want;
        }
    }
    EXPECT_GT(inked, 20);
    EXPECT_LE(wrong, mostWrong);
}

TEST(DcFigures, FiguresUnderAClipOfManyRectanglesInkWhatTheClipLets)
{
    // Each figure drawn under the comb inks exactly the pixels it inks
    // unclipped that lie in the comb: a mitred spike far beyond the
    // figure's points, a hatch under XOR (drawn in a layer), an ellipse of
    // a wide pen and a text. Under the comb the ellipse's outline is the
    // pen's pieces along its flattened curve, where unclipped the painter
    // strokes the curve and flattens the offset curves: the edges part by
    // a fraction of a pixel, and a few centres along them (11 of the 450
    // or so on its edges) fall the other way.
    constexpr int kSide = 200;
    const QRegion comb = combRegion(kSide);
    struct Figure {
        const char* name;
        Draw draw;
        long long mostWrong = 0;
    };
    const Figure figures[] = {
        {"mitred spike",
         [](fw::DC& dc) {
             dc.setMiterLimit(60.0);
             dc.selectPen({fw::PS_GEOMETRIC | fw::PS_JOIN_MITER, 9, kRed});
             const QPoint pts[] = {{40, 100}, {140, 104}, {40, 108}};
             dc.polyline(pts);
         }},
        {"hatch under XOR",
         [](fw::DC& dc) {
             dc.setROP2(fw::R2_XORPEN);
             dc.selectBrush(fw::Brush::hatched(fw::HS_DIAGCROSS, kGreen));
             dc.rectangle(30, 30, 170, 150);
         }},
        {"ellipse of a wide pen",
         [](fw::DC& dc) {
             dc.selectPen({fw::PS_GEOMETRIC | fw::PS_ENDCAP_ROUND, 25, kRed});
             dc.selectBrush(fw::Brush::null());
             dc.ellipse(60, 60, 140, 120);
         },
         11},
        {"text",
         [](fw::DC& dc) {
             fw::LogFont font;
             font.height = 40;
             font.italic = true;
             dc.selectFont(font);
             dc.setTextColor(kBlack);
             dc.textOut(20, 150, "WAVE");
         }},
    };
    for (const Figure& figure : figures) {
        SCOPED_TRACE(figure.name);
        expectInkedWithin(QSize(kSide, kSide), comb, figure.draw, figure.mostWrong);
    }
}

TEST(DcFigures, APageUnderAClipOfAMillionRectangles)
{
    // The painter breaks on a clip of a few hundred thousand rectangles
    // (it wrote past its buffers): a comb of 1.05 million over a printed
    // page, and figures across the whole page, each inking exactly the
    // pixels it inks unclipped that lie in the comb.
    const QSize page(2480, 3508);
    std::vector<QRect> rects;
    for (int y = 0; y < page.height(); ++y)
        for (int i = 0; i < 300; ++i)
            rects.emplace_back(i * page.width() / 300 + y % 3, y, 2, 1);
    QRegion comb;
    comb.setRects(rects.data(), static_cast<int>(rects.size()));
    const std::pair<const char*, Draw> figures[] = {
        {"rectangle", [](fw::DC& dc) { dc.rectangle(10, 10, 2470, 3498); }},
        {"one-pixel polyline",
         [](fw::DC& dc) {
             std::vector<QPoint> pts;
             for (int i = 0; i < 200; ++i)
                 pts.emplace_back(i % 2 ? 2479 : 0, (i * 377) % 3508);
             dc.polyline(pts);
         }},
        {"hatch under XOR",
         [](fw::DC& dc) {
             dc.setROP2(fw::R2_XORPEN);
             dc.selectBrush(fw::Brush::hatched(fw::HS_DIAGCROSS, kGreen));
             dc.rectangle(0, 0, 2480, 3508);
         }},
        {"text",
         [](fw::DC& dc) {
             fw::LogFont font;
             font.height = 400;
             dc.selectFont(font);
             dc.setTextColor(kBlack);
             dc.textOut(100, 2000, "WAVE");
         }},
    };
    for (const auto& [name, draw] : figures) {
        SCOPED_TRACE(name);
        expectInkedWithin(page, comb, draw);
    }
}
