// Wide strokes: cut to the surface as drawn whole, mitred joins and the
// miter limit, pens wider than Qt takes, dashes across the surface, and
// dashes printed as a picture.
#include "tests/platform/fw/dc_testing.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPicture>
#include <QPainterPath>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace {

using namespace dctest;

TEST(DcStrokes, WideStrokesCutToTheSurfaceDrawAsWhole)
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

TEST(DcStrokes, MitredJoinsUpToTheMiterLimitAndBevelledBeyond)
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

TEST(DcStrokes, PensWiderThanTwoToTheFifteenKeepTheirWidth)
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

TEST(DcStrokes, DashedRunsOfWholePeriodsInkNothingBeyondTheirEnds)
{
    // A run 20 pen widths long holds whole periods of dots ({1, 1} widths)
    // and dashes ({3, 1}): the next dash begins at its end point, and is
    // not on it (drawn as a dash of no length it put two caps beyond the
    // end, a square as wide as the pen). A dash of no length inside the run,
    // as a user style has them, is a dot all the same.
    struct Style {
        const char* name;
        int style;
        std::vector<int> dashes; // a user style's, in widths
        double lastMiddle;       // of the last dash on the run, in widths
    };
    const Style styles[] = {
        {"dots", fw::PS_DOT, {}, 18.5},
        {"dashes", fw::PS_DASH, {}, 17.5},
        {"user dots of no length", fw::PS_USERSTYLE, {0, 2}, 18},
    };
    for (const Style& s : styles)
        for (const int cap : {fw::PS_ENDCAP_ROUND, fw::PS_ENDCAP_SQUARE})
            for (const int w : {2, 5, 20})
                for (const bool rightwards : {true, false}) {
                    SCOPED_TRACE(s.name);
                    SCOPED_TRACE(cap == fw::PS_ENDCAP_ROUND ? "round" : "square");
                    SCOPED_TRACE(w);
                    SCOPED_TRACE(rightwards ? "rightwards" : "leftwards");
                    const QSize size(24 * w, 4 * w);
                    fw::DC dc(size);
                    dc.image()->fill(Qt::white);
                    dc.setYBase(0);
                    std::vector<double> dashes;
                    for (const int d : s.dashes)
                        dashes.push_back(d * w);
                    dc.selectPen({fw::PS_GEOMETRIC | s.style | cap, w, kBlack, dashes});
                    // Device columns from 2w to 22w on row 2w, one way or
                    // the other; x: the column of the point d widths along
                    // the run (from the centre of the first pixel on).
                    const int from = rightwards ? 2 * w : 22 * w, to = rightwards ? 22 * w : 2 * w;
                    const auto x = [&](double d) {
                        return int(std::floor(from + 0.5 + (rightwards ? d : -d) * w));
                    };
                    dc.polyline(std::vector<QPoint>{{from, -2 * w}, {to, -2 * w}});
                    const QImage& img = *dc.image();
                    QRect ink;
                    for (int y = 0; y < size.height(); ++y)
                        for (int c = 0; c < size.width(); ++c)
                            if (img.pixel(c, y) != qRgb(255, 255, 255))
                                ink |= QRect(c, y, 1, 1);
                    // Nothing beyond the end point; the last dash inked.
                    if (rightwards)
                        EXPECT_LE(ink.right(), to);
                    else
                        EXPECT_GE(ink.left(), to);
                    EXPECT_EQ(img.pixel(x(s.lastMiddle), 2 * w), qRgb(0, 0, 0));
                }
}

TEST(DcStrokes, DashesAcrossTheSurfaceMixedDirectlyMatchThePainterRoad)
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

// The runs of ink along row y of an image on white: [start, end) columns.
std::vector<std::pair<int, int>> inkRuns(const QImage& img, int y)
{
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < img.width(); ++x) {
        if (img.pixel(x, y) == qRgb(255, 255, 255))
            continue;
        if (runs.empty() || runs.back().second != x)
            runs.emplace_back(x, x + 1);
        else
            runs.back().second = x + 1;
    }
    return runs;
}

TEST(DcStrokes, DashesPrintedAsAPictureKeepTheirPlacesOnThePage)
{
    // A wide pen's flat dashes, finer than it is wide, across the width of
    // a strip of a page at 300 and 1 200 dots an inch: a surface that
    // writes figures takes them as a picture of at most 1024 x 1024
    // samples (a sample a step of pixels each way: a pixel where the strip
    // has no more, so that the long narrow picture keeps the page's pixels).
    // On the page each dash starts within a sample of where it starts drawn
    // on the page's own pixels, however many periods lie before it (the
    // pattern is the page's, not stretched by the rounding of the pen's
    // width in samples), and is as long within a sample.
    struct Case {
        int pageWidth;
        int penWidth;
        double dash, gap; // pixels
    };
    // Samples of a pixel, of two pixels (the strip 192 rows high at 1 200
    // dots an inch), and of a pixel again.
    const Case cases[] = {{2480, 24, 9.6, 4.8}, {9920, 96, 38.4, 19.2}, {9920, 45, 12.5, 11.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageWidth);
        SCOPED_TRACE(c.penWidth);
        const QSize size(c.pageWidth, 2 * c.penWidth);
        const double most = double(fw::kMostPictureSamples) * fw::kMostPictureSamples;
        int step = 1;
        while (std::ceil(double(size.width()) / step) * std::ceil(double(size.height()) / step) >
               most)
            ++step;
        const fw::Pen pen{fw::PS_GEOMETRIC | fw::PS_USERSTYLE | fw::PS_ENDCAP_FLAT, c.penWidth,
                          RGB(20, 40, 160), std::vector<double>{c.dash, c.gap}};
        const std::vector<QPoint> line = {{0, -c.penWidth}, {c.pageWidth, -c.penWidth}};
        fw::DC direct(size);
        direct.setYBase(0);
        direct.selectPen(pen);
        direct.polyline(line);
        QPicture picture;
        {
            QPainter painter(&picture);
            fw::DC printed(&painter, size);
            printed.setYBase(0);
            printed.selectPen(pen);
            printed.polyline(line);
        }
        QImage page(size, QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            painter.drawPicture(0, 0, picture);
        }
        const auto want = inkRuns(*direct.image(), c.penWidth);
        const auto got = inkRuns(page, c.penWidth);
        ASSERT_GT(want.size(), 100u);
        // The dash the page cuts at its right edge may be lost or whole.
        ASSERT_GE(got.size() + 1, want.size());
        ASSERT_LE(got.size(), want.size() + 1);
        for (std::size_t i = 0; i + 1 < std::min(want.size(), got.size()); ++i) {
            EXPECT_LE(std::abs(got[i].first - want[i].first), step) << "dash " << i;
            EXPECT_LE(std::abs((got[i].second - got[i].first) - (want[i].second - want[i].first)),
                      step)
                << "dash " << i;
        }
    }
}

} // namespace
