#include "platform/fw/fw_dc_impl.h"
#include "platform/fw/fw_linewalk.h"

#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

// Lines and polylines: one-pixel ones pixel by pixel (written straight into
// the context's own image where they can be), wide ones stroked (cut and
// dashed in fw_dc_strokes.cpp).

namespace fw {

namespace {

// The pixels of one-pixel lines written straight into a 32-bit image, each
// mixed with what it covers by the mix mode, as the painter mixes a point.
class PixelWriter {
public:
    PixelWriter(QImage& image, int rop2)
        : bits_(image.bits()), stride_(image.bytesPerLine()), rop2_(rop2)
    {}

    void set(int x, int y, QRgb colour) const
    {
        QRgb& to = reinterpret_cast<QRgb*>(bits_ + y * stride_)[x];
        to = rop2_ == R2_COPYPEN ? colour : 0xFF000000u | mixPixel(rop2_, colour, to);
    }

private:
    uchar* bits_;
    qsizetype stride_;
    int rop2_;
};

// The image the painter draws on when it is the context's own 32-bit image
// as the context has it (no clip region the painter must keep to, no
// transform): there one-pixel lines are written straight into it. Else
// none: the painter draws them (an outside painter, a layer, a clip of
// several rectangles given to the painter).
QImage* ownImageOf(const std::optional<QImage>& own, bool region, const QPainter& p)
{
    if (!own || p.device() != &*own || region || !p.transform().isIdentity())
        return nullptr;
    const QImage::Format f = own->format();
    // The painter's device, which is that image.
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32
               ? static_cast<QImage*>(p.device())
               : nullptr;
}

// A one-pixel pen's dash pattern counted pixel by pixel along a line, from
// the position at (in pixels along the pattern from its start, kept by the
// caller from line to line and growing with the pixels walked): pixel k
// (covering at + k to at + k + 1) is inked when the ink of the pattern up to
// its far end, rounded, is more than up to its near end. So the pixels
// inked up to any place are the pattern's ink there rounded to whole
// pixels, whatever the pattern's lengths: a pattern of whole pixels inks
// the pixels whose centres fall in a dash, and one whose period is a
// pixel or less inks its share, spread along the line, never all pixels
// or none. A pixel costs a subtraction while its dash or gap goes on; the
// pattern is looked at afresh only where one ends. No pattern: every pixel
// in a dash.
class PixelDashes {
public:
    PixelDashes(std::span<const double> dashes, double& at) : dashes_(dashes), at_(at)
    {
        for (std::size_t i = 0; i < dashes.size(); ++i) {
            period_ += dashes[i];
            if (i % 2 == 0)
                ink_ += dashes[i];
        }
        // A pattern of no length (or a bad one) draws solid: one dash
        // without end.
        if (!(period_ > 0.0 && std::isfinite(period_)) || dashes.size() % 2 != 0) {
            period_ = 0.0;
            run_ = INT64_MAX;
            return;
        }
        // A pattern of whole pixels from a whole pixel, as the dash styles
        // are: each pixel of a period looked up.
        if (period_ <= double(kMostTable) && at_ == std::floor(at_) &&
            std::all_of(dashes.begin(), dashes.end(),
                        [](double d) { return d == std::floor(d); })) {
            int k = 0;
            for (std::size_t i = 0; i < dashes.size(); ++i)
                for (int n = 0; n < int(dashes[i]); ++n, ++k)
                    if (i % 2 == 0)
                        table_ |= std::uint64_t{1} << k;
            tablePeriod_ = k;
            place_ = int(std::fmod(at_, period_));
            return;
        }
        seek(at_);
    }
    PixelDashes(const PixelDashes&) = delete;
    PixelDashes& operator=(const PixelDashes&) = delete;
    // The position walked to is handed back.
    ~PixelDashes()
    {
        if (tablePeriod_ > 0)
            at_ = place_;
        else if (period_ > 0.0)
            at_ = start_ + double(walked_ - run_);
    }

    // Whether the next pixel is in a dash; the pattern moves on past it.
    bool next()
    {
        if (tablePeriod_ > 0) {
            const bool inked = (table_ >> place_) & 1u;
            if (++place_ == tablePeriod_)
                place_ = 0;
            return inked;
        }
        // A pixel wholly inside the dash or gap the walk is in: as it,
        // whatever was carried (a whole pixel of ink, or none, leaves the
        // carry as it was).
        if (run_ > 0) {
            --run_;
            return on_;
        }
        return stepOver();
    }

    // Moves the pattern on by the given number of pixels, left out.
    void pass(std::int64_t pixels)
    {
        if (period_ <= 0.0 || pixels <= 0)
            return;
        if (tablePeriod_ > 0) {
            place_ = int((place_ + pixels % tablePeriod_) % tablePeriod_);
            return;
        }
        seek(start_ + double(walked_ - run_ + pixels));
    }

private:
    // The next pixel, where no run is left: one reaching the end of the
    // dash or gap the walk is in, or the first after the pattern was put
    // somewhere. The whole pixels after it inside one dash or gap are left
    // to next() as a run.
    [[gnu::noinline]] bool stepOver()
    {
        ++walked_;
        if (left_ >= 1.0) {
            left_ -= 1.0;
            carry_ += on_ ? 1.0 : 0.0;
        } else {
            carry_ += across(1.0);
        }
        bool inked = false;
        if (carry_ >= 0.5) {
            carry_ -= 1.0;
            inked = true;
        }
        if (left_ >= 1.0) {
            const double whole = std::floor(left_);
            left_ -= whole;
            run_ = static_cast<std::int64_t>(whole);
            walked_ += run_;
        }
        return inked;
    }

    // The ink of the next step of the given length along the pattern (from
    // the place entry_ has left_ to go), the pattern moved on past it:
    // whole periods at once.
    double across(double step)
    {
        double ink = on_ ? left_ : 0.0;
        step -= left_;
        advance();
        if (step >= period_) {
            // The whole periods at once; what is left less than a period
            // (exactly so where their number is too large for the rounding).
            const double periods = std::floor(step / period_);
            ink += periods * ink_;
            const double rest = step - periods * period_;
            step = rest >= 0.0 && rest < period_ ? rest : std::fmod(step, period_);
        }
        // Entries of no length are passed; the lengths are finite, so that
        // the step runs out within a period.
        while (step >= dashes_[entry_] && step > 0.0) {
            if (entry_ % 2 == 0)
                ink += dashes_[entry_];
            step -= dashes_[entry_];
            advance();
        }
        step = std::max(step, 0.0);
        left_ = dashes_[entry_] - step;
        on_ = entry_ % 2 == 0;
        return ink + (on_ ? step : 0.0);
    }

    void advance() { entry_ = entry_ + 1 < dashes_.size() ? entry_ + 1 : 0; }

    // Puts the pattern at position to: the entry there, and the ink up to
    // it rounded to whole pixels as the carry's base.
    [[gnu::noinline]] void seek(double to)
    {
        start_ = to;
        walked_ = 0;
        run_ = 0;
        double rest = std::fmod(to, period_);
        if (rest < 0.0)
            rest += period_;
        // Of the ink of the periods before, only the part below a pixel
        // counts.
        double ink = std::floor(to / period_) * ink_;
        ink -= std::floor(ink);
        entry_ = 0;
        while (entry_ + 1 < dashes_.size() && rest >= dashes_[entry_]) {
            if (entry_ % 2 == 0)
                ink += dashes_[entry_];
            rest -= dashes_[entry_];
            ++entry_;
        }
        on_ = entry_ % 2 == 0;
        left_ = std::max(dashes_[entry_] - rest, 0.0);
        if (on_)
            ink += rest;
        carry_ = ink - std::floor(ink + 0.5);
    }

    // The longest period looked up pixel by pixel.
    static constexpr int kMostTable = 64;

    std::span<const double> dashes_;
    double& at_;
    // A pattern of whole pixels: whether each pixel of a period is inked
    // (bit k for pixel k), the period, and the pixel the walk is at.
    std::uint64_t table_ = 0;
    int tablePeriod_ = 0, place_ = 0;
    double period_ = 0.0, ink_ = 0.0;
    // Where the pattern was put and the pixels walked since, the run
    // counted as walked.
    double start_ = 0.0;
    std::int64_t walked_ = 0;
    // The whole pixels left inside the dash or gap the walk is in.
    std::int64_t run_ = 0;
    // The entry the walk is in (a dash when on_), what is left of it, and
    // the ink walked but not yet inked (in [-1/2, 1/2)).
    std::size_t entry_ = 0;
    double left_ = 0.0, carry_ = 0.0;
    bool on_ = true;
};

} // namespace

template <class Walk>
void DC::Impl::inkThinLine(const DC& dc, QPainter& p, Road road, double& dash, Walk&& walk)
{
    PixelDashes dashes(penDashes(dc.pen_), dash);
    const bool gaps = dc.bkMode_ == BKMODE_OPAQUE;
    QRect visible = visibleArea(dc);
    // On the context's own image the pixels are mixed into it as they are
    // walked; else they are gathered and drawn by the painter as points.
    const bool cut = road == Road::CutToRegion;
    QImage* const own = ownImageOf(dc.image_, dc.region_ && !cut, p);
    if (own)
        visible &= own->rect();
    const auto walkDashes = [&](auto&& on, auto&& off) {
        walk(
            visible,
            [&](int x, int y) {
                if (dashes.next())
                    on(x, y);
                else if (gaps)
                    off(x, y);
            },
            [&](std::int64_t pixels) { dashes.pass(pixels); });
    };
    if (own) {
        const PixelWriter pixels(*own, dc.mixAsCopy_ ? R2_COPYPEN : dc.rop2_);
        const QRgb pen = toQColor(dc.pen_.colour).rgb(), background = toQColor(dc.bkColor_).rgb();
        // On the road that cuts a figure to the clip region, the pixels
        // outside it are walked (moving the dashes on) but not set.
        std::optional<RegionRows> clip;
        if (cut)
            clip.emplace(*dc.region_);
        // A textured pen (walked on that road, or dashed in copy mode on
        // the context's own image) inks each pixel in its texture's colour
        // there.
        const bool textured = isTextured(dc.pen_);
        const auto set = [&](int x, int y, bool ink) {
            if (clip && !clip->holds(x, y))
                return;
            if (!ink || !textured)
                pixels.set(x, y, ink ? pen : background);
            else if (const auto at = textureAt(dc, x, y))
                pixels.set(x, y, *at);
        };
        walkDashes([&](int x, int y) { set(x, y, true); }, [&](int x, int y) { set(x, y, false); });
        return;
    }
    QPolygon on, off;
    walkDashes([&](int x, int y) { on << QPoint(x, y); },
               [&](int x, int y) { off << QPoint(x, y); });
    p.setBrush(Qt::NoBrush);
    if (!on.isEmpty()) {
        p.setPen(QPen(toQColor(dc.pen_.colour), 1));
        p.drawPoints(on);
    }
    if (!off.isEmpty()) {
        p.setPen(QPen(toQColor(dc.bkColor_), 1));
        p.drawPoints(off);
    }
}

void DC::Impl::writeThinPolyline(DC& dc, std::span<const QPoint> pts, bool closed)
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

void DC::Impl::strokeThinCurve(const DC& dc, QPainter& p, Road road, const QPainterPath& path)
{
    const bool square = qpenOn(dc).capStyle() == Qt::SquareCap;
    PainterLineWalk::forEachSubpath(path, [&](int first, int end) {
        double dash = 0;
        inkThinLine(dc, p, road, dash, [&](const QRect& visible, auto&& visit, auto&& pass) {
            PainterLineWalk::walkSubpath(path, first, end, square, visible, visit, pass);
        });
    });
}

void DC::Impl::thinLine(const DC& dc, QPainter& p, Road road, QPoint a, QPoint b, double& dash)
{
    // Only the pixels on the surface are walked; those before and after
    // them move the pattern on all the same.
    const LineWalk walk(a, b);
    inkThinLine(dc, p, road, dash, [&](const QRect& visible, auto&& visit, auto&& pass) {
        // Plain names rather than a structured binding, which the lambdas
        // could not capture with every compiler the project is built with.
        const auto span = walk.within(visible);
        const std::int64_t first = span.first, last = span.second;
        pass(first);
        walk.visit(first, last, visit);
        pass(walk.length() - std::max(first, last));
    });
}

void DC::Impl::strokeThinFigure(const DC& dc, QPainter& p, std::span<const QPoint> pts, bool closed)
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
        double period = 0.0, ink = 0.0;
        for (std::size_t i = 0; i < dashes.size(); ++i) {
            pattern << dashes[i];
            period += dashes[i];
            ink += i % 2 == 0 ? dashes[i] : 0.0;
        }
        // The device's reader makes every dash it is handed: a pattern whose
        // period is under a pixel goes as one dash and one gap of its share,
        // the shorter of them a pixel long (as the pixels of such a line
        // ink it), solid for a share of all, nothing for none.
        if (period > 0.0 && period < 1.0 && dashes.size() % 2 == 0) {
            const double share = ink / period;
            if (share <= 0.0)
                return;
            const double scale = std::max(1.0 / share, 1.0 / (1.0 - share));
            pattern.clear();
            if (share < 1.0)
                pattern << share * scale << (1.0 - share) * scale;
        }
        if (!pattern.isEmpty())
            q.setDashPattern(pattern);
    }
    p.setPen(q);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(line);
}

void DC::Impl::strokePolyline(const DC& dc, QPainter& p, Road road, std::span<const QPoint> pts,
                              bool closed)
{
    if (isNull(dc.pen_) || pts.size() < 2)
        return;
    if (isOnePixel(dc.pen_) && drawsFigures(p)) {
        strokeThinFigure(dc, p, pts, closed);
        return;
    }
    if (isOnePixel(dc.pen_) && penDashes(dc.pen_).empty() &&
        !ownImageOf(dc.image_, dc.region_ && road != Road::CutToRegion, p)) {
        // A solid line through the painter: the pixels of all segments,
        // in the same order, in one call.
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
    if ((walksPixels(dc, road) || walksTexturedDashes(dc, p)) && isTextured(dc.pen_)) {
        // A textured pen one pixel wide: the painter's own line through the
        // pixel centres, walked as the painter walks it.
        QPolygonF centres;
        for (const QPoint& pt : pts)
            centres << QPointF(pt) + QPointF(0.5, 0.5);
        if (closed)
            centres << centres.front();
        QPainterPath path;
        path.addPolygon(centres);
        if (closed)
            path.closeSubpath();
        strokeThinCurve(dc, p, road, path);
        return;
    }
    if (walksPixels(dc, road)) {
        // Segment after segment, the dashes running on from one to the next.
        double dash = 0;
        for (std::size_t i = 1; i < pts.size(); ++i)
            thinLine(dc, p, road, pts[i - 1], pts[i], dash);
        if (closed && pts.front() != pts.back())
            thinLine(dc, p, road, pts.back(), pts.front(), dash);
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
    strokeCut(dc, p, road, q, centres, closed);
}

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
    const auto outline = Impl::outlineOnly(*this, ends, false);
    paintFigure(bounds, true,
                [&](QPainter& p, Road road) { Impl::strokePolyline(*this, p, road, ends, false); });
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
    const auto outline = Impl::outlineOnly(*this, dev, false);
    if (Impl::writesPixelsDirectly(*this)) {
        measureFigure(bounds);
        Impl::writeThinPolyline(*this, dev, false);
        return;
    }
    const int w = Impl::widthOf(pen_);
    paintFigure(bounds.adjusted(-w, -w, w, w), true,
                [&](QPainter& p, Road road) { Impl::strokePolyline(*this, p, road, dev, false); });
}

} // namespace fw
