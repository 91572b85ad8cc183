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
// the position at (in pixels, kept by the caller from line to line): a
// pixel is in a dash when its centre falls in one. No pattern: every pixel
// in a dash.
class PixelDashes {
public:
    PixelDashes(std::span<const double> dashes, double& at) : dashes_(dashes), at_(at)
    {
        for (const double d : dashes)
            period_ += d;
    }

    // Whether the next pixel is in a dash; the pattern moves on past it.
    bool next()
    {
        if (period_ <= 0)
            return true;
        // Where the pixel's centre falls in the pattern (wrapped round once
        // a period, not divided at every pixel).
        double pos = at_ + 0.5;
        if (pos >= period_)
            pos = std::fmod(pos, period_);
        std::size_t i = 0;
        while (i + 1 < dashes_.size() && pos >= dashes_[i])
            pos -= dashes_[i++];
        at_ += 1.0;
        if (at_ >= period_)
            at_ = std::fmod(at_, period_);
        return i % 2 == 0;
    }

    // Moves the pattern on by the given number of pixels, left out.
    void pass(std::int64_t pixels)
    {
        if (period_ > 0 && pixels > 0)
            at_ = std::fmod(at_ + double(pixels), period_);
    }

private:
    std::span<const double> dashes_;
    double& at_;
    double period_ = 0;
};

} // namespace

template <class Walk>
void DC::Impl::inkThinLine(const DC& dc, QPainter& p, double& dash, Walk&& walk)
{
    PixelDashes dashes(penDashes(dc.pen_), dash);
    const bool gaps = dc.bkMode_ == BKMODE_OPAQUE;
    QRect visible = visibleArea(dc);
    // On the context's own image the pixels are mixed into it as they are
    // walked; else they are gathered and drawn by the painter as points.
    QImage* const own = ownImageOf(dc.image_, dc.region_ && !dc.cutToRegion_, p);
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
        if (dc.cutToRegion_)
            clip.emplace(*dc.region_);
        const auto set = [&](int x, int y, QRgb colour) {
            if (!clip || clip->holds(x, y))
                pixels.set(x, y, colour);
        };
        walkDashes([&](int x, int y) { set(x, y, pen); },
                   [&](int x, int y) { set(x, y, background); });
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

void DC::Impl::strokeThinCurve(const DC& dc, QPainter& p, std::span<const QPointF> pts, bool closed)
{
    double dash = 0;
    const bool square = qpenOn(dc).capStyle() == Qt::SquareCap;
    inkThinLine(dc, p, dash, [&](const QRect& visible, auto&& visit, auto&& pass) {
        PainterLineWalk::walk(pts, closed, square, visible, visit, pass);
    });
}

void DC::Impl::thinLine(const DC& dc, QPainter& p, QPoint a, QPoint b, double& dash)
{
    // Only the pixels on the surface are walked; those before and after
    // them move the pattern on all the same.
    const LineWalk walk(a, b);
    inkThinLine(dc, p, dash, [&](const QRect& visible, auto&& visit, auto&& pass) {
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
        for (const double d : dashes)
            pattern << d;
        q.setDashPattern(pattern);
    }
    p.setPen(q);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(line);
}

void DC::Impl::strokePolyline(const DC& dc, QPainter& p, std::span<const QPoint> pts, bool closed)
{
    if (isNull(dc.pen_) || pts.size() < 2)
        return;
    if (isOnePixel(dc.pen_) && drawsFigures(p)) {
        strokeThinFigure(dc, p, pts, closed);
        return;
    }
    if (isOnePixel(dc.pen_) && penDashes(dc.pen_).empty() &&
        !ownImageOf(dc.image_, dc.region_ && !dc.cutToRegion_, p)) {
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
    if (isOnePixel(dc.pen_)) {
        // Segment after segment, the dashes running on from one to the next.
        double dash = 0;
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
    const auto outline = Impl::outlineOnly(*this, Impl::lengthOf(ends, false));
    paintFigure(bounds, true, [&](QPainter& p) { Impl::strokePolyline(*this, p, ends, false); });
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
    const auto outline = Impl::outlineOnly(*this, Impl::lengthOf(dev, false));
    if (Impl::writesPixelsDirectly(*this)) {
        measureFigure(bounds);
        Impl::writeThinPolyline(*this, dev, false);
        return;
    }
    const int w = Impl::widthOf(pen_);
    paintFigure(bounds.adjusted(-w, -w, w, w), true,
                [&](QPainter& p) { Impl::strokePolyline(*this, p, dev, false); });
}

} // namespace fw
