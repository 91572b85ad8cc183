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

#include <cstdint>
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
};

const QSize kSize(120, 90);

std::string describe(const Figure& f)
{
    static const char* const kinds[] = {"polyline", "polygon", "ellipse", "Bezier run"};
    std::ostringstream out;
    out << kinds[int(f.kind)] << " {";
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
    f.kind = Figure::Kind(pick(0, 3));
    // Points on the surface and a little beyond it.
    const auto point = [&] {
        return QPoint(pick(-30, kSize.width() + 30), pick(-30, kSize.height() + 30));
    };
    const int count = f.kind == Figure::Kind::Ellipse  ? 2
                      : f.kind == Figure::Kind::Bezier ? 1 + 3 * pick(1, 3)
                                                       : pick(2, 9);
    for (int i = 0; i < count; ++i)
        f.points.push_back(point());
    // Laid over itself: the same points again (back and forth, or round
    // once more).
    if (f.kind != Figure::Kind::Ellipse && chance(30)) {
        const std::vector<QPoint> once = f.points;
        for (int times = pick(1, 3); times > 0; --times)
            if (chance(50))
                f.points.insert(f.points.end(), once.begin(), once.end());
            else
                f.points.insert(f.points.end(), once.rbegin(), once.rend());
    }
    // Pens of a few pixels mostly, some as wide as the surface and more.
    const int width = chance(60) ? pick(2, 12) : chance(60) ? pick(13, 90) : pick(91, 700);
    static const int caps[] = {fw::PS_ENDCAP_ROUND, fw::PS_ENDCAP_SQUARE, fw::PS_ENDCAP_FLAT};
    static const int joins[] = {fw::PS_JOIN_ROUND, fw::PS_JOIN_BEVEL, fw::PS_JOIN_MITER};
    static const int styles[] = {fw::PS_DASH, fw::PS_DOT, fw::PS_DASHDOT, fw::PS_DASHDOTDOT,
                                 fw::PS_USERSTYLE};
    const int style = styles[pick(0, 4)];
    f.pen = {fw::PS_GEOMETRIC | style | caps[pick(0, 2)] | joins[pick(0, 2)], width,
             fw::RGB(pick(0, 255), pick(0, 255), pick(0, 255))};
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
    if (chance(50))
        for (int i = pick(1, 5); i > 0; --i)
            f.clip.emplace_back(pick(0, kSize.width() - 1), pick(0, kSize.height() - 1),
                                pick(1, 60), pick(1, 45));
    // Bands of a row or a few (more over a figure narrower than the
    // surface), or the whole surface.
    f.bandBytes =
        chance(70) ? std::int64_t{pick(1, 9)} * kSize.width() : fw::CoverageMask::kBandBytes;
    return f;
}

// The surface figures are drawn over: pixels that all differ, so that
// every mix mode shows what it kept.
const QImage& surface()
{
    static const QImage image = [] {
        QImage out(kSize, QImage::Format_RGB32);
        for (int y = 0; y < kSize.height(); ++y) {
            auto* const line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < kSize.width(); ++x)
                line[x] = qRgb((x * 7 + y) & 0xFF, (y * 5 + (x >> 3)) & 0xFF, (x ^ y) & 0xFF);
        }
        return out;
    }();
    return image;
}

// The figure drawn over surface() taking the shortcuts of bits.
QImage drawn(const Figure& f, unsigned shortcuts)
{
    fw::takeShortcuts(shortcuts);
    fw::CoverageMask::limitBandBytes(f.bandBytes);
    fw::DC dc(surface().copy());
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

TEST(DashRoad, RandomFiguresDrawTheSamePixelsWithEveryShortcutAndWithNone)
{
    std::mt19937 random(79);
    int reaching = 0;
    constexpr int kFigures = 400;
    for (int i = 0; i < kFigures; ++i) {
        const Figure f = randomFigure(random);
        const QImage fast = drawn(f, fw::kAllShortcuts), plain = drawn(f, 0);
        int differ = 0;
        for (int y = 0; y < kSize.height(); ++y)
            for (int x = 0; x < kSize.width(); ++x)
                differ += fast.pixel(x, y) != plain.pixel(x, y);
        reaching += plain != surface();
        EXPECT_EQ(differ, 0) << "figure " << i << ": " << describe(f);
    }
    // Most figures reach the surface: the roads are compared on pixels
    // they draw.
    EXPECT_GT(reaching, kFigures / 2);
}

} // namespace
