// The coverage mask against the row walk it is built on: whatever pieces
// are marked, and however the mask gathers those that cross its whole band,
// it holds exactly the union of the pixels convexRows() gives each piece,
// and pieces laid over each other cost their union once.
#include "platform/fw/fw_coverage.h"
#include "platform/fw/fw_polyfill.h"
#include "platform/fw/fw_work.h"

#include <gtest/gtest.h>

#include <QPointF>
#include <QRect>

#include <cmath>
#include <numbers>
#include <random>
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

// The same through the mask, drained whole.
std::vector<std::uint8_t> masked(const QRect& band, const std::vector<Marked>& pieces)
{
    std::vector<std::uint8_t> marks(std::size_t(band.width() * band.height()), 0);
    fw::CoverageMask mask(band);
    EXPECT_EQ(mask.band(), band);
    for (const Marked& m : pieces)
        EXPECT_TRUE(mask.mark(m.points, m.kind));
    mask.drain(nullptr, [&](int y, int from, int to, const std::uint8_t* row) {
        for (int x = from; x < to; ++x)
            marks[std::size_t((y - band.top()) * band.width() + x - band.left())] = row[x];
    });
    return marks;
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

int differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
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

TEST(CoverageMask, PiecesBeyondTheRowWalksReachMarkNothingEveryTime)
{
    // A small piece is remembered once marked; one the row walk cannot
    // take is refused again when laid a second time, as the first time,
    // and the mask stays clear.
    const QRect band(0, 0, 40, 30);
    fw::CoverageMask mask(band);
    const double far = 2.0 * fw::kConvexReach;
    const Piece beyond{{10.0, 10.0}, {far, 10.0}, {far, 20.0}, {10.0, 20.0}};
    EXPECT_FALSE(mask.mark(beyond, fw::CoverageMask::kInk));
    EXPECT_FALSE(mask.mark(beyond, fw::CoverageMask::kInk));
    bool any = false;
    mask.drain(nullptr, [&](int, int, int, const std::uint8_t*) { any = true; });
    EXPECT_FALSE(any);
}

} // namespace
