// The bound the fuzz target holds every playing to: the work the drawing
// roads count against the input, the ink and the clip rectangles on the
// rows they touch. Roads that count their work as they go hold it; a road
// that overspends (a region asked through all its rectangles for each
// pixel, a dash pattern far below a pixel made dash by dash) is caught. And
// the campaign's mutator keeps whole records and a true header.
#include "fuzz/drawing_bound.h"
#include "fuzz/metafile_mutator.h"
#include "platform/fw/fw_dc.h"
#include "platform/fw/fw_polyfill.h"
#include "platform/fw/fw_work.h"
#include "testing/clipfigures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRegion>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// A checkerboard of cells of the given side over a square surface.
QRegion checkerboard(int surface, int cell)
{
    std::vector<QRect> cells;
    for (int y = 0; y * cell < surface; ++y)
        for (int x = y % 2; x * cell < surface; x += 2)
            cells.emplace_back(x * cell, y * cell, cell, cell);
    QRegion region;
    region.setRects(cells.data(), int(cells.size()));
    return region;
}

// A road of the test's own that sets single pixels under a region, counted
// as a road counts: each pixel is ink, the rectangles on its row are the
// clip it is held against, and the look-up costs what it asks.
void pixelsUnder(const QRegion& region, int pixels, bool throughAllRectangles)
{
    for (int i = 0; i < pixels; ++i) {
        const QPoint p((i * 37) % 1000, (i * 53) % 1000);
        const long long onRow = fw::rectsOnRows(region, p.y(), p.y());
        fw::drawingInk += 1;
        fw::drawingClipRects += onRow;
        fw::drawingWork += throughAllRectangles
                               ? region.rectCount()
                               : std::bit_width(unsigned(region.rectCount())) + onRow;
    }
}

// A road of the test's own that strokes a line of the given pixels with a
// dash pattern whose period is the given share of a pixel: dash by dash,
// or each pixel by the share of it the pattern inks.
void dashedLine(int pixels, double period, bool dashByDash)
{
    fw::drawingInk += pixels;
    fw::drawingWork += dashByDash ? static_cast<long long>(std::ceil(pixels / period)) : pixels;
}

// A zig-zag of the given points across a surface of the given size: x
// alternately at the left and the right edge, y stepping by 377 hundredths
// of the height (modulo it), so that its segments cross the surface and
// each other, and the figure is laid over itself once a hundred points.
std::vector<QPoint> zigzag(QSize size, int points)
{
    std::vector<QPoint> pts;
    for (int i = 0; i < points; ++i)
        pts.emplace_back(i % 2 ? size.width() - 1 : 0,
                         int((377LL * i) % 100 * (size.height() - 1) / 99));
    return pts;
}

// Strokes a zig-zag of the given points across a surface of the given size
// with a geometric pen of the given width, ends and user style.
void dashedZigzag(QSize size, int points, int width, int ends, std::vector<double> dashes)
{
    fw::DC dc(size);
    dc.selectPen({fw::PS_GEOMETRIC | fw::PS_USERSTYLE | ends, width, fw::RGB(20, 40, 160),
                  std::move(dashes)});
    dc.polyline(zigzag(size, points));
}

TEST(DrawingBound, HoldsForCountedRoadsAndCatchesOneThatOverspends)
{
    const QRegion board = checkerboard(1000, 4);
    struct Case {
        const char* name;
        std::function<void()> road;
        bool holds;
    } cases[] = {
        {"figures on a window under a clip of many rectangles",
         [&] {
             fw::DC dc(QSize(1000, 1000));
             ASSERT_TRUE(dc.selectClipRegion(board));
             dc.selectPen({fw::PS_SOLID, 1, fw::RGB(0, 0, 200)});
             dc.selectBrush(fw::Brush::solid(fw::RGB(200, 0, 0)));
             for (int i = 0; i < 50; ++i) {
                 dc.ellipse(10 * i, 10 * i, 10 * i + 300, 10 * i + 200);
                 dc.rectangle(5 * i, 900 - 10 * i, 5 * i + 80, 990 - 10 * i);
                 dc.setPixelV(7 * i, 11 * i, fw::RGB(0, 200, 0));
             }
         },
         true},
        // A figure drawn as a copy takes nothing of the pen, and one beyond
        // the clip meets none of its rectangles, wherever the origin lies.
        {"rectangles filled and pixels set beyond the clip, a pen a million pixels wide selected",
         [&] {
             fw::DC dc(QSize(1000, 1000));
             ASSERT_TRUE(dc.selectClipRegion(board));
             dc.selectPen({fw::PS_GEOMETRIC | fw::PS_SOLID, 1000000, fw::RGB(0, 0, 200)});
             for (int i = 0; i < 100; ++i) {
                 dc.fillRect(400000 + i, 500000, 700000, 900000,
                             fw::Brush::solid(fw::RGB(200, 0, 0)));
                 dc.setPixelV(3000 + i, -2000, fw::RGB(0, 200, 0));
             }
         },
         true},
        {"pixels looked up in the rectangles of their row",
         [&] { pixelsUnder(board, 3000, false); }, true},
        {"pixels looked up through all the region's rectangles",
         [&] { pixelsUnder(board, 3000, true); }, false},
        {"a stroke's pixels inked by the share of a fine pattern",
         [] { dashedLine(100000, 0.001, false); }, true},
        {"a pattern far below a pixel made dash by dash", [] { dashedLine(100000, 0.001, true); },
         false},
        // A stroke laid over itself lays its dashes' pixels as often: many
        // times its box.
        {"flat dashes below a pixel of a pen 90 wide along 1000 points",
         [] {
             dashedZigzag({300, 300}, 1000, 90, fw::PS_ENDCAP_FLAT, {0.3, 0.6});
         },
         true},
        {"round dashes of a pen 2 wide along 3000 points",
         [] {
             dashedZigzag({1400, 60}, 3000, 2, fw::PS_ENDCAP_ROUND, {0.65, 1.3});
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fw::resetDrawingTally();
        c.road();
        // The input the figures came from: a kilobyte.
        const drawingbound::Measured m = drawingbound::measured(1024);
        EXPECT_EQ(m.workHolds(), c.holds) << m.describe();
    }
}

TEST(DrawingBound, CountsWhatIsHandedToThePainterAndTheClipsSelected)
{
    // The work a painter is given under a region follows the region's
    // rectangles near each figure; the measure those on the figure's rows.
    const QRegion board = checkerboard(1000, 10);
    QImage target(1000, 1000, QImage::Format_RGB32);
    target.fill(Qt::white);
    fw::DC dc(QSize(1000, 1000));
    ASSERT_TRUE(dc.selectClipRegion(board));
    fw::resetDrawingTally();
    dc.selectPen({fw::PS_GEOMETRIC | fw::PS_SOLID, 5, fw::RGB(0, 0, 200)});
    dc.selectBrush(fw::Brush::hatched(fw::HS_CROSS, fw::RGB(200, 0, 0)));
    dc.setROP2(fw::R2_XORPEN);
    dc.ellipse(100, 100, 300, 200);
    const fw::DrawingTally t = fw::drawingTally();
    EXPECT_GT(t.work, 0);
    EXPECT_GT(t.ink, 0);
    EXPECT_EQ(t.clipRects, fw::rectsOnRows(board, 799 - 5, 899 + 5));
    EXPECT_TRUE(drawingbound::measured(100).workHolds()) << drawingbound::measured(100).describe();
}

TEST(DrawingBound, CountsAFillCutToANarrowedClipPathOnADocument)
{
    // On a painter that writes figures, a filled figure reaching beyond a
    // clip path narrowed by a convex polygon is cut to the polygon here,
    // each side of which cuts the figure's ring once over: counted, and
    // held to the figure's measure. A zig-zag of 400 points reaching far
    // above and below the triangle.
    constexpr int kSide = 400, kPoints = 400;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setResolution(96);
    QPainter painter(&pdf);
    fw::DC dc(&painter, QSize(kSide, kSide));
    QPainterPath oval;
    oval.addEllipse(QRectF(10, 10, kSide - 20, kSide - 20));
    ASSERT_TRUE(dc.selectClipPath(oval, QRect(0, 0, kSide, kSide)));
    ASSERT_TRUE(
        dc.narrowClipPath(QPolygonF({QPointF(50, 50), QPointF(350, 60), QPointF(200, 350)})));
    dc.selectPen({fw::PS_NULL, 1, 0});
    dc.selectBrush(fw::Brush::solid(fw::RGB(0, 0, 200)));
    std::vector<QPoint> zigzag;
    for (int i = 0; i < kPoints; ++i)
        zigzag.emplace_back(40 + i * 320 / kPoints, dc.yBase() - (i % 2 ? kSide + 100 : -100));
    fw::resetDrawingTally();
    dc.polygon(zigzag);
    const fw::DrawingTally t = fw::drawingTally();
    EXPECT_GE(t.work, kPoints * 4);
    // A document's measure is its input: the points, 8 bytes each in a file.
    const drawingbound::Measured m = drawingbound::measured(8 * kPoints);
    EXPECT_TRUE(m.workHolds()) << m.describe();
}

TEST(DrawingBound, CountsTheDashesOfAWideStrokeAsTheyAreLaid)
{
    // A wide pen's dashes lay each pixel of its stroke within the visible
    // area as often as the stroke passes over it: its length within the
    // pen's reach of the area times its width, at most the area's pixels
    // near each segment, besides the figure's box. A stroke laid solid (the
    // round ends of a pattern below a pixel close its gaps) has its box.
    struct Case {
        const char* name;
        QSize size;
        std::vector<QPoint> points;
        int width;
        int ends;
        std::vector<double> dashes;
        double ink; // beyond the solid stroke's
    };
    const double zigzagLength = [] {
        const std::vector<QPoint> pts = zigzag({300, 300}, 1000);
        double length = 0.0;
        for (std::size_t i = 1; i < pts.size(); ++i)
            length += std::hypot(pts[i].x() - pts[i - 1].x(), pts[i].y() - pts[i - 1].y());
        return length;
    }();
    const Case cases[] = {
        {"inside",
         {1000, 1000},
         {{100, 150}, {900, 150}},
         20,
         fw::PS_ENDCAP_FLAT,
         {3, 3},
         800 * 20},
        // From 11 pixels (half the width and one) left of the surface to
        // the last point's pixel centre.
        {"from far beyond the left edge",
         {1000, 1000},
         {{-5000, 150}, {500, 150}},
         20,
         fw::PS_ENDCAP_FLAT,
         {3, 3},
         (500.5 + 11) * 20},
        {"far above", {1000, 1000}, {{0, -5000}, {999, -5000}}, 20, fw::PS_ENDCAP_FLAT, {3, 3}, 0},
        {"a pen wider than the surface",
         {300, 300},
         {{-1000, 150}, {1300, 150}},
         4000,
         fw::PS_ENDCAP_FLAT,
         {3, 3},
         300 * 300},
        {"laid over itself",
         {300, 300},
         zigzag({300, 300}, 1000),
         90,
         fw::PS_ENDCAP_FLAT,
         {0.3, 0.6},
         zigzagLength * 90},
        {"laid solid",
         {1000, 1000},
         {{100, 150}, {900, 150}},
         20,
         fw::PS_ENDCAP_ROUND,
         {0.2, 0.2},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto inkOf = [&](int style, std::vector<double> dashes) {
            fw::DC dc(c.size);
            dc.selectPen({fw::PS_GEOMETRIC | style | c.ends, c.width, fw::RGB(20, 40, 160),
                          std::move(dashes)});
            fw::resetDrawingTally();
            dc.polyline(c.points);
            return fw::drawingTally().ink;
        };
        const long long beyond = inkOf(fw::PS_USERSTYLE, c.dashes) - inkOf(fw::PS_SOLID, {});
        EXPECT_NEAR(double(beyond), c.ink, c.ink / 200 + 1);
    }
}

TEST(DrawingBound, HoldsAFilledFigureWhoseEdgesCrowdToItsOutline)
{
    // A tall narrow zig-zag of 4 000 points, five pixels wide and the
    // surface's height, filled: each of its edges crosses every row, 4 000
    // crossings a row within a box five pixels wide, which the box does not
    // bound. Each walk of its rows counts them (the image fill, the rows
    // cut to a clip region, the ring walk and the painter's fill), and the
    // figure is held to its outline within the visible area besides its
    // box; on every road it sets the pixels the painter's fill of the same
    // polygon sets under the same clip. As a polygon, as two (odd-even, so
    // that they cancel where they overlap), and as a path of points between
    // the pixels, of one ring or two (a ring walked by its own rule, or the
    // painter's fill). Under a clip of a few pixels the walks take the
    // clip's rows alone, and so does the painter: the figure costs those.
    constexpr int kPoints = 4000;
    const QRgb colour = qRgb(20, 40, 160);
    struct Surface {
        const char* name;
        QSize size;
    } surfaces[] = {{"window", {1000, 1000}}, {"page", {2480, 3508}}};
    struct Clip {
        const char* name;
        std::function<std::optional<QRegion>(QSize)> make;
    } clips[] = {
        {"no clip", [](QSize) { return std::nullopt; }},
        {"two rectangles",
         [](QSize s) {
             return QRegion(0, 0, s.width(), s.height() * 2 / 5) +
                    QRegion(0, s.height() * 3 / 5, s.width(), s.height() * 2 / 5);
         }},
        {"zig-zag clip path",
         [](QSize s) {
             const std::vector<QPoint> ring = clipfigures::zigzag(s, 1000);
             const int counts[] = {int(ring.size())};
             return fw::polygonRegion(QRect(QPoint(), s), ring, counts, false);
         }},
        {"a rectangle of a few pixels",
         [](QSize s) { return QRegion(s.width() / 2 - 3, s.height() / 2, 10, 12); }},
        {"two rectangles of a few pixels",
         [](QSize s) {
             return QRegion(s.width() / 2 - 3, s.height() / 2, 10, 12) +
                    QRegion(s.width() / 2 + 2, s.height() / 2 + 20, 10, 12);
         }},
    };
    struct Figure {
        const char* name;
        // Draws the zig-zag of device points on the context.
        std::function<void(fw::DC&, const std::vector<QPointF>&)> draw;
        int rings;    // the points cut into this many rings of as many points
        bool between; // points between the pixels
    } figures[] = {
        {"polygon",
         [](fw::DC& dc, const std::vector<QPointF>& pts) {
             std::vector<QPoint> logical;
             for (const QPointF& p : pts)
                 logical.emplace_back(int(p.x()), dc.yBase() - int(p.y()));
             dc.polygon(logical);
         },
         1, false},
        {"two polygons",
         [](fw::DC& dc, const std::vector<QPointF>& pts) {
             std::vector<QPoint> logical;
             for (const QPointF& p : pts)
                 logical.emplace_back(int(p.x()), dc.yBase() - int(p.y()));
             const int counts[] = {kPoints / 2, kPoints / 2};
             dc.polyPolygon(logical, counts);
         },
         2, false},
        {"path between the pixels",
         [](fw::DC& dc, const std::vector<QPointF>& pts) {
             QPainterPath path;
             path.setFillRule(Qt::OddEvenFill);
             path.addPolygon(QPolygonF(QList<QPointF>(pts.begin(), pts.end())));
             path.closeSubpath();
             dc.fillPath(path);
         },
         1, true},
        {"two paths between the pixels",
         [](fw::DC& dc, const std::vector<QPointF>& pts) {
             QPainterPath path;
             path.setFillRule(Qt::OddEvenFill);
             const auto half = std::ptrdiff_t(pts.size() / 2);
             path.addPolygon(QPolygonF(QList<QPointF>(pts.begin(), pts.begin() + half)));
             path.closeSubpath();
             path.addPolygon(QPolygonF(QList<QPointF>(pts.begin() + half, pts.end())));
             path.closeSubpath();
             dc.fillPath(path);
         },
         2, true},
    };
    // The painter's fill of the rings, each point naming a pixel centre.
    const auto paint = [](QPainter& p, const std::vector<QPointF>& pts, int rings) {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        const std::size_t each = pts.size() / std::size_t(rings);
        for (std::size_t at = 0; at < pts.size(); at += each) {
            path.addPolygon(QPolygonF(QList<QPointF>(pts.begin() + std::ptrdiff_t(at),
                                                     pts.begin() + std::ptrdiff_t(at + each))));
            path.closeSubpath();
        }
        p.drawPath(path.translated(0.5, 0.5));
    };
    for (const Surface& surface : surfaces) {
        const QSize size = surface.size;
        const int left = size.width() / 2;
        for (const Figure& figure : figures) {
            std::vector<QPointF> pts;
            for (int i = 0; i < kPoints; ++i)
                pts.emplace_back(left + (i * 37 % 101) % 5 +
                                     (figure.between ? 0.25 * (i % 3) : 0.0),
                                 i % 2 ? size.height() - 1 : 0);
            for (const Clip& clip : clips) {
                SCOPED_TRACE(::testing::Message()
                             << surface.name << ", " << figure.name << ", " << clip.name);
                const std::optional<QRegion> region = clip.make(size);
                // Each edge crosses every row of the clip but the first.
                const int rows = region ? region->boundingRect().height() : size.height();
                const long long crossings = static_cast<long long>(kPoints) * (rows - 1);
                fw::DC dc(size);
                if (region) {
                    ASSERT_TRUE(dc.selectClipRegion(*region));
                }
                dc.selectPen({fw::PS_NULL, 1, 0});
                dc.selectBrush(
                    fw::Brush::solid(fw::RGB(qRed(colour), qGreen(colour), qBlue(colour))));
                fw::resetDrawingTally();
                figure.draw(dc, pts);
                // The figure's points as a metafile holds them.
                const drawingbound::Measured m = drawingbound::measured(8 * kPoints + 100);
                EXPECT_TRUE(m.workHolds()) << m.describe();
                EXPECT_GE(m.tally.work, crossings) << m.describe();

                // The painter's fill put through the clip's rectangles (the
                // painter given a clip of so many would take a row of them
                // for each of its rows).
                QImage painted(size, QImage::Format_RGB32);
                painted.fill(Qt::white);
                {
                    QPainter p(&painted);
                    p.setPen(Qt::NoPen);
                    p.setBrush(QColor(colour));
                    paint(p, pts, figure.rings);
                }
                if (region) {
                    QImage clipped(size, QImage::Format_RGB32);
                    clipped.fill(Qt::white);
                    for (const QRect& r : *region& QRect(QPoint(), size))
                        for (int y = r.top(); y <= r.bottom(); ++y)
                            std::copy_n(
                                reinterpret_cast<const QRgb*>(painted.constScanLine(y)) + r.left(),
                                r.width(), reinterpret_cast<QRgb*>(clipped.scanLine(y)) + r.left());
                    painted = clipped;
                }
                long long wrong = 0, inked = 0;
                for (int y = 0; y < size.height(); ++y) {
                    const auto* got = reinterpret_cast<const QRgb*>(dc.image()->constScanLine(y));
                    const auto* want = reinterpret_cast<const QRgb*>(painted.constScanLine(y));
                    for (int x = 0; x < size.width(); ++x) {
                        wrong += got[x] != want[x];
                        inked += want[x] == (colour | 0xFF000000u);
                    }
                }
                EXPECT_GT(inked, 0);
                EXPECT_EQ(wrong, 0);
            }
        }
    }
}

TEST(DrawingBound, MeasuresAFillByTheRowsItCanWalk)
{
    // A zig-zag of 2 000 points across the width of a page, from row 100
    // down, filled under a clip it never reaches: no walk takes a row of
    // it, so the fill lays nothing, walks nothing, and is measured so (not
    // by its run along the clip's border). A polygon (written into the
    // image, or through the painter with a hatch brush), a path of points
    // between the pixels, and a path of curves through the same points
    // (flattened by the painter into chords, each walked over the clip's
    // rows alone); under an empty clip and a clip of a few pixels above the
    // figure.
    constexpr int kPoints = 2000;
    const QSize page(2480, 3508);
    std::vector<QPointF> pts;
    for (int i = 0; i < kPoints; ++i)
        pts.emplace_back(i % 2 ? page.width() - 1 : 0, 100 + (i * 140) % 1000 * 3.5);
    struct Figure {
        const char* name;
        std::function<void(fw::DC&)> draw;
    } figures[] = {
        {"polygon",
         [&](fw::DC& dc) {
             dc.selectBrush(fw::Brush::solid(fw::RGB(20, 40, 160)));
             std::vector<QPoint> logical;
             for (const QPointF& p : pts)
                 logical.emplace_back(int(p.x()), dc.yBase() - int(p.y()));
             dc.polygon(logical);
         }},
        {"hatched polygon",
         [&](fw::DC& dc) {
             dc.selectBrush(fw::Brush::hatched(fw::HS_CROSS, fw::RGB(20, 40, 160)));
             std::vector<QPoint> logical;
             for (const QPointF& p : pts)
                 logical.emplace_back(int(p.x()), dc.yBase() - int(p.y()));
             dc.polygon(logical);
         }},
        {"path between the pixels",
         [&](fw::DC& dc) {
             dc.selectBrush(fw::Brush::solid(fw::RGB(20, 40, 160)));
             QPainterPath path;
             path.addPolygon(QPolygonF(QList<QPointF>(pts.begin(), pts.end())));
             path.closeSubpath();
             dc.fillPath(path.translated(0.25, 0.25));
         }},
        {"path of curves",
         [&](fw::DC& dc) {
             dc.selectBrush(fw::Brush::solid(fw::RGB(20, 40, 160)));
             QPainterPath path;
             path.moveTo(pts.front());
             for (std::size_t i = 1; i + 2 < pts.size(); i += 3)
                 path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
             path.closeSubpath();
             dc.fillPath(path);
         }},
    };
    const QRect clips[] = {QRect(0, 0, 0, 0), QRect(0, 0, 8, 8)};
    for (const Figure& figure : figures) {
        for (const QRect& clip : clips) {
            SCOPED_TRACE(::testing::Message()
                         << figure.name << " under " << clip.width() << "x" << clip.height());
            fw::DC dc(page);
            dc.selectClipRect(clip);
            dc.selectPen({fw::PS_NULL, 1, 0});
            fw::resetDrawingTally();
            figure.draw(dc);
            // The figure's points as a metafile holds them.
            const drawingbound::Measured m = drawingbound::measured(8 * kPoints + 100);
            EXPECT_EQ(m.tally.ink, 0) << m.describe();
            EXPECT_TRUE(m.workHolds()) << m.describe();
        }
    }
}

TEST(DrawingBound, FindsTheRectanglesOnRows)
{
    const QRegion board = checkerboard(100, 10); // 10 bands of 5 cells
    struct Case {
        int top, bottom;
        long long rects;
    } cases[] = {{0, 0, 5},    {0, 9, 5},    {9, 10, 10},   {0, 99, 50},
                 {95, 400, 5}, {-50, -1, 0}, {100, 200, 0}, {30, 20, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.top) + ".." + std::to_string(c.bottom));
        EXPECT_EQ(fw::rectsOnRows(board, c.top, c.bottom), c.rects);
    }
}

std::uint32_t u32(const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

// Whether bytes are whole records from a header to an end-of-file record,
// the header's size and record count true.
::testing::AssertionResult wholeRecords(const std::string& bytes)
{
    std::size_t at = 0, records = 0;
    std::uint32_t last = 0;
    while (at + 8 <= bytes.size()) {
        const std::uint32_t size = u32(bytes, at + 4);
        if (size < 8 || size % 4 != 0 || size > bytes.size() - at)
            return ::testing::AssertionFailure() << "a broken record at " << at;
        last = u32(bytes, at);
        at += size;
        ++records;
        if (last == 14)
            break;
    }
    if (records < 2 || u32(bytes, 0) != 1 || last != 14)
        return ::testing::AssertionFailure() << "no header or no end";
    if (u32(bytes, 48) != bytes.size() || u32(bytes, 52) != records)
        return ::testing::AssertionFailure()
               << "header says " << u32(bytes, 48) << " bytes, " << u32(bytes, 52)
               << " records; has " << bytes.size() << ", " << records;
    return ::testing::AssertionSuccess();
}

TEST(MetafileMutator, KeepsWholeRecordsAndATrueHeader)
{
    // Every template on its own, then chains of mutations from a fresh file
    // and from bytes that are no metafile; the byte mutator turns bytes
    // inside a record over.
    const metafilemutator::ByteMutator flip = [](std::uint8_t* d, std::size_t s, std::size_t) {
        for (std::size_t i = 0; i < s; i += 3)
            d[i] = std::uint8_t(~d[i]);
        return s;
    };
    std::mt19937 rng(85);
    for (int kind = 0; kind < metafilemutator::templateCount(); ++kind) {
        SCOPED_TRACE(kind);
        for (int i = 0; i < 20; ++i) {
            const auto records = metafilemutator::templateRecords(rng, kind);
            ASSERT_FALSE(records.empty());
            metafilemutator::Records file = *metafilemutator::split(metafilemutator::fresh(rng));
            file.body = records;
            EXPECT_TRUE(wholeRecords(metafilemutator::join(file)));
        }
    }
    for (const std::string& start : {std::string("not a metafile"), std::string()}) {
        std::string bytes = start;
        for (unsigned seed = 1; seed <= 400; ++seed) {
            SCOPED_TRACE(seed);
            bytes = metafilemutator::mutate(bytes, seed, flip);
            ASSERT_TRUE(wholeRecords(bytes));
        }
    }
}

} // namespace
