// Dashed strokes as other programs write them, on surfaces from a thumbnail
// to a large print: zig-zags across the picture with thousands of dashes in
// view, and pens wider than the picture whose flat dashes are bands across
// it. Their counted work and the memory they take follow what they cover
// (the surface and the points), never the number of dashes held at once,
// and they draw what the painter draws for short runs of the same dashes.
#include "platform/fw/fw_dc.h"
#include "tests/graphics/pictures/foreign_metafile.h"

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace foreign_emf;

const QSize kThumb(64, 48), kWindow(1000, 1000), kPrint(2000, 2000);

// A blue geometric pen made by EXTCREATEPEN with its style (dashes of its
// own in device pixels for PS_USERSTYLE), ends and width, selected.
void dashedPen(const Append& append, EMFHANDLES* eht, uint32_t style, uint32_t width,
               std::vector<U_STYLEENTRY> dashes = {})
{
    PU_EXTLOGPEN elp = extlogpen_set(U_PS_GEOMETRIC | style, width, U_BS_SOLID, U_RGB(0, 0, 255), 0,
                                     static_cast<U_NUM_STYLEENTRY>(dashes.size()), dashes.data());
    uint32_t ih = 0;
    append(extcreatepen_set(&ih, eht, nullptr, 0, nullptr, elp));
    append(selectobject_set(ih, eht));
    std::free(elp);
}

// A zig-zag across a surface: x alternately at the left and the right
// edge, y stepping by 377 rows (modulo the height), so that its long
// segments cross the whole picture and each other.
std::vector<U_POINTL> zigzag(QSize size, int points)
{
    std::vector<U_POINTL> pts;
    for (int i = 0; i < points; ++i)
        pts.push_back(pointl_set(i % 2 ? size.width() - 1 : 0, (377 * i) % size.height()));
    return pts;
}

// A long curve inside the picture: Bezier arcs between points on a grid
// walked row by row, each arc bulging to one side.
std::vector<U_POINTL> curve(QSize size, int arcs)
{
    std::vector<U_POINTL> pts;
    const int w = size.width() - 1, h = size.height() - 1;
    for (int i = 1; i <= arcs; ++i) {
        const int x = (i * 37) % w, y = (i * 53) % h;
        pts.push_back(pointl_set((x + 5) % w, (y + 9) % h));
        pts.push_back(pointl_set((x + 11) % w, (y + 2) % h));
        pts.push_back(pointl_set(x, y));
    }
    return pts;
}

// A walk of steps of a pixel or two over the whole picture, to and fro in
// x and y at rates that never meet: thousands of segments between whole
// pixels, most of them distinct.
std::vector<U_POINTL> walk(QSize size, int points)
{
    std::vector<U_POINTL> pts;
    const double rx = (size.width() - 1) / 2.0, ry = (size.height() - 1) / 2.0;
    for (int i = 0; i < points; ++i)
        pts.push_back(pointl_set(int(std::lround(rx * (1.0 + std::sin(0.05 * i)))),
                                 int(std::lround(ry * (1.0 + std::sin(0.0707 * i))))));
    return pts;
}

struct Figure {
    enum class Kind { Polyline, Polygon, Curve, Walk } kind = Kind::Polyline;
    int points = 0;
};

void draw(const Append& append, QSize size, const Figure& f)
{
    const U_RECTL all = box(0, 0, size.width() - 1, size.height() - 1);
    switch (f.kind) {
    case Figure::Kind::Polyline: {
        const auto pts = zigzag(size, f.points);
        append(U_EMRPOLYLINE_set(all, static_cast<uint32_t>(pts.size()), pts.data()));
        break;
    }
    case Figure::Kind::Polygon: {
        const auto pts = zigzag(size, f.points);
        append(U_EMRPOLYGON_set(all, static_cast<uint32_t>(pts.size()), pts.data()));
        break;
    }
    case Figure::Kind::Walk: {
        const auto pts = walk(size, f.points);
        append(U_EMRPOLYLINE_set(all, static_cast<uint32_t>(pts.size()), pts.data()));
        break;
    }
    case Figure::Kind::Curve: {
        const auto pts = curve(size, f.points / 3);
        append(U_EMRMOVETOEX_set(pointl_set(size.width() / 2, size.height() / 2)));
        append(U_EMRPOLYBEZIERTO_set(all, static_cast<uint32_t>(pts.size()), pts.data()));
        break;
    }
    }
}

struct Family {
    const char* name;
    uint32_t style; // ends and dashes
    uint32_t width;
    std::vector<U_STYLEENTRY> dashes;
    // What else the file sets before the figure.
    enum class Mode { Copy, Xor, ClipPath } mode = Mode::Copy;
    Figure::Kind kind = Figure::Kind::Polyline;
    // Points on each surface: thumbnail, window, print.
    int points[3] = {};
    // What the painter draws for the dashes of one segment: the pattern in
    // pen widths (none: no pixel check).
    QList<qreal> pattern;
    // Opaque background mode: the gaps take the background colour.
    bool opaque = false;
};

// The background colour of the families drawn in opaque mode.
const QColor kGaps(255, 0, 0);

std::string familyFile(const Family& f, QSize size, Family::Mode mode, int points)
{
    return metafileOf(size, [&](const Append& append, EMFHANDLES* eht) {
        dashedPen(append, eht, f.style, f.width, f.dashes);
        append(selectobject_set(U_NULL_BRUSH, eht));
        // The gaps left open, or taking the background colour: an opaque
        // background strokes the whole figure first.
        append(U_EMRSETBKCOLOR_set(U_RGB(kGaps.red(), kGaps.green(), kGaps.blue())));
        append(U_EMRSETBKMODE_set(f.opaque ? U_OPAQUE : U_TRANSPARENT));
        if (mode == Family::Mode::Xor)
            append(U_EMRSETROP2_set(U_R2_XORPEN));
        if (mode == Family::Mode::ClipPath) {
            append(U_EMRBEGINPATH_set());
            append(U_EMRRECTANGLE_set(box(size.width() / 10, size.height() / 10,
                                          size.width() * 9 / 10, size.height() * 9 / 10)));
            append(U_EMRENDPATH_set());
            append(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
        }
        draw(append, size, {f.kind, points});
    });
}

// The zig-zag drawn by the painter in the pen's colour on white: whole
// (for a pen so wide that a join covers the picture), or each segment on
// its own with the pattern in the phase the whole figure has there. Flat
// ends: the painter inks a pixel whose centre lies on a dash's end after
// that end, where fills ink it from a left (upper) end on, so the figure is
// drawn a hair up and left.
QImage painterDashes(const Family& f, QSize size, int points, bool closed, bool whole)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    const auto pts = zigzag(size, points);
    const bool flat = (f.style & U_PS_ENDCAP_MASK) == U_PS_ENDCAP_FLAT;
    const Qt::PenCapStyle cap = flat                                                 ? Qt::FlatCap
                                : (f.style & U_PS_ENDCAP_MASK) == U_PS_ENDCAP_SQUARE ? Qt::SquareCap
                                                                                     : Qt::RoundCap;
    const QPointF centre = flat ? QPointF(0.5 - 1.0 / 32, 0.5 - 1.0 / 32) : QPointF(0.5, 0.5);
    double period = 0.0;
    for (qreal d : f.pattern)
        period += d;
    const auto pen = [&] {
        QPen q(Qt::blue, f.width, Qt::CustomDashLine, cap, Qt::RoundJoin);
        q.setDashPattern(f.pattern);
        return q;
    };
    QPainterPath path(QPointF(pts[0].x, pts[0].y) + centre);
    for (std::size_t i = 1; i < pts.size(); ++i)
        path.lineTo(QPointF(pts[i].x, pts[i].y) + centre);
    if (closed)
        path.closeSubpath();
    if (f.opaque) {
        // The gaps of the whole figure first, as one stroke in the
        // background colour.
        QPen gaps = pen();
        gaps.setStyle(Qt::SolidLine);
        gaps.setColor(kGaps);
        p.setPen(gaps);
        p.drawPath(path);
    }
    if (whole) {
        p.setPen(pen());
        p.drawPath(path);
        return img;
    }
    double along = 0.0;
    const std::size_t n = pts.size(), segments = closed ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        const QPointF a = QPointF(pts[i].x, pts[i].y) + centre;
        const QPointF b = QPointF(pts[(i + 1) % n].x, pts[(i + 1) % n].y) + centre;
        QPen q = pen();
        q.setDashOffset(std::fmod(along / f.width, period));
        p.setPen(q);
        p.drawLine(a, b);
        along += QLineF(a, b).length();
    }
    return img;
}

// Pixels that differ between two pictures, leaving out those within reach
// of the zig-zag's corners (where the whole figure joins its dashes and the
// segments drawn apart end them).
int differing(const QImage& a, const QImage& b, QSize size, int points, int reach)
{
    const auto pts = zigzag(size, points);
    int count = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            if (a.pixel(x, y) == b.pixel(x, y))
                continue;
            bool nearCorner = false;
            for (const U_POINTL& c : pts)
                nearCorner = nearCorner ||
                             (std::abs(int(c.x) - x) <= reach && std::abs(int(c.y) - y) <= reach);
            count += !nearCorner;
        }
    return count;
}

std::vector<Family> families()
{
    using Mode = Family::Mode;
    using Kind = Figure::Kind;
    const uint32_t user = U_PS_USERSTYLE;
    return {
        {"round ends, width 3, {1, 2}",
         user | U_PS_ENDCAP_ROUND,
         3,
         {1, 2},
         Mode::Copy,
         Kind::Polyline,
         {400, 200, 24},
         {1.0 / 3, 2.0 / 3}},
        {"flat ends, width 3, {1, 2}",
         user | U_PS_ENDCAP_FLAT,
         3,
         {1, 2},
         Mode::Copy,
         Kind::Polyline,
         {400, 200, 24},
         {1.0 / 3, 2.0 / 3}},
        {"dots, width 2",
         U_PS_DOT | U_PS_ENDCAP_ROUND,
         2,
         {},
         Mode::Copy,
         Kind::Polyline,
         {400, 200, 24},
         {1, 1}},
        {"polygon outline, round ends",
         user | U_PS_ENDCAP_ROUND,
         3,
         {1, 2},
         Mode::Copy,
         Kind::Polygon,
         {400, 200, 24},
         {1.0 / 3, 2.0 / 3}},
        {"under a clip path",
         user | U_PS_ENDCAP_ROUND,
         3,
         {1, 2},
         Mode::ClipPath,
         Kind::Polyline,
         {400, 200, 24},
         {1.0 / 3, 2.0 / 3}},
        {"XOR",
         user | U_PS_ENDCAP_ROUND,
         3,
         {1, 2},
         Mode::Xor,
         Kind::Polyline,
         {400, 200, 24},
         {1.0 / 3, 2.0 / 3}},
        {"long curve, {1, 1}",
         user | U_PS_ENDCAP_ROUND,
         3,
         {1, 1},
         Mode::Copy,
         Kind::Curve,
         {9000, 9000, 9000},
         {}},
        {"2 000 wide, flat {1, 2}",
         user | U_PS_ENDCAP_FLAT,
         2000,
         {1, 2},
         Mode::Copy,
         Kind::Polyline,
         {40, 20, 6},
         {1.0 / 2000, 2.0 / 2000}},
        {"65 536 wide, flat {1, 2}",
         user | U_PS_ENDCAP_FLAT,
         65536,
         {1, 2},
         Mode::Copy,
         Kind::Polyline,
         {40, 20, 6},
         {1.0 / 65536, 2.0 / 65536}},
        {"65 536 wide, flat {1, 2}, XOR",
         user | U_PS_ENDCAP_FLAT,
         65536,
         {1, 2},
         Mode::Xor,
         Kind::Polyline,
         {40, 12, 4},
         {}},
        {"opaque, round ends, width 3, {1, 2}",
         user | U_PS_ENDCAP_ROUND,
         3,
         {1, 2},
         Mode::Copy,
         Kind::Polyline,
         {400, 200, 24},
         {1.0 / 3, 2.0 / 3},
         true},
        {"opaque, flat ends, width 3, {1, 2}",
         user | U_PS_ENDCAP_FLAT,
         3,
         {1, 2},
         Mode::Copy,
         Kind::Polyline,
         {400, 200, 24},
         {1.0 / 3, 2.0 / 3},
         true},
        {"opaque polygon outline",
         user | U_PS_ENDCAP_ROUND,
         3,
         {1, 2},
         Mode::Copy,
         Kind::Polygon,
         {400, 200, 24},
         {1.0 / 3, 2.0 / 3},
         true},
        {"opaque, XOR",
         user | U_PS_ENDCAP_ROUND,
         3,
         {1, 2},
         Mode::Xor,
         Kind::Polyline,
         {400, 200, 24},
         {1.0 / 3, 2.0 / 3},
         true},
        {"opaque, under a clip path",
         user | U_PS_ENDCAP_ROUND,
         3,
         {1, 2},
         Mode::ClipPath,
         Kind::Polyline,
         {400, 200, 24},
         {1.0 / 3, 2.0 / 3},
         true},
        // The repeated pieces beneath the dashes were looked up by the bits
        // of their points, which at whole pixels and a half are zero but
        // for the highest: thousands of places probed for each segment.
        {"opaque walk of short steps, round ends, width 3, {1, 2}",
         user | U_PS_ENDCAP_ROUND,
         3,
         {1, 2},
         Mode::Copy,
         Kind::Walk,
         {4000, 400, 40},
         {},
         true},
        // The painter stroked the whole curve in the background colour at
        // once: +127 MiB for 100 000 points (at that rate some 76 MiB for
        // the 60 000 on the window, over its bound of 49 MiB).
        {"opaque long curve, {1, 1}",
         user | U_PS_ENDCAP_ROUND,
         3,
         {1, 1},
         Mode::Copy,
         Kind::Curve,
         {9000, 60000, 9000},
         {},
         true},
    };
}

TEST(ForeignMetafileDashes, WorkAndMemoryFollowWhatTheDashesCover)
{
    // The painter made every dash of a figure at once: a zig-zag of 10 000
    // points on 1000 x 1000 took gigabytes, a pen wider than the picture
    // filled thousands of slivers across it as one (minutes). The bound on
    // the work: a few units a pixel of each segment's length across the
    // surface (a dash is a few path elements; a thin pen's round ends are
    // flattened as finely as the painter's), or a few a pixel of the
    // surface for each segment of a wide pen (its strips row by row); the
    // peak memory grows by less than the mask of the surface and a few
    // batches of dashes (with room for the sanitizer build's red zones and
    // the freed blocks it holds back, as the other peak bounds here allow;
    // the old code grew by 83 MiB and more).
    const QSize sizes[] = {kThumb, kWindow, kPrint};
    for (const Family& f : families()) {
        SCOPED_TRACE(f.name);
        for (int s = 0; s < 3; ++s) {
            const QSize size = sizes[s];
            SCOPED_TRACE(size.width());
            const int points = f.points[s];
            const CountedPlay c = countedPlay(familyFile(f, size, f.mode, points), size);
            expectWhole(c.play, f.name);
            const long long across = size.width() + size.height();
            const long long bound = f.width > 1000 ? 4LL * points * size.width() * size.height()
                                                   : 10LL * points * across;
            EXPECT_LT(c.work, bound);
            EXPECT_LT(c.peakGrowth, 48 + size.width() * size.height() / (1 << 20));
            if (!f.opaque)
                EXPECT_NE(inkBox(c.play, kBlue) | inkBox(c.play, QColor(255, 255, 0)), QRect());
            else
                EXPECT_NE(c.play.img.convertToFormat(QImage::Format_RGB32)
                              .copy(0, 0, size.width(), size.height()),
                          [&] {
                              QImage white(size, QImage::Format_RGB32);
                              white.fill(Qt::white);
                              return white;
                          }());
        }
    }
}

TEST(ForeignMetafileDashes, StripsLaidOverEachOtherAreMarkedOnce)
{
    // A pen wider than the picture going back and forth along one line:
    // every segment's flat dashes are strips across the whole picture,
    // each over the strips of those before it in the same direction. The
    // work follows the surface a few times for each direction (the rows of
    // each strip marked once), not once for each segment (the strips of
    // each segment marked apart: 66 M units for 200 points on a window).
    const QSize size = kWindow;
    const int points = 200;
    const std::string file = metafileOf(size, [&](const Append& append, EMFHANDLES* eht) {
        dashedPen(append, eht, U_PS_USERSTYLE | U_PS_ENDCAP_FLAT, 2000, {1, 2});
        std::vector<U_POINTL> pts;
        for (int i = 0; i < points; ++i)
            pts.push_back(pointl_set(i % 2 ? size.width() - 1 : 0, size.height() / 2));
        append(U_EMRPOLYLINE_set(box(0, 0, size.width() - 1, size.height() - 1),
                                 static_cast<uint32_t>(pts.size()), pts.data()));
    });
    const CountedPlay c = countedPlay(file, size);
    expectWhole(c.play, "back and forth");
    EXPECT_LT(c.work,
              4LL * size.width() * size.height() + 8LL * points * (size.width() + size.height()));
    // Stripes across the whole picture, top to bottom.
    const QRect ink = inkBox(c.play, kBlue);
    EXPECT_EQ(ink.top(), 0);
    EXPECT_EQ(ink.bottom(), size.height() - 1);
    EXPECT_GT(ink.width(), size.width() * 9 / 10);
}

TEST(ForeignMetafileDashes, ManyDashesDrawWhatThePainterDrawsForShortRuns)
{
    // Each segment of the zig-zag holds fewer dashes than the painter is
    // given to make: drawn apart, in the phase the whole figure has there,
    // they are what the figure of thousands of dashes must show (but at
    // its corners). XOR mixes each pixel of the figure once, as the figure
    // in copy mode inks it; under a clip path the figure is cut to it.
    const QColor yellow(255, 255, 0);
    for (const Family& f : families()) {
        if (f.pattern.isEmpty())
            continue;
        SCOPED_TRACE(f.name);
        for (const QSize size : {kThumb, kWindow}) {
            if (f.width > 1000 && size != kThumb)
                continue; // the painter's own wide slivers take seconds on a window
            SCOPED_TRACE(size.width());
            const int points = f.points[size == kThumb ? 0 : 1];
            const CountedPlay copy =
                countedPlay(familyFile(f, size, Family::Mode::Copy, points), size);
            const bool closed = f.kind == Figure::Kind::Polygon;
            const bool wide = f.width > 1000;
            const int reach = wide ? -1 : static_cast<int>(f.width) + 2;
            // Flat ends: the painter's figure a hair up and left moves the
            // long edges of an oblique band too, where a few pixels a dash
            // fall the other way.
            const int inked = [&] {
                int n = 0;
                for (int y = 0; y < size.height(); ++y)
                    for (int x = 0; x < size.width(); ++x)
                        n += copy.play.at(x, y) != kWhite;
                return n;
            }();
            const bool flat = (f.style & U_PS_ENDCAP_MASK) == U_PS_ENDCAP_FLAT;
            // Round ends: flattened as the painter flattens them, they fall
            // apart by an edge pixel here and there (under 0.5 % of the ink).
            const bool round = (f.style & U_PS_ENDCAP_MASK) == U_PS_ENDCAP_ROUND;
            EXPECT_LE(differing(copy.play.img, painterDashes(f, size, points, closed, wide), size,
                                points, reach),
                      flat && !wide ? inked / 25
                      : round       ? inked / 200 + 2
                                    : size.width() / 100 + 2);
            if (f.mode == Family::Mode::Copy)
                continue;
            // The mixed figure: one colour for each colour of the figure in
            // copy mode (the pen's; in opaque mode the background's too)
            // wherever that inks (XOR: each pixel mixed once; a clip path:
            // within the box of what shows), white elsewhere.
            const CountedPlay mixed = countedPlay(familyFile(f, size, f.mode, points), size);
            QRect inside;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    if (mixed.play.at(x, y) != kWhite)
                        inside |= QRect(x, y, 1, 1);
            if (f.mode == Family::Mode::Xor)
                EXPECT_EQ(inside, inkBox(copy.play, kBlue) |
                                      (f.opaque ? inkBox(copy.play, kGaps) : QRect()));
            else
                EXPECT_TRUE(QRect(QPoint(0, 0), size).adjusted(4, 4, -4, -4).contains(inside));
            std::map<QRgb, QRgb> mixedOf;
            int wrong = 0;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    const QColor was = copy.play.at(x, y), is = mixed.play.at(x, y);
                    if (was == kWhite || !inside.contains(x, y)) {
                        wrong += is != kWhite;
                        continue;
                    }
                    // Opaque: a dash's round end may ink a pixel beside the
                    // stroke of the gaps, mixed with the pen alone.
                    const auto [colour, first] = mixedOf.emplace(was.rgb(), is.rgb());
                    wrong +=
                        is == kWhite || (colour->second != is.rgb() && (!f.opaque || was == kGaps));
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(ForeignMetafileDashes, FlatEndsInkFromTheLeftEndUpToTheRightEnd)
{
    // Dashes of 10 and gaps of 10 pixels, 4 wide with flat ends, along row
    // 50 from x = 0 to 100 (and back): like a fill, a dash inks the pixels
    // whose centres lie from its left end on and before its right end,
    // 0..9, 20..29, ... going right and 90..99, 70..79, ... 10..19 going
    // left; near the surface and reaching far beyond it alike.
    struct Row {
        const char* name;
        int from, to;     // x of the line's ends on row 50
        int firstDash[2]; // columns of the dash nearest x = 0 and of the next
    };
    const Row rows[] = {
        {"rightwards", 0, 100, {0, 20}},
        {"leftwards", 100, 0, {10, 30}},
        {"rightwards from far left", -200000, 100, {0, 20}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string bytes = metafile([&](const Append& append, EMFHANDLES* eht) {
            dashedPen(append, eht, U_PS_USERSTYLE | U_PS_ENDCAP_FLAT, 4, {10, 10});
            const U_POINTL pts[2] = {pointl_set(row.from, 50), pointl_set(row.to, 50)};
            append(U_EMRPOLYLINE_set(box(0, 0, 100, 100), 2, pts));
        });
        const Play p = play(bytes);
        expectWhole(p, row.name);
        std::string ink;
        for (int x = 0; x < 40; ++x)
            ink += p.at(x, 50) == kBlue ? '#' : '.';
        std::string want(40, '.');
        for (const int start : row.firstDash)
            for (int x = start; x < start + 10 && x < 40; ++x)
                want[std::size_t(x)] = '#';
        EXPECT_EQ(ink, want);
    }
}

} // namespace
