// The coverage mask against the row walk it is built on: whatever pieces
// are marked, and however the mask gathers those that cross its whole band,
// it holds exactly the union of the pixels convexRows() gives each piece,
// and pieces laid over each other cost their union once.
#include "platform/fw/fw_rowwalk.h"
#include "platform/fw/fw_coverage.h"
#include "platform/fw/fw_dashpieces.h"
#include "platform/fw/fw_polyfill.h"
#include "platform/fw/fw_work.h"
#include "tests/platform/fw/hairsides.h"

#include <gtest/gtest.h>

#include <QLineF>
#include <QPointF>
#include <QRect>
#include <QRegion>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Piece = std::vector<QPointF>;
struct Marked {
    Piece points;
    std::uint8_t kind;
};

// What each pixel of band holds: the kinds of the pieces whose rows cover it.
std::vector<std::uint8_t> rowWalk(const QRect& band, const std::vector<Marked>& pieces)
{
    std::vector<std::uint8_t> marks(std::size_t(band.width() * band.height()), 0);
    std::vector<fw::RowSpan> spans;
    for (const Marked& m : pieces) {
        EXPECT_TRUE(fw::convexRows(band, m.points, spans));
        for (const fw::RowSpan& s : spans)
            for (int x = s.from; x < s.to; ++x)
                marks[std::size_t((s.row - band.top()) * band.width() + x - band.left())] |= m.kind;
    }
    return marks;
}

// What each pixel of the mask's band holds, as the mask hands its runs on
// whole or through clip (which clears it).
std::vector<std::uint8_t> drained(fw::CoverageMask& mask, const QRegion* clip = nullptr)
{
    const QRect band = mask.band();
    std::vector<std::uint8_t> marks(std::size_t(band.width() * band.height()), 0);
    mask.drain(clip, [&](int y, int from, int to, const std::uint8_t* row, std::uint8_t with) {
        for (int x = from; x < to; ++x)
            marks[std::size_t((y - band.top()) * band.width() + x - band.left())] =
                (row ? row[x] : 0) | with;
    });
    return marks;
}

// The same through the mask, drained whole or through clip.
std::vector<std::uint8_t> masked(const QRect& band, const std::vector<Marked>& pieces,
                                 const QRegion* clip = nullptr)
{
    fw::CoverageMask mask(band);
    EXPECT_EQ(mask.band(), band);
    for (const Marked& m : pieces)
        EXPECT_TRUE(mask.mark(m.points, m.kind));
    return drained(mask, clip);
}

// A dash of a straight band of half-width half through centre along angle,
// from a to b along it: its two ends cross the whole band when half is
// large.
Piece dash(QPointF centre, double angle, double half, double a, double b)
{
    const QPointF u(std::cos(angle), std::sin(angle)), n(-u.y(), u.x());
    return {centre + a * u - half * n, centre + b * u - half * n, centre + b * u + half * n,
            centre + a * u + half * n};
}

// The marks of band inside clip, the others cleared.
std::vector<std::uint8_t> cutTo(const QRect& band, std::vector<std::uint8_t> marks,
                                const QRegion& clip)
{
    for (std::size_t i = 0; i < marks.size(); ++i)
        if (!clip.contains(
                QPoint(band.left() + int(i) % band.width(), band.top() + int(i) / band.width())))
            marks[i] = 0;
    return marks;
}

// Pieces marking every pixel of band with both kinds but for scattered
// holes (about holesPerMille in a thousand of each kind's pixels, their
// centres added to holes), in a random order: for each row the rectangles
// between its holes, which the mask keeps as runs, or (inBytes) one for
// each pixel, which makes it keep its rows in bytes.
std::vector<Marked> holedBand(const QRect& band, bool inBytes, int holesPerMille,
                              std::mt19937& random, std::vector<QPointF>& holes)
{
    std::uniform_int_distribution<int> perMille(0, 999);
    const auto rectangle = [](int from, int to, int top) {
        return Piece{{from + 0.1, top + 0.1},
                     {to + 0.1, top + 0.1},
                     {to + 0.1, top + 1.1},
                     {from + 0.1, top + 1.1}};
    };
    std::vector<Marked> pieces;
    for (const std::uint8_t kind : {fw::CoverageMask::kInk, fw::CoverageMask::kGap}) {
        std::vector<Marked> beneath;
        for (int row = band.top(); row <= band.bottom(); ++row) {
            int from = band.left();
            for (int column = band.left(); column <= band.right() + 1; ++column) {
                const bool hole = column <= band.right() && perMille(random) < holesPerMille;
                if (hole)
                    holes.emplace_back(column + 0.5, row + 0.5);
                if (inBytes && column <= band.right() && !hole)
                    beneath.push_back({rectangle(column, column + 1, row), kind});
                if (!inBytes && (hole || column > band.right())) {
                    if (column > from)
                        beneath.push_back({rectangle(from, column, row), kind});
                    from = column + 1;
                }
            }
        }
        std::shuffle(beneath.begin(), beneath.end(), random);
        pieces.insert(pieces.end(), beneath.begin(), beneath.end());
    }
    return pieces;
}

int differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

// A band all marked but for scattered holes, asked of thin pens' pieces of
// half width half.
struct HoledCase {
    const char* name;
    QRect band;
    bool inBytes;
    double half;
    int holesPerMille;
};

// The cases: rows kept as runs or in bytes, a pen wider than the mask asks
// about a box of, a pen of a pixel.
const HoledCase kHoledCases[] = {
    {"runs", QRect(-20, 7, 640, 24), false, 1.5, 4},
    {"bytes", QRect(3, -9, 150, 40), true, 1.5, 10},
    {"bytes, a pen wider than looked at", QRect(0, 0, 200, 60), true, 20.0, 3},
    {"runs, a pen of a pixel", QRect(10, 10, 700, 20), false, 0.5, 2},
};

// The mask of such a band, marked by holedBand()'s pieces, with what the
// row walk gives each of its pixels and the centres of its holes; and the
// points thin dashes are laid from over it.
struct HoledMask {
    HoledMask(const HoledCase& c, std::mt19937& random)
        : mask(c.band), band_(c.band), x(c.band.left() - 5.0, c.band.right() + 5.0),
          y(c.band.top() - 5.0, c.band.bottom() + 5.0), edge(c.half - 0.7, c.half + 1.2)
    {
        const std::vector<Marked> beneath =
            holedBand(c.band, c.inBytes, c.holesPerMille, random, holes);
        marks = rowWalk(c.band, beneath);
        for (const Marked& m : beneath)
            EXPECT_TRUE(mask.mark(m.points, m.kind));
        anyHole = std::uniform_int_distribution<std::size_t>(0, holes.size() - 1);
    }
    // A point anywhere over the band, or a few pixels beyond it.
    QPointF anywhere(std::mt19937& random) { return QPointF(x(random), y(random)); }
    // The centre of a hole.
    QPointF aHole(std::mt19937& random) { return holes[anyHole(random)]; }
    // A point about a pen's half width from hole, turned by side from it:
    // a dash from there passes by the hole or over it.
    QPointF besideHole(QPointF hole, double side, std::mt19937& random)
    {
        return hole + edge(random) * QPointF(std::cos(side), std::sin(side));
    }
    // How many pixels the row walk gives piece that the band lacks of kind.
    int added(const Piece& piece, std::uint8_t kind) const
    {
        const std::vector<std::uint8_t> inked = rowWalk(band_, {{piece, kind}});
        int count = 0;
        for (std::size_t p = 0; p < inked.size(); ++p)
            count += inked[p] && !(marks[p] & kind);
        return count;
    }

    std::vector<QPointF> holes;
    std::vector<std::uint8_t> marks;
    fw::CoverageMask mask;

private:
    QRect band_;
    std::uniform_real_distribution<double> x, y, edge;
    std::uniform_int_distribution<std::size_t> anyHole;
};

// A pen of half width half with each of the caps.
std::array<fw::PenShape, 3> penOfEachCap(double half)
{
    return {fw::PenShape{half, Qt::RoundCap, Qt::RoundJoin, 2.0},
            fw::PenShape{half, Qt::FlatCap, Qt::RoundJoin, 2.0},
            fw::PenShape{half, Qt::SquareCap, Qt::RoundJoin, 2.0}};
}

TEST(CoverageMask, PiecesAcrossTheBandMarkTheUnionOfTheirRows)
{
    // Dashes of bands far wider than the mask, back and forth along one
    // line: thin ones (rows where a dash falls between pixel centres), ends
    // between pixels, slopes near 0, 45 and 90 degrees and in between, both
    // kinds, with pieces that end inside the band among them; more of them
    // than the mask gathers at once.
    struct Case {
        const char* name;
        double angle; // of the line, radians
        double shortest, longest;
        int count;
        QRect band;
    };
    const double pi = std::numbers::pi;
    const Case cases[] = {
        {"across, thin", 0.0, 0.05, 1.5, 600, QRect(0, 0, 97, 61)},
        {"across, sub-pixel ends", 0.0, 0.3, 4.0, 9000, QRect(-7, 230, 120, 40)},
        {"down", pi / 2, 0.05, 3.0, 600, QRect(0, 0, 61, 97)},
        {"near 45", pi / 4 + 1e-7, 0.2, 6.0, 1500, QRect(3, 5, 90, 70)},
        {"shallow", 0.02, 0.1, 2.0, 1500, QRect(0, 0, 150, 50)},
        {"steep", pi / 2 - 0.03, 0.1, 2.0, 1500, QRect(0, 0, 50, 150)},
        {"oblique", 0.7, 0.5, 30.0, 6000, QRect(-40, -30, 110, 90)},
    };
    std::mt19937 random(62);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uniform_real_distribution<double> offset(-60.0, 60.0), length(c.shortest, c.longest);
        std::uniform_int_distribution<int> kind(1, 3), inside(0, 9);
        const QPointF centre = QRectF(c.band).center();
        std::vector<Marked> pieces;
        for (int i = 0; i < c.count; ++i) {
            const double a = offset(random), b = a + length(random);
            const std::uint8_t k =
                kind(random) == 3 ? fw::CoverageMask::kGap : fw::CoverageMask::kInk;
            // One piece in ten is short across: it ends inside the band.
            const double half = inside(random) == 0 ? 3.0 : 5000.0;
            pieces.push_back({dash(centre, c.angle, half, a, b), k});
        }
        EXPECT_EQ(differing(masked(c.band, pieces), rowWalk(c.band, pieces)), 0);
    }
}

TEST(CoverageMask, StripsLaidOverEachOtherCostTheirUnion)
{
    // A pen far wider than the mask going back and forth over one line,
    // its dashes in a new phase at each pass (within a pixel, so that the
    // gaps between them stay and no row is ever wholly marked): every
    // pass's strips cost their rows apart, but laid over each other they
    // cover the band once.
    const QRect band(0, 0, 400, 300);
    for (const double angle : {0.0, 0.3}) {
        SCOPED_TRACE(angle);
        std::vector<Marked> pieces;
        const int passes = 60;
        for (int pass = 0; pass < passes; ++pass)
            for (double a = -300.0 + std::fmod(pass * 0.37, 1.0); a < 300.0; a += 4.0)
                pieces.push_back({dash(QRectF(band).center(), angle, 5000.0, a, a + 1.0),
                                  fw::CoverageMask::kInk});
        const long long before = fw::drawingWork;
        const std::vector<std::uint8_t> marks = masked(band, pieces);
        const long long work = fw::drawingWork - before;
        EXPECT_EQ(differing(marks, rowWalk(band, pieces)), 0);
        // The pieces' points, and the band's pixels a few times over (each
        // pixel in a few distinct strips), not passes times the band.
        EXPECT_LT(work,
                  8LL * static_cast<long long>(pieces.size()) + 8LL * band.width() * band.height());
    }
}

TEST(CoverageMask, StripsWhoseSidesCrossARowAHairLeftOfAPixelsEdgeMarkTheRowWalksPixels)
{
    // Sides crossing a row's centre line a hair left of a pixel's edge,
    // where a strip's crossing a step on would take that row's run a pixel
    // further. Each is a band's left side, its right one 40 pixels on, the
    // mask's band the rows it crosses.
    for (const fwtest::HairSide& s : fwtest::kHairLeftSides) {
        const QPointF a(s.x / 64.0, s.y / 64.0), b = a + QPointF(s.dx / 64.0, s.dy / 64.0);
        const QPointF across(40.0, 0.0);
        const std::vector<Marked> piece{{{a, a + across, b + across, b}, fw::CoverageMask::kInk}};
        const int top = int(fw::rowwalk::firstRow(s.y));
        const QRect band(0, top, 64, int(fw::rowwalk::lastRow(s.y + s.dy)) - top + 1);
        EXPECT_EQ(differing(masked(band, piece), rowWalk(band, piece)), 0)
            << s.x << " " << s.y << " " << s.dx << " " << s.dy;
    }
}

TEST(CoverageMask, PiecesOfTwoSlopesLaidOverAFullBandCostLittleEach)
{
    // Pieces whose sides cross the band at two slopes (strips that merge
    // with none) laid over it again and again, each covering it whole:
    // once the band is full the next ones add nothing, and cost a unit or
    // so each rather than the band's rows.
    const QRect band(0, 0, 64, 128);
    std::vector<Marked> pieces;
    const int count = 3000;
    for (int i = 0; i < count; ++i) {
        // Each piece apart from the others by a sixty-fourth: none is the
        // same as one marked before.
        const double at = -20.0 - i / 64.0;
        pieces.push_back({{{at, -2.0}, {at + 200.0, -2.0}, {at + 210.0, 140.0}, {at, 140.0}},
                          fw::CoverageMask::kInk});
    }
    const long long before = fw::drawingWork;
    const std::vector<std::uint8_t> marks = masked(band, pieces);
    const long long work = fw::drawingWork - before;
    EXPECT_EQ(differing(marks, rowWalk(band, pieces)), 0);
    EXPECT_LT(work, 8LL * count + 8LL * band.width() * band.height());
}

TEST(CoverageMask, TheRowWalkOfAPieceGivesTheRunsOfConvexRows)
{
    // Convex pieces of every size a pen makes (a sliver a pixel thick up to
    // a band 700 wide), at slopes near 0, 45 and 90 degrees and in between,
    // with sub-pixel points and areas cutting them: the walk straight into
    // the mask hands each row the run convexRows() gives it.
    struct Case {
        const char* name;
        double angle, length, half; // a dash: its direction, length, half width
        QRect area;
    };
    const double pi = std::numbers::pi;
    const Case cases[] = {
        {"sliver across rows", pi / 2 + 0.01, 1.0, 350.0, QRect(-50, -400, 300, 800)},
        {"sliver along a row", 0.003, 1.2, 300.0, QRect(-400, -50, 800, 300)},
        {"near 45", pi / 4 - 1e-9, 3.0, 40.0, QRect(-60, -60, 120, 120)},
        {"thin and short", 1.1, 0.05, 0.4, QRect(-10, -10, 20, 20)},
        {"wide band", 0.4, 200.0, 350.0, QRect(-100, -80, 200, 160)},
        {"cut by the area", 2.0, 30.0, 20.0, QRect(3, -2, 9, 11)},
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-1.0, 1.0);
    std::vector<fw::RowSpan> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 400; ++i) {
            const QPointF centre(jitter(random) * 7.3, jitter(random) * 5.1);
            const Piece piece = dash(centre, c.angle + jitter(random) * 1e-3, c.half, 0.0,
                                     c.length * (1.0 + 0.5 * jitter(random)));
            std::int64_t xs[4], ys[4];
            for (std::size_t k = 0; k < 4; ++k)
                xs[k] = std::llround(piece[k].x() * 64.0),
                ys[k] = std::llround(piece[k].y() * 64.0);
            std::vector<fw::RowSpan> walked;
            long long rows = 0;
            const bool taken =
                fw::walkConvex(c.area, xs, ys, 4, rows, [&](int y, int from, int to) {
                    walked.push_back({y, from, to});
                });
            ASSERT_TRUE(fw::convexRows(c.area, piece, expected));
            if (!taken)
                continue; // not convex once rounded: left to convexRows()
            ASSERT_EQ(walked.size(), expected.size());
            for (std::size_t k = 0; k < walked.size(); ++k)
                EXPECT_EQ(std::tie(walked[k].row, walked[k].from, walked[k].to),
                          std::tie(expected[k].row, expected[k].from, expected[k].to));
        }
    }
}

TEST(CoverageMask, TheRowWalkOfARoundEndedDashGivesTheRunsOfConvexRows)
{
    // Thin round-ended dashes, whose round ends make pieces of a few dozen
    // points, most of their edges crossing no row's centre: at directions
    // all round (the axes among them, where an end's points lie exactly on
    // rows), at sub-pixel offsets, and cut by the area's rows and columns.
    // The walk takes each of them and hands each row the run convexRows()
    // gives it.
    struct Case {
        const char* name;
        double half, length;
        QRect area;
    };
    const Case cases[] = {
        {"thin pen, short dash", 1.5, 3.0, QRect(-20, -20, 40, 40)},
        {"thin pen, a dot", 1.5, 0.0, QRect(-20, -20, 40, 40)},
        {"middling pen", 6.0, 9.0, QRect(-40, -40, 80, 80)},
        {"cut by the area's rows", 1.5, 6.0, QRect(-20, 1, 40, 2)},
        {"cut by the area's columns", 3.0, 6.0, QRect(0, -20, 1, 40)},
    };
    std::mt19937 random(5);
    std::uniform_real_distribution<double> offset(-1.0, 1.0);
    std::vector<fw::RowSpan> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fw::PenShape pen{c.half, Qt::RoundCap, Qt::RoundJoin, 2.0};
        for (int turn = 0; turn < 96; ++turn) {
            const double angle = turn * std::numbers::pi / 48.0;
            const QPointF along(std::cos(angle), std::sin(angle));
            const QPointF a(offset(random), offset(random));
            std::vector<Piece> pieces;
            fw::strokeDash(
                a, a + c.length * along, along, pen, QRectF(-1e6, -1e6, 2e6, 2e6),
                [&](std::span<const QPointF> p) { pieces.emplace_back(p.begin(), p.end()); });
            ASSERT_EQ(pieces.size(), 1u);
            const Piece& piece = pieces.front();
            ASSERT_LE(piece.size(), fw::kConvexMarkPoints);
            std::vector<std::int64_t> xs, ys;
            for (const QPointF& p : piece)
                xs.push_back(std::llround(p.x() * 64.0)), ys.push_back(std::llround(p.y() * 64.0));
            std::vector<fw::RowSpan> walked;
            long long rows = 0;
            EXPECT_TRUE(fw::walkConvex(c.area, xs.data(), ys.data(), piece.size(), rows,
                                       [&](int y, int from, int to) {
                                           walked.push_back({y, from, to});
                                       }))
                << "turn " << turn;
            ASSERT_TRUE(fw::convexRows(c.area, piece, expected));
            ASSERT_EQ(walked.size(), expected.size()) << "turn " << turn;
            for (std::size_t k = 0; k < walked.size(); ++k)
                EXPECT_EQ(std::tie(walked[k].row, walked[k].from, walked[k].to),
                          std::tie(expected[k].row, expected[k].from, expected[k].to))
                    << "turn " << turn;
        }
    }
}

TEST(CoverageMask, TheSlopesOfARingWorkedOutAtOnceAreThoseOfTheRowWalk)
{
    // Rings of points in sixty-fourths: edges of every direction, steep
    // and shallow, down and up (the same slope either way along an edge),
    // vertical, a sixty-fourth long, as long as the walk takes (2^24 - 1
    // across), odd and even counts (the last edge back to the first point
    // alone): each edge's slope worked out with the others is the one
    // rowwalk::slope() gives it, to the last bit. Edges along a row cross
    // no row and are left out.
    struct Case {
        const char* name;
        std::int64_t reach; // the points' offsets from the first, at most
        std::size_t count;
    };
    const std::int64_t most = (std::int64_t{1} << 24) - 1;
    const Case cases[] = {
        {"a round end's short edges", 200, 17},    {"an odd count", 300, 9},
        {"a sixty-fourth apart", 1, 12},           {"far apart", most / 2, 64},
        {"as far as the walk takes", most / 2, 3}, {"an even count", 5000, 4},
    };
    std::mt19937 random(83);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uniform_int_distribution<std::int64_t> offset(-c.reach, c.reach);
        std::uniform_int_distribution<int> pick(0, 5);
        for (int round = 0; round < 300; ++round) {
            std::int64_t xs[fw::kConvexMarkPoints], ys[fw::kConvexMarkPoints];
            xs[0] = offset(random) * 7, ys[0] = offset(random) * 3;
            for (std::size_t i = 1; i < c.count; ++i) {
                // Now and then a vertical edge, an edge along a row, or one
                // reaching as far across as the walk takes.
                const int how = pick(random);
                xs[i] = how == 0 ? xs[i - 1] : xs[0] + offset(random);
                ys[i] = how == 1 ? ys[i - 1] : ys[0] + offset(random);
                if (how == 2)
                    xs[i] = xs[0] + (random() % 2 ? most : -most) / 2,
                    ys[i] = ys[0] + (random() % 2 ? 1 : -1);
            }
            std::int64_t slopes[fw::kConvexMarkPoints];
            fw::rowwalk::slopes(xs, ys, c.count, slopes);
            for (std::size_t i = 0; i < c.count; ++i) {
                const std::size_t j = (i + 1) % c.count;
                if (ys[i] == ys[j])
                    continue;
                EXPECT_EQ(slopes[i], fw::rowwalk::slope(xs[i], ys[i], xs[j], ys[j]))
                    << "edge " << i;
                EXPECT_EQ(slopes[i], fw::rowwalk::slope(xs[j], ys[j], xs[i], ys[i]))
                    << "edge " << i;
            }
        }
    }
}

TEST(CoverageMask, TheRowWalkLeavesARingThatTurnsBackToConvexRows)
{
    // Rings whose points, once rounded, go down, up and down again (a notch
    // in a piece, a bow tie): convexRows() fills them by their winding, which
    // two sides walked down cannot; the walk refuses them.
    struct Case {
        const char* name;
        Piece points;
    };
    const Case cases[] = {
        {"notched", {{0, 0}, {10, 0}, {10, 10}, {5, 4}, {0, 10}}},
        {"bow tie", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}},
        {"a dent a sixty-fourth deep",
         {{0, 0}, {4, 0.2}, {8, 0}, {8, 6}, {4, 0.2 + 1.0 / 64.0}, {0, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int64_t> xs, ys;
        for (const QPointF& p : c.points)
            xs.push_back(std::llround(p.x() * 64.0)), ys.push_back(std::llround(p.y() * 64.0));
        long long rows = 0;
        bool handed = false;
        EXPECT_FALSE(fw::walkConvex(QRect(-5, -5, 30, 30), xs.data(), ys.data(), xs.size(), rows,
                                    [&](int, int, int) { handed = true; }));
        EXPECT_FALSE(handed);
        EXPECT_EQ(rows, 0);
    }
}

TEST(CoverageMask, DrainHandsTheRunsOfAFullScanAndLeavesTheMaskClear)
{
    // Pieces short and long scattered over bands of widths that make blocks
    // of one column up to many (the last one cut short), drained with and
    // without a clip: the runs handed on are those a scan of every pixel
    // finds, each row's maximal runs of marks cut to the clip. The next
    // mask on the same storage starts clear.
    struct Case {
        const char* name;
        QRect band;
    };
    const Case cases[] = {
        {"one column", QRect(5, -3, 1, 40)},      {"a block a column", QRect(-20, 0, 64, 30)},
        {"one column more", QRect(0, 7, 65, 30)}, {"wide", QRect(-300, 0, 1037, 24)},
        {"wider", QRect(11, 3, 4100, 9)},
    };
    std::mt19937 random(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF area(c.band);
        std::uniform_real_distribution<double> x(area.left() - 5.0, area.right() + 5.0),
            y(area.top() - 5.0, area.bottom() + 5.0), angle(0.0, std::numbers::pi),
            length(0.2, 12.0), half(0.3, 30.0);
        std::uniform_int_distribution<int> kind(1, 3);
        std::vector<Marked> pieces;
        for (int i = 0; i < 60; ++i)
            pieces.push_back({dash(QPointF(x(random), y(random)), angle(random), half(random), 0.0,
                                   length(random)),
                              std::uint8_t(kind(random) == 3 ? fw::CoverageMask::kGap
                                                             : fw::CoverageMask::kInk)});
        const std::vector<std::uint8_t> marks = rowWalk(c.band, pieces);
        QRegion clip;
        for (int i = 0; i < 6; ++i)
            clip |= QRect(int(x(random)), int(y(random)), 1 + int(length(random) * 20.0),
                          1 + int(length(random)));
        for (const QRegion* cut :
             {static_cast<const QRegion*>(nullptr), static_cast<const QRegion*>(&clip)}) {
            SCOPED_TRACE(cut ? "clipped" : "whole");
            using Run = std::tuple<int, int, int>;
            std::vector<Run> expected;
            for (int row = c.band.top(); row <= c.band.bottom(); ++row) {
                const auto at = [&](int col) {
                    return marks[std::size_t((row - c.band.top()) * c.band.width() + col -
                                             c.band.left())];
                };
                for (int col = c.band.left(); col <= c.band.right();) {
                    const auto inside = [&](int k) {
                        return k <= c.band.right() && at(k) &&
                               (!cut || cut->contains(QPoint(k, row)));
                    };
                    if (!inside(col)) {
                        ++col;
                        continue;
                    }
                    int end = col;
                    while (inside(end))
                        ++end;
                    expected.emplace_back(row, col, end);
                    col = end;
                }
            }
            fw::CoverageMask mask(c.band);
            for (const Marked& m : pieces)
                EXPECT_TRUE(mask.mark(m.points, m.kind));
            std::vector<Run> drained;
            mask.drain(cut,
                       [&](int row, int from, int to, const std::uint8_t* held, std::uint8_t with) {
                           // A run cut by the clip may continue in the next rectangle.
                           if (!drained.empty() && std::get<0>(drained.back()) == row &&
                               std::get<2>(drained.back()) == from)
                               std::get<2>(drained.back()) = to;
                           else
                               drained.emplace_back(row, from, to);
                           for (int col = from; col < to; ++col)
                               EXPECT_EQ((held ? held[col] : 0) | with,
                                         marks[std::size_t((row - c.band.top()) * c.band.width() +
                                                           col - c.band.left())]);
                       });
            EXPECT_EQ(drained, expected);
            // Drained, the mask forgets the pieces it was given as well:
            // marked again, it holds them again.
            for (const Marked& m : pieces)
                EXPECT_TRUE(mask.mark(m.points, m.kind));
            EXPECT_EQ(differing(::drained(mask), marks), 0);
            // What the mask held is gone: one piece marked next is all a
            // new mask holds.
            const std::vector<Marked> one(pieces.begin(), pieces.begin() + 1);
            EXPECT_EQ(differing(masked(c.band, one), rowWalk(c.band, one)), 0);
        }
    }
}

TEST(CoverageMask, RowsKeptAsRunsOrAsBytesDrainAsTheirPixels)
{
    using Stretches = fw::CoverageMask::Stretches;
    // Rectangles of rows marked in the mask (their edges a tenth of a pixel
    // past whole columns and rows, so that they cover whole pixels): rows
    // that keep a few long runs of each kind, rows whose ink breaks into
    // more runs than are kept while the background stays a few, rows where
    // both break up, runs meeting end to end and inside each other, and a
    // band too narrow to keep more than a run. Drained whole and through a
    // clip, every pixel holds what the row walk gives it, each run handed
    // on holds what it says, and the runs of a row come in order, apart.
    // Handed on in stretches with unmarked pixels among them, the same,
    // each stretch's ends marked.
    struct Case {
        const char* name;
        QRect band;
        int inkRuns, gapRuns;  // per row, about
        int shortest, longest; // columns of a run
    };
    const Case cases[] = {
        {"a few long runs", QRect(-30, 4, 700, 40), 3, 2, 40, 300},
        {"dashes over a background", QRect(0, 0, 900, 30), 60, 2, 1, 12},
        {"both broken up", QRect(10, -5, 800, 30), 50, 80, 1, 9},
        {"end to end and nested", QRect(0, 0, 640, 40), 6, 6, 1, 120},
        {"narrow", QRect(3, 3, 40, 50), 2, 2, 1, 20},
    };
    std::mt19937 random(29);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uniform_int_distribution<int> column(c.band.left() - 20, c.band.right() + 20),
            length(c.shortest, c.longest), rows(1, 4);
        std::vector<Marked> pieces;
        const auto rectangle = [](int from, int to, int top, int bottom) {
            return Piece{{from + 0.1, top + 0.1},
                         {to + 0.1, top + 0.1},
                         {to + 0.1, bottom + 1.1},
                         {from + 0.1, bottom + 1.1}};
        };
        for (int y = c.band.top(); y <= c.band.bottom(); y += 2) {
            for (const auto& [count, kind] : {std::pair(c.inkRuns, fw::CoverageMask::kInk),
                                              std::pair(c.gapRuns, fw::CoverageMask::kGap)}) {
                int from = column(random);
                for (int i = 0; i < count; ++i) {
                    const int to = from + length(random);
                    pieces.push_back({rectangle(from, to, y, y + rows(random)), kind});
                    // The next run: on from this one's end, inside it, or
                    // apart from it.
                    from = i % 3 == 0 ? to : i % 3 == 1 ? from + (to - from) / 2 : column(random);
                }
            }
        }
        // The pieces in an order that leaves gaps to be filled later.
        std::shuffle(pieces.begin(), pieces.end(), random);
        const std::vector<std::uint8_t> expected = rowWalk(c.band, pieces);
        QRegion clip;
        for (int i = 0; i < 5; ++i)
            clip |= QRect(column(random), c.band.top() + int(random() % 30), length(random) + 5,
                          rows(random) * 4);
        for (const auto& [cut, stretches] :
             {std::pair{static_cast<const QRegion*>(nullptr), Stretches::Marked},
              std::pair{static_cast<const QRegion*>(&clip), Stretches::Marked},
              std::pair{static_cast<const QRegion*>(nullptr), Stretches::WithUnmarked},
              std::pair{static_cast<const QRegion*>(&clip), Stretches::WithUnmarked}}) {
            SCOPED_TRACE(std::string(cut ? "clipped" : "whole") +
                         (stretches == Stretches::Marked ? ", runs" : ", stretches"));
            std::vector<std::uint8_t> drained(expected.size(), 0);
            fw::CoverageMask mask(c.band);
            for (const Marked& m : pieces)
                EXPECT_TRUE(mask.mark(m.points, m.kind));
            int lastRow = INT_MIN, lastEnd = INT_MIN;
            mask.drain(
                cut,
                [&](int y, int from, int to, const std::uint8_t* marks, std::uint8_t with) {
                    EXPECT_TRUE(y > lastRow || (y == lastRow && from >= lastEnd));
                    EXPECT_LT(from, to);
                    lastRow = y, lastEnd = to;
                    for (int x = from; x < to; ++x) {
                        const std::uint8_t held = std::uint8_t((marks ? marks[x] : 0) | with);
                        if (stretches == Stretches::Marked || x == from || x == to - 1) {
                            EXPECT_NE(held, 0);
                        }
                        drained[std::size_t((y - c.band.top()) * c.band.width() + x -
                                            c.band.left())] = held;
                    }
                },
                stretches);
            std::vector<std::uint8_t> wanted = expected;
            if (cut)
                for (std::size_t i = 0; i < wanted.size(); ++i)
                    if (!cut->contains(QPoint(c.band.left() + int(i) % c.band.width(),
                                              c.band.top() + int(i) / c.band.width())))
                        wanted[i] = 0;
            EXPECT_EQ(differing(drained, wanted), 0);
        }
    }
}

TEST(CoverageMask, APieceOverPixelsAllMarkedAddsNothingAndAnyOtherAllItsPixels)
{
    // A band all marked with a kind but for scattered single pixels, kept
    // in runs (long pieces between the holes) or in bytes (a piece for
    // each pixel), then thin round-ended dashes laid over it at all
    // directions and sub-pixel offsets, of both kinds, some cut by the
    // band's rows and columns: those over no hole add nothing and are
    // passed over, and one over a hole, even at the edge of its pixels
    // (where its points' box meets the hole's column or row), fills it.
    // Runs of a few words fill rows kept in bytes. Laid a second time,
    // every piece adds nothing and still counts its work.
    struct Case {
        const char* name;
        QRect band;
        bool inBytes;      // the marks beneath kept in bytes, else in runs
        double half;       // the pen's half width
        double longest;    // of a dash
        int holesPerMille; // pixels left unmarked beneath
    };
    const Case cases[] = {
        {"runs, thin pen", QRect(-20, 7, 640, 24), false, 1.5, 4.0, 5},
        {"bytes, thin pen", QRect(3, -9, 150, 40), true, 1.5, 4.0, 15},
        {"bytes, runs of two and three words", QRect(0, 0, 160, 50), true, 8.5, 6.0, 10},
        {"bytes, wider than looked at", QRect(0, 0, 240, 60), true, 40.0, 30.0, 10},
        {"runs, few holes", QRect(10, 10, 700, 20), false, 3.0, 9.0, 2},
    };
    std::mt19937 random(41);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uniform_real_distribution<double> x(c.band.left() - 5.0, c.band.right() + 5.0),
            y(c.band.top() - 5.0, c.band.bottom() + 5.0), turn(0.0, 2.0 * std::numbers::pi),
            length(0.0, c.longest);
        std::vector<QPointF> holes;
        std::vector<Marked> pieces = holedBand(c.band, c.inBytes, c.holesPerMille, random, holes);
        const fw::PenShape pen{c.half, Qt::RoundCap, Qt::RoundJoin, 2.0};
        // Half of them anywhere, half with an end about a pen's half width
        // from a hole, so that the hole lies at the edge of their pixels;
        // of those, one in two flat-ended along the axes, whose sides run
        // along a column or a row.
        const fw::PenShape flat{c.half, Qt::FlatCap, Qt::RoundJoin, 2.0};
        const double quarter = std::numbers::pi / 2.0;
        std::uniform_real_distribution<double> edge(c.half - 0.7, c.half + 0.7);
        std::uniform_int_distribution<std::size_t> anyHole(0, holes.size() - 1);
        std::uniform_int_distribution<int> axis(0, 3);
        for (int i = 0; i < 3000; ++i) {
            const bool square = i % 8 >= 6;
            const double angle = square ? axis(random) * quarter : turn(random);
            const double side = square ? axis(random) * quarter : turn(random);
            const QPointF along(std::cos(angle), std::sin(angle));
            const QPointF a = i % 4 < 2
                                  ? QPointF(x(random), y(random))
                                  : holes[anyHole(random)] +
                                        edge(random) * QPointF(std::cos(side), std::sin(side));
            const std::uint8_t kind = i % 2 == 0 ? fw::CoverageMask::kInk : fw::CoverageMask::kGap;
            fw::strokeDash(a, a + length(random) * along, along, square ? flat : pen,
                           QRectF(-1e6, -1e6, 2e6, 2e6), [&](std::span<const QPointF> p) {
                               pieces.push_back({Piece(p.begin(), p.end()), kind});
                           });
        }
        const std::vector<std::uint8_t> expected = rowWalk(c.band, pieces);
        fw::CoverageMask mask(c.band);
        for (const Marked& m : pieces)
            EXPECT_TRUE(mask.mark(m.points, m.kind));
        const long long before = fw::drawingWork;
        for (const Marked& m : pieces)
            EXPECT_TRUE(mask.mark(m.points, m.kind));
        EXPECT_GE(fw::drawingWork - before, static_cast<long long>(pieces.size()));
        EXPECT_EQ(differing(drained(mask), expected), 0);
    }
}

TEST(CoverageMask, ABoxHeldHoldsEveryPixelOfEachPieceWithinIt)
{
    // Bands all marked but for scattered holes, in runs or in bytes, asked
    // of boxes that are the exact bounds of thin dashes' points, near a
    // hole or anywhere, some beside the band or between two rows' centres:
    // a box held is one whose piece adds no pixel of the kind asked (by the
    // pixels the row walk gives the piece), the points' rounding taken
    // outward to the last sixty-fourth; and asking changes no mark.
    std::mt19937 random(43);
    std::uniform_real_distribution<double> turn(0.0, 2.0 * std::numbers::pi), length(0.0, 4.0);
    for (const HoledCase& c : kHoledCases) {
        SCOPED_TRACE(c.name);
        HoledMask holed(c, random);
        const std::vector<QPointF>& holes = holed.holes;
        fw::CoverageMask& mask = holed.mask;
        const auto pens = penOfEachCap(c.half);
        int held = 0, asked = 0, heldBesideAHole = 0;
        // Flat dashes along an axis starting a hair behind or ahead of a
        // hole's centre, so that the edge of the box lies within a
        // sixty-fourth of it, either way.
        const double behind[] = {0.0,          1.0 / 256.0, 1.0 / 128.0, 1.0 / 64.0 - 1.0 / 4096.0,
                                 -1.0 / 256.0, -1.0 / 128.0};
        for (int i = 0; i < 4000; ++i) {
            const bool onAxis = i % 3 == 2;
            const double angle = onAxis ? (i / 3 % 4) * std::numbers::pi / 2.0 : turn(random);
            const double side = turn(random);
            const QPointF along =
                onAxis ? QPointF(std::round(std::cos(angle)), std::round(std::sin(angle)))
                       : QPointF(std::cos(angle), std::sin(angle));
            const QPointF hole = holed.aHole(random);
            const QPointF a = i % 3 == 0 ? holed.anywhere(random)
                              : onAxis   ? hole - behind[i / 12 % 6] * along
                                         : holed.besideHole(hole, side, random);
            const std::uint8_t kind = i % 2 ? fw::CoverageMask::kInk : fw::CoverageMask::kGap;
            std::vector<Piece> pieces;
            fw::strokeDash(
                a, a + length(random) * along, along, onAxis ? pens[1] : pens[i % 2 ? 0 : 2],
                QRectF(-1e6, -1e6, 2e6, 2e6),
                [&](std::span<const QPointF> p) { pieces.emplace_back(p.begin(), p.end()); });
            for (const Piece& piece : pieces) {
                double x0 = piece[0].x(), x1 = x0, y0 = piece[0].y(), y1 = y0;
                for (const QPointF& p : piece)
                    x0 = std::min(x0, p.x()), x1 = std::max(x1, p.x()), y0 = std::min(y0, p.y()),
                    y1 = std::max(y1, p.y());
                ++asked;
                if (!mask.holdsBox(QRectF(QPointF(x0, y0), QPointF(x1, y1)), kind))
                    continue;
                ++held;
                EXPECT_EQ(holed.added(piece, kind), 0) << "dash " << i;
                bool nearHole = false;
                for (const QPointF& h : holes)
                    nearHole = nearHole || (h.x() > x0 - 1.0 && h.x() < x1 + 1.0 &&
                                            h.y() > y0 - 1.0 && h.y() < y1 + 1.0);
                heldBesideAHole += nearHole;
            }
        }
        // Not a test of nothing: boxes are held and boxes are not, some of
        // those held reaching within a pixel of a hole.
        EXPECT_GT(held, asked / 10);
        EXPECT_LT(held, asked);
        EXPECT_GT(heldBesideAHole, 0);
        EXPECT_EQ(differing(drained(mask), holed.marks), 0);
    }
}

TEST(CoverageMask, APieceIsHeldJustWhenItAddsNoPixel)
{
    // Bands all marked but for scattered holes, in runs or in bytes, asked
    // of thin dashes' pieces and of the rings round segments (a hole inside
    // or not, one beside the band, one between two rows' centres): a piece
    // is held exactly when the row walk gives it no pixel the mask lacks
    // of the kind asked, and asking changes no mark.
    std::mt19937 random(44);
    std::uniform_real_distribution<double> turn(0.0, 2.0 * std::numbers::pi), length(0.0, 6.0);
    for (const HoledCase& c : kHoledCases) {
        SCOPED_TRACE(c.name);
        HoledMask holed(c, random);
        const std::vector<QPointF>& holes = holed.holes;
        const std::vector<std::uint8_t>& marks = holed.marks;
        fw::CoverageMask& mask = holed.mask;
        const auto pens = penOfEachCap(c.half);
        std::vector<Piece> pieces;
        for (int i = 0; i < 3000; ++i) {
            const double angle = turn(random), side = turn(random);
            const QPointF along(std::cos(angle), std::sin(angle));
            const QPointF a = i % 3 == 0 ? holed.anywhere(random)
                                         : holed.besideHole(holed.aHole(random), side, random);
            const QPointF b = a + length(random) * along;
            const fw::PenShape& pen = pens[std::size_t(i) % 3];
            if (i % 4 == 0) {
                const auto ring = fw::segmentRing(a, b, along, fw::dashReach(pen));
                pieces.emplace_back(ring.begin(), ring.end());
                continue;
            }
            fw::strokeDash(
                a, b, along, pen, QRectF(-1e6, -1e6, 2e6, 2e6),
                [&](std::span<const QPointF> p) { pieces.emplace_back(p.begin(), p.end()); });
        }
        // Beside the band, and between two rows' centres.
        pieces.push_back(
            {{c.band.left() - 9.0, 0.0}, {c.band.left() - 3.0, 0.0}, {c.band.left() - 6.0, 1e4}});
        const double between = c.band.top() + 2.6;
        pieces.push_back({{c.band.left() + 1.0, between},
                          {c.band.left() + 30.0, between},
                          {c.band.left() + 30.0, between + 0.3}});
        int held = 0, heldBesideAHole = 0, notHeld = 0;
        for (int kindAsked = 0; kindAsked < 2; ++kindAsked) {
            const std::uint8_t kind = kindAsked ? fw::CoverageMask::kGap : fw::CoverageMask::kInk;
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                const bool isHeld = mask.holdsPiece(pieces[i], kind);
                EXPECT_EQ(isHeld, holed.added(pieces[i], kind) == 0)
                    << "piece " << i << " kind " << int(kind);
                if (!isHeld) {
                    ++notHeld;
                    continue;
                }
                ++held;
                bool nearHole = false;
                for (const QPointF& h : holes)
                    for (const QPointF& p : pieces[i])
                        nearHole = nearHole || QLineF(h, p).length() < c.half + 1.0;
                heldBesideAHole += nearHole;
            }
        }
        // Not a test of nothing: pieces are held and pieces are not, some of
        // those held reaching within a pixel of a hole.
        EXPECT_GT(held, 0);
        EXPECT_GT(notHeld, 0);
        EXPECT_GT(heldBesideAHole, 0);
        EXPECT_EQ(differing(drained(mask), marks), 0);
    }
}

TEST(CoverageMask, ThinSlabsAcrossTheBandMarkTheirRowsWhateverTheRowsHold)
{
    // Slabs a pixel or two thick (some wider than a short run) crossing the
    // whole band at slopes spread around the vertical and sub-pixel
    // offsets, so that they cross each other within the band: few of them
    // a row (the ink kept as runs), more than a row keeps (its ink taken
    // to bytes), rows already in bytes from short pieces marked first,
    // over a background of wide pieces, more of them than the mask
    // gathers at once, and tiling a narrow band whole before the last
    // ones come. Drained whole and through a clip, every pixel holds what
    // the row walk gives it.
    struct Case {
        const char* name;
        QRect band;
        int slabs;
        double spread; // of the slabs' directions, radians
        double thinnest, widest;
        int shortPieces; // marked first, ending inside the band
        bool background;
    };
    const Case cases[] = {
        {"a few a row", QRect(-13, 7, 700, 40), 6, 0.05, 0.3, 3.0, 0, false},
        {"more than a row keeps", QRect(0, 0, 700, 40), 300, 0.02, 0.05, 2.0, 0, false},
        {"over a background", QRect(5, -20, 900, 60), 400, 0.3, 0.2, 12.0, 0, true},
        {"rows in bytes first", QRect(0, 3, 640, 30), 200, 0.1, 0.3, 2.5, 400, true},
        {"crossing steeply", QRect(-50, 0, 300, 90), 150, 0.7, 0.05, 14.0, 40, false},
        {"more than gathered at once", QRect(0, 0, 1000, 20), 5000, 0.01, 0.1, 1.5, 0, true},
    };
    std::mt19937 random(83);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF area(c.band);
        std::uniform_real_distribution<double> x(area.left() - 10.0, area.right() + 10.0),
            y(area.top(), area.bottom()), turn(-c.spread, c.spread),
            thickness(c.thinnest, c.widest), anyTurn(0.0, std::numbers::pi);
        std::vector<Marked> pieces;
        for (int i = 0; i < c.shortPieces; ++i)
            pieces.push_back(
                {dash(QPointF(x(random), y(random)), anyTurn(random), 2.0, 0.0, thickness(random)),
                 fw::CoverageMask::kInk});
        for (int i = 0; i < c.slabs; ++i) {
            // Across the rows: a dash along a row, far wider than the band.
            const double a = x(random);
            const QPointF centre(0.0, area.center().y());
            pieces.push_back({dash(centre, turn(random), 5000.0, a, a + thickness(random)),
                              fw::CoverageMask::kInk});
            if (c.background && i % 8 == 0)
                pieces.push_back({dash(centre, turn(random), 5000.0, a - 40.0, a + 40.0),
                                  fw::CoverageMask::kGap});
        }
        const std::vector<std::uint8_t> expected = rowWalk(c.band, pieces);
        EXPECT_EQ(differing(masked(c.band, pieces), expected), 0);
        QRegion clip;
        for (int i = 0; i < 5; ++i)
            clip |= QRect(int(x(random)), int(y(random)), 1 + int(thickness(random) * 30.0),
                          1 + int(y(random) - area.top()));
        EXPECT_EQ(differing(masked(c.band, pieces, &clip), cutTo(c.band, expected, clip)), 0);
    }
}

TEST(CoverageMask, SlabsInsideTheBandsColumnsMarkTheirRows)
{
    // Slabs crossing the whole band with every crossing inside its
    // columns, as the dashes of a wide pen on a page do: at slopes spread
    // around the vertical and sub-pixel offsets, half of them with sides of
    // two slopes (marked in batches, the rows taken to bytes by the first),
    // some passing rows between pixel centres, some wider than a short run,
    // over a background of wide pieces; vertical ones side by side, more of
    // them a row than a word of counts takes; in a band of fewer than 64
    // columns (blocks of one column); with pieces ending inside the band
    // marked first (rows in bytes before the slabs come), or with a slab
    // across the band's side among them. Drained whole and through a clip,
    // every pixel holds what the row walk gives it.
    struct Case {
        const char* name;
        QRect band;
        int slabs;
        double spread; // of the slabs' directions, radians
        double thinnest, widest;
        double apart; // side by side this far apart (0: anywhere)
        bool background;
        int shortPieces; // marked first
        bool pastSide;   // a slab across the band's left side
    };
    const Case cases[] = {
        {"a few a row", QRect(-13, 7, 700, 40), 6, 0.05, 0.3, 3.0, 0.0, false, 0, false},
        {"many a row", QRect(0, 0, 1200, 50), 400, 0.04, 0.05, 11.0, 0.0, true, 0, false},
        {"sub-pixel thin", QRect(3, -9, 500, 30), 300, 0.02, 0.01, 0.9, 0.0, false, 0, false},
        {"side by side, vertical", QRect(0, 0, 2700, 12), 620, 0.0, 0.6, 2.9, 4.3, true, 0, false},
        {"narrow band", QRect(5, 0, 40, 30), 30, 0.05, 0.2, 2.0, 0.0, true, 40, false},
        // Runs of up to eight pixels over blocks of one column and of two,
        // nothing else marking the blocks between their ends.
        {"blocks of a column", QRect(5, 0, 60, 30), 6, 0.05, 4.5, 8.0, 0.0, false, 40, false},
        {"blocks of two columns", QRect(-3, 2, 120, 30), 9, 0.05, 4.5, 8.0, 0.0, false, 60, false},
        {"rows in bytes first", QRect(0, 3, 640, 30), 200, 0.05, 0.3, 2.5, 0.0, true, 400, false},
        {"one past the side", QRect(0, 5, 800, 40), 200, 0.05, 0.3, 4.0, 0.0, true, 300, true},
    };
    std::mt19937 random(127);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF area(c.band);
        // Far enough from the sides that no slab's crossing leaves the band.
        const double margin = 2.0 + c.spread * area.height() + c.widest;
        std::uniform_real_distribution<double> x(area.left() + margin,
                                                 area.right() - margin - c.widest),
            y(area.top(), area.bottom()), turn(-c.spread, c.spread),
            thickness(c.thinnest, c.widest), anyTurn(0.0, std::numbers::pi), fanned(-0.9, 0.9);
        std::vector<Marked> pieces;
        for (int i = 0; i < c.shortPieces; ++i)
            pieces.push_back(
                {dash(QPointF(x(random), y(random)), anyTurn(random), 2.0, 0.0, thickness(random)),
                 fw::CoverageMask::kInk});
        const QPointF centre(0.0, area.center().y());
        for (int i = 0; i < c.slabs; ++i) {
            const double a =
                c.apart > 0.0 ? area.left() + margin + i * c.apart + 0.37 * (i % 3) : x(random);
            const double angle = c.spread > 0.0 ? turn(random) : 0.0;
            const double thick = thickness(random);
            if (c.spread > 0.0 && i % 2 == 0) {
                // Its right side turned a little from its left one (a
                // dash along a curve), apart from it across the piece.
                const double reach = area.height() + 8.0, fan = fanned(random) * thick / reach;
                const auto side = [&](double at, double by, double t) {
                    return QPointF(at - t * std::sin(by), centre.y() + t * std::cos(by));
                };
                pieces.push_back({{side(a, angle, -reach), side(a + thick, angle + fan, -reach),
                                   side(a + thick, angle + fan, reach), side(a, angle, reach)},
                                  fw::CoverageMask::kInk});
            } else {
                pieces.push_back(
                    {dash(centre, angle, 5000.0, a, a + thick), fw::CoverageMask::kInk});
            }
            if (c.background && i % 8 == 0)
                pieces.push_back(
                    {dash(centre, angle, 5000.0, a - 30.0, a + 30.0), fw::CoverageMask::kGap});
        }
        if (c.pastSide) {
            // Across the left side, and inside by the right one: the bytes
            // before a row's first are the last ones of the row above.
            pieces.push_back({dash(centre, 0.03, 5000.0, area.left() - 3.0, area.left() + 1.0),
                              fw::CoverageMask::kInk});
            pieces.push_back({dash(centre, 0.03, 5000.0, area.right() - 6.0, area.right() - 4.0),
                              fw::CoverageMask::kInk});
        }
        const std::vector<std::uint8_t> expected = rowWalk(c.band, pieces);
        EXPECT_EQ(differing(masked(c.band, pieces), expected), 0);
        QRegion clip;
        for (int i = 0; i < 5; ++i)
            clip |= QRect(int(x(random)), int(y(random)), 1 + int(thickness(random) * 30.0),
                          1 + int(y(random) - area.top()));
        EXPECT_EQ(differing(masked(c.band, pieces, &clip), cutTo(c.band, expected, clip)), 0);
    }
}

TEST(CoverageMask, RowsOfBytesFilledByHundredsOfSlabsEachAreWhollyMarked)
{
    // Rows taken to bytes by short pieces, then filled by slabs inside the
    // band's columns, hundreds of them a row, a pixel each apart from the
    // next (none merging with another), and by slabs of two slopes, the
    // last of which has them all marked: every row is counted wholly
    // marked, so a piece laid over the band then costs one unit.
    const QRect band(0, 0, 600, 6);
    std::vector<Marked> pieces;
    for (int y = 0; y < band.height(); ++y)
        for (int col = 0; col < 40; col += 4)
            pieces.push_back({{{col + 0.2, y + 0.2},
                               {col + 2.8, y + 0.2},
                               {col + 2.8, y + 0.8},
                               {col + 0.2, y + 0.8}},
                              fw::CoverageMask::kInk});
    for (int col = 0; col < band.width(); ++col)
        pieces.push_back(
            {{{col + 0.1, -5.0}, {col + 0.9, -5.0}, {col + 0.9, 20.0}, {col + 0.1, 20.0}},
             fw::CoverageMask::kInk});
    for (int col = 100; col <= 164; ++col)
        pieces.push_back(
            {{{col + 0.1, -5.0}, {col + 0.9, -5.0}, {col + 1.4, 20.0}, {col + 0.1, 20.0}},
             fw::CoverageMask::kInk});
    fw::CoverageMask mask(band);
    for (const Marked& m : pieces)
        ASSERT_TRUE(mask.mark(m.points, m.kind));
    const long long before = fw::drawingWork;
    EXPECT_TRUE(mask.mark(Piece{{-1.0, -1.0}, {700.0, -1.0}, {700.0, 9.0}, {-1.0, 9.0}},
                          fw::CoverageMask::kInk));
    EXPECT_EQ(fw::drawingWork - before, 1);
    long long pixels = 0;
    mask.drain(nullptr, [&](int, int from, int to, const std::uint8_t* row, std::uint8_t with) {
        for (int x = from; x < to; ++x)
            pixels += ((row ? row[x] : 0) | with) == fw::CoverageMask::kInk;
    });
    EXPECT_EQ(pixels, static_cast<long long>(band.width()) * band.height());
}

TEST(CoverageMask, RunsLaidInAnyOrderTileTheirRowsWholly)
{
    // Rows tiled by runs of one kind, each piece a few rows high, laid in
    // orders that grow the run met last on either side, start runs before,
    // between and after those a row holds, join two or more of them, and
    // lie inside one; some orders break a row into more runs than it keeps
    // (the ink's few, or a narrow band's), so that it goes on in bytes.
    // Every pixel holds what the row walk gives it, and every row is
    // counted wholly marked exactly when it is: a piece laid over the band
    // then costs one unit.
    struct Case {
        const char* name;
        std::uint8_t kind;
        int width;                // of the band, columns
        std::vector<int> columns; // the runs' edges, the first 0, the last width
        std::vector<int> order;   // of the runs; negative: run -1 - i, one column wider
    };
    const auto even = [](int width, int runs) {
        std::vector<int> c;
        for (int i = 0; i <= runs; ++i)
            c.push_back(width * i / runs);
        return c;
    };
    const auto range = [](int from, int to, int step) {
        std::vector<int> v;
        for (int i = from; step > 0 ? i < to : i > to; i += step)
            v.push_back(i);
        return v;
    };
    const auto concat = [](std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::uint8_t gap = fw::CoverageMask::kGap, ink = fw::CoverageMask::kInk;
    // Runs of 80 columns: wider than a piece checked against the marks
    // before it is walked.
    const Case cases[] = {
        {"left to right", gap, 2400, even(2400, 30), range(0, 30, 1)},
        {"right to left", gap, 2400, even(2400, 30), range(29, -1, -1)},
        {"from both ends inward", gap, 2400, even(2400, 30), {0,  29, 1,  28, 2,  27, 3,  26,
                                                              4,  25, 5,  24, 6,  23, 7,  22,
                                                              8,  21, 9,  20, 10, 19, 11, 18,
                                                              12, 17, 13, 16, 14, 15}},
        {"every other, then between", gap, 2400, even(2400, 30),
         concat(range(0, 30, 2), range(1, 30, 2))},
        {"every third backwards, then the rest", gap, 2400, even(2400, 30),
         concat(range(27, -1, -3), concat(range(1, 30, 3), range(2, 30, 3)))},
        {"wider, reaching the next", gap, 2400, even(2400, 30), {-1,  -4,  -7,  -10, -13, -16,
                                                                 -19, -22, -25, -28, 2,   5,
                                                                 8,   11,  14,  17,  20,  23,
                                                                 26,  29,  1,   4,   7,   10,
                                                                 13,  16,  19,  22,  25,  28}},
        {"far apart, then joined", gap, 2400, even(2400, 30), {0,  15, 29, 7,  22, 3,  11, 18,
                                                               26, 1,  2,  4,  5,  6,  8,  9,
                                                               10, 12, 13, 14, 16, 17, 19, 20,
                                                               21, 23, 24, 25, 27, 28}},
        {"wider, then inside", gap, 2400, even(2400, 3), {-1, -2, 0, 1, 2}},
        {"between two, reaching into both", gap, 2400, even(2400, 30),
         concat({2, 0, -2, 4, -4}, range(5, 30, 1))},
        {"uneven, out of order",
         gap,
         700,
         {0, 1, 2, 40, 41, 300, 301, 302, 650, 699, 700},
         {5, 0, 9, 2, 7, 1, 8, 3, 6, 4}},
        {"more than a narrow band keeps", gap, 200, even(200, 10),
         concat(range(0, 10, 2), range(1, 10, 2))},
        {"ink, more runs than it keeps", ink, 2400, even(2400, 30),
         concat(range(0, 30, 2), range(1, 30, 2))},
        {"ink, right to left", ink, 2400, even(2400, 30), range(29, -1, -1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect band(-50, 7, c.width, 20);
        std::vector<Marked> pieces;
        // Pieces of five rows: none crosses the whole band.
        for (int top = band.top(); top <= band.bottom(); top += 5)
            for (const int at : c.order) {
                const int i = at < 0 ? -1 - at : at;
                const double from = band.left() + c.columns[std::size_t(i)] + 0.1;
                const double to = band.left() + c.columns[std::size_t(i) + 1] + 0.1 + (at < 0);
                pieces.push_back({{{from, top + 0.1},
                                   {std::min(to, band.right() + 1.0), top + 0.1},
                                   {std::min(to, band.right() + 1.0), top + 5.1},
                                   {from, top + 5.1}},
                                  c.kind});
            }
        const std::vector<std::uint8_t> expected = rowWalk(band, pieces);
        ASSERT_EQ(std::count(expected.begin(), expected.end(), c.kind),
                  std::ptrdiff_t(expected.size()));
        EXPECT_EQ(differing(masked(band, pieces), expected), 0);
        fw::CoverageMask mask(band);
        for (const Marked& m : pieces)
            ASSERT_TRUE(mask.mark(m.points, m.kind));
        const long long before = fw::drawingWork;
        EXPECT_TRUE(
            mask.mark(Piece{{-100.0, 0.0}, {3000.0, 0.0}, {3000.0, 40.0}, {-100.0, 40.0}}, c.kind));
        EXPECT_EQ(fw::drawingWork - before, 1);
    }
}

TEST(CoverageMask, PiecesAcrossTheBandWithSidesOfTwoSlopesMarkTheirRows)
{
    // Four-sided pieces whose two sides cross the whole band at slopes of
    // their own: a little apart (a slab's sides once rounded), fanning out
    // or narrowing down the band, crossing each other inside it or on the
    // centre of its first or last row (the pieces that turn back on
    // themselves filled as the row walk fills them), drawn either way
    // round, of both kinds, few and many of them a row, and of one shape
    // side by side, meeting in some rows and apart in others.
    struct Case {
        const char* name;
        double topWidth, bottomWidth; // across the first and last row's centres
        double lean;                  // columns from the first row to the last
        int count;
        QRect band;
        double apart = 0.0; // of one shape this far apart (none: anywhere)
    };
    const Case cases[] = {
        {"nearly parallel", 1.3, 1.3001, 3.0, 300, QRect(0, 0, 700, 40)},
        {"fanning out", 0.5, 6.0, -20.0, 120, QRect(-9, 11, 500, 64)},
        {"narrowing down", 9.0, 0.2, 50.0, 40, QRect(0, 0, 300, 100)},
        {"crossing inside", 3.0, -3.0, 5.0, 80, QRect(3, -4, 400, 50)},
        {"crossing on the first row", 0.0, 4.0, -2.0, 60, QRect(0, 0, 256, 30)},
        {"crossing on the last row", 4.0, 0.0, 2.0, 60, QRect(0, 5, 256, 30)},
        {"one shape side by side", 8.0, 1.0, 3.0, 60, QRect(0, 0, 300, 40), 4.0},
    };
    std::mt19937 random(101);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF area(c.band);
        std::uniform_real_distribution<double> x(area.left(), area.right()), beyond(0.5, 4.0);
        std::uniform_int_distribution<int> kind(1, 4), turn(0, 1);
        // From the first row's centre (0) to the last one's (1), and past.
        const double first = c.band.top() + 0.5, last = c.band.bottom() + 0.5;
        std::vector<Marked> pieces;
        for (int i = 0; i < c.count; ++i) {
            const double at = c.apart > 0.0 ? area.left() + 0.25 + i * c.apart : x(random);
            const auto side = [&](double s, bool right) {
                return QPointF(at + c.lean * s +
                                   (right ? c.topWidth + (c.bottomWidth - c.topWidth) * s : 0.0),
                               first + (last - first) * s);
            };
            const double above = c.apart > 0.0 ? -0.25 : -beyond(random) / (last - first + 1.0);
            const double below = c.apart > 0.0 ? 1.25 : 1.0 + beyond(random) / (last - first + 1.0);
            // The left side first.
            Piece piece{side(below, false), side(above, false), side(above, true),
                        side(below, true)};
            // One shape side by side: all the same way round.
            if (c.apart == 0.0 && turn(random))
                std::reverse(piece.begin(), piece.end());
            pieces.push_back(
                {piece, kind(random) == 4 ? fw::CoverageMask::kGap : fw::CoverageMask::kInk});
        }
        EXPECT_EQ(differing(masked(c.band, pieces), rowWalk(c.band, pieces)), 0);
    }
}

TEST(CoverageMask, SlabsTilingANarrowBandLeaveNoRowWhollyMarkedBeforeItIs)
{
    // Slabs a pixel thick at slopes a little apart, laid side by side over
    // a narrow band again and again (more than the mask gathers at once,
    // so that most are marked before the last come), two columns left to
    // pieces that end inside the band, marked as they come: a row counted
    // wholly marked before they are would let them pass unmarked.
    const QRect band(0, 0, 64, 2);
    std::vector<Marked> pieces;
    const QPointF centre(0.0, 1.0);
    int slope = 0;
    for (int pass = 0; pass < 70; ++pass)
        for (int col = 0; col < 64; ++col)
            if (col != 10 && col != 40)
                pieces.push_back({dash(centre, ++slope * 1.6e-5, 5000.0, col + 0.2, col + 1.2),
                                  fw::CoverageMask::kInk});
    for (const int col : {10, 40})
        for (const double row : {0.0, 1.0})
            pieces.push_back({{{col + 0.2, row - 1.0},
                               {col + 1.2, row - 1.0},
                               {col + 1.2, row + 1.0},
                               {col + 0.2, row + 1.0}},
                              fw::CoverageMask::kInk});
    ASSERT_GT(pieces.size(), 4096u);
    EXPECT_EQ(differing(masked(band, pieces), rowWalk(band, pieces)), 0);
}

TEST(CoverageMask, PiecesBeyondTheRowWalksReachMarkNothingEveryTime)
{
    // A piece the row walk cannot take is refused again when laid a
    // second time, as the first time, and the mask stays clear: across
    // the band, beside it (where a piece within reach would fill nothing),
    // or with a point that is not a number.
    const QRect band(0, 0, 40, 30);
    const double far = 2.0 * fw::kConvexReach, nan = std::nan("");
    const struct {
        const char* name;
        Piece points;
    } cases[] = {
        {"across", {{10.0, 10.0}, {far, 10.0}, {far, 20.0}, {10.0, 20.0}}},
        {"beside", {{10.0, 50.0}, {far, 50.0}, {far, 60.0}, {10.0, 60.0}}},
        {"not a number", {{10.0, 10.0}, {nan, 10.0}, {20.0, 20.0}, {10.0, 20.0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fw::CoverageMask mask(band);
        EXPECT_FALSE(mask.mark(c.points, fw::CoverageMask::kInk));
        EXPECT_FALSE(mask.mark(c.points, fw::CoverageMask::kInk));
        bool any = false;
        mask.drain(nullptr, [&](int, int, int, const std::uint8_t*, std::uint8_t) { any = true; });
        EXPECT_FALSE(any);
    }
}

} // namespace
