// The pure geometry beneath the device context: the one-pixel line walk
// inside a box, one-pixel outlines walked as the painter strokes them,
// segments and rings cut to a box, the runs of a stroke cut
// to a box, and dash patterns laid along a run.
#include "platform/fw/fw_cut.h"
#include "platform/fw/fw_dashes.h"
#include "platform/fw/fw_linewalk.h"
#include "tests/platform/fw/dc_testing.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPoint>
#include <QPolygonF>
#include <QRect>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// The classic walk over the whole line, end pixel left out.
std::vector<QPoint> plainWalk(QPoint a, QPoint b)
{
    std::vector<QPoint> out;
    const int dx = std::abs(b.x() - a.x()), dy = std::abs(b.y() - a.y());
    const int sx = a.x() < b.x() ? 1 : -1, sy = a.y() < b.y() ? 1 : -1;
    int err = dx - dy, x = a.x(), y = a.y();
    for (int k = 0; k < std::max(dx, dy); ++k) {
        out.emplace_back(x, y);
        const int e2 = 2 * err;
        if (e2 >= -dy)
            err -= dy, x += sx;
        if (e2 <= dx)
            err += dx, y += sy;
    }
    return out;
}

std::vector<QPoint> walkedIn(QPoint a, QPoint b, const QRect& box)
{
    std::vector<QPoint> out;
    fw::forEachLinePixelIn(a, b, box, [&](int x, int y) { out.emplace_back(x, y); });
    return out;
}

std::vector<QPoint> plainIn(QPoint a, QPoint b, const QRect& box)
{
    std::vector<QPoint> out;
    for (const QPoint& p : plainWalk(a, b))
        if (box.contains(p))
            out.push_back(p);
    return out;
}

TEST(LineWalk, WithinABoxSetsThePixelsOfThePlainWalkThere)
{
    const QRect box(10, 20, 40, 30); // columns 10 .. 49, rows 20 .. 49
    struct Case {
        QPoint a, b;
    };
    // Both ends inside, on the box's edges and corners, one end out, both
    // out across the box or beside it, every octant, points and axis lines.
    const Case cases[] = {
        {{12, 22}, {40, 45}},    {{40, 45}, {12, 22}},  {{10, 20}, {49, 49}}, {{49, 49}, {10, 20}},
        {{10, 49}, {49, 20}},    {{30, 30}, {30, 30}},  {{30, 30}, {31, 30}}, {{30, 20}, {30, 49}},
        {{10, 35}, {49, 35}},    {{0, 0}, {60, 70}},    {{60, 70}, {0, 0}},   {{-5, 35}, {80, 36}},
        {{30, -100}, {31, 200}}, {{0, 60}, {60, 0}},    {{0, 0}, {9, 100}},   {{50, 20}, {80, 49}},
        {{25, 25}, {200, 27}},   {{25, 25}, {26, 300}}, {{49, 20}, {9, 19}},  {{9, 19}, {50, 50}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(walkedIn(c.a, c.b, box), plainIn(c.a, c.b, box))
            << c.a.x() << "," << c.a.y() << " to " << c.b.x() << "," << c.b.y();

    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        const int reach = round % 2 ? 70 : 400;
        std::uniform_int_distribution<int> coord(30 - reach, 30 + reach);
        const QPoint a(coord(random), coord(random)), b(coord(random), coord(random));
        ASSERT_EQ(walkedIn(a, b, box), plainIn(a, b, box))
            << a.x() << "," << a.y() << " to " << b.x() << "," << b.y();
    }
    // An empty box walks nothing.
    EXPECT_TRUE(walkedIn({0, 0}, {5, 5}, QRect()).empty());
}

// The pixels the painter's aliased one-pixel pen sets along path, in
// black on white.
QImage paintersStroke(const QPainterPath& path, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QPen pen(Qt::black, 1);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::SvgMiterJoin);
    painter.setPen(pen);
    painter.drawPath(path);
    return image;
}

// The pixels of path's one-pixel walk inside box, in order; passed counts
// the steps it hands on outside box.
std::vector<QPoint> walkedOutline(const QPainterPath& path, const QRect& box,
                                  std::int64_t* passed = nullptr)
{
    std::vector<QPoint> out;
    fw::PainterLineWalk::forEachSubpath(path, [&](int first, int end) {
        fw::PainterLineWalk::walkSubpath(
            path, first, end, true, box, [&](int x, int y) { out.emplace_back(x, y); },
            [&](std::int64_t steps) {
                if (passed)
                    *passed += steps;
            });
    });
    return out;
}

// Where path's walk differs from the painter's stroke of it, on a white
// surface of size ("" where it does not but to close the painter's gaps).
std::string unlikeThePainter(const QPainterPath& path, QSize size)
{
    QImage walked(size, QImage::Format_RGB32);
    walked.fill(Qt::white);
    for (const QPoint& p : walkedOutline(path, QRect(QPoint(), size)))
        walked.setPixel(p, qRgb(0, 0, 0));
    return dctest::unlikeThePaintersOutline(walked, paintersStroke(path, size));
}

TEST(PainterLineWalk, SmallEllipsesInkThePaintersPixels)
{
    // Boxes of 1 x 1 to 16 x 16 pixels, their corners on pixel corners and
    // half a pixel beside them either way (a box of w pixels runs through
    // the centres of its first and last pixel, as the context's ellipses
    // do): a circle under two pixels across sets pixels as the painter's
    // does, none vanishes, none gets a pixel of its own beside it.
    for (const double dx : {0.0, 0.5})
        for (const double dy : {0.0, 0.5})
            for (int w = 1; w <= 16; ++w)
                for (int h = 1; h <= 16; ++h) {
                    QPainterPath path;
                    path.addEllipse(QRectF(4.5 + dx, 4.5 + dy, w - 1, h - 1));
                    EXPECT_EQ(unlikeThePainter(path, QSize(w + 10, h + 10)), "")
                        << w << " x " << h << " at +" << dx << ", +" << dy;
                }
}

TEST(PainterLineWalk, OutlinesInkThePaintersPixelsWhereverTheyAreCut)
{
    // Random ellipses, pies, chords, arcs, rounded rectangles and Bezier
    // runs from under a pixel to a hundred across, at eighths of a pixel,
    // on the surface (the painter cuts a line reaching beyond it, which
    // moves a pixel or two there): the painter's pixels (open ones with
    // square ends). Walked
    // within a smaller box, the walk sets the same pixels there, in the
    // same order, and hands on every other step, so that dashes counted
    // along it fall alike.
    std::mt19937 random(11);
    const QSize size(160, 120);
    const QRect inner(30, 20, 70, 50);
    const auto coord = [&](int most) { return int(random() % unsigned(8 * most)) / 8.0; };
    for (int i = 0; i < 600; ++i) {
        const double w = coord(i % 3 ? 100 : 8), h = coord(i % 3 ? 80 : 8);
        const QRectF box(3 + coord(150 - int(w)), 3 + coord(110 - int(h)), w, h);
        const double a1 = random() % 360, sweep = 1 + random() % 359;
        QPainterPath path;
        switch (i % 6) {
        case 0: path.addEllipse(box); break;
        case 1:
            path.moveTo(box.center());
            path.arcTo(box, a1, sweep);
            path.closeSubpath();
            break;
        case 2:
        case 3:
            path.arcMoveTo(box, a1);
            path.arcTo(box, a1, sweep);
            if (i % 6 == 2)
                path.closeSubpath();
            break;
        case 4: path.addRoundedRect(box, coord(30), coord(30)); break;
        default:
            path.moveTo(box.topLeft());
            path.cubicTo(box.topRight(), box.bottomLeft(), box.bottomRight());
            path.cubicTo(box.center(), box.topLeft(), QPointF(3 + coord(150), 3 + coord(110)));
        }
        SCOPED_TRACE(testing::Message() << "figure " << i);
        EXPECT_EQ(unlikeThePainter(path, size), "");
        const std::vector<QPoint> whole = walkedOutline(path, QRect(QPoint(), size));
        std::int64_t passed = 0;
        const std::vector<QPoint> within = walkedOutline(path, inner, &passed);
        std::vector<QPoint> expected;
        std::copy_if(whole.begin(), whole.end(), std::back_inserter(expected),
                     [&](const QPoint& p) { return inner.contains(p); });
        EXPECT_EQ(within, expected);
        std::int64_t passedNone = 0;
        const std::vector<QPoint> all =
            walkedOutline(path, QRect(-500, -500, 1000, 1000), &passedNone);
        EXPECT_EQ(passedNone, 0);
        EXPECT_EQ(std::int64_t(within.size()) + passed, std::int64_t(all.size()));
    }
}

// How often ring winds round p (p on no edge).
int windingAt(const QPolygonF& ring, QPointF p)
{
    int winding = 0;
    for (qsizetype i = 0; i < ring.size(); ++i) {
        const QPointF a = ring[i], b = ring[(i + 1) % ring.size()];
        const double side = (b.x() - a.x()) * (p.y() - a.y()) - (p.x() - a.x()) * (b.y() - a.y());
        if (a.y() <= p.y() && b.y() > p.y() && side > 0)
            ++winding;
        else if (a.y() > p.y() && b.y() <= p.y() && side < 0)
            --winding;
    }
    return winding;
}

// A ring of 3 to 11 random corners from -150 to 250 each way, crossing
// itself as it comes; every fifth round one round (-300, -300)-(400, 400).
QPolygonF randomRing(std::mt19937& random, int round)
{
    if (round % 5 == 0)
        return QPolygonF({{-300, -300}, {400, -300}, {400, 400}, {-300, 400}});
    std::uniform_real_distribution<double> coord(-150.0, 250.0);
    QPolygonF ring;
    const int corners = 3 + round % 9;
    for (int i = 0; i < corners; ++i)
        ring << QPointF(coord(random), coord(random));
    return ring;
}

TEST(CutRing, PointsInsideTheBoxAreWoundRoundAsByTheWholeRing)
{
    // Rings crossing the box, round it, inside it and beside it, drawn
    // either way round and crossing themselves: inside the box the cut ring
    // winds round every point as often as the whole ring, so both fill
    // rules (non-zero and odd count) fill the same there.
    const QRectF box(0.0, 0.0, 100.0, 80.0);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> inside(0.0, 1.0);
    for (int round = 0; round < 400; ++round) {
        const QPolygonF ring = randomRing(random, round);
        const QPolygonF cut = fw::cutRing(ring, box);
        for (const QPointF& p : cut)
            ASSERT_TRUE(box.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(p));
        for (int k = 0; k < 200; ++k) {
            const QPointF p(box.left() + inside(random) * box.width(),
                            box.top() + inside(random) * box.height());
            const int whole = windingAt(ring, p), part = windingAt(cut, p);
            ASSERT_EQ(part, whole) << "round " << round;
            ASSERT_EQ(part % 2 != 0, whole % 2 != 0) << "round " << round;
        }
    }
}

TEST(CutRingByConvex, PointsInsideThePolygonAreWoundRoundAsByTheWholeRing)
{
    // Rings crossing a convex polygon (a turned rectangle or a many-sided
    // one, either way round), round it, inside it and beside it, crossing
    // themselves: inside the polygon the cut ring winds round every point
    // as often as the whole ring; outside it there is nothing of it.
    std::mt19937 random(12);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int round = 0; round < 400; ++round) {
        const int sides = round % 3 == 0 ? 4 : 3 + round % 7;
        const double turn = unit(random) * 6.283, reach = 40.0 + 80.0 * unit(random);
        QPolygonF convex;
        for (int i = 0; i < sides; ++i) {
            const double a = turn + 6.283 * i / sides;
            convex << QPointF(50.0 + reach * std::cos(a), 40.0 + reach * std::sin(a));
        }
        if (round % 2)
            std::reverse(convex.begin(), convex.end());
        const QPolygonF ring = randomRing(random, round);
        const QPolygonF cut = fw::cutRingByConvex(ring, convex);
        for (int k = 0; k < 300; ++k) {
            const QPointF p(50.0 + (2.0 * unit(random) - 1.0) * reach,
                            40.0 + (2.0 * unit(random) - 1.0) * reach);
            const bool inside = convex.containsPoint(p, Qt::OddEvenFill);
            const int whole = windingAt(ring, p), part = windingAt(cut, p);
            ASSERT_EQ(part, inside ? whole : 0) << "round " << round;
        }
    }
    // A polygon enclosing no area keeps nothing.
    EXPECT_TRUE(fw::cutRingByConvex(QPolygonF({{0, 0}, {10, 0}, {0, 10}}),
                                    QPolygonF({{0, 0}, {5, 5}, {10, 10}}))
                    .isEmpty());
}

// The edges of the rings along each side of the convex polygon, as
// stretches from the side's start: those running forward and those
// running back.
struct AlongTheSides {
    std::vector<std::vector<std::pair<double, double>>> forward, back;
};

AlongTheSides alongTheSides(const QList<QPolygonF>& rings, const QPolygonF& convex)
{
    AlongTheSides edges;
    for (qsizetype i = 0; i < convex.size(); ++i) {
        const QPointF a = convex[i], d = convex[(i + 1) % convex.size()] - a;
        const double length = std::hypot(d.x(), d.y());
        const auto off = [&](QPointF p) {
            return std::abs(d.x() * (p.y() - a.y()) - d.y() * (p.x() - a.x())) / length;
        };
        const auto along = [&](QPointF p) {
            return (d.x() * (p.x() - a.x()) + d.y() * (p.y() - a.y())) / length;
        };
        auto& forward = edges.forward.emplace_back();
        auto& back = edges.back.emplace_back();
        for (const QPolygonF& ring : rings)
            for (qsizetype k = 0; k < ring.size(); ++k) {
                const QPointF p = ring[k], q = ring[(k + 1) % ring.size()];
                if (p == q || off(p) > 1e-6 || off(q) > 1e-6)
                    continue;
                const double u = along(p), v = along(q);
                (u < v ? forward : back).emplace_back(std::min(u, v), std::max(u, v));
            }
    }
    return edges;
}

// Whether two edges of the rings run along one side of the convex polygon
// over the same stretch, one each way: a seam, enclosing nothing, that a
// reader inks all the same.
bool seamAlongASide(const QList<QPolygonF>& rings, const QPolygonF& convex)
{
    const AlongTheSides edges = alongTheSides(rings, convex);
    for (std::size_t i = 0; i < edges.forward.size(); ++i)
        for (const auto& [f0, f1] : edges.forward[i])
            for (const auto& [b0, b1] : edges.back[i])
                if (std::min(f1, b1) - std::max(f0, b0) > 1e-6)
                    return true;
    return false;
}

TEST(CutRingsByConvex, RandomRingsAreWoundRoundAsByTheWholeRingsWithoutSeams)
{
    // One to three random rings crossing themselves and one another, cut
    // together by random convex polygons; every other round the rings'
    // corners and the polygon's (a rectangle, a triangle) lie on a coarse
    // grid, so that corners fall on the sides and edges run along them,
    // and crossings of different rings with a side coincide.
    std::mt19937 random(13);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> grid(-5, 15);
    for (int round = 0; round < 400; ++round) {
        const bool onGrid = round % 2 == 1;
        QPolygonF convex;
        if (onGrid) {
            convex = round % 4 == 1 ? QPolygonF({{0, 0}, {100, 0}, {100, 80}, {0, 80}})
                                    : QPolygonF({{0, 0}, {100, 20}, {30, 100}});
        } else {
            const int sides = 3 + round % 6;
            const double turn = unit(random) * 6.283, reach = 40.0 + 80.0 * unit(random);
            for (int i = 0; i < sides; ++i) {
                const double a = turn + 6.283 * i / sides;
                convex << QPointF(50.0 + reach * std::cos(a), 40.0 + reach * std::sin(a));
            }
        }
        if (round % 3 == 0)
            std::reverse(convex.begin(), convex.end());
        QList<QPolygonF> rings;
        for (int r = 0; r <= round % 3; ++r) {
            if (!onGrid) {
                rings << randomRing(random, round + r);
                continue;
            }
            QPolygonF ring;
            for (int i = 0, corners = 3 + (round + r) % 7; i < corners; ++i)
                ring << QPointF(10 * grid(random), 10 * grid(random));
            rings << ring;
        }
        const Qt::FillRule rule = round % 4 < 2 ? Qt::WindingFill : Qt::OddEvenFill;
        const QList<QPolygonF> cut = fw::cutRingsByConvex(rings, rule, convex).toSubpathPolygons();
        ASSERT_FALSE(seamAlongASide(cut, convex)) << "round " << round;
        const QRectF box = convex.boundingRect().adjusted(-20, -20, 20, 20);
        for (int k = 0; k < 300; ++k) {
            const QPointF p(box.left() + unit(random) * box.width(),
                            box.top() + unit(random) * box.height());
            int whole = 0, part = 0;
            for (const QPolygonF& ring : rings)
                whole += windingAt(ring, p);
            for (const QPolygonF& ring : cut)
                part += windingAt(ring, p);
            const bool inside = convex.containsPoint(p, Qt::OddEvenFill);
            ASSERT_EQ(part, inside ? whole : 0) << "round " << round;
        }
    }
}

// How near p the nearest edge of the rings passes.
double nearestEdge(const QList<QPolygonF>& rings, QPointF p)
{
    double nearest = INFINITY;
    for (const QPolygonF& ring : rings)
        for (qsizetype k = 0; k < ring.size(); ++k) {
            const QPointF a = ring[k], d = ring[(k + 1) % ring.size()] - a;
            const double t =
                std::clamp(QPointF::dotProduct(p - a, d) / QPointF::dotProduct(d, d), 0.0, 1.0);
            nearest = std::min(nearest, QLineF(p, a + t * d).length());
        }
    return nearest;
}

// The pixels a path fills (no antialiasing), black on white.
QImage filled(const QPainterPath& path)
{
    QImage image(120, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillPath(path, Qt::black);
    return image;
}

TEST(CutRingsByConvex, FillTheIntersectionWithoutSeams)
{
    // Rings inside, beside, round and across a convex polygon, a hole
    // reaching beyond it, a ring and its reverse, a star of which every
    // edge crosses every other: cut together, they wind round each point
    // inside the polygon as the whole rings do and round none outside it,
    // fill what the exact intersection fills by either rule, and leave no
    // seam along the polygon's sides.
    const auto square = [](double x0, double y0, double x1, double y1) {
        return QPolygonF({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    };
    const auto reversed = [](QPolygonF ring) {
        std::reverse(ring.begin(), ring.end());
        return ring;
    };
    // The ring with a corner a third of the way along each edge.
    const auto broken = [](const QPolygonF& ring) {
        QPolygonF more;
        for (qsizetype i = 0; i < ring.size(); ++i)
            more << ring[i] << ring[i] + (ring[(i + 1) % ring.size()] - ring[i]) / 3;
        return more;
    };
    const QPolygonF leaning({{31.3, -20.1}, {61.7, -15.4}, {58.2, 50.9}, {27.9, 47.3}});
    QPolygonF star;
    for (int i = 0; i < 31; ++i) {
        const double a = 2 * M_PI * (i * 15 % 31) / 31;
        star << QPointF(52 + 57 * std::cos(a), 47 + 57 * std::sin(a));
    }
    QPolygonF twice = square(-10, -10, 110, 110);
    twice << twice;
    struct Case {
        const char* name;
        QList<QPolygonF> rings;
        bool alongNoSide = false; // nothing of it left along the sides
    };
    const Case cases[] = {
        {"inside", {square(40, 35, 50, 45)}},
        {"beside", {square(93, 85, 99, 97)}, true},
        {"round it", {square(-10, -10, 110, 110)}},
        {"round it twice", {twice}},
        {"across a side", {square(50, -20, 70, 50)}},
        {"a hole across a side", {square(20, -30, 80, 60), reversed(square(35, -15, 65, 45))}},
        {"a ring and its reverse, its edges broken", {leaning, reversed(broken(leaning))}, true},
        {"a star crossing itself", {star}},
    };
    QPolygonF pentagon;
    for (int i = 0; i < 5; ++i) {
        const double a = 0.3 + 2 * M_PI * i / 5;
        pentagon << QPointF(50.2 + 40.7 * std::cos(a), 50.1 + 40.7 * std::sin(a));
    }
    const QPolygonF triangle({{12.3, 8.7}, {88.1, 20.4}, {35.6, 91.2}});
    const QPolygonF convexes[] = {triangle, reversed(triangle), reversed(pentagon)};
    for (const Case& c : cases)
        for (const QPolygonF& convex : convexes)
            for (const Qt::FillRule rule : {Qt::OddEvenFill, Qt::WindingFill}) {
                SCOPED_TRACE(std::string(c.name) + (rule == Qt::WindingFill ? ", winding" : "") +
                             ", polygon of " + std::to_string(convex.size()) + " corners" +
                             (convex == triangle ? "" : " the other way round"));
                const QPainterPath cut = fw::cutRingsByConvex(c.rings, rule, convex);
                EXPECT_EQ(cut.fillRule(), rule);
                const QList<QPolygonF> cutRings = cut.toSubpathPolygons();
                EXPECT_FALSE(seamAlongASide(cutRings, convex));
                if (c.alongNoSide) {
                    const AlongTheSides left = alongTheSides(cutRings, convex);
                    for (std::size_t i = 0; i < left.forward.size(); ++i)
                        EXPECT_TRUE(left.forward[i].empty() && left.back[i].empty());
                }
                for (int y = 0; y < 120; ++y)
                    for (int x = 0; x < 120; ++x) {
                        const QPointF p(x + 0.37, y + 0.61);
                        int whole = 0, part = 0;
                        for (const QPolygonF& ring : c.rings)
                            whole += windingAt(ring, p);
                        for (const QPolygonF& ring : cutRings)
                            part += windingAt(ring, p);
                        const bool inside = convex.containsPoint(p, Qt::OddEvenFill);
                        ASSERT_EQ(part, inside ? whole : 0) << x << ", " << y;
                    }
                QPainterPath rings, polygon;
                rings.setFillRule(rule);
                for (const QPolygonF& ring : c.rings) {
                    rings.addPolygon(ring);
                    rings.closeSubpath();
                }
                polygon.addPolygon(convex);
                polygon.closeSubpath();
                // Alike but where a pixel's centre lies within the painter's
                // rounding of an edge (the star's edges crowd round its middle).
                const QImage mine = filled(cut), exact = filled(rings.intersected(polygon));
                for (int y = 0; y < mine.height(); ++y)
                    for (int x = 0; x < mine.width(); ++x)
                        if (mine.pixel(x, y) != exact.pixel(x, y)) {
                            EXPECT_LT(nearestEdge(c.rings + QList<QPolygonF>{convex},
                                                  QPointF(x + 0.5, y + 0.5)),
                                      0.05)
                                << x << ", " << y;
                        }
            }
    // The hole cut ring by ring leaves a seam where it reaches beyond the
    // side.
    const QList<QPolygonF> hole = cases[5].rings;
    EXPECT_TRUE(seamAlongASide(
        {fw::cutRingByConvex(hole[0], triangle), fw::cutRingByConvex(hole[1], triangle)},
        triangle));
}

TEST(ClipSegment, CutEndsLieOnTheSegmentAndInTheBox)
{
    const QRectF box(0.0, 0.0, 10.0, 10.0);
    struct Case {
        QPointF a, b;
        bool meets;
        double t0, t1;
    };
    const Case cases[] = {
        {{2, 2}, {8, 8}, true, 0.0, 1.0},     {{-10, 5}, {20, 5}, true, 1.0 / 3, 2.0 / 3},
        {{5, 20}, {5, -20}, true, 0.25, 0.5}, {{-5, -5}, {-1, 20}, false, 0, 0},
        {{11, 0}, {20, 10}, false, 0, 0},     {{-5, 5}, {5, 15}, true, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        double t0 = -1, t1 = -1;
        const bool meets = fw::clipSegment(c.a.x(), c.a.y(), c.b.x(), c.b.y(), box, t0, t1);
        ASSERT_EQ(meets, c.meets);
        if (meets) {
            EXPECT_NEAR(t0, c.t0, 1e-12);
            EXPECT_NEAR(t1, c.t1, 1e-12);
        }
    }
}

// Where p lies along the polyline, for each segment it lies on.
std::vector<double> positionsOf(const QPolygonF& line, bool closed, QPointF p)
{
    std::vector<double> out;
    double along = 0.0;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < (closed ? n : n - 1); ++i) {
        const QPointF a = line[i], b = line[(i + 1) % n];
        const double length = QLineF(a, b).length();
        const double t = QLineF(a, p).length();
        if (std::abs(t + QLineF(p, b).length() - length) < 1e-6)
            out.push_back(along + t);
        along += length;
    }
    return out;
}

TEST(StrokeRuns, EachRunStartsAsFarAlongAsItsArcLength)
{
    // Open polylines and closed dashed ones reaching in and out of the box:
    // each run's offset is the arc length of the polyline up to the run's
    // first point, runs follow one another along the polyline, and each
    // run is the polyline between its ends (its length the arc between).
    const QRectF box(0.0, 0.0, 100.0, 100.0);
    std::mt19937 random(23);
    std::uniform_real_distribution<double> coord(-200.0, 300.0);
    for (int round = 0; round < 500; ++round) {
        const bool closed = round % 2 == 1;
        QPolygonF line;
        for (int i = 0; i < 2 + round % 7; ++i)
            line << QPointF(coord(random), coord(random));
        const auto runs = fw::strokeRuns(line, closed, true, box);
        double previousEnd = -1e-9;
        for (const fw::StrokeRun& run : runs) {
            ASSERT_FALSE(run.points.isEmpty());
            const auto at = positionsOf(line, closed, run.points.front());
            bool found = false;
            for (double s : at)
                found = found || std::abs(s - run.offset) < 1e-6;
            ASSERT_TRUE(found) << "round " << round << " offset " << run.offset;
            ASSERT_GE(run.offset, previousEnd - 1e-6) << "round " << round;
            double length = 0.0;
            for (qsizetype i = 1; i < run.points.size(); ++i)
                length += QLineF(run.points[i - 1], run.points[i]).length();
            bool endFound = false;
            for (double s : positionsOf(line, closed, run.points.back()))
                endFound = endFound || std::abs(s - (run.offset + length)) < 1e-6;
            ASSERT_TRUE(endFound) << "round " << round;
            previousEnd = run.offset + length;
        }
    }
}

TEST(DashRuler, DashesFollowThePatternAcrossPeriodsAndPhases)
{
    // Patterns of one or several dashes, zero-length dashes (dots of flat
    // ends), phases before the period, inside it, past it and whole periods
    // of it: dash n starts where the pattern puts it, ends its length later,
    // and at() finds it from any point from its start up to the next dash.
    struct Case {
        QList<qreal> pattern;
        double phase;
    };
    const Case cases[] = {
        {{18, 6}, 0.0},      {{18, 6}, 5.5},         {{18, 6}, -7.5},
        {{18, 6}, 24.0},     {{18, 6}, -48.0},       {{18, 6}, 100.25},
        {{9, 6, 3, 6}, 0.0}, {{9, 6, 3, 6}, 13.5},   {{9, 6, 3, 6}, -1.0},
        {{0, 4}, 2.0},       {{0, 4, 2, 2}, -3.0},   {{3, 3, 3, 3, 3, 3}, 17.0},
        {{1, 1}, -0.5},      {{0.5, 0.25}, -1000.0},
    };
    for (const Case& c : cases) {
        const fw::DashRuler ruler(c.pattern, c.phase);
        ASSERT_TRUE(ruler.valid());
        double period = 0.0;
        for (qreal d : c.pattern)
            period += d;
        const long long count = c.pattern.size() / 2;
        // Dash 0 is the first of the period the run starts in.
        const double phase = std::fmod(std::fmod(c.phase, period) + period, period);
        EXPECT_DOUBLE_EQ(ruler.start(0), -phase);
        for (long long n = -3 * count - 1; n <= 3 * count + 1; ++n) {
            const long long e = ((n % count) + count) % count;
            EXPECT_DOUBLE_EQ(ruler.end(n) - ruler.start(n), c.pattern[qsizetype(2 * e)]);
            EXPECT_DOUBLE_EQ(ruler.start(n + count) - ruler.start(n), period);
            EXPECT_LE(ruler.end(n), ruler.start(n + 1));
            EXPECT_EQ(ruler.at(ruler.start(n)), n) << "phase " << c.phase << " n " << n;
            const double middle = (ruler.start(n) + ruler.start(n + 1)) / 2.0;
            EXPECT_EQ(ruler.at(middle), n) << "phase " << c.phase << " n " << n;
        }
    }
}

TEST(DashRuler, SlicesInkThePatternsShareAlongTheStroke)
{
    // Patterns finer than a pixel (and one of a pixel and more with a gap
    // under a pixel) laid in slices, a run starting at several places
    // along the stroke: each slice is a pixel long or left blank (ending
    // before it starts), and the slices inked from the stroke's start up
    // to any whole pixel are the pattern's ink there rounded: its share.
    struct Case {
        QList<qreal> pattern;
        double offset;
    };
    const Case cases[] = {
        {{1e-4, 2e-4}, 0.0},          {{1e-4, 2e-4}, 17.25},     {{1.0 / 3, 2.0 / 3}, 3.5},
        {{1e-6, 0.3, 0.5, 0.1}, 0.0}, {{0.0, 3e-4}, 2.0},        {{3e-4, 0.0}, 0.75},
        {{10.0, 0.3}, 5.0},           {{2.0 / 3, 4.0 / 3}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        double period = 0.0, ink = 0.0;
        for (qsizetype i = 0; i < c.pattern.size(); ++i) {
            period += c.pattern[i];
            ink += i % 2 == 0 ? c.pattern[i] : 0.0;
        }
        const fw::DashRuler ruler(c.pattern, c.offset, true);
        ASSERT_TRUE(ruler.valid());
        // Slice n holds the points from first + n to first + n + 1 along
        // the stroke.
        const double first = std::floor(c.offset);
        double inked = 0.0;
        for (long long n = 0; n < 3000; ++n) {
            const double start = ruler.start(n), end = ruler.end(n);
            EXPECT_DOUBLE_EQ(start, first + double(n) - c.offset);
            EXPECT_EQ(ruler.at(start + 0.5), n);
            ASSERT_TRUE(end == start + 1.0 || end < start);
            inked += end > start ? 1.0 : 0.0;
            // The pattern's ink over these slices, rounded, is within a
            // period's ink of their share of it.
            EXPECT_LE(std::abs(inked - double(n + 1) * ink / period), 2.0) << n;
        }
        EXPECT_NEAR(inked / 3000.0, ink / period, 1.0 / 3000.0);
    }
}

TEST(DashesNear, HandsOnOnlyTheDashesOnTheRun)
{
    // A run 100 pixels long holding whole periods: the dash beginning at
    // its end is not on it, nor is one ending at its start; dashes of no
    // length within it are dots, unless the ends are flat.
    struct Case {
        const char* name;
        QList<qreal> pattern;
        double phase;
        bool flat;
        std::vector<std::pair<double, double>> pieces;
    };
    const Case cases[] = {
        {"dashes", {10, 10}, 0, false, {{0, 10}, {20, 30}, {40, 50}, {60, 70}, {80, 90}}},
        {"a dash ending at the start",
         {10, 10},
         10,
         false,
         {{10, 20}, {30, 40}, {50, 60}, {70, 80}, {90, 100}}},
        {"dots of no length", {0, 20}, 0, false, {{0, 0}, {20, 20}, {40, 40}, {60, 60}, {80, 80}}},
        {"dots of no length, flat", {0, 20}, 0, true, {}},
    };
    fw::StrokeRun stroke;
    stroke.points = {{0.5, 10.5}, {100.5, 10.5}};
    const fw::RunLayout run(stroke);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<double, double>> pieces;
        fw::dashesNear(run, fw::DashRuler(c.pattern, c.phase), QRectF(0, 0, 101, 21), 2.0, 2.0,
                       c.flat,
                       [&](double from, double to, std::size_t) { pieces.emplace_back(from, to); });
        EXPECT_EQ(pieces, c.pieces);
    }
}

TEST(DashesNear, HandsOnTheDashesThatCanShowAndFewOthers)
{
    // Long runs across a tall surface and a band of rows of it, as a page
    // is marked a band at a time. Every dash whose stretch comes within
    // reach of the band lies in a piece handed on, told its segment; the
    // dashes handed on that cannot show are at most the nearest one before
    // and after those on each segment and the ones holding corners, however
    // far the run goes on beside the band.
    struct Case {
        const char* name;
        QPolygonF points;
        QRectF band;
    };
    const Case cases[] = {
        {"diagonal through a band", {{0, 0}, {4000, 3000}}, {0, 1000, 4000, 1000}},
        {"shallow through a band", {{0, 950}, {4000, 1050}}, {0, 1000, 4000, 30}},
        {"vertical through a band", {{2000.5, -100}, {2000.5, 3100}}, {0, 1000, 4000, 1000}},
        {"along a band's edge", {{-50, 999.5}, {4050, 999.5}}, {0, 1000, 4000, 1000}},
        {"zig-zag across the page",
         {{0, 0}, {4000, 377}, {0, 754}, {4000, 131}, {0, 2999}},
         {0, 1000, 4000, 1000}},
        {"beside a band", {{0, 0}, {4000, 10}}, {0, 1000, 4000, 1000}},
    };
    const QList<qreal> pattern{3, 6};
    const double halfWidth = 3.5, joinReach = 4.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fw::StrokeRun stroke;
        stroke.points = c.points;
        const fw::RunLayout run(stroke);
        const fw::DashRuler ruler(pattern, 1.25);
        struct Piece {
            double from, to;
        };
        std::vector<Piece> pieces;
        fw::dashesNear(run, ruler, c.band, halfWidth, joinReach, false,
                       [&](double from, double to, std::size_t segment) {
                           EXPECT_EQ(segment, run.segmentOf(from));
                           pieces.push_back({from, to});
                       });
        // Each dash by brute force: its stretch as points a step apart.
        const QRectF reach = c.band.adjusted(-halfWidth, -halfWidth, halfWidth, halfWidth);
        long long shows = 0;
        for (long long n = ruler.at(0.0); ruler.start(n) <= run.total(); ++n) {
            const double a = std::max(ruler.start(n), 0.0), b = std::min(ruler.end(n), run.total());
            if (b < a)
                continue;
            bool near = false;
            for (double s = a; s <= b && !near; s += 0.25)
                near = reach.contains(run.pointAt(run.segmentOf(s), s));
            if (!near)
                continue;
            ++shows;
            const bool handed = std::any_of(pieces.begin(), pieces.end(), [&](const Piece& p) {
                return p.from <= a && b <= p.to;
            });
            EXPECT_TRUE(handed) << "dash " << n << " from " << a;
        }
        const long long corners = c.points.size() - 2;
        EXPECT_LE(static_cast<long long>(pieces.size()),
                  shows + 2 * static_cast<long long>(run.segments()) + corners);
    }
}

} // namespace
