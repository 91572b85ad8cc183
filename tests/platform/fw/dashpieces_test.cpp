// The convex pieces of single dashes: a dash on a segment takes the pieces
// of the two-point stroke, its caps flattened alike wherever it lies, and
// pieces cut to an area fill the same pixels there as whole ones.
#include "platform/fw/fw_dashpieces.h"
#include "platform/fw/fw_dc.h"
#include "platform/fw/fw_polyfill.h"

#include <gtest/gtest.h>

#include <QLineF>
#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <set>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Pieces = std::vector<std::vector<QPointF>>;

Pieces dashPieces(QPointF a, QPointF b, QPointF along, const fw::PenShape& pen, const QRectF& near)
{
    Pieces out;
    fw::strokeDash(a, b, along, pen, near, [&](std::span<const QPointF> piece) {
        out.emplace_back(piece.begin(), piece.end());
    });
    return out;
}

Pieces strokedPieces(std::span<const QPointF> points, bool closed, const fw::PenShape& pen,
                     QPointF along, const QRectF& near, const fw::RepeatedPieces* repeats = nullptr)
{
    Pieces out;
    fw::strokePieces(
        points, closed, pen, along, near,
        [&](std::span<const QPointF> piece) { out.emplace_back(piece.begin(), piece.end()); },
        repeats);
    return out;
}

Pieces strokedPieces(QPointF a, QPointF b, QPointF along, const fw::PenShape& pen,
                     const QRectF& near)
{
    const QPointF points[] = {a, b};
    return strokedPieces(points, false, pen, along, near);
}

// The pixels of area the pieces fill.
std::set<std::tuple<int, int>> pixelsOf(const Pieces& pieces, const QRect& area)
{
    std::set<std::tuple<int, int>> out;
    std::vector<fw::RowSpan> spans;
    for (const auto& piece : pieces) {
        EXPECT_TRUE(fw::convexRows(area, piece, spans));
        for (const fw::RowSpan& s : spans)
            for (int x = s.from; x < s.to; ++x)
                out.emplace(x, s.row);
    }
    return out;
}

struct Dash {
    QPointF a, b, along;
};

// A dash of the given length from a, turned by degrees.
Dash dashAt(QPointF a, double degrees, double length)
{
    const double t = degrees * std::numbers::pi / 180.0;
    const QPointF b = a + length * QPointF(std::cos(t), std::sin(t));
    // The direction as the stroke of the two points works it out.
    return {a, b, (b - a) / QLineF(a, b).length()};
}

constexpr double kRadii[] = {0.5, 1.5, 2.5, 5.0, 20.0, 60.0};
constexpr double kTurns[] = {0.0, 30.0, 45.0, 90.0, 137.5, 180.0, 200.0, 315.0, 359.9};
constexpr Qt::PenCapStyle kCaps[] = {Qt::FlatCap, Qt::SquareCap, Qt::RoundCap};

TEST(StrokeDash, TakesThePiecesOfTheTwoPointStroke)
{
    // Dashes of every cap, width and direction, some shorter than a pixel
    // and one too short to have a direction (a dot), far inside the area
    // and across its edge.
    const QRectF near(-2, -2, 404, 304);
    const QPointF starts[] = {{100.25, 80.5}, {1.0, 150.0}, {399.5, 299.75}};
    const double lengths[] = {0.3, 6.0, 41.5};
    for (double r : kRadii)
        for (Qt::PenCapStyle cap : kCaps)
            for (double turn : kTurns)
                for (QPointF start : starts)
                    for (double length : lengths) {
                        const fw::PenShape pen{r, cap, Qt::RoundJoin, 2.0};
                        const Dash d = dashAt(start, turn, length);
                        EXPECT_EQ(dashPieces(d.a, d.b, d.along, pen, near),
                                  strokedPieces(d.a, d.b, d.along, pen, near))
                            << "radius " << r << " cap " << cap << " turn " << turn;
                    }
    const fw::PenShape round{3.0, Qt::RoundCap, Qt::RoundJoin, 2.0};
    const QPointF dot(50.5, 60.25);
    EXPECT_EQ(dashPieces(dot, dot + QPointF(1e-5, 0), QPointF(1, 0), round, near),
              strokedPieces(dot, dot + QPointF(1e-5, 0), QPointF(1, 0), round, near));
}

// Whether two lists of pieces hold the same points to the last bit.
bool sameBits(const Pieces& x, const Pieces& y)
{
    if (x.size() != y.size())
        return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i].size() != y[i].size())
            return false;
        for (std::size_t j = 0; j < x[i].size(); ++j)
            if (x[i][j].x() != y[i][j].x() || x[i][j].y() != y[i][j].y())
                return false;
    }
    return true;
}

TEST(StrokeDash, CapsKeptFromTheDashBeforeMatchToTheBit)
{
    // Dashes one after the other, each with its caps worked out afresh or
    // taken from the dash before: alike but for one thing (the width, the
    // direction turned a little, or half round, the place), each takes
    // the points of the two-point stroke to the last bit.
    const QRectF page(-2, -2, 5004, 5004);
    struct Step {
        double r, turn;
        QPointF at;
    };
    const Step steps[] = {
        {6.0, 30.0, {100.25, 80.5}},
        {6.0, 30.0, {130.75, 97.125}},       // the same caps
        {6.5, 30.0, {160.5, 110.0}},         // wider
        {6.5, 30.0 + 1e-11, {190.5, 120.0}}, // turned a hair
        {6.5, 210.0, {220.5, 130.0}},        // half round
        {6.5, 30.0, {250.5, 140.0}},
        {2.5, 90.0, {300.0, 300.0}},
        {2.5, 270.0, {310.0, 300.0}},
        {2.5, 90.0, {320.0, 300.0}},
        {40.0, 137.5, {2000.5, 2000.5}}, // wider than a small arc
        {40.0, 137.5, {2100.5, 2000.5}},
        {2000.0, 10.0, {2500.5, 2500.25}}, // too many points to keep
        {2000.0, 10.0, {2501.5, 2500.25}},
        {6.0, 30.0, {100.25, 80.5}},
    };
    for (const Step& step : steps) {
        const fw::PenShape pen{step.r, Qt::RoundCap, Qt::RoundJoin, 2.0};
        const Dash d = dashAt(step.at, step.turn, 9.0);
        EXPECT_TRUE(sameBits(dashPieces(d.a, d.b, d.along, pen, page),
                             strokedPieces(d.a, d.b, d.along, pen, page)))
            << "radius " << step.r << " turn " << step.turn;
    }
}

TEST(StrokeDash, RoundCapsFlattenAlikeWhereverTheyLie)
{
    // A cap worked out once and moved to another dash, or turned half
    // round for the dash's other end, equals one worked out there afresh:
    // an area reaching just past the cap's curves cuts none of them but
    // leaves the cap out of those worked out once.
    for (double r : kRadii)
        for (double turn : kTurns) {
            const fw::PenShape pen{r, Qt::RoundCap, Qt::RoundJoin, 2.0};
            const QRectF page(-2, -2, 5004, 5004);
            const Dash first = dashAt(QPointF(150.125, 170.375), turn, 3.0);
            dashPieces(first.a, first.b, first.along, pen, page);
            for (QPointF at : {QPointF(1234.5625, 987.0625), QPointF(3001.3, 4.7e3 - 200.9)}) {
                const QPointF step = at - first.a;
                const Dash moved{first.a + step, first.b + step, first.along};
                const QRectF tight = QRectF(moved.a, moved.b)
                                         .normalized()
                                         .adjusted(-1.16 * r, -1.16 * r, 1.16 * r, 1.16 * r);
                EXPECT_EQ(dashPieces(moved.a, moved.b, moved.along, pen, page),
                          dashPieces(moved.a, moved.b, moved.along, pen, tight))
                    << "radius " << r << " turn " << turn;
            }
        }
}

TEST(StrokeDash, CapsCutToAnAreaFillItAsWholeOnes)
{
    // Areas of a few rows through the caps, and beside them: the pieces cut
    // coarsely beyond the area fill the pixels of the area the whole pieces
    // fill.
    for (double r : kRadii)
        for (double turn : kTurns) {
            const fw::PenShape pen{r, Qt::RoundCap, Qt::RoundJoin, 2.0};
            const Dash d = dashAt(QPointF(400.3, 400.6), turn, 2.0 * r + 1.0);
            const QRectF whole(-2, -2, 1004, 1004);
            const Pieces all = dashPieces(d.a, d.b, d.along, pen, whole);
            for (int top : {int(std::floor(d.a.y() - r)), int(d.a.y()), int(d.b.y() + r) - 1}) {
                const QRect area(0, top, 1000, 2);
                const QRectF near = QRectF(area).adjusted(-2, -2, 2, 2);
                EXPECT_EQ(pixelsOf(dashPieces(d.a, d.b, d.along, pen, near), area),
                          pixelsOf(all, area))
                    << "radius " << r << " turn " << turn << " rows from " << top;
            }
        }
}

TEST(StrokePieces, PiecesBeyondTheAreaAreLeftOut)
{
    // A long zig-zag of every join and cap: the pieces handed on for an
    // area of a few rows fill its pixels as those of the whole stroke do,
    // and an area the stroke never comes near gets no pieces at all.
    std::vector<QPointF> zigzag;
    for (int i = 0; i < 40; ++i)
        zigzag.emplace_back(i % 2 ? 390.25 : 10.5, 5.0 + i * 7.3);
    const QRectF whole(-100, -100, 700, 600);
    for (Qt::PenJoinStyle join : {Qt::RoundJoin, Qt::MiterJoin, Qt::BevelJoin})
        for (Qt::PenCapStyle cap : kCaps)
            for (double r : {1.5, 6.0}) {
                const fw::PenShape pen{r, cap, join, 4.0};
                const auto pieces = [&](const QRectF& near) {
                    return strokedPieces(zigzag, false, pen, QPointF(1, 0), near);
                };
                const Pieces all = pieces(whole);
                for (int top : {0, 97, 290}) {
                    const QRect area(0, top, 400, 3);
                    EXPECT_EQ(pixelsOf(pieces(QRectF(area).adjusted(-2, -2, 2, 2)), area),
                              pixelsOf(all, area))
                        << "join " << join << " cap " << cap << " radius " << r << " top " << top;
                }
                EXPECT_TRUE(pieces(QRectF(1000, 1000, 50, 50)).empty());
            }
}

TEST(StrokePieces, OnlyPiecesWhollyBeyondTheAreaArePassedOver)
{
    // Segments and corners are passed over by how far their pieces reach:
    // a square cap's corner, a miter's tip out at its limit. A small area
    // slid past the ends and the sharp corners of a zig-zag gets every
    // piece of the whole stroke whose box meets it, to the last bit (no
    // round shapes: their chords follow the area), and no other.
    // It begins across the rows, where a square cap reaches farthest.
    std::vector<QPointF> zigzag{{-50.2, -55.3}};
    for (int i = 0; i < 12; ++i)
        zigzag.emplace_back(i % 2 ? 390.25 : 10.5, 5.0 + i * 7.3);
    // Each turn takes a miter about 52 half widths long.
    const fw::PenShape pens[] = {{6.0, Qt::SquareCap, Qt::MiterJoin, 64.0},
                                 {20.0, Qt::FlatCap, Qt::MiterJoin, 64.0},
                                 {1.5, Qt::SquareCap, Qt::MiterJoin, 4.0},
                                 {6.0, Qt::FlatCap, Qt::BevelJoin, 2.0}};
    const auto meets = [](const std::vector<QPointF>& piece, const QRectF& near) {
        double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
        for (const QPointF& p : piece)
            x0 = std::min(x0, p.x()), y0 = std::min(y0, p.y()), x1 = std::max(x1, p.x()),
            y1 = std::max(y1, p.y());
        return !(x1 < near.left() || x0 > near.right() || y1 < near.top() || y0 > near.bottom());
    };
    for (const fw::PenShape& pen : pens) {
        const auto pieces = [&](const QRectF& near) {
            return strokedPieces(zigzag, false, pen, QPointF(1, 0), near);
        };
        const Pieces all = pieces(QRectF(-2000, -2000, 4000, 4000));
        for (double y : {-56.1, -19.1, -2.2, 1.3, 41.7, 85.4, 96.6})
            for (double x = -1300.0; x < 1700.0; x += 3.7) {
                const QRectF near(x, y, 2.5, 2.5);
                Pieces meeting;
                for (const auto& piece : all)
                    if (meets(piece, near))
                        meeting.push_back(piece);
                EXPECT_EQ(pieces(near), meeting)
                    << "half " << pen.half << " join " << pen.join << " x " << x << " y " << y;
            }
    }
}

TEST(StrokePieces, StepsTooShortArePassedOver)
{
    // A point a step too short from the last one kept is passed over,
    // wherever it lies (several in a row counted from the point kept, a
    // closed polyline's last one beside its first): the pieces are those
    // of the polyline without it.
    const double tiny = fw::kShortestStep * 0.6;
    const QPointF a(20.25, 30.5), b(120.75, 35.0), c(60.5, 140.125), d(10.0, 90.0);
    const QPointF across(tiny, 0.0);
    struct Case {
        std::vector<QPointF> given, kept;
        bool closed;
    };
    const Case cases[] = {
        {{a, b, c, d}, {a, b, c, d}, false},
        {{a, a + across, b, c}, {a, b, c}, false},
        {{a, b, b + across, c}, {a, b, c}, false},
        {{a, b, c, c + across}, {a, b, c}, false},
        {{a, b, b + across, b + 2.0 * across, c}, {a, b, b + 2.0 * across, c}, false},
        {{a, b, c, a + across}, {a, b, c}, true},
        {{a, b, b + across, c, d}, {a, b, c, d}, true},
        {{a, a + across}, {a}, false},
    };
    for (Qt::PenJoinStyle join : {Qt::RoundJoin, Qt::MiterJoin})
        for (const Case& k : cases) {
            const fw::PenShape pen{3.0, Qt::RoundCap, join, 4.0};
            const auto pieces = [&](const std::vector<QPointF>& points) {
                return strokedPieces(points, k.closed, pen, QPointF(1, 0),
                                     QRectF(-50, -50, 300, 300));
            };
            EXPECT_EQ(pieces(k.given), pieces(k.kept))
                << "join " << join << " points " << k.given.size() << " closed " << k.closed;
        }
}

TEST(RepeatedPieces, SegmentsAndCornersLaidBefore)
{
    // A band repeats where an earlier segment has the same points in the
    // same order, a join where an earlier corner has the same three points;
    // the first and last segments (their caps) never do, nor does one met
    // the other way round, or one a hair or a zero's sign away.
    const QPointF a(10.5, 20.25), b(80.0, 35.5), c(40.125, 90.0), d(5.0, 60.0);
    const QPointF hair(0.0, 1.0 / 4096.0), minusZero(-0.0, 0.0), zero(0.0, 0.0);
    struct Case {
        const char* name;
        std::vector<QPointF> points;
        std::vector<std::size_t> bands, joins;
    };
    const Case cases[] = {
        {"laid once", {a, b, c, d}, {}, {}},
        {"twice round", {a, b, c, a, b, c, a}, {4}, {4, 5}},
        {"three times round", {a, b, c, a, b, c, a, b, c}, {4, 5, 6}, {4, 5, 6, 7}},
        {"back the other way", {a, b, c, b, a, d}, {}, {}},
        {"first and last segments", {a, b, c, d, a, b}, {}, {}},
        {"a hair off", {d, a, b, c, a + hair, b, c}, {}, {}},
        {"a zero's sign", {d, zero, b, c, minusZero, b, c}, {}, {}},
        {"too few points", {a, b, a}, {}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const fw::RepeatedPieces repeats(k.points);
        std::vector<std::size_t> bands, joins;
        for (std::size_t i = 0; i < k.points.size() + 2; ++i) {
            if (repeats.band(i))
                bands.push_back(i);
            if (repeats.join(i))
                joins.push_back(i);
        }
        EXPECT_EQ(bands, k.bands);
        EXPECT_EQ(joins, k.joins);
    }
}

TEST(RepeatedPieces, AFewPlacesProbedAPointWhateverTheCoordinates)
{
    // Thousands of distinct points, none laid twice, on a grid: pixel
    // centres (all low bits zero), whole numbers, sixty-fourths, and
    // centres far out. Each segment and corner is looked up in a few
    // places; the table was once keyed by the high bits alone, and probed
    // thousands of places for each.
    struct Grid {
        const char* name;
        double origin, step;
    };
    const Grid grids[] = {
        {"pixel centres", 0.5, 1.0},
        {"whole numbers", 0.0, 1.0},
        {"sixty-fourths", 0.0, 1.0 / 64.0},
        {"centres far out", 1e6 + 0.5, 1.0},
    };
    constexpr int kSide = 64;
    for (const Grid& g : grids) {
        SCOPED_TRACE(g.name);
        // Row after row, each row the other way: every point once.
        std::vector<QPointF> points;
        for (int y = 0; y < kSide; ++y)
            for (int i = 0; i < kSide; ++i)
                points.emplace_back(g.origin + g.step * (y % 2 ? kSide - 1 - i : i),
                                    g.origin + g.step * y);
        fw::resetFigureWork();
        const fw::RepeatedPieces repeats(points);
        EXPECT_LT(fw::figureWork(), 8LL * static_cast<long long>(points.size()));
        for (std::size_t k = 0; k < points.size(); ++k)
            EXPECT_FALSE(repeats.band(k) || repeats.join(k)) << k;
    }
}

TEST(StrokePieces, RepeatsLeftOutFillTheSamePixels)
{
    // A zig-zag laid over itself three times, open and closed, for every
    // join and cap: its repeated bands and joins left out, the pieces fill
    // the pixels of all of them, and there are those of about one lap (and
    // of the step to the next lap, its two joins, and the last band).
    // Repeats found in other points than those stroked are not used.
    std::vector<QPointF> lap;
    for (int i = 0; i < 12; ++i)
        lap.emplace_back(i % 2 ? 190.25 : 10.5, 5.0 + i * 13.3);
    std::vector<QPointF> laps;
    for (int i = 0; i < 3; ++i)
        laps.insert(laps.end(), lap.begin(), lap.end());
    const QRectF near(-20, -20, 240, 200);
    const QRect area = near.toAlignedRect();
    for (const bool closed : {false, true})
        for (Qt::PenJoinStyle join : {Qt::RoundJoin, Qt::MiterJoin, Qt::BevelJoin})
            for (Qt::PenCapStyle cap : kCaps) {
                SCOPED_TRACE(testing::Message()
                             << "closed " << closed << " join " << join << " cap " << cap);
                const fw::PenShape pen{4.5, cap, join, 4.0};
                const auto pieces = [&](std::span<const QPointF> points,
                                        const fw::RepeatedPieces* repeats) {
                    return strokedPieces(points, closed, pen, QPointF(1, 0), near, repeats);
                };
                const fw::RepeatedPieces repeats(laps);
                const Pieces all = pieces(laps, nullptr), once = pieces(laps, &repeats);
                EXPECT_EQ(pixelsOf(once, area), pixelsOf(all, area));
                EXPECT_LE(once.size(), pieces(lap, nullptr).size() + 6);
                const std::vector<QPointF> copy = laps;
                EXPECT_EQ(pieces(copy, &repeats).size(), all.size());
            }
}

TEST(SegmentRing, HoldsEveryPixelOfEachDashAlongItsSegment)
{
    // Dashes along a segment, anywhere on it or from end to end, dots among
    // them, their ends moved a flat end's tie either way (a hair beyond the
    // segment's), for every cap and thin to middling pens, segments at any
    // slope and along the axes and diagonals, ends at sub-pixel offsets:
    // every pixel a dash's pieces fill, the ring of its segment at the
    // pen's dashReach() fills too. And the ring takes in little more than
    // the band: fewer than its length and a pixel's worth of pixels a side.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0), offset(-0.5, 0.5);
    const double kRingRadii[] = {0.5, 1.5, 2.5, 5.0, 12.0, 31.0};
    const double kSlopes[] = {0.0, 45.0, 90.0, 135.0, 180.0, 270.0};
    int dashes = 0, filled = 0;
    for (const Qt::PenCapStyle cap : kCaps)
        for (const double half : kRingRadii) {
            const fw::PenShape pen{half, cap, Qt::RoundJoin, 2.0};
            const double reach = fw::dashReach(pen);
            for (int i = 0; i < 120; ++i) {
                const double degrees = i % 3 == 0 ? kSlopes[std::size_t(i / 3) % std::size(kSlopes)]
                                                  : 360.0 * unit(random);
                const double length = i % 5 == 0 ? unit(random) : 40.0 * unit(random);
                const Dash segment = dashAt(QPointF(100.0 + offset(random), 100.0 + offset(random)),
                                            degrees, length);
                const QRect area = QRectF(segment.a, segment.b)
                                       .normalized()
                                       .adjusted(-2.0 * reach - 2.0, -2.0 * reach - 2.0,
                                                 2.0 * reach + 2.0, 2.0 * reach + 2.0)
                                       .toAlignedRect();
                const auto ring = fw::segmentRing(segment.a, segment.b, segment.along, reach);
                const std::set<std::tuple<int, int>> held =
                    pixelsOf({std::vector<QPointF>(ring.begin(), ring.end())}, area);
                EXPECT_LT(double(held.size()),
                          (length + 2.0) * (2.0 * reach + 2.0) + 4.0 * reach * reach)
                    << "cap " << cap << " half " << half << " segment " << i;
                for (int d = 0; d < 4; ++d) {
                    double from = length * unit(random), to = length * unit(random);
                    if (d == 0)
                        from = 0.0, to = length;
                    else if (d == 1)
                        to = from;
                    if (from > to)
                        std::swap(from, to);
                    const double tie = cap == Qt::FlatCap ? fw::kFlatEndTie * std::numbers::sqrt2 *
                                                                (2.0 * unit(random) - 1.0)
                                                          : 0.0;
                    const QPointF a = segment.a + (from + tie) * segment.along;
                    const QPointF b = segment.a + (to + tie) * segment.along;
                    const auto inked =
                        pixelsOf(dashPieces(a, b, segment.along, pen, QRectF(area)), area);
                    ++dashes;
                    filled += !inked.empty();
                    for (const auto& pixel : inked)
                        EXPECT_TRUE(held.count(pixel))
                            << "cap " << cap << " half " << half << " segment " << i << " dash "
                            << d << " pixel " << std::get<0>(pixel) << "," << std::get<1>(pixel);
                }
            }
        }
    // Not a test of nothing: most dashes fill pixels.
    EXPECT_GT(filled, dashes / 2);
}

} // namespace
