#include "platform/fw/fw_dc.h"
#include "platform/fw/fw_polyfill.h"
#include "platform/fw/fw_wide.h"

#include <QBitmap>
#include <QFontMetrics>
#include <QLineF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace fw {

QColor toQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

COLORREF fromQColor(const QColor& c)
{
    const QColor rgb = c.toRgb();
    return RGB(rgb.red(), rgb.green(), rgb.blue());
}

COLORREF fromQRgb(unsigned int argb)
{
    return RGB(qRed(argb), qGreen(argb), qBlue(argb));
}

// ---------------------------------------------------------------------------
// Fonts

namespace {

struct FaceMapping {
    const char* face;
    const char* family;
};

// Face names the program and its documents ask for, and the installed
// families with the same metrics (or the closest ones).
constexpr FaceMapping kFaces[] = {
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"MS Sans Serif", "Liberation Sans"},
    {"MS Shell Dlg", "Liberation Sans"},
    {"Tahoma", "DejaVu Sans"},
    {"Verdana", "DejaVu Sans"},
    {"Segoe UI", "DejaVu Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
    {"Lucida Console", "DejaVu Sans Mono"},
};

} // namespace

QString mapFontFamily(const std::string& faceName, int pitchAndFamily)
{
    if (!faceName.empty()) {
        const QString face = QString::fromUtf8(faceName.c_str());
        for (const auto& m : kFaces)
            if (face.compare(QLatin1String(m.face), Qt::CaseInsensitive) == 0)
                return QString::fromLatin1(m.family);
        return face;
    }
    switch (pitchAndFamily & 0xF0) {
    case 0x10: return QStringLiteral("Liberation Serif"); // roman
    case 0x30: return QStringLiteral("Liberation Mono");  // modern
    case 0x40: return QStringLiteral("DejaVu Serif");     // script
    case 0x50: return QStringLiteral("DejaVu Sans");      // decorative
    case 0x20: return QStringLiteral("Liberation Sans");  // swiss
    default: break;
    }
    if ((pitchAndFamily & 0x3) == 1)
        return QStringLiteral("Liberation Mono"); // fixed pitch
    return QStringLiteral("Liberation Sans");
}

QFont toQFont(const LogFont& lf)
{
    QFont f(mapFontFamily(lf.faceName, lf.pitchAndFamily));
    f.setStyleStrategy(lf.quality == 3   ? QFont::NoAntialias
                       : lf.quality == 4 ? QFont::PreferAntialias
                                         : QFont::PreferDefault);
    f.setHintingPreference(QFont::PreferFullHinting);
    // A negative height is the character (em) height; a positive one the
    // cell height, which the em height is scaled to.
    int px = 13;
    if (lf.height < 0) {
        px = -lf.height;
    } else if (lf.height > 0) {
        f.setPixelSize(lf.height);
        const int cell = QFontMetrics(f).height();
        px = cell > 0
                 ? std::max(1, static_cast<int>(std::lround(double(lf.height) * lf.height / cell)))
                 : lf.height;
    }
    f.setPixelSize(std::max(1, px));
    f.setWeight(static_cast<QFont::Weight>(std::clamp(lf.weight <= 0 ? 400 : lf.weight, 1, 1000)));
    f.setItalic(lf.italic);
    f.setUnderline(lf.underline);
    f.setStrikeOut(lf.strikeOut);
    if (lf.width > 0) {
        const int avg = QFontMetrics(f).averageCharWidth();
        if (avg > 0)
            f.setStretch(
                std::clamp(static_cast<int>(std::lround(100.0 * lf.width / avg)), 1, 4000));
    }
    return f;
}

// ---------------------------------------------------------------------------
// Construction

DC::DC(QSize size)
    : image_(QImage(size.expandedTo(QSize(0, 0)), QImage::Format_RGB32)),
      size_(size.expandedTo(QSize(0, 0))), yBase_(size.height() - 1)
{
    if (!image_->isNull())
        image_->fill(Qt::white);
}

DC::DC(QImage image)
    : image_(image.convertToFormat(QImage::Format_RGB32)), size_(image.size()),
      yBase_(image.height() - 1)
{}

DC::DC(QPainter* painter, QSize size, int dpiX, int dpiY)
    : external_(painter), size_(size), dpiX_(dpiX), dpiY_(dpiY), yBase_(size.height() - 1)
{}

DC::DC(DirtySink sink, QSize size, int dpiX, int dpiY)
    : sink_(std::move(sink)), size_(size), dpiX_(dpiX), dpiY_(dpiY), yBase_(size.height() - 1)
{}

DC::DC(DCRecorder* recorder, QSize size, int dpiX, int dpiY)
    : recorder_(recorder), size_(size), dpiX_(dpiX), dpiY_(dpiY), yBase_(size.height() - 1)
{}

DC::~DC() = default;

QRect DC::deviceRect(int x1, int y1, int x2, int y2) const
{
    // In 64 bits and clamped to half the int range: a damaged picture file
    // may give corners whose distance does not fit an int.
    const auto clamped = [](long long v) {
        constexpr long long kLimit = 1LL << 30;
        return static_cast<int>(std::clamp(v, -kLimit, kLimit));
    };
    const int c1 = clamped(x1), c2 = clamped(x2);
    const int r1 = clamped(static_cast<long long>(yBase_) - y1);
    const int r2 = clamped(static_cast<long long>(yBase_) - y2);
    const int left = std::min(c1, c2), right = std::max(c1, c2);
    const int top = std::min(r1, r2), bottom = std::max(r1, r2);
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

// ---------------------------------------------------------------------------
// Settings

Pen DC::selectPen(const Pen& pen)
{
    return std::exchange(pen_, pen);
}
Brush DC::selectBrush(const Brush& brush)
{
    return std::exchange(brush_, brush);
}
LogFont DC::selectFont(const LogFont& font)
{
    return std::exchange(font_, font);
}
int DC::setROP2(int mode)
{
    return std::exchange(rop2_, mode);
}
int DC::setBkMode(int mode)
{
    return std::exchange(bkMode_, mode);
}
COLORREF DC::setBkColor(COLORREF c)
{
    return std::exchange(bkColor_, c);
}
COLORREF DC::setTextColor(COLORREF c)
{
    return std::exchange(textColor_, c);
}
int DC::setTextAlign(int flags)
{
    return std::exchange(textAlign_, flags);
}
int DC::setPolyFillMode(int mode)
{
    return std::exchange(polyFillMode_, mode);
}
double DC::setMiterLimit(double limit)
{
    if (!(limit >= 1.0) || !std::isfinite(limit))
        return miterLimit_;
    return std::exchange(miterLimit_, limit);
}

DC::State DC::state() const
{
    return {pen_,     brush_,     font_,      rop2_,     bkMode_,
            bkColor_, textColor_, textAlign_, position_, miterLimit_};
}

void DC::selectClipRect(std::optional<QRect> deviceRect)
{
    clip_ = deviceRect;
    region_.reset();
    if (recorder_)
        recorder_->clip(*this, deviceRect);
}

bool DC::selectClipRegion(const QRegion& deviceRegion)
{
    if (recorder_)
        return false;
    if (deviceRegion.rectCount() <= 1) {
        selectClipRect(deviceRegion.boundingRect());
        return true;
    }
    clip_ = deviceRegion.boundingRect();
    region_ = deviceRegion;
    return true;
}

void DC::selectClip(const Clip& clip)
{
    if (clip.region && selectClipRegion(*clip.region))
        return;
    selectClipRect(clip.region ? std::optional<QRect>(clip.region->boundingRect()) : clip.rect);
}

// ---------------------------------------------------------------------------
// Painting helpers

namespace {

QPainter::CompositionMode compositionOf(int rop2)
{
    switch (rop2) {
    case R2_BLACK: return QPainter::RasterOp_ClearDestination;
    case R2_NOTMERGEPEN: return QPainter::RasterOp_NotSourceAndNotDestination;
    case R2_MASKNOTPEN: return QPainter::RasterOp_NotSourceAndDestination;
    case R2_NOTCOPYPEN: return QPainter::RasterOp_NotSource;
    case R2_MASKPENNOT: return QPainter::RasterOp_SourceAndNotDestination;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTMASKPEN: return QPainter::RasterOp_NotSourceOrNotDestination;
    case R2_MASKPEN: return QPainter::RasterOp_SourceAndDestination;
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    case R2_NOP: return QPainter::CompositionMode_Destination;
    case R2_MERGENOTPEN: return QPainter::RasterOp_NotSourceOrDestination;
    case R2_MERGEPENNOT: return QPainter::RasterOp_SourceOrNotDestination;
    case R2_MERGEPEN: return QPainter::RasterOp_SourceOrDestination;
    case R2_WHITE: return QPainter::RasterOp_SetDestination;
    default: return QPainter::CompositionMode_SourceOver; // R2_COPYPEN and unknown codes
    }
}

// The 8 x 8 cell of a hatch style, bit set = hatch line; device space,
// phase at device (0, 0).
bool hatchBit(int style, int x, int y)
{
    const bool hor = (y & 7) == 0;
    const bool ver = (x & 7) == 0;
    const bool fdiag = ((x - y) & 7) == 0; // '\'
    const bool bdiag = ((x + y) & 7) == 7; // '/'
    switch (style) {
    case HS_HORIZONTAL: return hor;
    case HS_VERTICAL: return ver;
    case HS_FDIAGONAL: return fdiag;
    case HS_BDIAGONAL: return bdiag;
    case HS_CROSS: return hor || ver;
    case HS_DIAGCROSS: return fdiag || bdiag;
    default: return false;
    }
}

bool validHatch(int style)
{
    return style >= HS_HORIZONTAL && style <= HS_DIAGCROSS;
}

// The mix of a figure's colour p with the destination d (colour bits only;
// the operations act on every bit alike, whatever the byte order).
std::uint32_t mixPixel(int rop2, std::uint32_t p, std::uint32_t d)
{
    switch (rop2) {
    case R2_BLACK: return 0;
    case R2_NOTMERGEPEN: return ~(p | d);
    case R2_MASKNOTPEN: return ~p & d;
    case R2_NOTCOPYPEN: return ~p;
    case R2_MASKPENNOT: return p & ~d;
    case R2_NOT: return ~d;
    case R2_XORPEN: return p ^ d;
    case R2_NOTMASKPEN: return ~(p & d);
    case R2_MASKPEN: return p & d;
    case R2_NOTXORPEN: return ~(p ^ d);
    case R2_NOP: return d;
    case R2_MERGENOTPEN: return ~p | d;
    case R2_MERGEPENNOT: return p | ~d;
    case R2_MERGEPEN: return p | d;
    case R2_WHITE: return ~0u;
    default: return p; // R2_COPYPEN and unknown codes
    }
}

// Dash pattern of a pen style in units of the pen width (geometric pens) or
// pixels (one-pixel cosmetic pens): on, off, on, off, ... Empty for solid
// and other styles.
std::span<const int> dashesOf(int style, bool geometric)
{
    static constexpr int kDash[] = {18, 6}, kDot[] = {3, 3}, kDashDot[] = {9, 6, 3, 6},
                         kDashDotDot[] = {9, 3, 3, 3, 3, 3};
    static constexpr int kDashG[] = {3, 1}, kDotG[] = {1, 1}, kDashDotG[] = {3, 1, 1, 1},
                         kDashDotDotG[] = {3, 1, 1, 1, 1, 1};
    switch (style & PS_STYLE_MASK) {
    case PS_DASH: return geometric ? std::span<const int>(kDashG) : kDash;
    case PS_DOT: return geometric ? std::span<const int>(kDotG) : kDot;
    case PS_DASHDOT: return geometric ? std::span<const int>(kDashDotG) : kDashDot;
    case PS_DASHDOTDOT: return geometric ? std::span<const int>(kDashDotDotG) : kDashDotDot;
    default: return {};
    }
}

// The dash pattern a pen draws with, as dashesOf: a user style's own
// dashes (device pixels), every other pixel for PS_ALTERNATE.
std::span<const int> penDashes(const Pen& pen)
{
    static constexpr int kAlternate[] = {1, 1};
    switch (pen.style & PS_STYLE_MASK) {
    case PS_USERSTYLE: return pen.dashes;
    case PS_ALTERNATE: return kAlternate;
    default: return dashesOf(pen.style, (pen.style & PS_TYPE_MASK) == PS_GEOMETRIC);
    }
}

// The same pattern as Qt takes it, in units of the pen's width (width: the
// width Qt draws with).
QList<qreal> qtDashPattern(const Pen& pen, int width)
{
    QList<qreal> pattern;
    long long period = 0;
    for (int d : penDashes(pen)) {
        period += d;
        pattern.push_back((pen.style & PS_STYLE_MASK) == PS_USERSTYLE ? double(d) / width : d);
    }
    if (period <= 0 || pattern.size() % 2 != 0)
        pattern.clear();
    return pattern;
}

thread_local long long work = 0;

// How far beyond the visible area a figure may reach and still go to the
// painter whole: the painter walks every row an edge spans, so a figure
// reaching farther is cut to the surface first.
constexpr int kPainterReach = 1 << 14;

// Text cells taller than this many pixels are filled from the glyphs'
// outlines: the painter would keep a picture of every glyph it draws.
constexpr int kLargestCachedText = 1024;

using fw::Wide;

// A one-pixel line from a to b, the end pixel left out: the pixels of the
// classic walk, where each step moves one pixel along the longer axis and
// one along the shorter where the error term says so. Pixel k (0 <= k <
// length()) lies k steps along the longer axis from a; where it lies on the
// shorter one is worked out directly (floor((2 d k + D) / 2 D) steps for
// deltas D >= d), so that the part of a line inside a box is walked without
// the pixels before it: a line costs the pixels it has inside the box,
// however far it reaches.
class LineWalk {
public:
    LineWalk(QPoint a, QPoint b)
        : ax_(a.x()), ay_(a.y()), dx_(std::llabs(std::int64_t{b.x()} - a.x())),
          dy_(std::llabs(std::int64_t{b.y()} - a.y())), sx_(a.x() < b.x() ? 1 : -1),
          sy_(a.y() < b.y() ? 1 : -1), xMajor_(dx_ >= dy_)
    {}

    // The number of pixels the line sets.
    std::int64_t length() const { return std::max(dx_, dy_); }

    // The pixels k, first <= k < last, that lie inside box (inclusive
    // bounds); first >= last when none do.
    std::pair<std::int64_t, std::int64_t> within(const QRect& box) const
    {
        const std::int64_t n = length();
        if (n == 0 || box.isEmpty())
            return {0, 0};
        // Steps along an axis from its start o in direction s that stay in lo .. hi.
        const auto steps = [](std::int64_t o, int s, std::int64_t lo, std::int64_t hi) {
            return s > 0 ? std::pair(lo - o, hi - o) : std::pair(o - hi, o - lo);
        };
        const auto [majorLo, majorHi] = xMajor_ ? steps(ax_, sx_, box.left(), box.right())
                                                : steps(ay_, sy_, box.top(), box.bottom());
        const auto [minorLo, minorHi] = xMajor_ ? steps(ay_, sy_, box.top(), box.bottom())
                                                : steps(ax_, sx_, box.left(), box.right());
        const Wide big = std::max(dx_, dy_), small = std::min(dx_, dy_);
        Wide first = std::max<Wide>(0, majorLo), last = std::min<Wide>(n - 1, majorHi);
        if (small == 0) {
            if (minorLo > 0 || minorHi < 0)
                return {0, 0};
        } else {
            // minor(k) >= minorLo and minor(k) <= minorHi.
            first = std::max(first, ceilDiv(2 * big * minorLo - big, 2 * small));
            last = std::min(last, ceilDiv(2 * big * (Wide{minorHi} + 1) - big, 2 * small) - 1);
        }
        if (first > last)
            return {0, 0};
        return {static_cast<std::int64_t>(first), static_cast<std::int64_t>(last) + 1};
    }

    // Calls visit(x, y) for the pixels from .. to - 1, in order.
    template <typename Visit>
    void visit(std::int64_t from, std::int64_t to, Visit&& visit) const
    {
        if (from >= to)
            return;
        work += to - from;
        const Wide big = std::max(dx_, dy_), small = std::min(dx_, dy_);
        const std::int64_t minor =
            static_cast<std::int64_t>(floorDiv(2 * small * from + big, 2 * big));
        const std::int64_t nx = xMajor_ ? from : minor, ny = xMajor_ ? minor : from;
        std::int64_t x = ax_ + sx_ * nx, y = ay_ + sy_ * ny;
        // The walk's error term after nx steps along x and ny along y.
        std::int64_t err = static_cast<std::int64_t>(Wide{dx_} * (1 + ny) - Wide{dy_} * (1 + nx));
        for (std::int64_t k = from; k < to; ++k) {
            visit(static_cast<int>(x), static_cast<int>(y));
            const std::int64_t e2 = 2 * err;
            if (e2 >= -dy_) {
                err -= dy_;
                x += sx_;
            }
            if (e2 <= dx_) {
                err += dx_;
                y += sy_;
            }
        }
    }

private:
    std::int64_t ax_, ay_, dx_, dy_;
    int sx_, sy_;
    bool xMajor_;
};

// Calls visit(x, y) for each pixel of a one-pixel line from a to b inside
// box, in order.
template <typename Visit>
void forEachLinePixelIn(QPoint a, QPoint b, const QRect& box, Visit&& visit)
{
    const LineWalk walk(a, b);
    const auto [first, last] = walk.within(box);
    walk.visit(first, last, visit);
}

// Cuts the segment (x0, y0)-(x1, y1) to the box; false when the segment
// misses the box. t0 and t1 tell where the cut ends lie along the segment.
bool clipSegment(double x0, double y0, double x1, double y1, const QRectF& box, double& t0,
                 double& t1)
{
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - box.left(), box.right() - x0, y0 - box.top(), box.bottom() - y0};
    t0 = 0.0;
    t1 = 1.0;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > t1)
                return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return false;
            t1 = std::min(t1, t);
        }
    }
    return true;
}

// A part of a polyline to be stroked with a wide pen: its points (pixel
// centres), whether it is the whole closed figure, and how far along the
// polyline it starts (for the phase of the dashes).
struct StrokeRun {
    QPolygonF points;
    bool closed = false;
    double offset = 0.0;
};

// The run as a painter path.
QPainterPath pathOf(const StrokeRun& run)
{
    QPainterPath path(run.points.front());
    for (qsizetype i = 1; i < run.points.size(); ++i)
        path.lineTo(run.points[i]);
    if (run.closed)
        path.closeSubpath();
    return path;
}

// The box a wide stroke of q is cut to for a visible area: widened by all
// that the pen's caps and joins can add around the figure (a mitred join
// reaches out its miter limit times the width from the corner, a square
// cap half the width's diagonal), and at least by kPainterReach, so that a
// figure near the surface goes to the painter whole (a cut moves the
// painter's rounding of the edges a little).
QRectF strokeBox(const QRect& visible, const QPen& q, double width)
{
    // A file may set any miter limit; joins sharper than a few dozen widths
    // are spikes too thin to matter beyond the cut.
    const double miter = std::clamp(q.miterLimit(), 1.0, 64.0);
    const double margin = std::max((miter + 1.0) * width + 2.0, double(kPainterReach));
    return QRectF(visible).adjusted(-margin, -margin, margin, margin);
}

// The sum of a Qt dash pattern (in units of the pen's width).
double dashPeriod(const QPen& q)
{
    double period = 0.0;
    for (qreal d : q.dashPattern())
        period += d;
    return period > 0.0 ? period : 1.0;
}

// The polyline through pts (closed: back to the first) as the runs of it
// that lie inside box. A figure inside box is one run as it stands; the
// parts of a figure reaching beyond are cut where they leave the box, so a
// stroke costs what the box costs. The joins and caps cut off or made at
// the cuts lie outside the box. A closed figure cut elsewhere than at its
// first point keeps its join there when undashed (a dashed one starts its
// dashes there anyway).
std::vector<StrokeRun> strokeRuns(const QPolygonF& pts, bool closed, bool dashed, const QRectF& box)
{
    std::vector<StrokeRun> runs;
    if (pts.isEmpty())
        return runs;
    if (std::all_of(pts.begin(), pts.end(), [&](const QPointF& p) { return box.contains(p); })) {
        runs.push_back({pts, closed, 0.0});
        return runs;
    }
    const std::size_t n = static_cast<std::size_t>(pts.size());
    const std::size_t segments = closed ? n : n - 1;
    double along = 0.0;
    bool open = false; // whether the last run goes on at the current point
    for (std::size_t i = 0; i < segments; ++i) {
        const QPointF a = pts[qsizetype(i)], b = pts[qsizetype((i + 1) % n)];
        const double length = QLineF(a, b).length();
        double t0 = 0.0, t1 = 1.0;
        if (!clipSegment(a.x(), a.y(), b.x(), b.y(), box, t0, t1)) {
            open = false;
        } else {
            if (!open || t0 > 0.0)
                runs.push_back({{a + t0 * (b - a)}, false, along + t0 * length});
            runs.back().points << (t1 < 1.0 ? a + t1 * (b - a) : b);
            open = t1 >= 1.0;
        }
        along += length;
    }
    // A closed figure ending where it began: its last run goes on into the first.
    if (closed && !dashed && open && runs.size() > 1 && runs.front().offset == 0.0 &&
        runs.front().points.front() == pts.front() && runs.back().points.back() == pts.front()) {
        StrokeRun& last = runs.back();
        last.points.append(runs.front().points.mid(1));
        runs.front() = std::move(last);
        runs.pop_back();
    }
    return runs;
}

// A figure with more dashes than this is dashed here rather than by the
// painter, which makes every dash of a figure whatever of it shows (and
// keeps them all while it strokes them).
constexpr double kMostPainterDashes = 1024;

// A dash pattern laid along a run of a stroke: dash n (counted from the
// period the run starts in; n may be negative) covers [start(n), end(n)]
// along the run, in pixels.
class DashRuler {
public:
    // pattern: dashes and gaps alternately, in pixels; phase: how far into
    // the pattern the run starts.
    DashRuler(const QList<qreal>& pattern, double phase)
    {
        double at = 0.0;
        for (qsizetype i = 0; i + 1 < pattern.size(); i += 2) {
            starts_.push_back(at);
            lengths_.push_back(pattern[i]);
            at += pattern[i] + pattern[i + 1];
        }
        period_ = at;
        phase_ = std::fmod(phase, period_);
        if (phase_ < 0.0)
            phase_ += period_;
    }

    bool valid() const { return period_ > 0.0 && !starts_.empty(); }
    // How many dashes a length holds, about.
    double countIn(double length) const { return length / period_ * double(starts_.size()); }

    double start(long long n) const
    {
        const auto [j, e] = split(n);
        return double(j) * period_ + starts_[e] - phase_;
    }
    double end(long long n) const { return start(n) + lengths_[split(n).second]; }

    // The last dash starting at or before s.
    long long at(double s) const
    {
        const double x = phase_ + s;
        const double j = std::floor(x / period_);
        const double r = x - j * period_;
        const auto e = std::upper_bound(starts_.begin(), starts_.end(), r) - starts_.begin() - 1;
        const long long count = static_cast<long long>(starts_.size());
        return static_cast<long long>(j) * count + e;
    }

private:
    std::pair<long long, std::size_t> split(long long n) const
    {
        const long long count = static_cast<long long>(starts_.size());
        long long j = n / count, e = n % count;
        if (e < 0)
            e += count, --j;
        return {j, static_cast<std::size_t>(e)};
    }

    std::vector<double> starts_, lengths_;
    double period_ = 0.0, phase_ = 0.0;
};

// A run of a stroke laid out for dashing: its points (a closed run back to
// its first) and how far along the run each lies, in pixels.
struct RunLayout {
    QPolygonF v;
    std::vector<double> along;

    explicit RunLayout(const StrokeRun& run) : v(run.points)
    {
        if (run.closed)
            v << v.front();
        along.assign(static_cast<std::size_t>(v.size()), 0.0);
        for (qsizetype i = 1; i < v.size(); ++i)
            along[std::size_t(i)] = along[std::size_t(i - 1)] + QLineF(v[i - 1], v[i]).length();
    }

    double total() const { return along.back(); }
    std::size_t segments() const { return along.size() - 1; }

    // The segment holding the point s along the run (a corner belongs to
    // the segment it starts).
    std::size_t segmentOf(double s) const
    {
        return std::min<std::size_t>(
            std::size_t(std::upper_bound(along.begin(), along.end(), s) - along.begin()) - 1,
            segments() - 1);
    }

    // The direction of segment k (none for a segment of no length).
    QPointF direction(std::size_t k) const
    {
        const double length = along[k + 1] - along[k];
        return length > 0.0 ? (v[qsizetype(k + 1)] - v[qsizetype(k)]) / length : QPointF();
    }

    // The point s along the run on segment k (its direction worked out
    // first, so that along a row or a column the point is exact).
    QPointF pointAt(std::size_t k, double s) const
    {
        const double length = along[k + 1] - along[k];
        return v[qsizetype(k)] + std::clamp(s - along[k], 0.0, std::max(length, 0.0)) * direction(k);
    }
};

// The pieces of dashes along a run that can show in area, each handed to
// piece(from, to) (distances along the run) in order along the run, to be
// drawn as solid line with the pen's caps and joins: the dashes beside the
// area on each segment (a dash's band reaches halfWidth to either side of
// its segment), the nearest one before and after them (a cap reaches along
// the segment, and the nearest dash's cap covers what a farther one's
// would), and each dash holding a corner that lies within joinReach of the
// area. flat: the ends are flat, so a dash of no length draws nothing. Two
// dashes on segment k at most closedGap(k) apart make one piece (their caps
// close the gap where it can show). Nothing is kept per dash: the work
// follows the dashes handed on.
void dashesNear(const RunLayout& run, const DashRuler& ruler, const QRectF& area,
                double halfWidth, double joinReach, bool flat,
                const std::function<double(std::size_t)>& closedGap,
                const std::function<void(double, double)>& piece)
{
    const auto& v = run.v;
    const auto& along = run.along;
    const double total = run.total();

    // Dashes one after the other whose caps close the gap between them
    // on one segment are handed on as one piece.
    bool open = false;
    long long previous = 0;
    double from = 0.0, to = 0.0;
    const auto take = [&](long long n) {
        const double a = std::max(ruler.start(n), 0.0), b = std::min(ruler.end(n), total);
        if (b < a || (b == a && flat))
            return;
        if (open && n == previous + 1 && run.segmentOf(to) == run.segmentOf(a) &&
            a - to <= closedGap(run.segmentOf(a))) {
            to = b;
        } else {
            if (open)
                piece(from, to);
            open = true;
            from = a, to = b;
        }
        previous = n;
    };
    // The dashes chosen on the segments come in order but for the one
    // holding a corner, which both segments may choose: each is taken once.
    bool any = false;
    long long lastTaken = 0;
    const auto takeRange = [&](long long first, long long last) {
        for (long long n = any ? std::max(first, lastTaken + 1) : first; n <= last; ++n)
            take(n);
        if (first <= last && (!any || last > lastTaken))
            lastTaken = last, any = true;
    };

    const QPointF corners[] = {area.topLeft(), area.topRight(), area.bottomLeft(),
                               area.bottomRight()};
    for (qsizetype i = 0; i + 1 < v.size(); ++i) {
        const double sA = along[std::size_t(i)], sB = along[std::size_t(i + 1)];
        // The join at this corner belongs to the dash holding it.
        bool corner = false;
        long long atCorner = 0;
        if (i > 0) {
            const QPointF c = v[i];
            const double dx = std::max({area.left() - c.x(), 0.0, c.x() - area.right()});
            const double dy = std::max({area.top() - c.y(), 0.0, c.y() - area.bottom()});
            atCorner = ruler.at(sA);
            corner = std::hypot(dx, dy) <= joinReach && ruler.end(atCorner) >= sA;
        }
        long long first = 0, last = -1;
        const double length = sB - sA;
        if (length > 0.0) {
            const QPointF u = (v[i + 1] - v[i]) / length;
            double tmin = HUGE_VAL, tmax = -HUGE_VAL, hmin = HUGE_VAL, hmax = -HUGE_VAL;
            for (const QPointF& c : corners) {
                const QPointF d = c - v[i];
                const double t = d.x() * u.x() + d.y() * u.y(), h = u.x() * d.y() - u.y() * d.x();
                tmin = std::min(tmin, t), tmax = std::max(tmax, t);
                hmin = std::min(hmin, h), hmax = std::max(hmax, h);
            }
            if (!(hmin > halfWidth || hmax < -halfWidth)) {
                const double lo = sA + std::clamp(tmin, 0.0, length);
                const double hi = sA + std::clamp(tmax, 0.0, length);
                first = ruler.at(lo);
                if (ruler.end(first) >= lo)
                    --first;
                if (ruler.end(first) < sA)
                    ++first;
                last = ruler.at(hi) + 1;
                if (ruler.start(last) > sB)
                    --last;
            }
        }
        if (corner && (first > last || atCorner < first))
            takeRange(atCorner, atCorner);
        takeRange(first, last);
        if (corner && first <= last && atCorner > last)
            takeRange(atCorner, atCorner);
    }
    if (open)
        piece(from, to);
}

// How many dash pieces (or strips) one call of the painter is given: the
// painter keeps the outline of every piece of a call while it fills them.
constexpr int kDashBatch = 256;

// Whether drawing a pixel twice with the painter's mix leaves what drawing
// it once leaves, so that pieces may be drawn in batches that overlap.
bool drawsOnceAsTwice(QPainter::CompositionMode mode)
{
    switch (mode) {
    case QPainter::CompositionMode_SourceOver:
    case QPainter::CompositionMode_Source:
    case QPainter::RasterOp_ClearDestination:
    case QPainter::RasterOp_SetDestination:
    case QPainter::RasterOp_SourceAndDestination:
    case QPainter::RasterOp_SourceOrDestination:
    case QPainter::RasterOp_NotSource:
    case QPainter::RasterOp_NotSourceAndDestination:
    case QPainter::RasterOp_NotSourceOrDestination: return true;
    default: return false;
    }
}

// A ring cut to a box, edge by edge against each side of it (the boundary
// walked along where the ring runs outside). Inside the box every point is
// wound round as often by the cut ring as by the whole one, so either fill
// rule fills the same inside it.
QPolygonF cutRing(const QPolygonF& ring, const QRectF& box)
{
    QPolygonF out = ring;
    for (int side = 0; side < 4 && !out.isEmpty(); ++side) {
        // Signed distance inside the side, and the point where an edge crosses it.
        const auto inside = [&](const QPointF& p) {
            switch (side) {
            case 0: return p.x() - box.left();
            case 1: return box.right() - p.x();
            case 2: return p.y() - box.top();
            default: return box.bottom() - p.y();
            }
        };
        const QPolygonF in = std::exchange(out, {});
        for (qsizetype i = 0; i < in.size(); ++i) {
            const QPointF a = in[i], b = in[(i + 1) % in.size()];
            const double da = inside(a), db = inside(b);
            if (da >= 0)
                out << a;
            if ((da >= 0) != (db >= 0)) {
                QPointF c = a + (da / (da - db)) * (b - a);
                // On the side exactly.
                if (side < 2)
                    c.setX(side == 0 ? box.left() : box.right());
                else
                    c.setY(side == 2 ? box.top() : box.bottom());
                out << c;
            }
        }
    }
    return out;
}

} // namespace

long long figureWork()
{
    return work;
}

void resetFigureWork()
{
    work = 0;
}

struct DC::Impl {
    // The QBrush of a brush for figures and fills; the painter's background
    // is set so that hatch gaps follow the background mode.
    static QBrush qbrush(const Brush& b)
    {
        switch (b.kind) {
        case Brush::Kind::Null: return Qt::NoBrush;
        case Brush::Kind::Solid: return QBrush(toQColor(b.colour));
        case Brush::Kind::Hatch: {
            if (!validHatch(b.hatch))
                return Qt::NoBrush;
            QImage cell(8, 8, QImage::Format_Mono);
            cell.setColor(0, qRgb(255, 255, 255)); // 0: gap
            cell.setColor(1, qRgb(0, 0, 0));       // 1: hatch line
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    cell.setPixel(x, y, hatchBit(b.hatch, x, y) ? 1 : 0);
            return QBrush(toQColor(b.colour), QBitmap::fromImage(cell));
        }
        case Brush::Kind::Pattern: {
            if (!b.picture.isNull())
                return QBrush(b.picture);
            QImage cell(8, 8, QImage::Format_RGB32);
            for (int k = 0; k < 64; ++k)
                cell.setPixel(k % 8, 7 - k / 8, 0xFF000000u | (b.cell[k] & 0x00FFFFFFu));
            return QBrush(cell);
        }
        }
        return Qt::NoBrush;
    }

    static void setupBackground(const DC& dc, QPainter& p)
    {
        p.setBackground(QBrush(toQColor(dc.bkColor_)));
        p.setBackgroundMode(dc.bkMode_ == BKMODE_OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
        p.setBrushOrigin(0, 0);
    }

    static bool isGeometric(const Pen& pen) { return (pen.style & PS_TYPE_MASK) == PS_GEOMETRIC; }
    static bool isNull(const Pen& pen) { return (pen.style & PS_STYLE_MASK) == PS_NULL; }
    // Pen widths are held to 2^16 pixels, far beyond any surface, so that
    // the areas formed around a figure cannot overflow.
    static int widthOf(const Pen& pen) { return std::clamp(pen.width, 1, 1 << 16); }
    // A pen whose stroke is filled with a hatch or a pattern.
    static bool isTextured(const Pen& pen)
    {
        return isGeometric(pen) &&
               (pen.brush.kind == Brush::Kind::Hatch || pen.brush.kind == Brush::Kind::Pattern);
    }
    // One-pixel pens are drawn pixel by pixel, with the dash pattern counted
    // in pixels; a cosmetic pen wider than one pixel draws solid.
    static bool isOnePixel(const Pen& pen) { return widthOf(pen) <= 1 && !isTextured(pen); }

    // Qt takes pen widths below 2^15 pixels. A wider pen is drawn at a
    // quarter of its width on a painter that scales by four (strokePath()).
    static constexpr int kMostQtPenWidth = (1 << 15) - 1;
    static constexpr double kWideScale = 4.0;

    // The QPen of a wide or geometric pen, its width held to what Qt takes
    // (strokePath() draws the full width). A mitred join is bevelled where
    // its miter is longer than miterLimit pen widths.
    static QPen qpen(const Pen& pen, double miterLimit)
    {
        if (isNull(pen))
            return Qt::NoPen;
        QPen q(toQColor(pen.colour));
        q.setWidth(std::min(widthOf(pen), kMostQtPenWidth));
        q.setMiterLimit(miterLimit);
        if (isGeometric(pen)) {
            switch (pen.style & PS_ENDCAP_MASK) {
            case PS_ENDCAP_SQUARE: q.setCapStyle(Qt::SquareCap); break;
            case PS_ENDCAP_FLAT: q.setCapStyle(Qt::FlatCap); break;
            default: q.setCapStyle(Qt::RoundCap); break;
            }
            switch (pen.style & PS_JOIN_MASK) {
            case PS_JOIN_BEVEL: q.setJoinStyle(Qt::BevelJoin); break;
            case PS_JOIN_MITER: q.setJoinStyle(Qt::SvgMiterJoin); break;
            default: q.setJoinStyle(Qt::RoundJoin); break;
            }
            if (const auto pattern = qtDashPattern(pen, widthOf(pen)); !pattern.isEmpty())
                q.setDashPattern(pattern);
            if (isTextured(pen))
                q.setBrush(qbrush(pen.brush));
        } else {
            q.setCapStyle(Qt::SquareCap);
            q.setJoinStyle(Qt::SvgMiterJoin);
        }
        return q;
    }

    // Strokes a device path with a QPen of the context's pen (qpenOn())
    // at the pen's full width.
    static void strokePath(const DC& dc, QPainter& p, QPen q, const QPainterPath& path)
    {
        p.setBrush(Qt::NoBrush);
        const int w = widthOf(dc.pen_);
        if (w <= kMostQtPenWidth || q.style() == Qt::NoPen) {
            p.setPen(q);
            p.drawPath(path);
            return;
        }
        // The same stroke a quarter the size, drawn four times larger; a
        // texture keeps its pixels.
        const QTransform quarter = QTransform::fromScale(1.0 / kWideScale, 1.0 / kWideScale);
        q.setWidthF(w / kWideScale);
        if (q.brush().style() == Qt::TexturePattern) {
            QBrush texture = q.brush();
            texture.setTransform(quarter);
            q.setBrush(texture);
        }
        p.save();
        p.scale(kWideScale, kWideScale);
        p.setPen(q);
        p.drawPath(quarter.map(path));
        p.restore();
    }

    // The QPen of the context's pen: a hatched pen's gaps take the
    // background colour in opaque background mode, as a hatch brush's do
    // (Qt leaves the gaps of a pen's hatch open).
    static QPen qpenOn(const DC& dc)
    {
        QPen q = qpen(dc.pen_, dc.miterLimit_);
        if (isTextured(dc.pen_) && dc.pen_.brush.kind == Brush::Kind::Hatch &&
            dc.bkMode_ == BKMODE_OPAQUE && validHatch(dc.pen_.brush.hatch)) {
            QImage cell(8, 8, QImage::Format_RGB32);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    cell.setPixel(x, y,
                                  toQColor(hatchBit(dc.pen_.brush.hatch, x, y)
                                               ? dc.pen_.brush.colour
                                               : dc.bkColor_)
                                      .rgb());
            q.setBrush(QBrush(cell));
        }
        return q;
    }

    // The area a figure can change: the surface, cut to the clip.
    static QRect visibleArea(const DC& dc)
    {
        QRect visible(QPoint(0, 0), dc.size_);
        if (dc.clip_)
            visible &= *dc.clip_;
        return visible;
    }

    // Whether a one-pixel line can be written straight into the context's
    // own image: a solid pen in copy mode sets exactly the pixels the line
    // walks, so no painter is needed (the fast road for long polylines).
    static bool writesPixelsDirectly(const DC& dc)
    {
        return copiesIntoOwnImage(dc) && !isNull(dc.pen_) && isOnePixel(dc.pen_) &&
               penDashes(dc.pen_).empty();
    }

    // The context paints on its own 32-bit image in copy mode.
    static bool copiesIntoOwnImage(const DC& dc)
    {
        return dc.image_ && !dc.image_->isNull() && dc.rop2_ == R2_COPYPEN && !dc.region_ &&
               (dc.image_->format() == QImage::Format_RGB32 ||
                dc.image_->format() == QImage::Format_ARGB32);
    }

    // Whether the inside of a polygon can be written straight into the
    // context's own image: a solid brush (or none) in copy mode.
    static bool fillsPixelsDirectly(const DC& dc)
    {
        return copiesIntoOwnImage(dc) &&
               (dc.brush_.kind == Brush::Kind::Solid || dc.brush_.kind == Brush::Kind::Null);
    }

    // Polygons written straight into the context's own image: the inside
    // by the fill mode, then the outline of every ring. False, with
    // nothing drawn, when the figure must go through the painter.
    static bool writePolygons(DC& dc, std::span<const QPoint> pts, std::span<const int> counts,
                              const QRect& bounds)
    {
        if (!fillsPixelsDirectly(dc))
            return false;
        if (dc.brush_.kind == Brush::Kind::Solid &&
            !fillFarPolygons(*dc.image_, visibleArea(dc), pts, counts, dc.polyFillMode_ == WINDING,
                             toQColor(dc.brush_.colour).rgb()))
            return false;
        if (isNull(dc.pen_))
            return true;
        const auto eachRing = [&](auto&& f) {
            std::size_t at = 0;
            for (int c : counts) {
                f(pts.subspan(at, static_cast<std::size_t>(c)));
                at += static_cast<std::size_t>(c);
            }
        };
        if (writesPixelsDirectly(dc)) {
            eachRing([&](std::span<const QPoint> ring) { writeThinPolyline(dc, ring, true); });
            return true;
        }
        const int w = widthOf(dc.pen_);
        dc.paintOn(bounds.adjusted(-w, -w, w, w), true, [&](QPainter& p) {
            eachRing([&](std::span<const QPoint> ring) { strokePolyline(dc, p, ring, true); });
        });
        return true;
    }

    // The pixels of the polyline through pts (device coordinates), each
    // segment without its end pixel, set to the pen's colour inside the
    // visible area; the same pixels thinLine() paints.
    static void writeThinPolyline(DC& dc, std::span<const QPoint> pts, bool closed)
    {
        if (pts.size() < 2)
            return;
        const QRect visible = visibleArea(dc) & dc.image_->rect();
        if (visible.isEmpty())
            return;
        const QRgb colour = toQColor(dc.pen_.colour).rgb();
        uchar* bits = dc.image_->bits();
        const qsizetype stride = dc.image_->bytesPerLine();
        const auto segment = [&](QPoint a, QPoint b) {
            forEachLinePixelIn(a, b, visible, [&](int x, int y) {
                reinterpret_cast<QRgb*>(bits + y * stride)[x] = colour;
            });
        };
        for (std::size_t i = 1; i < pts.size(); ++i)
            segment(pts[i - 1], pts[i]);
        if (closed && pts.front() != pts.back())
            segment(pts.back(), pts.front());
    }

    // One-pixel line in device space through the pen's dashes; dash is the
    // running position in the dash pattern.
    static void thinLine(const DC& dc, QPainter& p, QPoint a, QPoint b, int& dash)
    {
        const auto dashes = penDashes(dc.pen_);
        int period = 0;
        for (int d : dashes)
            period += d;
        // Pixels left out at either end still move the dash pattern on.
        const auto advance = [&](long long pixels) {
            if (period > 0)
                dash = static_cast<int>((dash + pixels % period) % period);
        };
        // Only the pixels on the surface are walked; those before and after
        // them move the pattern on all the same.
        const LineWalk walk(a, b);
        const auto [first, last] = walk.within(visibleArea(dc));
        advance(first);
        QPolygon on, off;
        walk.visit(first, last, [&](int x, int y) {
            bool drawn = true;
            if (period > 0) {
                int pos = dash % period, i = 0;
                while (pos >= dashes[i])
                    pos -= dashes[i++];
                drawn = (i % 2) == 0;
                ++dash;
            }
            (drawn ? on : off) << QPoint(x, y);
        });
        p.setBrush(Qt::NoBrush);
        if (!on.isEmpty()) {
            p.setPen(QPen(toQColor(dc.pen_.colour), 1));
            p.drawPoints(on);
        }
        if (!off.isEmpty() && dc.bkMode_ == BKMODE_OPAQUE) {
            p.setPen(QPen(toQColor(dc.bkColor_), 1));
            p.drawPoints(off);
        }
        advance(walk.length() - std::max(first, last));
    }

    // Whether the painter writes figures rather than pixels (a print job, a
    // document): there a one-pixel line is drawn as one line, not as the
    // dots of its pixels.
    static bool drawsFigures(const QPainter& p)
    {
        const QPaintEngine* engine = p.paintEngine();
        if (!engine)
            return false;
        switch (engine->type()) {
        case QPaintEngine::Pdf:
        case QPaintEngine::Picture:
        case QPaintEngine::SVG: return true;
        default: return false;
        }
    }

    // A one-pixel polyline as one line through the centres of its pixels,
    // one device unit wide, with the pen's dashes counted in pixels along the
    // whole line (the gaps in the background colour when it is opaque).
    static void strokeThinFigure(const DC& dc, QPainter& p, std::span<const QPoint> pts,
                                 bool closed)
    {
        QPolygonF line;
        line.reserve(static_cast<qsizetype>(pts.size()) + 1);
        for (const QPoint& pt : pts)
            line << QPointF(pt) + QPointF(0.5, 0.5);
        if (closed && pts.front() != pts.back())
            line << line.front();
        QPen q(toQColor(dc.pen_.colour), 1);
        q.setCapStyle(Qt::FlatCap);
        q.setJoinStyle(Qt::MiterJoin);
        const auto dashes = penDashes(dc.pen_);
        if (!dashes.empty()) {
            QList<qreal> pattern;
            for (int d : dashes)
                pattern << d;
            q.setDashPattern(pattern);
        }
        p.setPen(q);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(line);
    }

    // The inside of the rings (counts[i] points each, rings of fewer than
    // three left out) filled with the brush by the fill mode, over pixel
    // centres. A figure reaching far beyond the surface is filled by its
    // pixels within the visible area (polygonRegion(), which sets the
    // pixels the painter sets): the painter would walk every row its edges
    // span.
    static void fillRings(const DC& dc, QPainter& p, std::span<const QPoint> pts,
                          std::span<const int> counts, const QRect& bounds)
    {
        const bool winding = dc.polyFillMode_ == WINDING;
        const QBrush brush = qbrush(dc.brush_);
        const QRect visible = visibleArea(dc);
        if (!drawsFigures(p) &&
            !visible.adjusted(-kPainterReach, -kPainterReach, kPainterReach, kPainterReach)
                 .contains(bounds)) {
            if (const auto region = polygonRegion(visible, pts, counts, winding)) {
                for (const QRect& r : *region)
                    p.fillRect(r, brush);
                work += region->rectCount();
                return;
            }
        }
        QPainterPath fillPath;
        fillPath.setFillRule(winding ? Qt::WindingFill : Qt::OddEvenFill);
        std::size_t at = 0;
        for (int c : counts) {
            const auto ring = pts.subspan(at, static_cast<std::size_t>(c));
            at += ring.size();
            if (ring.size() < 3)
                continue;
            QPolygonF poly;
            for (const QPoint& pt : ring)
                poly << QPointF(pt) + QPointF(0.5, 0.5);
            fillPath.addPolygon(poly);
            fillPath.closeSubpath();
        }
        work += static_cast<long long>(at);
        p.setPen(Qt::NoPen);
        p.setBrush(brush);
        p.drawPath(fillPath);
    }

    // Device polyline with the selected pen; closed adds the closing segment.
    static void strokePolyline(const DC& dc, QPainter& p, std::span<const QPoint> pts, bool closed)
    {
        if (isNull(dc.pen_) || pts.size() < 2)
            return;
        if (isOnePixel(dc.pen_) && drawsFigures(p)) {
            strokeThinFigure(dc, p, pts, closed);
            return;
        }
        if (isOnePixel(dc.pen_) && penDashes(dc.pen_).empty()) {
            // A solid line: the pixels of all segments, in the same order,
            // in one call.
            QPolygon pixels;
            const QRect visible = visibleArea(dc);
            const auto segment = [&](QPoint a, QPoint b) {
                forEachLinePixelIn(a, b, visible, [&](int x, int y) { pixels << QPoint(x, y); });
            };
            for (std::size_t i = 1; i < pts.size(); ++i)
                segment(pts[i - 1], pts[i]);
            if (closed && pts.front() != pts.back())
                segment(pts.back(), pts.front());
            if (!pixels.isEmpty()) {
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(toQColor(dc.pen_.colour), 1));
                p.drawPoints(pixels);
            }
            return;
        }
        if (isOnePixel(dc.pen_)) {
            int dash = 0;
            for (std::size_t i = 1; i < pts.size(); ++i)
                thinLine(dc, p, pts[i - 1], pts[i], dash);
            if (closed && pts.front() != pts.back())
                thinLine(dc, p, pts.back(), pts.front(), dash);
            return;
        }
        QPen q = qpenOn(dc);
        if (!isGeometric(dc.pen_))
            q.setStyle(Qt::SolidLine);
        QPolygonF centres;
        centres.reserve(static_cast<qsizetype>(pts.size()));
        for (const QPoint& pt : pts)
            centres << QPointF(pt) + QPointF(0.5, 0.5);
        p.setBrush(Qt::NoBrush);
        strokeCut(dc, p, q, centres, closed);
    }

    // The polyline through pts (closed: back to the first) stroked with q,
    // cut to what of it the pen can bring into the visible area; the dashes
    // of each part keep the phase they have in the whole figure.
    static void strokeCut(const DC& dc, QPainter& p, QPen q, const QPolygonF& pts, bool closed)
    {
        const bool dashed = q.style() == Qt::CustomDashLine;
        const double width = widthOf(dc.pen_);
        const QRect visible = visibleArea(dc);
        const QRectF box = strokeBox(visible, q, width);
        std::optional<DashBatches> batches;
        for (const StrokeRun& run : strokeRuns(pts, closed, dashed, box)) {
            if (dashed && !drawsFigures(p)) {
                if (!batches) {
                    // The visible pixels the figure's pen can reach.
                    const double m = (std::clamp(q.miterLimit(), 1.0, 64.0) + 1.0) * width + 2.0;
                    const QRectF reach =
                        pts.boundingRect().adjusted(-m, -m, m, m).intersected(QRectF(visible));
                    batches.emplace(dc, p, q, visible & reach.toAlignedRect());
                }
                if (strokeDashesNear(dc, p, q, run, visible, *batches))
                    continue;
            }
            work += run.points.size();
            if (dashed)
                q.setDashOffset(std::fmod(run.offset / width, dashPeriod(q)));
            strokePath(dc, p, q, pathOf(run));
        }
        if (batches)
            batches->finish();
    }

    // The pen's dash pattern in pixels.
    static QList<qreal> dashPixels(const DC& dc, const QPen& q)
    {
        QList<qreal> pattern = q.dashPattern();
        for (qreal& d : pattern)
            d *= widthOf(dc.pen_);
        return pattern;
    }

    // Whether a dashed stroke of this length is dashed here rather than by
    // the painter: one of more dashes than the painter is given to make, or
    // one of flat ends (the painter inks the pixels half a pixel after each
    // end, where fills and the dashes made here ink those from the end on).
    static bool manyDashes(const DC& dc, const QPen& q, double length)
    {
        const DashRuler ruler(dashPixels(dc, q), 0.0);
        return ruler.valid() &&
               (q.capStyle() == Qt::FlatCap || ruler.countIn(length) > kMostPainterDashes);
    }

    // The dashes of a figure drawn with bounded memory whatever their
    // number. Pieces of line are handed to the painter in batches of at
    // most kDashBatch. Strips across the reach (flat dashes of a pen wider
    // than it) are marked pixel by pixel in a mask of the pixels the figure
    // can reach, as are the batches where the painter's mix changes a pixel
    // drawn twice again (XOR and its kin); finish() then mixes the pixels
    // of the mask with the pen once, as one stroke mixes them.
    class DashBatches {
    public:
        DashBatches(const DC& dc, QPainter& p, const QPen& q, const QRect& reach)
            : dc_(dc), p_(p), pen_(q), reach_(reach),
              twice_(drawsOnceAsTwice(p.compositionMode()))
        {
            pen_.setStyle(Qt::SolidLine);
        }

        // Solid pieces of line to be stroked with the pen: one more added
        // to pieces() is counted by piece().
        QPainterPath& pieces() { return pieces_; }
        void piece()
        {
            if (++pieceCount_ >= kDashBatch)
                flushPieces();
        }

        // A strip across the reach: the pixels whose centres c lie at
        // from <= (c - origin)·u < to, u a unit direction. Its work follows
        // the rows it crosses and the runs of pixels it marks.
        void strip(QPointF origin, QPointF u, double from, double to)
        {
            if (reach_.isEmpty() || !(from < to))
                return;
            makeMask();
            ++work;
            // t at the centre of pixel (x, y) of the surface: t0 + ux·x + uy·y.
            const double t0 = (0.5 - origin.x()) * u.x() + (0.5 - origin.y()) * u.y();
            const int left = reach_.left(), right = reach_.right();
            const double m = std::min(u.x() * left, u.x() * right);
            const double M = std::max(u.x() * left, u.x() * right);
            // The rows whose run of t meets [from, to), a row to spare.
            const int rt = reach_.top(), rb = reach_.bottom();
            int top = rt, bottom = rb;
            if (u.y() != 0.0) {
                double y0 = (from - t0 - M) / u.y(), y1 = (to - t0 - m) / u.y();
                if (y0 > y1)
                    std::swap(y0, y1);
                top = int(std::clamp(std::floor(y0) - 1.0, double(rt), double(rb) + 1.0));
                bottom = int(std::clamp(std::ceil(y1) + 1.0, double(rt) - 1.0, double(rb)));
            }
            const double inverse = u.x() != 0.0 ? 1.0 / u.x() : 0.0;
            uchar* const bits = mask_->bits();
            const qsizetype stride = mask_->bytesPerLine();
            for (int y = top; y <= bottom; ++y) {
                const double a = t0 + u.y() * y;
                double x0 = left, x1 = right;
                if (u.x() > 0.0) {
                    x0 = std::max(x0, std::ceil((from - a) * inverse));
                    x1 = std::min(x1, std::ceil((to - a) * inverse) - 1.0);
                } else if (u.x() < 0.0) {
                    x0 = std::max(x0, std::floor((to - a) * inverse) + 1.0);
                    x1 = std::min(x1, std::floor((from - a) * inverse));
                } else if (!(from <= a && a < to)) {
                    continue;
                }
                if (x0 <= x1) {
                    const int first = int(x0) - reach_.left();
                    std::memset(bits + (y - reach_.top()) * stride + first, 0xFF,
                                std::size_t(int(x1) - int(x0) + 1));
                    ++work;
                }
            }
        }

        // Draws what is left; with a mask, mixes its pixels with the pen.
        void finish()
        {
            flushPieces();
            if (!mask_)
                return;
            maskPainter_.reset();
            const QBrush brush = pen_.brush();
            // Rows of the mask as runs of pixels, a band of rows at a time
            // as the clip of one fill (a band's rows in order, each row's
            // runs left to right, as a region holds them).
            std::vector<QRect> runs;
            const auto fillRuns = [&] {
                if (runs.empty())
                    return;
                QRegion region;
                region.setRects(runs.data(), static_cast<int>(runs.size()));
                work += static_cast<long long>(runs.size());
                p_.save();
                p_.setClipRegion(region, Qt::IntersectClip);
                p_.fillRect(region.boundingRect(), brush);
                p_.restore();
                runs.clear();
            };
            const int width = reach_.width();
            for (int y = 0; y < reach_.height(); ++y) {
                const uchar* row = mask_->constScanLine(y);
                for (int x = 0; x < width;) {
                    if (!row[x]) {
                        ++x;
                        continue;
                    }
                    const int from = x;
                    while (x < width && row[x])
                        ++x;
                    runs.emplace_back(reach_.left() + from, reach_.top() + y, x - from, 1);
                }
                work += width / 64 + 1;
                if (runs.size() >= 4096)
                    fillRuns();
            }
            fillRuns();
            mask_ = nullptr;
        }

    private:
        void makeMask()
        {
            if (mask_)
                return;
            // One image a thread, kept for the next figure (a new one costs
            // the system a fault a page), at least as large as the reach;
            // only the reach's part is used and cleared.
            thread_local QImage image;
            if (image.width() < reach_.width() || image.height() < reach_.height())
                image = QImage(reach_.size().expandedTo(image.size()), QImage::Format_Alpha8);
            mask_ = &image;
            for (int y = 0; y < reach_.height(); ++y)
                std::memset(mask_->scanLine(y), 0, std::size_t(reach_.width()));
        }

        void flushPieces()
        {
            if (pieceCount_ == 0)
                return;
            work += pieces_.elementCount();
            if (twice_ || reach_.isEmpty()) {
                strokePath(dc_, p_, pen_, pieces_);
            } else {
                makeMask();
                if (!maskPainter_) {
                    maskPainter_.emplace(&*mask_);
                    maskPainter_->setRenderHint(QPainter::Antialiasing, false);
                    maskPainter_->setClipRect(QRect(QPoint(0, 0), reach_.size()));
                    maskPainter_->translate(-reach_.topLeft());
                }
                QPen pen = pen_;
                pen.setBrush(Qt::black);
                strokePath(dc_, *maskPainter_, pen, pieces_);
            }
            pieces_.clear();
            pieceCount_ = 0;
        }

        const DC& dc_;
        QPainter& p_;
        QPen pen_;
        QRect reach_;
        bool twice_;
        QPainterPath pieces_;
        int pieceCount_ = 0;
        QImage* mask_ = nullptr;
        std::optional<QPainter> maskPainter_;
    };

    // A run of a dashed stroke dashed here rather than by the painter (see
    // manyDashes()): only the dashes that can show in the visible area are
    // drawn, as solid pieces, into out. Where a segment's band covers the
    // visible area across, its flat dashes are strips across it, filled
    // merged. False (nothing drawn) for a run the painter dashes.
    static bool strokeDashesNear(const DC& dc, QPainter& p, QPen q, const StrokeRun& run,
                                 const QRect& visible, DashBatches& out)
    {
        const RunLayout layout(run);
        if (!manyDashes(dc, q, layout.total()))
            return false;
        const double width = widthOf(dc.pen_);
        const DashRuler ruler(dashPixels(dc, q), run.offset);
        const double miter =
            q.joinStyle() == Qt::SvgMiterJoin ? std::clamp(q.miterLimit(), 1.0, 64.0) : 1.0;
        const bool flat = q.capStyle() == Qt::FlatCap;
        const QRectF box = QRectF(visible).adjusted(-2, -2, 2, 2);
        const double half = width / 2.0;
        // How far the box reaches to either side of segment k, at most.
        const auto across = [&](std::size_t k) {
            const QPointF u = layout.direction(k), o = layout.v[qsizetype(k)];
            double most = 0.0;
            for (const QPointF& c :
                 {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
                most = std::max(most, std::abs(u.x() * (c.y() - o.y()) - u.y() * (c.x() - o.x())));
            return most;
        };
        // Square caps close a gap up to the pen's width; round ones leave
        // notches no deeper than a sixteenth of a pixel in a gap up to half
        // the root of the width, and none in the box where it lies within
        // the band the two round ends cover together.
        const auto closedGap = [&](std::size_t k) {
            switch (q.capStyle()) {
            case Qt::SquareCap: return double(width);
            case Qt::RoundCap: {
                const double reach = across(k) + 1.0;
                return std::max(std::sqrt(width) / 2.0,
                                half > reach ? 2.0 * std::sqrt(half * half - reach * reach) : 0.0);
            }
            default: return 0.0;
            }
        };
        q.setStyle(Qt::SolidLine);
        if (p.backgroundMode() == Qt::OpaqueMode) {
            // The gaps take the background, as the painter's own dashes'
            // gaps do: the run stroked whole with it first.
            QPen gaps = q;
            gaps.setBrush(p.background());
            work += run.points.size();
            strokePath(dc, p, gaps, pathOf(run));
        }

        // A flat end inks the pixels whose centres lie from a dash's left
        // (upper) end on and before its right (lower) end, as fills do; the
        // painter inks those after its left end up to its right end. Each
        // end is moved a little up and left (more than the painter's
        // sixty-fourth of a pixel), so that a centre on it falls the way
        // fills have it.
        const auto endAt = [&](std::size_t k, double s) {
            constexpr double kTie = 1.0 / 32.0;
            const QPointF u = layout.direction(k);
            return layout.pointAt(k, s) + (flat ? -kTie * (u.x() + u.y()) : 0.0) * u;
        };
        // Whether the band of segment k covers the box, with a pixel to
        // spare (the last segment asked, remembered).
        std::size_t asked = layout.segments();
        bool covers = false;
        const auto bandCovers = [&](std::size_t k) {
            if (k != asked) {
                asked = k;
                covers = !layout.direction(k).isNull() && across(k) + 1.0 <= half;
            }
            return covers;
        };
        // Flat dashes within one segment whose band covers the box are
        // strips across it: those overlapping are merged.
        bool stripOpen = false;
        std::size_t stripSegment = 0;
        double stripFrom = 0.0, stripTo = 0.0;
        const auto closeStrip = [&] {
            stripOpen = false;
            const QPointF u = layout.direction(stripSegment), o = layout.v[qsizetype(stripSegment)];
            const auto along = [&](double s) {
                const QPointF d = endAt(stripSegment, s) - o;
                return d.x() * u.x() + d.y() * u.y();
            };
            out.strip(o, u, along(stripFrom), along(stripTo));
        };
        dashesNear(layout, ruler, QRectF(visible), half + 2.0, (miter + 1.0) * half + 2.0, flat,
                   closedGap, [&](double a, double b) {
                       std::size_t k = layout.segmentOf(a);
                       if (flat && b <= layout.along[k + 1] && bandCovers(k)) {
                           if (stripOpen && stripSegment == k && a <= stripTo) {
                               stripTo = std::max(stripTo, b);
                               return;
                           }
                           if (stripOpen)
                               closeStrip();
                           stripOpen = true;
                           stripSegment = k, stripFrom = a, stripTo = b;
                           return;
                       }
                       QPainterPath& path = out.pieces();
                       path.moveTo(endAt(k, a));
                       for (; k + 1 < layout.segments() && layout.along[k + 1] < b; ++k)
                           path.lineTo(layout.v[qsizetype(k + 1)]);
                       path.lineTo(endAt(k, b));
                       out.piece();
                   });
        if (stripOpen)
            closeStrip();
        return true;
    }
};

template <class F>
void DC::paintOn(const QRect& bounds, bool usesRop, F&& draw)
{
    if (usesRop && rop2_ == R2_NOP)
        return;
    QRect area = bounds.normalized();
    if (clip_)
        area &= *clip_;
    if (sink_) {
        if (!area.isEmpty())
            sink_(area);
        return;
    }
    // Qt carries out the mix modes correctly only for solid colours. A
    // figure that may fill with a hatch or pattern brush under another mix
    // mode is first drawn in copy mode into a transparent layer; each pixel
    // it covers is then mixed with the image.
    const bool textured = brush_.kind == Brush::Kind::Hatch || brush_.kind == Brush::Kind::Pattern;
    if (usesRop && textured && rop2_ != R2_COPYPEN && image_) {
        area &= image_->rect();
        if (area.isEmpty())
            return;
        QImage layer(area.size(), QImage::Format_ARGB32);
        layer.fill(Qt::transparent);
        {
            QPainter lp(&layer);
            lp.setRenderHint(QPainter::Antialiasing, false);
            // Device coordinates, so that the brush keeps its phase at device (0, 0).
            lp.translate(-area.topLeft());
            if (region_)
                lp.setClipRegion(*region_ & area);
            else
                lp.setClipRect(area);
            Impl::setupBackground(*this, lp);
            draw(lp);
        }
        for (int y = 0; y < area.height(); ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
            auto* dst = reinterpret_cast<QRgb*>(image_->scanLine(area.top() + y)) + area.left();
            for (int x = 0; x < area.width(); ++x)
                if (qAlpha(src[x]) == 255)
                    dst[x] = 0xFF000000u | mixPixel(rop2_, src[x], dst[x]);
        }
        return;
    }
    QPainter* p = nullptr;
    std::optional<QPainter> own;
    if (image_) {
        if (image_->isNull())
            return;
        own.emplace(&*image_);
        p = &*own;
    } else if (external_) {
        p = external_;
        p->save();
        p->resetTransform();
    } else {
        return;
    }
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setRenderHint(QPainter::TextAntialiasing, true);
    // A painter that writes figures writes the clip out again with every
    // figure; a figure drawn with the mix mode lies within its bounds (its
    // pen included), so there the clip is set only where it cuts them.
    const bool clipCuts = clip_ && !(usesRop && external_ && Impl::drawsFigures(*p) &&
                                     clip_->contains(bounds.normalized()));
    if (region_)
        p->setClipRegion(*region_, Qt::ReplaceClip);
    else if (clipCuts)
        p->setClipRect(*clip_, Qt::ReplaceClip);
    else
        p->setClipping(false);
    // A print engine carries out no mix modes (setMixModesAsCopy): there they
    // all draw as a copy of the pen and brush.
    p->setCompositionMode(usesRop && !mixAsCopy_ ? compositionOf(rop2_)
                                                 : QPainter::CompositionMode_SourceOver);
    Impl::setupBackground(*this, *p);
    draw(*p);
    if (external_)
        p->restore();
}

// ---------------------------------------------------------------------------
// Figures

void DC::lineTo(int x, int y)
{
    if (recorder_) {
        recorder_->lineTo(*this, std::exchange(position_, QPoint(x, y)), {x, y});
        return;
    }
    const QPoint a = toDevice(position_.x(), position_.y());
    const QPoint b = toDevice(x, y);
    position_ = {x, y};
    if (Impl::isNull(pen_))
        return;
    const int w = Impl::widthOf(pen_);
    const QRect bounds = QRect(a, b).normalized().adjusted(-w, -w, w + 1, w + 1);
    const QPoint ends[] = {a, b};
    paintOn(bounds, true, [&](QPainter& p) { Impl::strokePolyline(*this, p, ends, false); });
}

void DC::polyline(std::span<const QPoint> points)
{
    if (recorder_) {
        recorder_->polyline(*this, points);
        return;
    }
    if (points.empty())
        return;
    std::vector<QPoint> dev;
    QRect bounds;
    for (const QPoint& pt : points) {
        dev.push_back(toDevice(pt.x(), pt.y()));
        bounds |= QRect(dev.back(), QSize(1, 1));
    }
    if (Impl::writesPixelsDirectly(*this)) {
        Impl::writeThinPolyline(*this, dev, false);
        return;
    }
    const int w = Impl::widthOf(pen_);
    paintOn(bounds.adjusted(-w, -w, w, w), true,
            [&](QPainter& p) { Impl::strokePolyline(*this, p, dev, false); });
}

void DC::rectangle(int x1, int y1, int x2, int y2)
{
    if (recorder_) {
        recorder_->rectangle(*this, x1, y1, x2, y2);
        return;
    }
    const QRect r = deviceRect(x1, y1, x2, y2);
    if (r.isEmpty())
        return;
    const int w = Impl::widthOf(pen_);
    paintOn(r.adjusted(-w, -w, w, w), true, [&](QPainter& p) {
        const bool nullPen = Impl::isNull(pen_);
        const QBrush brush = Impl::qbrush(brush_);
        if (nullPen) {
            // Without a pen the figure is one pixel smaller to the right and bottom.
            p.fillRect(r.adjusted(0, 0, -1, -1), brush);
            return;
        }
        if (Impl::isOnePixel(pen_)) {
            if (r.width() > 2 && r.height() > 2)
                p.fillRect(r.adjusted(1, 1, -1, -1), brush);
            const QPoint tl = r.topLeft(), br = r.bottomRight(); // inclusive corners
            std::vector<QPoint> loop{tl, {br.x(), tl.y()}, br, {tl.x(), br.y()}};
            if (r.width() == 1 || r.height() == 1) {
                // Degenerate: a line of pixels, drawn once (only its part
                // on the surface is listed).
                const QRect line = visiblePart(r);
                QPolygon pts;
                for (int yy = line.top(); yy <= line.bottom(); ++yy)
                    for (int xx = line.left(); xx <= line.right(); ++xx)
                        pts << QPoint(xx, yy);
                p.setPen(QPen(toQColor(pen_.colour), 1));
                p.drawPoints(pts);
                return;
            }
            Impl::strokePolyline(*this, p, loop, true);
            return;
        }
        // A wide pen is centred on the outline of the inclusive rectangle.
        const QRectF outline(r.left() + 0.5, r.top() + 0.5, r.width() - 1, r.height() - 1);
        const int half = w / 2;
        const QRect inner = r.adjusted(half + 1, half + 1, -(half + 1), -(half + 1));
        if (inner.isValid())
            p.fillRect(inner, brush);
        QPen q = Impl::qpenOn(*this);
        if (!Impl::isGeometric(pen_))
            q.setStyle(Qt::SolidLine);
        const QRect visible = Impl::visibleArea(*this);
        // A rectangle of many dashes is dashed by strokeCut().
        const bool near =
            visible.adjusted(-kPainterReach, -kPainterReach, kPainterReach, kPainterReach)
                .contains(r) &&
            !(q.style() == Qt::CustomDashLine && !Impl::drawsFigures(p) &&
              Impl::manyDashes(*this, q, 2.0 * (outline.width() + outline.height())));
        if (near && w > Impl::kMostQtPenWidth) {
            QPainterPath path;
            path.addRect(outline);
            Impl::strokePath(*this, p, q, path);
            return;
        }
        p.setPen(q);
        p.setBrush(Qt::NoBrush);
        if (near) {
            p.drawRect(outline);
            return;
        }
        // A rectangle reaching far beyond the surface: its outline cut to it.
        const QPolygonF corners{outline.topLeft(), outline.topRight(), outline.bottomRight(),
                                outline.bottomLeft()};
        Impl::strokeCut(*this, p, q, corners, true);
    });
}

namespace {

// Path of an ellipse inscribed in a device box (inclusive pixel centres).
QRectF ellipseBox(const QRect& r)
{
    return QRectF(r.left() + 0.5, r.top() + 0.5, std::max(0, r.width() - 1),
                  std::max(0, r.height() - 1));
}

double radialAngle(const QRectF& box, QPoint devicePoint)
{
    const QPointF c = box.center();
    const double dx = devicePoint.x() + 0.5 - c.x();
    const double dy = c.y() - (devicePoint.y() + 0.5);
    if (dx == 0.0 && dy == 0.0)
        return 0.0;
    return std::atan2(dy, dx) * 180.0 / 3.14159265358979323846;
}

// The tightest turn of a path's curves: the smallest radius of curvature in
// device units, |B'|^3 / |B' x B''|, sampled along each cubic piece at its
// ends and evenly between them (the quarters of an ellipse turn tightest at
// their ends). Infinite for a path of straight lines; 0 where a curve stops
// and turns back (a cusp).
double tightestTurn(const QPainterPath& path)
{
    constexpr int kSamples = 8;
    double tightest = std::numeric_limits<double>::infinity();
    for (int i = 1; i + 2 < path.elementCount(); ++i) {
        if (path.elementAt(i).type != QPainterPath::CurveToElement)
            continue;
        const QPointF p0 = path.elementAt(i - 1), p1 = path.elementAt(i),
                      p2 = path.elementAt(i + 1), p3 = path.elementAt(i + 2);
        for (int k = 0; k <= kSamples; ++k) {
            const double t = double(k) / kSamples, u = 1.0 - t;
            const QPointF d1 =
                3.0 * (u * u * (p1 - p0) + 2.0 * u * t * (p2 - p1) + t * t * (p3 - p2));
            const QPointF d2 = 6.0 * (u * (p2 - 2.0 * p1 + p0) + t * (p3 - 2.0 * p2 + p1));
            const double speed = std::hypot(d1.x(), d1.y());
            const double cross = std::abs(d1.x() * d2.y() - d1.y() * d2.x());
            if (speed == 0.0)
                tightest = 0.0;
            else if (cross > 0.0)
                tightest = std::min(tightest, speed * speed * speed / cross);
        }
        i += 2;
    }
    return tightest;
}

} // namespace

void DC::strokeAndFill(const QPainterPath& path, bool fill, const QRect& bounds)
{
    const int w = Impl::widthOf(pen_);
    paintOn(bounds.adjusted(-w, -w, w, w), true, [&](QPainter& p) {
        QPen q = Impl::qpenOn(*this);
        if (q.style() != Qt::NoPen && !Impl::isGeometric(pen_) && w > 1)
            q.setStyle(Qt::SolidLine);
        if (q.style() != Qt::NoPen && !Impl::isGeometric(pen_) && w <= 1) {
            if (const auto pattern = qtDashPattern(pen_, 1); !pattern.isEmpty())
                q.setDashPattern(pattern);
        }
        const QBrush brush = fill ? Impl::qbrush(brush_) : QBrush(Qt::NoBrush);
        const QRect visible = Impl::visibleArea(*this);
        const bool near =
            Impl::drawsFigures(p) ||
            (visible.adjusted(-kPainterReach, -kPainterReach, kPainterReach, kPainterReach)
                 .contains(bounds) &&
             !(q.style() == Qt::CustomDashLine && Impl::manyDashes(*this, q, path.length())));
        // A pen wider than a curve's turn folds the curve's inner edge over
        // itself, and the painter's stroke leaves the fold open (a circle
        // under a pen wider than it gets a hole in the middle). Such a
        // figure's outline is stroked as the polygon it flattens to, whose
        // joins close the inside as a polygon's do.
        const bool folds = q.style() != Qt::NoPen && w > 1 && w / 2.0 > tightestTurn(path);
        if (near && !folds) {
            if (w > Impl::kMostQtPenWidth) {
                if (fill) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(brush);
                    p.drawPath(path);
                }
                Impl::strokePath(*this, p, q, path);
                return;
            }
            p.setPen(q);
            p.setBrush(brush);
            p.drawPath(path);
            return;
        }
        // A figure reaching far beyond the surface (or of many dashes):
        // cut into lines, its inside cut to the surface and its outline to
        // what the pen can bring onto it. A folding figure near the surface
        // is filled whole, its outline stroked the same way.
        const QList<QPolygonF> parts = path.toSubpathPolygons();
        if (fill && near) {
            p.setPen(Qt::NoPen);
            p.setBrush(brush);
            p.drawPath(path);
        } else if (fill) {
            QPainterPath inside;
            inside.setFillRule(path.fillRule());
            const QRectF box = QRectF(visible).adjusted(-2, -2, 2, 2);
            for (const QPolygonF& part : parts) {
                const QPolygonF cut = cutRing(part, box);
                work += cut.size();
                if (cut.size() >= 3) {
                    inside.addPolygon(cut);
                    inside.closeSubpath();
                }
            }
            p.setPen(Qt::NoPen);
            p.setBrush(brush);
            p.drawPath(inside);
        }
        if (q.style() == Qt::NoPen)
            return;
        p.setBrush(Qt::NoBrush);
        for (QPolygonF part : parts) {
            const bool closed = part.size() > 2 && part.isClosed();
            if (closed)
                part.removeLast();
            Impl::strokeCut(*this, p, q, part, closed);
        }
    });
}

void DC::ellipse(int x1, int y1, int x2, int y2)
{
    if (recorder_) {
        recorder_->ellipse(*this, x1, y1, x2, y2);
        return;
    }
    const QRect r = deviceRect(x1, y1, x2, y2);
    if (r.isEmpty())
        return;
    QPainterPath path;
    path.addEllipse(ellipseBox(r));
    strokeAndFill(path, true, r);
}

void DC::roundRect(int x1, int y1, int x2, int y2, int cornerW, int cornerH)
{
    if (recorder_) {
        recorder_->roundRect(*this, x1, y1, x2, y2, cornerW, cornerH);
        return;
    }
    const QRect r = deviceRect(x1, y1, x2, y2);
    if (r.isEmpty())
        return;
    QPainterPath path;
    path.addRoundedRect(ellipseBox(r), std::abs(cornerW) / 2.0, std::abs(cornerH) / 2.0);
    strokeAndFill(path, true, r);
}

namespace {

QPainterPath arcPath(const QRectF& box, double a1, double a2, DCRecorder::ArcKind kind)
{
    double sweep = std::fmod(a2 - a1, 360.0);
    if (sweep <= 0.0)
        sweep += 360.0;
    QPainterPath path;
    if (kind == DCRecorder::ArcKind::Pie) {
        path.moveTo(box.center());
        path.arcTo(box, a1, sweep);
        path.closeSubpath();
    } else {
        path.arcMoveTo(box, a1);
        path.arcTo(box, a1, sweep);
        if (kind == DCRecorder::ArcKind::Chord)
            path.closeSubpath();
    }
    return path;
}

} // namespace

void DC::arcFigure(DCRecorder::ArcKind kind, int x1, int y1, int x2, int y2, int sx, int sy, int ex,
                   int ey)
{
    if (recorder_) {
        recorder_->arc(*this, kind, x1, y1, x2, y2, sx, sy, ex, ey);
        return;
    }
    const QRect r = deviceRect(x1, y1, x2, y2);
    if (r.isEmpty())
        return;
    const QRectF box = ellipseBox(r);
    strokeAndFill(
        arcPath(box, radialAngle(box, toDevice(sx, sy)), radialAngle(box, toDevice(ex, ey)), kind),
        kind != DCRecorder::ArcKind::Arc, r);
}

void DC::arc(int x1, int y1, int x2, int y2, int sx, int sy, int ex, int ey)
{
    arcFigure(DCRecorder::ArcKind::Arc, x1, y1, x2, y2, sx, sy, ex, ey);
}

void DC::chord(int x1, int y1, int x2, int y2, int sx, int sy, int ex, int ey)
{
    arcFigure(DCRecorder::ArcKind::Chord, x1, y1, x2, y2, sx, sy, ex, ey);
}

void DC::pie(int x1, int y1, int x2, int y2, int sx, int sy, int ex, int ey)
{
    arcFigure(DCRecorder::ArcKind::Pie, x1, y1, x2, y2, sx, sy, ex, ey);
}

void DC::polygon(std::span<const QPoint> points)
{
    if (recorder_) {
        recorder_->polygon(*this, points);
        return;
    }
    if (points.empty())
        return;
    QPolygon dev;
    for (const QPoint& pt : points)
        dev << toDevice(pt.x(), pt.y());
    const QRect bounds = dev.boundingRect();
    const int count = static_cast<int>(dev.size());
    if (Impl::writePolygons(*this, std::span(dev.constData(), dev.size()), std::span(&count, 1),
                            bounds))
        return;
    const int w = Impl::widthOf(pen_);
    paintOn(bounds.adjusted(-w, -w, w, w), true, [&](QPainter& p) {
        if (brush_.kind != Brush::Kind::Null)
            Impl::fillRings(*this, p, std::span(dev.constData(), dev.size()), std::span(&count, 1),
                            bounds);
        Impl::strokePolyline(*this, p, std::span(dev.constData(), dev.size()), true);
    });
}

void DC::polyPolygon(std::span<const QPoint> points, std::span<const int> counts)
{
    std::size_t total = 0;
    for (int c : counts) {
        if (c < 0)
            return;
        total += static_cast<std::size_t>(c);
    }
    if (total == 0 || total > points.size())
        return;
    if (recorder_) {
        recorder_->polyPolygon(*this, points.first(total), counts);
        return;
    }
    std::vector<QPoint> dev;
    dev.reserve(total);
    for (const QPoint& pt : points.first(total))
        dev.push_back(toDevice(pt.x(), pt.y()));
    QRect bounds;
    if (!dev.empty()) {
        const auto [left, right] = std::minmax_element(
            dev.begin(), dev.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
        const auto [top, bottom] = std::minmax_element(
            dev.begin(), dev.end(), [](QPoint a, QPoint b) { return a.y() < b.y(); });
        bounds = QRect(QPoint(left->x(), top->y()), QPoint(right->x(), bottom->y()));
    }
    if (Impl::writePolygons(*this, dev, counts, bounds))
        return;
    std::vector<std::span<const QPoint>> parts;
    std::size_t at = 0;
    for (int c : counts) {
        parts.push_back(std::span(dev).subspan(at, static_cast<std::size_t>(c)));
        at += static_cast<std::size_t>(c);
    }
    const int w = Impl::widthOf(pen_);
    paintOn(bounds.adjusted(-w, -w, w, w), true, [&](QPainter& p) {
        if (brush_.kind != Brush::Kind::Null)
            Impl::fillRings(*this, p, dev, counts, bounds);
        for (const auto& part : parts)
            Impl::strokePolyline(*this, p, part, true);
    });
}

void DC::polyBezier(std::span<const QPoint> points, bool closeAndFill)
{
    if (points.size() < 4)
        return;
    const std::size_t n = points.size() - (points.size() - 1) % 3;
    if (recorder_) {
        recorder_->polyBezier(*this, points.first(n), closeAndFill);
        return;
    }
    QPainterPath path;
    QRect bounds;
    auto dev = [&](std::size_t i) {
        const QPoint d = toDevice(points[i].x(), points[i].y());
        bounds |= QRect(d, QSize(1, 1));
        return QPointF(d) + QPointF(0.5, 0.5);
    };
    path.moveTo(dev(0));
    for (std::size_t i = 1; i + 2 < n; i += 3) {
        const QPointF c1 = dev(i), c2 = dev(i + 1), end = dev(i + 2);
        path.cubicTo(c1, c2, end);
    }
    if (closeAndFill) {
        path.closeSubpath();
        path.setFillRule(polyFillMode_ == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    }
    strokeAndFill(path, closeAndFill, bounds);
}

namespace {

// The visible part of a picture stretched (nearest pixel) over the device
// rectangle target, each source pixel passed through pixel(). Only that part
// is scaled, so that a huge target costs no more than the surface.
template <class Pixel>
QImage stretchedPart(const QImage& source, const QRect& target, const QRect& visible,
                     QImage::Format format, Pixel&& pixel)
{
    QImage part(visible.size(), format);
    const long long sw = source.width(), sh = source.height();
    for (int y = 0; y < visible.height(); ++y) {
        const long long dy = visible.top() + y - target.top();
        const auto* src = reinterpret_cast<const QRgb*>(
            source.constScanLine(static_cast<int>(dy * sh / target.height())));
        auto* dst = reinterpret_cast<QRgb*>(part.scanLine(y));
        for (int x = 0; x < visible.width(); ++x) {
            const long long dx = visible.left() + x - target.left();
            dst[x] = pixel(src[dx * sw / target.width()]);
        }
    }
    return part;
}

} // namespace

QRect DC::visiblePart(const QRect& device) const
{
    QRect visible = device & QRect(QPoint(0, 0), size_);
    if (clip_)
        visible &= *clip_;
    return visible;
}

void DC::stretchImage(int x1, int y1, int x2, int y2, const QImage& picture,
                      std::optional<COLORREF> transparent)
{
    const QRect r = deviceRect(x1, y1, x2, y2);
    if (r.isEmpty() || picture.isNull())
        return;
    if (recorder_) {
        recorder_->stretchImage(*this, x1, y1, x2, y2, picture, transparent);
        return;
    }
    const QRect visible = visiblePart(r);
    if (visible.isEmpty())
        return;
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb key =
        transparent
            ? (qRgb(GetRValue(*transparent), GetGValue(*transparent), GetBValue(*transparent)) &
               0x00FFFFFFu)
            : 0u;
    const QImage part = stretchedPart(source, r, visible, QImage::Format_ARGB32, [&](QRgb pixel) {
        const QRgb c = pixel & 0x00FFFFFFu;
        return transparent && c == key ? 0u : (c | 0xFF000000u);
    });
    paintOn(visible, false, [&](QPainter& p) {
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.drawImage(visible.topLeft(), part);
    });
}

void DCRecorder::mixImage(const DC& dc, int x1, int y1, int x2, int y2, const QImage& picture,
                          ImageMix, double)
{
    stretchImage(dc, x1, y1, x2, y2, picture.convertToFormat(QImage::Format_RGB32), std::nullopt);
}

void DC::mixImage(int x1, int y1, int x2, int y2, const QImage& picture, ImageMix mix,
                  double opacity)
{
    const QRect r = deviceRect(x1, y1, x2, y2);
    if (r.isEmpty() || picture.isNull())
        return;
    if (recorder_) {
        recorder_->mixImage(*this, x1, y1, x2, y2, picture, mix, opacity);
        return;
    }
    const QRect visible = visiblePart(r);
    if (visible.isEmpty())
        return;
    const bool alpha = mix == ImageMix::AlphaOver;
    const QImage source =
        picture.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    const QImage part =
        stretchedPart(source, r, visible, source.format(), [](QRgb pixel) { return pixel; });
    paintOn(visible, false, [&](QPainter& p) {
        switch (mix) {
        case ImageMix::AlphaOver:
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.setOpacity(std::clamp(opacity, 0.0, 1.0));
            break;
        case ImageMix::And: p.setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
        case ImageMix::Or: p.setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
        case ImageMix::Xor: p.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
        case ImageMix::NotSourceOrDestination:
            p.setCompositionMode(QPainter::RasterOp_NotSourceOrDestination);
            break;
        case ImageMix::SourceAndNotDestination:
            p.setCompositionMode(QPainter::RasterOp_SourceAndNotDestination);
            break;
        case ImageMix::NotSourceAndNotDestination:
            p.setCompositionMode(QPainter::RasterOp_NotSourceAndNotDestination);
            break;
        }
        p.drawImage(visible.topLeft(), part);
    });
}

void DC::fillRect(int x1, int y1, int x2, int y2, const Brush& brush)
{
    if (recorder_) {
        recorder_->fillRect(*this, x1, y1, x2, y2, brush);
        return;
    }
    const QRect r = deviceRect(x1, y1, x2, y2);
    if (r.isEmpty() || brush.kind == Brush::Kind::Null)
        return;
    paintOn(r, false, [&](QPainter& p) { p.fillRect(r, Impl::qbrush(brush)); });
}

void DC::setPixelV(int x, int y, COLORREF c)
{
    if (recorder_) {
        recorder_->setPixel(*this, x, y, c);
        return;
    }
    const QPoint d = toDevice(x, y);
    if ((clip_ && !clip_->contains(d)) || (region_ && !region_->contains(d)))
        return;
    if (image_) {
        if (image_->rect().contains(d))
            image_->setPixel(d, 0xFF000000u | qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
        return;
    }
    paintOn(QRect(d, QSize(1, 1)), false,
            [&](QPainter& p) { p.fillRect(QRect(d, QSize(1, 1)), toQColor(c)); });
}

COLORREF DC::getPixel(int x, int y) const
{
    const QPoint d = toDevice(x, y);
    if (!image_ || !image_->rect().contains(d))
        return CLR_INVALID;
    if ((clip_ && !clip_->contains(d)) || (region_ && !region_->contains(d)))
        return CLR_INVALID;
    return fromQRgb(image_->pixel(d));
}

void DC::bitBlt(int x, int y, int w, int h, const DC& src, int sx, int sy)
{
    if (w <= 0 || h <= 0 || !src.image())
        return;
    const QRect dst = deviceRect(x, y, x + w, y + h);
    const QRect from = src.deviceRect(sx, sy, sx + w, sy + h);
    if (recorder_) {
        recorder_->bitBlt(*this, x, y, w, h, src.image()->copy(from));
        return;
    }
    paintOn(dst, false, [&](QPainter& p) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(dst.topLeft(), *src.image(), from);
    });
}

// ---------------------------------------------------------------------------
// Text

QSize DC::textExtent(const std::string& text) const
{
    const QFontMetrics fm(toQFont(font_));
    return {text.empty() ? 0 : fm.horizontalAdvance(QString::fromUtf8(text.c_str())), fm.height()};
}

void DC::textOut(int x, int y, const std::string& text, bool mirrored)
{
    if (recorder_) {
        recorder_->textOut(*this, x, y, text);
        return;
    }
    if (text.empty())
        return;
    const QFont font = toQFont(font_);
    const QFontMetrics fm(font);
    const QString s = QString::fromUtf8(text.c_str());
    const int width = fm.horizontalAdvance(s);
    const int ascent = fm.ascent(), descent = fm.descent();
    // Offsets of the cell's top-left corner from the reference point,
    // before the rotation.
    int left = 0;
    if ((textAlign_ & TA_CENTER) == TA_CENTER)
        left = -width / 2;
    else if (textAlign_ & TA_RIGHT)
        left = -width;
    int top = 0;
    if ((textAlign_ & TA_BASELINE) == TA_BASELINE)
        top = -ascent;
    else if (textAlign_ & TA_BOTTOM)
        top = -(ascent + descent);
    const QPoint ref = toDevice(x, y);
    const double angle = font_.escapement / 10.0; // clockwise as seen
    const int height = ascent + descent;
    QRect bounds(ref + QPoint(left, mirrored ? -(top + height) : top), QSize(width, height));
    if (angle != 0.0) {
        const int r = static_cast<int>(std::ceil(std::hypot(width, height))) + 2;
        bounds = QRect(ref - QPoint(r, r), QSize(2 * r + 1, 2 * r + 1));
    }
    paintOn(bounds, false, [&](QPainter& p) {
        p.translate(ref);
        if (angle != 0.0)
            p.rotate(angle);
        if (mirrored)
            p.scale(1.0, -1.0);
        const QRect cell(left, top, width, height);
        if (bkMode_ == BKMODE_OPAQUE)
            p.fillRect(cell, toQColor(bkColor_));
        if (height > kLargestCachedText && !Impl::drawsFigures(p)) {
            // The painter would keep a picture of each glyph at this size,
            // turned: megapixels a character whatever the surface shows.
            // Their outlines, filled, cost what the surface shows.
            QPainterPath outline;
            outline.addText(QPointF(left, top + ascent), font, s);
            p.fillPath(outline, toQColor(textColor_));
            return;
        }
        p.setFont(font);
        p.setPen(toQColor(textColor_));
        p.setBackgroundMode(Qt::TransparentMode);
        p.drawText(QPoint(left, top + ascent), s);
    });
}

} // namespace fw
