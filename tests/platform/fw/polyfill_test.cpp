// The scan-line polygon fill: the pixels it sets by hand-worked rings, the
// direct fill and the region of the same rings agreeing, and the rings it
// refuses (beyond its reach, counts that do not fit the points, edges too
// steep for the image fill) without writing anything.
#include "platform/fw/fw_polyfill.h"
#include "platform/fw/fw_work.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <QRegion>

#include <limits>
#include <random>
#include <span>
#include <vector>

namespace {

constexpr QRgb kRed = 0xFFFF0000u;

QImage whiteImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The pixels a direct fill of the rings sets in a white image, or nullopt
// when the fill refuses them.
std::optional<QRegion> directPixels(const QRect& clip, std::span<const QPoint> points,
                                    std::span<const int> counts, bool winding,
                                    QSize size = QSize(40, 30))
{
    QImage image = whiteImage(size.width(), size.height());
    if (!fw::fillFarPolygons(image, clip, points, counts, winding, kRed))
        return std::nullopt;
    QRegion filled;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == kRed)
                filled |= QRect(x, y, 1, 1);
    return filled;
}

// Whether two regions hold the same pixels, however they were built up (a
// region's own comparison goes by how its rectangles are cut).
testing::AssertionResult samePixels(const QRegion& got, const QRegion& expected)
{
    const QRegion differ = got ^ expected;
    if (differ.isEmpty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "they differ in " << differ.rectCount() << " rectangles within ("
           << differ.boundingRect().x() << ", " << differ.boundingRect().y() << ") "
           << differ.boundingRect().width() << " x " << differ.boundingRect().height();
}

// Rectangles from (left, top) to (right, bottom) as rings of four corners.
struct Rings {
    std::vector<QPoint> points;
    std::vector<int> counts;
    void add(int left, int top, int right, int bottom)
    {
        points.insert(points.end(), {{left, top}, {right, top}, {right, bottom}, {left, bottom}});
        counts.push_back(4);
    }
};

// Forty teeth side by side, reaching left of column zero, each overlapping
// the next by one column: eighty crossings a row. Their pixels, and the
// columns where two overlap.
struct Teeth {
    Rings rings;
    QRegion pixels, overlaps;
    Teeth()
    {
        for (int i = 0; i < 40; ++i) {
            const int left = 3 * i - 20;
            rings.add(left, 4, left + 4, 20);
            pixels |= QRect(QPoint(left + 1, 5), QPoint(left + 4, 20));
            if (i > 0)
                overlaps |= QRect(QPoint(left + 1, 5), QPoint(left + 1, 20));
        }
    }
};

TEST(PolygonFill, SetsThePixelsOfTheRule)
{
    // Pixels whose centres lie inside, or on a right or bottom edge, in
    // device rows growing downwards. Worked by hand from the rule in
    // fw_polyfill.h: an edge crosses the rows below its upper end down to
    // its lower end, in the column one right of where it passes.
    struct Case {
        const char* what;
        Rings rings;
        bool winding;
        QRegion expected;
    };
    std::vector<Case> cases;
    {
        Rings r;
        r.add(2, 2, 6, 5);
        cases.push_back({"square", r, false, QRegion(QRect(QPoint(3, 3), QPoint(6, 5)))});
    }
    {
        Rings r;
        r.points = {{0, 0}, {4, 4}, {0, 4}};
        r.counts = {3};
        QRegion steps;
        for (int row = 1; row <= 4; ++row)
            steps |= QRect(QPoint(1, row), QPoint(row, row));
        cases.push_back({"triangle: its long edge is a right edge", r, false, steps});
    }
    {
        // Two squares overlapping in columns 5 .. 6, rows 3 .. 4, both
        // wound the same way: odd-even leaves the overlap out, non-zero
        // winding keeps it.
        Rings r;
        r.add(0, 0, 6, 4);
        r.add(4, 2, 10, 8);
        const QRegion both = QRegion(QRect(QPoint(1, 1), QPoint(6, 4))) |
                             QRegion(QRect(QPoint(5, 3), QPoint(10, 8)));
        const QRegion overlap(QRect(QPoint(5, 3), QPoint(6, 4)));
        cases.push_back({"overlap, odd-even", r, false, both - overlap});
        cases.push_back({"overlap, winding", r, true, both});
    }
    {
        // Forty teeth side by side cross each row eighty times: the rows are
        // filled by the winding summed per column rather than crossing to
        // crossing. Each tooth overlaps the next by one column.
        const Teeth t;
        const Rings& r = t.rings;
        const QRegion &teeth = t.pixels, &overlaps = t.overlaps;
        const QRegion image(0, 0, 40, 30);
        cases.push_back({"comb, odd-even", r, false, (teeth - overlaps) & image});
        cases.push_back({"comb, winding", r, true, teeth & image});
    }
    {
        Rings r;
        r.points = {{1, 1}, {8, 1}, {8, 1}};
        r.counts = {3};
        cases.push_back({"no area", r, true, QRegion()});
        Rings two;
        two.points = {{1, 1}, {8, 9}};
        two.counts = {2};
        cases.push_back({"a ring of two points", two, true, QRegion()});
    }
    const QRect image(0, 0, 40, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QRect& clip : {image, QRect(4, 3, 13, 9)}) {
            // Within a clip, the pixels of the clip alone.
            SCOPED_TRACE(clip == image ? "whole image" : "clipped");
            const QRegion expected = c.expected & clip;
            const auto direct = directPixels(clip, c.rings.points, c.rings.counts, c.winding);
            ASSERT_TRUE(direct);
            EXPECT_TRUE(samePixels(*direct, expected));
            const auto region = fw::polygonRegion(clip, c.rings.points, c.rings.counts, c.winding);
            ASSERT_TRUE(region);
            EXPECT_TRUE(samePixels(*region, expected));
        }
    }
}

TEST(PolygonFill, RefusesWhatItCannotTakeAndWritesNothing)
{
    constexpr int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    constexpr int beyondFar = fw::kFarFillReach + 1;
    struct Case {
        const char* what;
        std::vector<QPoint> points;
        std::vector<int> counts;
        bool regionTakes; // polygonRegion(), which reaches farther, takes it
    };
    const Case cases[] = {
        {"a corner beyond the far reach", {{-beyondFar, -3}, {50, 20}, {10, 90}}, {3}, true},
        {"counts asking for more points", {{1, 1}, {5, 1}, {5, 5}}, {4}, false},
        {"a negative count", {{1, 1}, {5, 1}, {5, 5}}, {-1}, false},
        {"a negative count after a ring", {{1, 1}, {5, 1}, {5, 5}}, {3, -1}, false},
        {"the smallest x", {{1, 1}, {lo, 5}, {20, 20}}, {3}, false},
        {"the smallest y", {{1, 1}, {5, lo}, {20, 20}}, {3}, false},
        {"the largest x", {{1, 1}, {hi, 5}, {20, 20}}, {3}, false},
        {"both extremes", {{1, 1}, {lo, hi}, {20, 20}}, {3}, false},
        {"beyond the region's reach", {{1, 1}, {fw::kRegionReach + 1, 5}, {20, 20}}, {3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool winding : {false, true}) {
            QImage image = whiteImage(30, 30);
            const QImage before = image;
            EXPECT_FALSE(
                fw::fillFarPolygons(image, image.rect(), c.points, c.counts, winding, kRed));
            EXPECT_EQ(image, before);
            EXPECT_EQ(fw::polygonRegion(image.rect(), c.points, c.counts, winding).has_value(),
                      c.regionTakes);
        }
    }
}

TEST(PolygonFill, EdgesTooSteepForTheImageFillOnlyWhereTheyCrossItsRows)
{
    // An edge running more columns per row than the 32-bit fixed-point slope
    // holds: the image fill refuses it where it crosses rows of the clip,
    // writing nothing; above them it changes nothing and the ring fills.
    // The region takes it either way.
    for (const int y : {10, -50}) {
        SCOPED_TRACE(y);
        QImage image = whiteImage(30, 30);
        const QImage before = image;
        const std::vector<QPoint> flat{{-20000, y}, {20000, y + 1}, {5, 25}};
        const int three = 3;
        const bool direct =
            fw::fillFarPolygons(image, image.rect(), flat, std::span(&three, 1), false, kRed);
        EXPECT_EQ(direct, y < 0);
        if (!direct) {
            EXPECT_EQ(image, before);
        }
        const auto region = fw::polygonRegion(image.rect(), flat, std::span(&three, 1), false);
        ASSERT_TRUE(region);
        EXPECT_GT(region->rectCount(), 0);
        if (direct) {
            EXPECT_TRUE((fw::pixelRegion(image, kRed) ^ *region).isEmpty());
        }
    }
}

TEST(PolygonFill, RegionHoldsTheDirectFillsPixels)
{
    // The region of random rings, some corners far off: the pixels the
    // direct fill sets, both fill modes, over the image or a part of it.
    std::mt19937 random(47);
    std::uniform_int_distribution<int> nearby(-10, 60), corners(3, 12), pick(0, 3), rings(1, 3);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const int reach = round % 3 == 0 ? fw::kFarFillReach : 40000;
        std::uniform_int_distribution<int> far(-reach, reach);
        std::vector<QPoint> pts;
        std::vector<int> counts;
        for (int r = rings(random); r > 0; --r) {
            counts.push_back(corners(random));
            for (int i = counts.back(); i > 0; --i)
                pts.emplace_back(pick(random) ? nearby(random) : far(random),
                                 pick(random) ? nearby(random) : far(random));
        }
        const bool winding = round % 2;
        const QRect clip = round % 4 == 1 ? QRect(6, 3, 31, 29) : QRect(0, 0, 50, 40);
        QImage image = whiteImage(50, 40);
        if (!fw::fillFarPolygons(image, clip, pts, counts, winding, kRed))
            continue; // an edge too steep for the direct fill
        QRegion filled;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == kRed)
                    filled |= QRect(x, y, 1, 1);
        const auto region = fw::polygonRegion(clip, pts, counts, winding);
        ASSERT_TRUE(region);
        // The same pixels, and rectangles the region's own operations take.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(region->contains(QPoint(x, y)), filled.contains(QPoint(x, y)))
                    << x << ", " << y;
        ASSERT_TRUE((*region ^ filled).isEmpty());
        ASSERT_TRUE((fw::pixelRegion(image, kRed) ^ filled).isEmpty());
        ASSERT_EQ(region->boundingRect(), filled.boundingRect());
    }
}

TEST(PolygonFill, APagesLongRunsSetThePixelsOfTheRegion)
{
    // On an image of a page's size, whose long runs are written past the
    // caches: rings of a few corners across it (runs of thousands of
    // pixels, and short ones at their tips), both fill modes, over the
    // image or a part of it starting at an odd column. The pixels the
    // region holds are set in the colour, every other one left white.
    const QSize size(2200, 2100);
    std::mt19937 random(85);
    std::uniform_int_distribution<int> x(-300, size.width() + 300), y(-300, size.height() + 300);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        std::vector<QPoint> pts;
        const int count = 3 + round;
        for (int i = 0; i < count; ++i)
            pts.emplace_back(x(random), y(random));
        const int counts[] = {count};
        const bool winding = round % 2;
        const QRect clip = round % 3 == 2 ? QRect(7, 5, 2101, 2001) : QRect(QPoint(), size);
        QImage image = whiteImage(size.width(), size.height());
        ASSERT_TRUE(fw::fillFarPolygons(image, clip, pts, counts, winding, kRed));
        const auto region = fw::polygonRegion(clip, pts, counts, winding);
        ASSERT_TRUE(region);
        EXPECT_GT(region->boundingRect().width(), 1000);
        EXPECT_TRUE(samePixels(fw::pixelRegion(image, kRed), *region));
        EXPECT_TRUE(
            samePixels(fw::pixelRegion(image, 0xFFFFFFFFu), QRegion(image.rect()) - *region));
    }
}

TEST(PolygonFill, RegionTakesAnyReachAndSlope)
{
    // Corners at 2^29 and an edge running 2^30 columns in one row, which
    // the direct fill leaves to the painter: the rows from the one that
    // edge crosses down are inside, the rows above it outside.
    constexpr int far = 1 << 29;
    const std::vector<QPoint> ring{{-far, 10}, {far, 11}, {far, far}, {-far, far}};
    const int four = 4, three = 3;
    const auto region = fw::polygonRegion(QRect(0, 0, 30, 30), ring, std::span(&four, 1), false);
    ASSERT_TRUE(region);
    EXPECT_EQ(*region, QRegion(0, 11, 30, 19));
    // A ring wholly below the rows: empty.
    const std::vector<QPoint> below{{0, 40}, {far, 40}, {0, far}};
    EXPECT_EQ(fw::polygonRegion(QRect(0, 0, 30, 30), below, std::span(&three, 1), true), QRegion());
}

TEST(PolygonFill, RowsOfManyCrossingsCostTheirCrossingsLeftOfZeroToo)
{
    // Forty overlapping teeth (eighty crossings a row) reaching left of
    // column zero, as the work area of a clip does: alone, their rows are
    // counted over their columns a band at a time; beside a bar far wider
    // than them they are sorted instead, as the columns of every row
    // (those of the bar too) would cost more. Either way the pixels are
    // those of the rule and the work follows the crossings.
    const Teeth t;
    const Rings& teethRings = t.rings;
    const QRegion &teeth = t.pixels, &overlaps = t.overlaps;
    Rings withBar = teethRings;
    withBar.add(-1900, 24, 1900, 28);
    const QRegion bar(QRect(QPoint(-1899, 25), QPoint(1900, 28)));
    struct Case {
        const char* what;
        const Rings& rings;
        QRegion more;
        long long moreCrossings;
    };
    const QRect area(-2000, 0, 4000, 30);
    for (const Case& c : {Case{"teeth alone", teethRings, QRegion(), 0},
                          Case{"teeth and a wide bar", withBar, bar, 2 * 4}})
        for (const bool winding : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.what << (winding ? ", winding" : ", odd-even"));
            const long long before = fw::drawingWork;
            const auto region = fw::polygonRegion(area, c.rings.points, c.rings.counts, winding);
            const long long work = fw::drawingWork - before;
            ASSERT_TRUE(region);
            EXPECT_TRUE(samePixels(*region, (winding ? teeth : teeth - overlaps) | c.more));
            // Each edge once a row it crosses and each row's crossings put
            // in order (by halving), the points and the region made; not
            // the area's columns on every row.
            const long long crossings = 80 * 16 + c.moreCrossings;
            EXPECT_LE(work, 16 * crossings + 8 * std::ssize(c.rings.points));
        }
}

TEST(PolygonFill, PixelRegionGathersOneColour)
{
    // Colours compared without their alpha; the region moved by the offset.
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(0xFF000000u);
    image.setPixel(1, 0, 0x00FF0000u);
    image.setPixel(2, 0, kRed);
    image.setPixel(2, 1, kRed);
    image.setPixel(5, 3, kRed);
    const QRegion expected = QRegion(11, 20, 2, 1) | QRegion(12, 21, 1, 1) | QRegion(15, 23, 1, 1);
    EXPECT_EQ(fw::pixelRegion(image, kRed, QPoint(10, 20)), expected);
    // Another format is read through a conversion.
    EXPECT_EQ(fw::pixelRegion(image.convertToFormat(QImage::Format_RGB888), kRed, QPoint(10, 20)),
              expected);
}

} // namespace
