// Convex pieces filled by the context's own row walk against the painter's
// aliased fill of the same polygons: bands of every width and slope, caps
// and joins as the dashes make them, ends between pixels; and rings of any
// shape by either fill rule.
#include "platform/fw/fw_polyfill.h"
#include "tests/platform/fw/hairsides.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr QSize kSurface(160, 120);

// The pixels the painter's aliased fill of the polygon sets within area, as
// a mask.
QImage painterPixels(const QPolygonF& polygon, Qt::FillRule rule = Qt::OddEvenFill,
                     const QRect& area = QRect(QPoint(), kSurface))
{
    QImage image(kSurface, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setClipRect(area);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(polygon, rule);
    return image;
}

// The runs of spans as a mask.
QImage spanPixels(const std::vector<fw::RowSpan>& spans)
{
    QImage image(kSurface, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (const fw::RowSpan& s : spans)
        for (int x = s.from; x < s.to; ++x)
            image.setPixel(x, s.row, qRgb(0, 0, 0));
    return image;
}

QImage rowPixels(const QPolygonF& polygon, const QRect& area = QRect(QPoint(), kSurface))
{
    std::vector<fw::RowSpan> spans;
    EXPECT_TRUE(fw::convexRows(area, std::span(polygon.constData(), polygon.size()), spans));
    return spanPixels(spans);
}

int differing(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// A band of a segment from a to b, half wide to either side.
QPolygonF band(QPointF a, QPointF b, double half)
{
    const QLineF line(a, b);
    const QPointF u = (b - a) / line.length(), n(-u.y() * half, u.x() * half);
    return {a + n, b + n, b - n, a - n};
}

// Half a disc of radius r round c, bulging along u, flattened to steps.
QPolygonF halfDisc(QPointF c, QPointF u, double r, int steps)
{
    const QPointF n(-u.y(), u.x());
    QPolygonF out;
    for (int i = 0; i <= steps; ++i) {
        const double t = std::numbers::pi * i / steps;
        out << c + r * (std::cos(t) * n + std::sin(t) * u);
    }
    return out;
}

TEST(ConvexRows, FillTheSamePixelsAsThePaintersAliasedFill)
{
    std::mt19937 random(62);
    std::uniform_real_distribution<double> where(-40.0, 200.0), unit(0.0, 1.0);
    const double slopes[] = {0.0, 1e-3, -1e-3, 0.25, 45.0, 44.99, 45.01, 89.99, 90.0, 90.01, 137.0};
    const double widths[] = {1.0, 1.5, 2.0, 3.0, 7.0, 30.0, 300.0, 700.0};
    int cases = 0, failures = 0;
    for (double degrees : slopes)
        for (double width : widths)
            for (int k = 0; k < 12; ++k) {
                const double turn = degrees * std::numbers::pi / 180.0;
                const QPointF a(where(random), where(random) * 0.75);
                // Ends on the lattice of centres, on sixty-fourths and anywhere.
                QPointF u(std::cos(turn), std::sin(turn));
                const double length = 1.0 + 150.0 * unit(random);
                QPointF b = a + length * u;
                QPointF start = a;
                if (k % 3 == 0) {
                    start = QPointF(std::floor(a.x()) + 0.5, std::floor(a.y()) + 0.5);
                    b = QPointF(std::floor(b.x()) + 0.5, std::floor(b.y()) + 0.5);
                } else if (k % 3 == 1) {
                    start = QPointF(std::round(a.x() * 64) / 64, std::round(a.y() * 64) / 64);
                    b = QPointF(std::round(b.x() * 64) / 64, std::round(b.y() * 64) / 64);
                }
                if (start == b)
                    continue;
                const double half = width / 2.0;
                const QPolygonF pieces[] = {
                    band(start, b, half),
                    halfDisc(b, (b - start) / QLineF(start, b).length(), half, 4 + k),
                    QPolygonF{start, b, start + QPointF(half, -half)},
                };
                for (const QPolygonF& piece : pieces) {
                    ++cases;
                    const int n = differing(painterPixels(piece), rowPixels(piece));
                    if (n != 0 && ++failures < 10) {
                        ADD_FAILURE() << "slope " << degrees << " width " << width << " case " << k
                                      << ": " << n << " pixels differ";
                        for (QPointF q : piece)
                            std::printf("  %.17g %.17g\n", q.x(), q.y());
                    }
                }
            }
    EXPECT_EQ(failures, 0) << "of " << cases;
}

TEST(RingRows, FillTheSamePixelsAsThePaintersAliasedFillByEitherRule)
{
    // Rings that are not convex: random ones crossing themselves many
    // times in a row, reaching past the surface, points on centres and
    // anywhere; pies of every sweep; by either rule, over the surface and
    // over a band of it, every run within the band, in order, none empty.
    std::mt19937 random(1216);
    std::uniform_real_distribution<double> where(-30.0, 190.0);
    std::vector<QPolygonF> rings;
    for (int k = 0; k < 40; ++k) {
        QPolygonF ring;
        for (int i = 0, n = 3 + k % 29; i < n; ++i) {
            QPointF q(where(random), where(random) * 0.75);
            if (k % 2 == 0)
                q = QPointF(std::floor(q.x()) + 0.5, std::floor(q.y()) + 0.5);
            ring << q;
        }
        rings.push_back(ring);
    }
    for (int k = 1; k < 12; ++k) {
        const QPointF c(80.0 + k, 60.0 - k * 0.37);
        QPolygonF pie{c};
        const double sweep = 2.0 * std::numbers::pi * k / 12.0;
        for (int i = 0; i <= 4 * k; ++i) {
            const double t = 0.3 + sweep * i / (4 * k);
            pie << c + QPointF(70.0 * std::cos(t), 50.0 * std::sin(t));
        }
        rings.push_back(pie);
    }
    const QRect areas[] = {QRect(QPoint(), kSurface), QRect(13, 27, 120, 16)};
    for (std::size_t k = 0; k < rings.size(); ++k)
        for (const bool winding : {false, true})
            for (const QRect& area : areas) {
                SCOPED_TRACE(testing::Message() << "ring " << k << (winding ? " winding" : "")
                                                << " area " << area.y());
                const QPolygonF& ring = rings[k];
                std::vector<fw::RowSpan> spans;
                ASSERT_TRUE(
                    fw::ringRows(area, std::span(ring.constData(), ring.size()), winding, spans));
                for (std::size_t i = 0; i < spans.size(); ++i) {
                    const fw::RowSpan& s = spans[i];
                    EXPECT_LT(s.from, s.to);
                    EXPECT_TRUE(area.contains(s.from, s.row) && area.contains(s.to - 1, s.row));
                    if (i > 0) {
                        EXPECT_TRUE(spans[i - 1].row < s.row ||
                                    (spans[i - 1].row == s.row && spans[i - 1].to < s.from));
                    }
                }
                EXPECT_EQ(differing(painterPixels(ring, winding ? Qt::WindingFill : Qt::OddEvenFill,
                                                  area),
                                    spanPixels(spans)),
                          0);
            }
}

TEST(ConvexRows, SidesCrossingARowAHairLeftOfAPixelsEdgeFillAsThePainterDoes)
{
    // Sides crossing a row's centre line a hair left of a pixel's edge.
    for (const fwtest::HairSide& s : fwtest::kHairLeftSides) {
        // A band between the side and the same side 40 pixels right.
        const QPointF a(s.x / 64.0, s.y / 64.0), b = a + QPointF(s.dx / 64.0, s.dy / 64.0);
        const QPointF across(40.0, 0.0);
        const QPolygonF piece{a, a + across, b + across, b};
        EXPECT_EQ(differing(painterPixels(piece), rowPixels(piece)), 0)
            << s.x << " " << s.y << " " << s.dx << " " << s.dy;
    }
}

} // namespace

TEST(ConvexRows, APiecesPointsRoundToSixtyFourthsAsEachPointDoes)
{
    // The points of a piece rounded all at once as each alone: halves of a
    // sixty-fourth either way (away from zero), a hair short of them,
    // negative zero, the reach's edge; and a piece with a point beyond the
    // reach or not a number refused, wherever that point lies.
    const double sixtyFourth = 1.0 / 64.0, reach = fw::kConvexReach;
    const std::vector<double> values{0.0,
                                     -0.0,
                                     sixtyFourth / 2.0,
                                     -sixtyFourth / 2.0,
                                     std::nextafter(sixtyFourth / 2.0, 0.0),
                                     std::nextafter(-sixtyFourth / 2.0, 0.0),
                                     3.0 * sixtyFourth / 2.0,
                                     -5.0 * sixtyFourth / 2.0,
                                     12345.678,
                                     -9876.54321,
                                     reach,
                                     -reach,
                                     reach - sixtyFourth / 2.0,
                                     -(reach - sixtyFourth / 2.0)};
    std::vector<QPointF> piece;
    for (std::size_t i = 0; i < values.size(); ++i)
        for (std::size_t j = 0; j < values.size(); ++j)
            piece.emplace_back(values[i], values[(i + j) % values.size()]);
    std::vector<std::int64_t> xs(piece.size()), ys(piece.size());
    // Each value first and second of a pair of points, and the last point
    // of a piece of an odd count alone.
    for (const std::size_t count : {piece.size(), piece.size() - 1}) {
        const std::span<const QPointF> some(piece.data(), count);
        ASSERT_TRUE(fw::rowwalk::sixtyFourths(some, xs.data(), ys.data()));
        for (std::size_t k = 0; k < count; ++k) {
            std::int64_t x = 0, y = 0;
            ASSERT_TRUE(fw::rowwalk::sixtyFourths(piece[k], x, y));
            EXPECT_EQ(std::pair(xs[k], ys[k]), std::pair(x, y))
                << piece[k].x() << ", " << piece[k].y() << " of " << count;
            EXPECT_EQ(x, std::llround(piece[k].x() * 64.0));
        }
    }
    // Points are taken two at a time where the processor can: the bad
    // point first or second of a pair, or the odd one left after the
    // pairs, in pieces of odd and even counts.
    for (const double bad :
         {std::nextafter(reach, 2.0 * reach), -2.0 * reach, std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        for (const bool asY : {false, true}) {
            for (std::size_t count = 1; count <= 5; ++count) {
                for (std::size_t at = 0; at < count; ++at) {
                    std::vector<QPointF> refused;
                    for (std::size_t i = 0; i < count; ++i)
                        refused.emplace_back(2.0 * double(i) + 1.0, 2.0 * double(i) + 2.0);
                    refused[at] =
                        asY ? QPointF(refused[at].x(), bad) : QPointF(bad, refused[at].y());
                    EXPECT_FALSE(fw::rowwalk::sixtyFourths(refused, xs.data(), ys.data()))
                        << bad << " at " << at << " of " << count;
                }
            }
        }
    }
}
