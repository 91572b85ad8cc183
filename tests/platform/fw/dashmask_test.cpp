// Dashed wide strokes on a surface of pixels: their dashes (and the gaps of
// an opaque background) marked as convex pieces in a coverage mask and
// mixed into the image once per pixel. Whole figures against a reference
// the painter strokes dash by dash, the mix of each pixel under XOR, the
// clip of many rectangles a self-crossing clip path makes on a printed
// page, dashes far below a pixel, and the work and memory such figures
// take. A pen one pixel wide
// draws one-pixel lines instead, its dashes counted in their steps.
#include "platform/fw/fw_dashpieces.h"
#include "platform/fw/fw_dc.h"
#include "platform/fw/fw_polyfill.h"
#include "testing/clipfigures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using clipfigures::zigzag;
using fw::RGB;
constexpr fw::COLORREF kBlue = RGB(0, 0, 255);
constexpr fw::COLORREF kWhite = RGB(255, 255, 255);
constexpr fw::COLORREF kRed = RGB(255, 0, 0);

QRgb rgbOf(fw::COLORREF c)
{
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The process's peak memory so far, in MiB.
long peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

struct Dashed {
    const char* name;
    int width;
    int ends, joins; // PS_ENDCAP_..., PS_JOIN_...
    std::vector<double> dashes;
    std::vector<QPoint> points; // device
    bool closed = false;
    bool opaque = false;
    int rop2 = fw::R2_COPYPEN;
    bool clipped = false; // to a region of two boxes
};

// The region the clipped rows are cut to.
QRegion clipOf(QSize size)
{
    return QRegion(size.width() / 8, size.height() / 6, size.width() / 2, size.height() / 2) |
           QRegion(size.width() / 3, size.height() / 2, size.width() / 2, size.height() / 3);
}

// Plays the figure on a red surface of size with a blue pen and a white
// background.
QImage drawn(const Dashed& d, QSize size)
{
    fw::DC dc(size);
    dc.image()->fill(QColor(255, 0, 0));
    dc.setYBase(0);
    dc.selectPen(
        {fw::PS_GEOMETRIC | fw::PS_USERSTYLE | d.ends | d.joins, d.width, kBlue, d.dashes});
    dc.selectBrush(fw::Brush::null());
    dc.setBkColor(kWhite);
    dc.setBkMode(d.opaque ? fw::BKMODE_OPAQUE : fw::BKMODE_TRANSPARENT);
    dc.setROP2(d.rop2);
    if (d.clipped)
        dc.selectClipRegion(clipOf(size));
    std::vector<QPoint> logical;
    for (const QPoint& p : d.points)
        logical.emplace_back(p.x(), -p.y());
    if (d.closed)
        dc.polygon(logical);
    else
        dc.polyline(logical);
    return *dc.image();
}

// The same figure by the painter: each dash stroked on its own with the
// pen's caps and joins (flat ends moved a thirty-second of a pixel back
// along the line, up and left, where fills ink a centre on an end), the
// gaps as the whole figure stroked solid, into masks; each pixel then mixed
// once with what covers it.
QImage reference(const Dashed& d, QSize size)
{
    const Qt::PenCapStyle cap = d.ends == fw::PS_ENDCAP_FLAT     ? Qt::FlatCap
                                : d.ends == fw::PS_ENDCAP_SQUARE ? Qt::SquareCap
                                                                 : Qt::RoundCap;
    const Qt::PenJoinStyle join = d.joins == fw::PS_JOIN_MITER   ? Qt::SvgMiterJoin
                                  : d.joins == fw::PS_JOIN_BEVEL ? Qt::BevelJoin
                                                                 : Qt::RoundJoin;
    QPen pen(Qt::black, d.width, Qt::SolidLine, cap, join);
    pen.setMiterLimit(fw::DC::kDrawingMiterLimit);
    const auto maskImage = [&] {
        QImage m(size, QImage::Format_RGB32);
        m.fill(Qt::white);
        return m;
    };
    QImage ink = maskImage(), gaps = maskImage();
    std::vector<QPointF> v;
    for (const QPoint& p : d.points)
        v.push_back(QPointF(p) + QPointF(0.5, 0.5));
    if (d.closed)
        v.push_back(v.front());
    if (d.opaque) {
        QPainter p(&gaps);
        p.setPen(pen);
        QPainterPath path(v.front());
        for (std::size_t i = 1; i < v.size(); ++i)
            path.lineTo(v[i]);
        if (d.closed)
            path.closeSubpath();
        p.drawPath(path);
    }
    QPainter p(&ink);
    p.setPen(pen);
    // Along the figure: which dash, and how far into it.
    std::size_t dash = 0;
    double left = d.dashes[0];
    bool on = true;
    QPainterPath piece;
    const auto end = [&](QPointF at, QPointF u) {
        return cap == Qt::FlatCap ? at - (u.x() + u.y()) / 32.0 * u : at;
    };
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        const QLineF segment(v[i], v[i + 1]);
        const double length = segment.length();
        if (length == 0.0)
            continue;
        const QPointF u = (v[i + 1] - v[i]) / length;
        double at = 0.0;
        if (on && i == 0)
            piece = QPainterPath(end(v[0], u));
        else if (on)
            piece.lineTo(v[i]);
        while (length - at >= left) {
            at += left;
            const QPointF here = v[i] + at * u;
            if (on) {
                piece.lineTo(end(here, u));
                p.drawPath(piece);
            } else {
                piece = QPainterPath(end(here, u));
            }
            on = !on;
            dash = (dash + 1) % d.dashes.size();
            left = d.dashes[dash];
        }
        left -= length - at;
    }
    if (on) {
        piece.lineTo(v.back());
        p.drawPath(piece);
    }
    p.end();
    // The first dash starts at the first point.
    QImage out(size, QImage::Format_RGB32);
    out.fill(QColor(255, 0, 0));
    const QRegion clip = d.clipped ? clipOf(size) : QRegion(QRect(QPoint(), size));
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            if (!clip.contains(QPoint(x, y)))
                continue;
            const bool isInk = ink.pixel(x, y) != qRgb(255, 255, 255);
            const bool isGap = gaps.pixel(x, y) != qRgb(255, 255, 255);
            if (!isInk && !isGap)
                continue;
            const QRgb colour = isInk ? rgbOf(kBlue) : rgbOf(kWhite);
            const QRgb under = out.pixel(x, y);
            out.setPixel(x, y,
                         d.rop2 == fw::R2_XORPEN ? 0xFF000000u | ((under ^ colour) & 0xFFFFFF)
                                                 : colour);
        }
    return out;
}

TEST(DashMask, DashedFiguresDrawWhatThePainterDrawsDashByDash)
{
    // Pieces the painter strokes itself give its own rounding of the band's
    // edges and of its joins: a few edge pixels of a figure may fall the
    // other way (under half a percent of the ink).
    const QSize size(96, 72);
    const std::vector<QPoint> zig = zigzag(size, 9);
    const std::vector<QPoint> turns{{5, 60}, {40, 8}, {44, 50}, {90, 20}, {60, 66}};
    std::vector<QPoint> thrice;
    for (int i = 0; i < 3; ++i)
        thrice.insert(thrice.end(), turns.begin(), turns.end());
    const Dashed rows[] = {
        {"flat, 30 wide, mitred", 30, fw::PS_ENDCAP_FLAT, fw::PS_JOIN_MITER, {1 * 30, 2 * 30}, zig},
        {"thin round", 3, fw::PS_ENDCAP_ROUND, fw::PS_JOIN_ROUND, {3, 6}, zig},
        {"square, bevelled", 5, fw::PS_ENDCAP_SQUARE, fw::PS_JOIN_BEVEL, {12, 7}, turns},
        {"round, turning", 9, fw::PS_ENDCAP_ROUND, fw::PS_JOIN_ROUND, {25, 9}, turns},
        {"closed, mitred", 7, fw::PS_ENDCAP_FLAT, fw::PS_JOIN_MITER, {20, 10}, turns, true},
        {"opaque XOR",
         4,
         fw::PS_ENDCAP_FLAT,
         fw::PS_JOIN_MITER,
         {10, 10},
         zig,
         false,
         true,
         fw::R2_XORPEN},
        {"opaque round XOR",
         3,
         fw::PS_ENDCAP_ROUND,
         fw::PS_JOIN_ROUND,
         {3, 6},
         zig,
         false,
         true,
         fw::R2_XORPEN},
        {"opaque round, laid over itself three times",
         5,
         fw::PS_ENDCAP_ROUND,
         fw::PS_JOIN_ROUND,
         {7, 5},
         thrice,
         false,
         true,
         fw::R2_XORPEN},
        {"clipped, opaque",
         9,
         fw::PS_ENDCAP_ROUND,
         fw::PS_JOIN_ROUND,
         {25, 9},
         turns,
         false,
         true,
         fw::R2_COPYPEN,
         true},
    };
    for (const Dashed& d : rows) {
        SCOPED_TRACE(d.name);
        const QImage got = drawn(d, size), want = reference(d, size);
        int ink = 0, differ = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                ink += want.pixel(x, y) != qRgb(255, 0, 0);
                differ += got.pixel(x, y) != want.pixel(x, y);
            }
        EXPECT_GT(ink, 0);
        // Round ends and joins are flattened as the painter flattens
        // them: a pixel or two at most, however much of the ink they are.
        const bool round = d.ends == fw::PS_ENDCAP_ROUND;
        EXPECT_LE(differ, round ? 2 : ink / 200 + 2) << "of " << ink;
    }
}

// A dash with round ends and a round join (a point of the dash where it
// turns), its pieces filled by their own row walk against the painter's
// stroke of the same dash: widths from 2 to 40, the dash running in several
// directions (along the axes, on diagonals, oblique ones), turning by small,
// square and sharp angles either way, and straight on.
TEST(DashMask, RoundEndsAndJoinsFillWhatThePainterStrokes)
{
    const QSize size(160, 160);
    const QRect all(QPoint(0, 0), size);
    const QPointF corner(80.5, 80.5);
    struct Turn {
        double by; // degrees, positive from x toward y
        int most;  // differing pixels allowed
    };
    // Straight on the dash is a band and two round ends: the painter's own
    // pixels, but for one where a thin dash passes its middle point. A
    // join may leave a few edge pixels.
    const Turn turns[] = {{0.0, 1},   {15.0, 4},  {-40.0, 4}, {90.0, 4},
                          {-90.0, 4}, {135.0, 4}, {-170.0, 4}};
    const double directions[] = {0.0, 90.0, 180.0, 45.0, -135.0, 7.0, 33.3, 101.0, 200.5, -62.0};
    for (const double direction : directions)
        for (const Turn& turn : turns)
            for (int width = 2; width <= 40; ++width) {
                SCOPED_TRACE(::testing::Message() << "direction " << direction << ", turning "
                                                  << turn.by << ", " << width << " wide");
                const auto unit = [](double degrees) {
                    const double r = degrees * std::numbers::pi / 180.0;
                    return QPointF(std::cos(r), std::sin(r));
                };
                const std::vector<QPointF> dash{corner - 35.0 * unit(direction), corner,
                                                corner + 30.0 * unit(direction + turn.by)};
                QImage want(size, QImage::Format_RGB32);
                want.fill(Qt::white);
                {
                    QPainter p(&want);
                    p.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                    p.drawPolyline(dash.data(), int(dash.size()));
                }
                QImage got(size, QImage::Format_RGB32);
                got.fill(Qt::white);
                std::vector<fw::RowSpan> spans;
                const fw::PenShape pen{width / 2.0, Qt::RoundCap, Qt::RoundJoin, 2.0};
                fw::strokePieces(dash, false, pen, unit(direction), QRectF(all),
                                 [&](std::span<const QPointF> piece) {
                                     ASSERT_TRUE(fw::convexRows(all, piece, spans));
                                     for (const fw::RowSpan& s : spans)
                                         for (int x = s.from; x < s.to; ++x)
                                             got.setPixel(x, s.row, qRgb(0, 0, 0));
                                 });
                int differ = 0;
                for (int y = 0; y < size.height(); ++y)
                    for (int x = 0; x < size.width(); ++x)
                        differ += got.pixel(x, y) != want.pixel(x, y);
                EXPECT_LE(differ, turn.most);
            }
}

TEST(DashMask, EachPixelIsMixedOnceUnderXor)
{
    // Dashes of 10 and gaps of 10, 4 wide with flat ends, along row 20 over
    // red, the background white and opaque, XOR: a dash pixel is red XOR
    // blue (magenta), a gap pixel red XOR white (cyan); mixed twice, a dash
    // pixel would be red XOR white XOR blue (green).
    const Dashed d{
        "row", 4,    fw::PS_ENDCAP_FLAT, fw::PS_JOIN_MITER, {10, 10}, {{0, 20}, {60, 20}},
        false, true, fw::R2_XORPEN};
    const QImage got = drawn(d, QSize(64, 40));
    std::string row;
    for (int x = 0; x < 40; ++x) {
        const QRgb c = got.pixel(x, 20) & 0xFFFFFF;
        row += c == 0xFF00FF ? 'm' : c == 0x00FFFF ? 'c' : '?';
    }
    EXPECT_EQ(row, "mmmmmmmmmmccccccccccmmmmmmmmmmcccccccccc");
}

TEST(DashMask, EveryMixModeOnAPageSizedSurface)
{
    // A wide dashed ring with an opaque background and a row of long dashes
    // inside it on a surface the size of a printed page (runs of one mix thousands of
    // pixels long, and runs whose pixels take the ink or the background by
    // their marks), over a surface whose pixels all differ: under each of
    // the sixteen mix modes every pixel the figure covers holds the mode's
    // mix of the ink or the background with what it held, as the figure
    // drawn under XOR over black tells them apart, and every other pixel
    // is left as it was.
    const QSize size(2100, 2100);
    const fw::COLORREF pen = RGB(60, 90, 165), back = RGB(195, 165, 15);
    const auto surface = [](int x, int y) {
        return qRgb((x * 7 + y) & 0xFF, (y * 5 + (x >> 3)) & 0xFF, (x ^ y) & 0xFF);
    };
    const auto draw = [&](int rop2, bool black) {
        fw::DC dc(size);
        QImage& image = *dc.image();
        for (int y = 0; y < size.height(); ++y) {
            auto* const line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < size.width(); ++x)
                line[x] = black ? qRgb(0, 0, 0) : surface(x, y);
        }
        dc.setYBase(0);
        dc.selectBrush(fw::Brush::null());
        dc.setBkColor(back);
        dc.setBkMode(fw::BKMODE_OPAQUE);
        dc.setROP2(rop2);
        dc.selectPen({fw::PS_GEOMETRIC | fw::PS_USERSTYLE | fw::PS_ENDCAP_FLAT | fw::PS_JOIN_ROUND,
                      300,
                      pen,
                      {3, 7}});
        dc.ellipse(150, -150, 1950, -1950);
        dc.selectPen({fw::PS_GEOMETRIC | fw::PS_USERSTYLE | fw::PS_ENDCAP_FLAT | fw::PS_JOIN_ROUND,
                      40,
                      pen,
                      {1200, 100}});
        // Inside the ring, apart from it: each pixel is one figure's.
        const std::vector<QPoint> row{{420, -1050}, {1680, -1050}};
        dc.polyline(row);
        return image;
    };
    const QImage kinds = draw(fw::R2_XORPEN, true);
    const QRgb ink = rgbOf(pen), gap = rgbOf(back);
    // Each mode on the colour bits, as the sixteen are defined.
    const auto mixed = [](int rop2, std::uint32_t p, std::uint32_t d) -> std::uint32_t {
        switch (rop2) {
        case fw::R2_BLACK: return 0;
        case fw::R2_NOTMERGEPEN: return ~(p | d);
        case fw::R2_MASKNOTPEN: return ~p & d;
        case fw::R2_NOTCOPYPEN: return ~p;
        case fw::R2_MASKPENNOT: return p & ~d;
        case fw::R2_NOT: return ~d;
        case fw::R2_XORPEN: return p ^ d;
        case fw::R2_NOTMASKPEN: return ~(p & d);
        case fw::R2_MASKPEN: return p & d;
        case fw::R2_NOTXORPEN: return ~(p ^ d);
        case fw::R2_NOP: return d;
        case fw::R2_MERGENOTPEN: return ~p | d;
        case fw::R2_COPYPEN: return p;
        case fw::R2_MERGEPENNOT: return p | ~d;
        case fw::R2_MERGEPEN: return p | d;
        default: return ~0u; // R2_WHITE
        }
    };
    long long inked = 0, gapped = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QRgb k = kinds.pixel(x, y) & 0xFFFFFF;
            inked += k == (ink & 0xFFFFFF);
            gapped += k == (gap & 0xFFFFFF);
        }
    EXPECT_GT(inked, 500000);
    EXPECT_GT(gapped, 500000);
    for (int rop2 = fw::R2_BLACK; rop2 <= fw::R2_WHITE; ++rop2) {
        SCOPED_TRACE(rop2);
        const QImage got = draw(rop2, false);
        long long differ = 0;
        for (int y = 0; y < size.height(); ++y) {
            const auto* const line = reinterpret_cast<const QRgb*>(got.constScanLine(y));
            const auto* const kind = reinterpret_cast<const QRgb*>(kinds.constScanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                const QRgb k = kind[x] & 0xFFFFFF, under = surface(x, y);
                const QRgb want =
                    k == 0 ? under
                           : 0xFF000000u | (mixed(rop2, k == (ink & 0xFFFFFF) ? ink : gap, under) &
                                            0xFFFFFFu);
                differ += line[x] != want;
            }
        }
        EXPECT_EQ(differ, 0);
    }
}

TEST(DashMask, FlatEndsNearACornerStayOnTheirSide)
{
    // A flat end is moved a thirty-second of a pixel up and left; a dash
    // beginning (or ending) closer than that to a corner keeps to its own
    // side of it. Moved past the corner, the dash would turn back there and
    // its round join ink half a pen's disc over the gap behind it (ahead of
    // it). Each row: the figure (device pixels, 12 wide, dashes of the
    // pattern) and pixels of a gap beside the corner, which stay red.
    struct Row {
        const char* name;
        std::vector<QPoint> points;
        std::vector<double> dashes;
        std::vector<QPoint> gap;
    };
    std::vector<QPoint> behind, ahead;
    for (int x = 43; x <= 47; ++x)
        for (int y = 36; y <= 43; ++y)
            behind.emplace_back(x, y); // before (40, 39), going left
    const QPointF corner(37.5, 23.5), u = QPointF(1.0, 1.0) / std::sqrt(2.0), n(-u.y(), u.x());
    for (int t = 2; t <= 5; ++t)
        for (int o = -2; o <= 2; ++o)
            ahead.push_back((corner + t * u + o * n).toPoint());
    const Row rows[] = {
        // The dash from 20 begins 0.025 before the corner at 20.025.
        {"beginning before a corner", {{60, 40}, {40, 39}, {20, 37}}, {10, 10}, behind},
        // The first dash ends at 30, 0.033 past the corner at 29.967.
        {"ending past a corner", {{10, 10}, {37, 23}, {51, 37}}, {30, 10}, ahead},
    };
    const QSize size(72, 56);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Dashed d{row.name, 12, fw::PS_ENDCAP_FLAT, fw::PS_JOIN_ROUND, row.dashes, row.points};
        const QImage got = drawn(d, size);
        int inked = 0, wrong = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                inked += got.pixel(x, y) == rgbOf(kBlue);
        for (const QPoint& g : row.gap)
            wrong += got.pixel(g) != rgbOf(kRed);
        EXPECT_GT(inked, 0);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(DashMask, OnePixelDashedOutlinesInkThePixelsOfTheSolidOne)
{
    // A pen one pixel wide draws a one-pixel line whatever the figure: its
    // dashes ink only pixels of the same outline drawn solid, and with the
    // gaps of an opaque background they ink all of them (a band one pixel
    // wide would ink two pixels of a column where the line has one).
    struct Outline {
        const char* name;
        int style;
        std::function<void(fw::DC&)> draw;
    };
    const Outline rows[] = {
        {"ellipse, dashes", fw::PS_DASH, [](fw::DC& dc) { dc.ellipse(38, 29, 64, 48); }},
        {"ellipse, dots", fw::PS_DOT, [](fw::DC& dc) { dc.ellipse(3, 5, 61, 44); }},
        {"round rectangle", fw::PS_DASHDOT, [](fw::DC& dc) { dc.roundRect(3, 2, 27, 20, 9, 7); }},
        {"pie", fw::PS_DASH, [](fw::DC& dc) { dc.pie(1, 1, 63, 47, 60, 20, 30, 1); }},
        {"chord", fw::PS_DASHDOTDOT, [](fw::DC& dc) { dc.chord(4, 3, 60, 45, 5, 40, 60, 10); }},
        {"ellipse reaching far beyond the surface", fw::PS_DOT,
         [](fw::DC& dc) { dc.ellipse(-80000, 10, 60, 40); }},
        {"arc", fw::PS_DASHDOT, [](fw::DC& dc) { dc.arc(2, 2, 62, 46, 62, 40, 2, 30); }},
        {"Bezier run", fw::PS_DASH,
         [](fw::DC& dc) {
             const QPoint pts[] = {{1, 46},  {70, 30}, {-10, 20}, {60, 2},
                                   {40, 20}, {20, 40}, {5, 5}};
             dc.polyBezier(pts, false);
         }},
    };
    const QSize size(64, 48);
    for (const Outline& o : rows) {
        SCOPED_TRACE(o.name);
        const auto draw = [&](int style) {
            fw::DC dc(size);
            dc.image()->fill(QColor(255, 0, 0));
            dc.selectPen({style, 1, kBlue});
            dc.selectBrush(fw::Brush::null());
            dc.setBkColor(kWhite);
            dc.setBkMode(fw::BKMODE_OPAQUE);
            o.draw(dc);
            return *dc.image();
        };
        const QImage solid = draw(fw::PS_SOLID), dashed = draw(o.style);
        int dashes = 0, gaps = 0, stray = 0, missing = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QRgb was = solid.pixel(x, y), is = dashed.pixel(x, y);
                dashes += is == rgbOf(kBlue);
                gaps += is == rgbOf(kWhite);
                stray += is != rgbOf(kRed) && was == rgbOf(kRed);
                missing += is == rgbOf(kRed) && was != rgbOf(kRed);
            }
        EXPECT_GT(dashes, 0);
        EXPECT_GT(gaps, 0);
        EXPECT_EQ(stray, 0);
        EXPECT_EQ(missing, 0);
    }
}

TEST(DashMask, ASelfCrossingClipPathOnAPrintedPage)
{
    // A clip of a thousand-point self-crossing zig-zag (hundreds of
    // thousands of rectangles on a page), a round-ended {1, 2} pen 3 wide
    // along a thousand-point zig-zag across the page, opaque: drawn within
    // the clip only, in work following the points and the page's rows once
    // for each segment, and memory bounded by a band of the mask.
    for (const QSize size : {QSize(2480, 3508), QSize(4000, 3000)}) {
        SCOPED_TRACE(size.width());
        fw::DC dc(size);
        dc.image()->fill(Qt::white);
        const std::vector<QPoint> ring = zigzag(size, 1000);
        const int counts[] = {int(ring.size())};
        const std::optional<QRegion> clip =
            fw::polygonRegion(QRect(QPoint(), size), ring, counts, false);
        ASSERT_TRUE(clip);
        ASSERT_GT(clip->rectCount(), 10000);
        dc.selectClipRegion(*clip);
        dc.selectPen({fw::PS_GEOMETRIC | fw::PS_USERSTYLE | fw::PS_ENDCAP_ROUND, 3, kBlue, {1, 2}});
        dc.setBkColor(kRed);
        dc.setYBase(0);
        std::vector<QPoint> line;
        for (const QPoint& p : zigzag(size, 1000))
            line.emplace_back(p.x(), -p.y());
        const long before = peakMiB();
        fw::resetFigureWork();
        dc.polyline(line);
        const long long work = fw::figureWork();
        EXPECT_LT(peakMiB() - before, 32);
        const long long across = size.width() + size.height();
        EXPECT_LT(work, 64LL * 1000 * across);
        QImage inside(size, QImage::Format_Grayscale8);
        inside.fill(0);
        for (const QRect& r : *clip)
            for (int y = r.top(); y <= r.bottom(); ++y)
                std::fill_n(inside.scanLine(y) + r.left(), r.width(), uchar(1));
        long long blue = 0, red = 0, outside = 0;
        const QImage& img = *dc.image();
        for (int y = 0; y < size.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                const QRgb c = row[x] & 0xFFFFFF;
                blue += c == 0x0000FF;
                red += c == 0xFF0000;
                if (c != 0xFFFFFF && !inside.constScanLine(y)[x])
                    ++outside;
            }
        }
        EXPECT_GT(blue, 0);
        EXPECT_GT(red, 0);
        EXPECT_EQ(outside, 0);
    }
}

TEST(DashMask, DashesFarBelowAPixelCostTheStrokesPixels)
{
    // A pen 4 pixels wide in dashes of ten-thousandths of a pixel (a {1, 2}
    // unit pattern on a frame 10^7 units across, played on a window) along
    // a 100-point zig-zag across the surface: hundreds of millions of
    // dashes. Their round or square ends close every gap, so the stroke is
    // the painter's solid stroke; flat ends ink the pattern's share of it,
    // spread along the stroke (opaque, the rest in the background). On a
    // window and on a page, and under a clip of two boxes: the pixels lie
    // in the painter's solid stroke under the same clip (a few of its edge
    // pixels may fall the other way), and the work follows the stroke's
    // pixels, never the number of dashes.
    struct Case {
        const char* name;
        int ends;
        std::vector<double> dashes;
        double share; // of the solid stroke's pixels inked
        bool opaque = false;
        bool clipped = false;
    };
    const Case cases[] = {
        {"flat", fw::PS_ENDCAP_FLAT, {1e-4, 2e-4}, 1.0 / 3.0},
        {"flat, uneven", fw::PS_ENDCAP_FLAT, {1e-6, 0.3, 0.5, 0.1}, 0.500001 / 0.900001},
        {"flat, opaque", fw::PS_ENDCAP_FLAT, {1e-4, 2e-4}, 1.0 / 3.0, true},
        {"flat, clipped", fw::PS_ENDCAP_FLAT, {1e-4, 2e-4}, 1.0 / 3.0, false, true},
        {"flat, dots of no length", fw::PS_ENDCAP_FLAT, {0.0, 3e-4}, 0.0},
        {"round", fw::PS_ENDCAP_ROUND, {1e-4, 2e-4}, 1.0},
        {"square, opaque", fw::PS_ENDCAP_SQUARE, {1e-4, 2e-4}, 1.0, true},
        {"round dots of no length, clipped", fw::PS_ENDCAP_ROUND, {0.0, 3e-4}, 1.0, false, true},
    };
    for (const QSize size : {QSize(1000, 1000), QSize(2480, 3508)})
        for (const Case& c : cases) {
            SCOPED_TRACE(size.width());
            SCOPED_TRACE(c.name);
            const Dashed d{
                c.name, 4,        c.ends,         fw::PS_JOIN_ROUND, c.dashes, zigzag(size, 100),
                false,  c.opaque, fw::R2_COPYPEN, c.clipped};
            fw::resetFigureWork();
            const QImage ours = drawn(d, size);
            const long long work = fw::figureWork();
            // The painter's solid stroke, in the pen's colour.
            Dashed solid = d;
            solid.dashes = {1.0, 0.0};
            solid.opaque = false;
            const QImage painter = reference(solid, size);
            long long stroke = 0, inked = 0, gaps = 0, stray = 0;
            for (int y = 0; y < size.height(); ++y) {
                const auto* mine = reinterpret_cast<const QRgb*>(ours.constScanLine(y));
                const auto* theirs = reinterpret_cast<const QRgb*>(painter.constScanLine(y));
                for (int x = 0; x < size.width(); ++x) {
                    const bool inStroke = theirs[x] == rgbOf(kBlue);
                    stroke += inStroke;
                    inked += mine[x] == rgbOf(kBlue);
                    gaps += mine[x] == rgbOf(kWhite);
                    stray += mine[x] != rgbOf(kRed) && !inStroke;
                }
            }
            ASSERT_GT(stroke, 0);
            EXPECT_LE(stray, stroke / 200);
            // Where the zig-zag crosses itself a pixel is inked by either
            // stroke: a little more than the share there.
            const double share = double(inked) / double(stroke);
            EXPECT_GE(share, c.share - 0.02);
            EXPECT_LE(share, c.share + 0.07);
            if (c.opaque) {
                EXPECT_NEAR(double(inked + gaps) / double(stroke), 1.0, 0.01);
            }
            EXPECT_LE(work, 4 * (stroke + size.width() + size.height()));
        }
}

} // namespace
