// The fast road of wide dashed strokes held to the plain one: random dashed
// figures, clipped and not, drawn with every shortcut taken and with none
// (each piece marked by convexRows(), each pixel mixed on its own), pixel
// for pixel the same. The bands of the mask are made a few rows high, so
// that a figure crosses many of them.
#include "platform/fw/fw_coverage.h"
#include "platform/fw/fw_dc.h"
#include "platform/fw/fw_shortcuts.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A random figure and everything it is drawn with.
struct Figure {
    enum class Kind { Polyline, Polygon, Ellipse, Bezier } kind = Kind::Polyline;
    std::vector<QPoint> points; // device; an ellipse: its box's corners
    fw::Pen pen;
    double miterLimit = fw::DC::kDrawingMiterLimit;
    bool opaque = false;
    int rop2 = fw::R2_COPYPEN;
    std::vector<QRect> clip; // none: not clipped
    std::int64_t bandBytes = fw::CoverageMask::kBandBytes;
    // Narrow, or wide enough that the mask keeps a few runs of a row
    // before it keeps the row in bytes.
    QSize size;
};

std::string describe(const Figure& f)
{
    static const char* const kinds[] = {"polyline", "polygon", "ellipse", "Bezier run"};
    std::ostringstream out;
    out << f.size.width() << "x" << f.size.height() << ", " << kinds[int(f.kind)] << " {";
    for (const QPoint& p : f.points)
        out << " (" << p.x() << ", " << p.y() << ")";
    out << " }, pen style 0x" << std::hex << f.pen.style << std::dec << " " << f.pen.width
        << " wide, dashes {";
    for (const int d : f.pen.dashes)
        out << " " << d;
    out << " }, miter limit " << f.miterLimit << (f.opaque ? ", opaque" : ", transparent")
        << ", mix " << f.rop2 << ", band bytes " << f.bandBytes << ", clip {";
    for (const QRect& r : f.clip)
        out << " (" << r.x() << ", " << r.y() << " " << r.width() << "x" << r.height() << ")";
    out << " }";
    return out.str();
}

Figure randomFigure(std::mt19937& random)
{
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution(lo, hi)(random); };
    const auto chance = [&](int percent) { return pick(1, 100) <= percent; };
    Figure f;
    f.size = QSize(chance(75) ? 120 : 360, 90);
    f.kind = Figure::Kind(pick(0, 3));
    // Points on the surface and a little beyond it.
    const auto point = [&] {
        return QPoint{pick(-30, f.size.width() + 30), pick(-30, f.size.height() + 30)};
    };
    const int count = f.kind == Figure::Kind::Ellipse  ? 2
                      : f.kind == Figure::Kind::Bezier ? 1 + 3 * pick(1, 2)
                                                       : pick(3, 12);
    for (int i = 0; i < count; ++i)
        f.points.push_back(point());
    // Laid over itself: the same points again, back and forth or round
    // once more, or a pixel aside (its dashes over the first one's but for
    // their edges).
    if (f.kind != Figure::Kind::Ellipse && chance(60)) {
        const std::vector<QPoint> once = f.points;
        for (int times = pick(1, 3); times > 0; --times) {
            const QPoint aside = chance(30) ? QPoint() : QPoint{pick(-1, 1), pick(-1, 1)};
            const auto lay = [&](auto from, auto to) {
                for (; from != to; ++from)
                    f.points.push_back(*from + aside);
            };
            if (chance(50))
                lay(once.begin(), once.end());
            else
                lay(once.rbegin(), once.rend());
        }
    }
    // Pens of a few pixels mostly, some as wide as the surface and more.
    const int width = chance(75) ? pick(2, 12) : chance(70) ? pick(13, 90) : pick(91, 700);
    static const int caps[] = {fw::PS_ENDCAP_ROUND, fw::PS_ENDCAP_SQUARE, fw::PS_ENDCAP_FLAT};
    static const int joins[] = {fw::PS_JOIN_ROUND, fw::PS_JOIN_BEVEL, fw::PS_JOIN_MITER};
    static const int styles[] = {fw::PS_DASH, fw::PS_DOT, fw::PS_DASHDOT, fw::PS_DASHDOTDOT,
                                 fw::PS_USERSTYLE};
    const int style = styles[pick(0, 4)];
    const int cap = caps[pick(0, 2)], join = joins[pick(0, 2)];
    const std::array<int, 3> colour{pick(0, 255), pick(0, 255), pick(0, 255)};
    f.pen = {fw::PS_GEOMETRIC | style | cap | join, width,
             fw::RGB(colour[0], colour[1], colour[2])};
    if (style == fw::PS_USERSTYLE)
        for (int i = 2 * pick(1, 3); i > 0; --i)
            f.pen.dashes.push_back(chance(15) ? 0 : pick(1, 3 * width));
    if (chance(30))
        f.miterLimit = pick(10, 100) / 10.0;
    f.opaque = chance(50);
    static const int mixes[] = {fw::R2_COPYPEN,   fw::R2_XORPEN,    fw::R2_NOT,
                                fw::R2_MASKPEN,   fw::R2_MERGEPEN,  fw::R2_NOTCOPYPEN,
                                fw::R2_NOTXORPEN, fw::R2_MASKPENNOT};
    f.rop2 = mixes[pick(0, 7)];
    // Clipped to a few rectangles, or not.
    if (chance(50))
        for (int i = pick(1, 5); i > 0; --i)
            f.clip.push_back(QRect{pick(0, f.size.width() - 1), pick(0, f.size.height() - 1),
                                   pick(1, 60), pick(1, 45)});
    // Bands of a row or a few (more over a figure narrower than the
    // surface), or the whole surface.
    f.bandBytes =
        chance(70) ? std::int64_t{pick(1, 9)} * f.size.width() : fw::CoverageMask::kBandBytes;
    return f;
}

// The surface figures are drawn over: pixels that all differ, so that
// every mix mode shows what it kept.
QImage surface(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* const line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x * 7 + y) & 0xFF, (y * 5 + (x >> 3)) & 0xFF, (x ^ y) & 0xFF);
    }
    return image;
}

// The figure drawn over under (its surface()) taking the shortcuts of bits.
QImage drawn(const Figure& f, const QImage& under, unsigned shortcuts)
{
    fw::takeShortcuts(shortcuts);
    fw::CoverageMask::limitBandBytes(f.bandBytes);
    fw::DC dc(under);
    dc.setYBase(0);
    dc.selectPen(f.pen);
    dc.selectBrush(fw::Brush::null());
    dc.setMiterLimit(f.miterLimit);
    dc.setBkColor(fw::RGB(250, 240, 100));
    dc.setBkMode(f.opaque ? fw::BKMODE_OPAQUE : fw::BKMODE_TRANSPARENT);
    dc.setROP2(f.rop2);
    if (!f.clip.empty()) {
        QRegion clip;
        for (const QRect& r : f.clip)
            clip |= r;
        dc.selectClipRegion(clip);
    }
    // Logical y is minus the device row.
    std::vector<QPoint> logical;
    for (const QPoint& p : f.points)
        logical.emplace_back(p.x(), -p.y());
    switch (f.kind) {
    case Figure::Kind::Polyline: dc.polyline(logical); break;
    case Figure::Kind::Polygon: dc.polygon(logical); break;
    case Figure::Kind::Bezier: dc.polyBezier(logical, false); break;
    case Figure::Kind::Ellipse:
        dc.ellipse(logical[0].x(), logical[0].y(), logical[1].x(), logical[1].y());
        break;
    }
    fw::takeShortcuts(fw::kAllShortcuts);
    fw::CoverageMask::limitBandBytes(fw::CoverageMask::kBandBytes);
    return *dc.image();
}

// The pixels in which two images differ.
int differing(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* const p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* const q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        count += int(std::inner_product(p, p + a.width(), q, std::ptrdiff_t{0}, std::plus<>(),
                                        std::not_equal_to<>()));
    }
    return count;
}

// Each figure by the plain road, with every shortcut, and with some of
// them (as a bench leaves one out).
TEST(DashRoad, RandomFiguresDrawTheSamePixelsWithEveryShortcutAndWithNone)
{
    std::mt19937 random(79);
    int reaching = 0;
    constexpr int kFigures = 600;
    for (int i = 0; i < kFigures; ++i) {
        const Figure f = randomFigure(random);
        const unsigned some = std::uniform_int_distribution(1u, fw::kAllShortcuts - 1)(random);
        const QImage under = surface(f.size), plain = drawn(f, under, 0);
        reaching += plain != under;
        EXPECT_EQ(differing(drawn(f, under, fw::kAllShortcuts), plain), 0)
            << "figure " << i << ": " << describe(f);
        EXPECT_EQ(differing(drawn(f, under, some), plain), 0)
            << "figure " << i << " with shortcuts 0x" << std::hex << some << std::dec << ": "
            << describe(f);
    }
    // Most figures reach the surface: the roads are compared on pixels
    // they draw.
    EXPECT_GT(reaching, kFigures / 2);
}

} // namespace
