// Figure records: lines, boxes, arcs, polygons, curves, paths and fills.
#include "graphics/pictures/emf/player.h"

#include "platform/fw/fw_polyfill.h"

#include <numbers>
#include <span>

namespace emf {

namespace {

// The point count of a point record (16-bit records name it cpts, 32-bit
// ones cptl).
template <class Rec>
std::uint32_t pointCount(const Rec& r)
{
    if constexpr (requires { r.cpts; })
        return r.cpts;
    else
        return r.cptl;
}

// The point where the ray from the centre of an ellipse through p meets it.
QPoint onEllipse(QPoint a, QPoint b, QPoint p)
{
    const double cx = (a.x() + b.x()) / 2.0, cy = (a.y() + b.y()) / 2.0;
    const double rx = std::abs(b.x() - a.x()) / 2.0, ry = std::abs(b.y() - a.y()) / 2.0;
    const double dx = p.x() - cx, dy = p.y() - cy;
    const double n = rx > 0 && ry > 0 ? std::hypot(dx / rx, dy / ry) : 0.0;
    if (!(n > 0.0))
        return {whole(cx + rx), whole(cy)};
    return {whole(held(cx + dx / n)), whole(held(cy + dy / n))};
}

// Half the signed distance from a to b, inset units shorter (not past 0).
double shrunkHalf(double a, double b, double inset)
{
    const double half = (b - a) / 2;
    return std::copysign(std::max(0.0, std::abs(half) - inset), half);
}

} // namespace

std::optional<bool> Player::playFigure(std::uint32_t type, std::string_view rec)
{
    switch (type) {
    case U_EMR_MOVETOEX:
    case U_EMR_LINETO: moveOrLine(type, rec); return true;
    case U_EMR_RECTANGLE:
    case U_EMR_ELLIPSE:
    case U_EMR_ROUNDRECT: boxFigure(type, rec); return true;
    case U_EMR_ARC:
    case U_EMR_CHORD:
    case U_EMR_PIE: arcFigure(type, rec); return true;
    case U_EMR_ARCTO: {
        U_EMRARCTO r;
        if (!readRecord(rec, r))
            return false;
        if (turned()) {
            lineAlong(arcPoints(r.rclBox, r.ptlStart, r.ptlEnd));
            return true;
        }
        QPoint a, b;
        box(r.rclBox, a, b);
        arcTo(a, b, map(r.ptlStart.x, r.ptlStart.y), map(r.ptlEnd.x, r.ptlEnd.y), clockwise_);
        return true;
    }
    case U_EMR_ANGLEARC: return angleArc(rec);
    case U_EMR_POLYGON: return poly<U_EMRPOLYGON, U_POINTL>(rec, PolyKind::Polygon);
    case U_EMR_POLYLINE: return poly<U_EMRPOLYLINE, U_POINTL>(rec, PolyKind::Polyline);
    case U_EMR_POLYLINETO: return poly<U_EMRPOLYLINETO, U_POINTL>(rec, PolyKind::LineTo);
    case U_EMR_POLYGON16: return poly<U_EMRPOLYGON16, U_POINT16>(rec, PolyKind::Polygon);
    case U_EMR_POLYLINE16: return poly<U_EMRPOLYLINE16, U_POINT16>(rec, PolyKind::Polyline);
    case U_EMR_POLYLINETO16: return poly<U_EMRPOLYLINETO16, U_POINT16>(rec, PolyKind::LineTo);
    case U_EMR_POLYBEZIER: return poly<U_EMRPOLYBEZIER, U_POINTL>(rec, PolyKind::Bezier);
    case U_EMR_POLYBEZIER16: return poly<U_EMRPOLYBEZIER16, U_POINT16>(rec, PolyKind::Bezier);
    case U_EMR_POLYBEZIERTO: return poly<U_EMRPOLYBEZIERTO, U_POINTL>(rec, PolyKind::BezierTo);
    case U_EMR_POLYBEZIERTO16: return poly<U_EMRPOLYBEZIERTO16, U_POINT16>(rec, PolyKind::BezierTo);
    case U_EMR_POLYPOLYGON: return polyPoly<U_EMRPOLYPOLYGON, U_POINTL>(rec, true);
    case U_EMR_POLYPOLYLINE: return polyPoly<U_EMRPOLYPOLYLINE, U_POINTL>(rec, false);
    case U_EMR_POLYPOLYGON16: return polyPoly<U_EMRPOLYPOLYGON16, U_POINT16>(rec, true);
    case U_EMR_POLYPOLYLINE16: return polyPoly<U_EMRPOLYPOLYLINE16, U_POINT16>(rec, false);
    case U_EMR_POLYDRAW: return polyDraw<U_EMRPOLYDRAW, U_POINTL>(type, rec);
    case U_EMR_POLYDRAW16: return polyDraw<U_EMRPOLYDRAW16, U_POINT16>(type, rec);
    case U_EMR_BEGINPATH:
    case U_EMR_ENDPATH:
    case U_EMR_CLOSEFIGURE:
    case U_EMR_ABORTPATH:
    case U_EMR_FILLPATH:
    case U_EMR_STROKEPATH:
    case U_EMR_STROKEANDFILLPATH: return pathRecord(type);
    case U_EMR_SETPIXELV: {
        U_EMRSETPIXELV r;
        if (readRecord(rec, r) && !pathOpen_) {
            const QPoint p = map(r.ptlPixel.x, r.ptlPixel.y);
            dc_.setPixelV(p.x(), p.y(), resolved(colourOf(r.crColor)));
        }
        return true;
    }
    case U_EMR_GRADIENTFILL: return gradientFill(rec);
    case U_EMR_FILLRGN: return fillRgn(rec);
    default: return std::nullopt;
    }
}

void Player::moveOrLine(std::uint32_t type, std::string_view rec)
{
    U_EMRLINETO r;
    if (!readRecord(rec, r))
        return;
    const QPoint p = map(r.ptl.x, r.ptl.y);
    if (pathOpen_) {
        if (type == U_EMR_MOVETOEX)
            figureEnded_ = true;
        else
            pathLine(p);
        dc_.moveTo(p.x(), p.y());
    } else if (type == U_EMR_MOVETOEX) {
        dc_.moveTo(p.x(), p.y());
    } else {
        dc_.lineTo(p.x(), p.y());
    }
}

// The stroke of a pen w pixels wide is centred on the outline of a box's
// pixels, reaching (w - 1) / 2 pixels before its first column or row and
// w / 2 beyond its last: the box moves in by as much.
template <class Draw>
void Player::framed(QPoint a, QPoint b, Draw&& draw)
{
    const fw::Pen pen = dc_.pen();
    const QRect box = dc_.deviceRect(a.x(), a.y(), b.x(), b.y());
    if ((pen.style & fw::PS_STYLE_MASK) != fw::PS_INSIDEFRAME || pen.width <= 1 || box.isEmpty()) {
        draw(a, b, 0);
        return;
    }
    const int w = std::min({pen.width, box.width(), box.height()});
    const QRect in = box.adjusted((w - 1) / 2, (w - 1) / 2, -(w / 2), -(w / 2));
    // Device columns l .. r - 1 and rows t .. b - 1 lie between the DC
    // points (l, yBase - t) and (r, yBase - b).
    const QPoint from(in.left(), dc_.yBase() - in.top());
    const QPoint to(in.left() + in.width(), dc_.yBase() - in.top() - in.height());
    // The box is moved in already: the surface gets a plain pen of the
    // width drawn, so that a surface that records hands on no inside frame
    // for its player to move in again.
    fw::Pen moved = pen;
    moved.width = w;
    moved.style = (pen.style & ~fw::PS_STYLE_MASK) | fw::PS_SOLID;
    dc_.selectPen(moved);
    draw(from, to, w);
    dc_.selectPen(pen);
}

double Player::frameInset() const
{
    const fw::Pen& pen = dc_.pen();
    if ((pen.style & fw::PS_STYLE_MASK) != fw::PS_INSIDEFRAME || pen.width <= 1)
        return 0.0;
    const double scale = lengthScale();
    return scale > 0.0 ? pen.width / 2.0 / scale : 0.0;
}

std::vector<QPoint> Player::rectanglePoints(const U_RECTL& r, double inset) const
{
    if (!(inset > 0))
        return {map(r.left, r.top), map(r.right, r.top), map(r.right, r.bottom),
                map(r.left, r.bottom)};
    const double cx = (double(r.left) + r.right) / 2, cy = (double(r.top) + r.bottom) / 2;
    const double rx = shrunkHalf(r.left, r.right, inset), ry = shrunkHalf(r.top, r.bottom, inset);
    return {map(cx - rx, cy - ry), map(cx + rx, cy - ry), map(cx + rx, cy + ry),
            map(cx - rx, cy + ry)};
}

std::vector<QPoint> Player::ellipsePoints(const U_RECTL& r, double inset) const
{
    const double cx = (double(r.left) + r.right) / 2, cy = (double(r.top) + r.bottom) / 2;
    const double rx = shrunkHalf(r.left, r.right, std::max(0.0, inset)),
                 ry = shrunkHalf(r.top, r.bottom, std::max(0.0, inset));
    std::vector<QPoint> out;
    constexpr int kSteps = 64;
    for (int i = 0; i < kSteps; ++i) {
        const double a = 2 * std::numbers::pi * i / kSteps;
        out.push_back(map(cx + rx * std::cos(a), cy + ry * std::sin(a)));
    }
    return out;
}

std::vector<QPoint> Player::roundRectPoints(const U_RECTL& r, const U_SIZEL& corner,
                                            double inset) const
{
    const double l = std::min(r.left, r.right), rt = std::max(r.left, r.right);
    const double t = std::min(r.top, r.bottom), b = std::max(r.top, r.bottom);
    const double cx = (l + rt) / 2, cy = (t + b) / 2;
    const double hx = shrunkHalf(l, rt, std::max(0.0, inset)),
                 hy = shrunkHalf(t, b, std::max(0.0, inset));
    // The corners' ellipses: the corner size less the inset, within the box.
    const double rx = std::clamp(std::abs(double(corner.cx)) / 2 - std::max(0.0, inset), 0.0, hx),
                 ry = std::clamp(std::abs(double(corner.cy)) / 2 - std::max(0.0, inset), 0.0, hy);
    std::vector<QPoint> out;
    constexpr int kSteps = 16; // a quarter of the 64 steps round an ellipse
    for (int q = 0; q < 4; ++q) {
        // Quarter q runs from q * 90 degrees, round its corner's centre.
        const double qx = cx + (q == 0 || q == 3 ? hx - rx : rx - hx),
                     qy = cy + (q < 2 ? hy - ry : ry - hy);
        for (int i = 0; i <= kSteps; ++i) {
            const double a = std::numbers::pi / 2 * (q + double(i) / kSteps);
            out.push_back(map(qx + rx * std::cos(a), qy + ry * std::sin(a)));
        }
    }
    return out;
}

std::vector<QPoint> Player::arcPoints(const U_RECTL& r, const U_POINTL& start, const U_POINTL& end,
                                      double inset) const
{
    const double cx = (double(r.left) + r.right) / 2, cy = (double(r.top) + r.bottom) / 2;
    const double rx = std::abs(shrunkHalf(r.left, r.right, std::max(0.0, inset))),
                 ry = std::abs(shrunkHalf(r.top, r.bottom, std::max(0.0, inset)));
    if (!(rx > 0) || !(ry > 0))
        return {};
    // The ellipse's own angle of the point where a radial meets it.
    const auto angle = [&](const U_POINTL& p) {
        return std::atan2((p.y - cy) / ry, (p.x - cx) / rx);
    };
    // The arc runs counter-clockwise as seen on the target (clockwise after
    // SETARCDIRECTION): a growing angle does when the mapping mirrors what
    // is seen (its device rows run down).
    const QPointF ex = deviceVector(1, 0), ey = deviceVector(0, 1);
    const bool mirrors = ex.x() * ey.y() - ex.y() * ey.x() < 0;
    const double dir = mirrors != clockwise_ ? 1.0 : -1.0;
    const double a1 = angle(start), a2 = angle(end);
    double sweep = std::fmod(dir * (a2 - a1), 2 * std::numbers::pi);
    if (sweep <= 0) // the same radial twice: the whole ellipse
        sweep += 2 * std::numbers::pi;
    const int steps = std::max(2, int(std::ceil(64 * sweep / (2 * std::numbers::pi))));
    std::vector<QPoint> out;
    for (int i = 0; i <= steps; ++i) {
        const double a = a1 + dir * sweep * i / steps;
        out.push_back(map(cx + rx * std::cos(a), cy + ry * std::sin(a)));
    }
    return out;
}

void Player::boxFigure(std::uint32_t type, std::string_view rec)
{
    // A rectangle record is a rounded one without its corner size.
    U_EMRROUNDRECT r{};
    const std::size_t size =
        type == U_EMR_ROUNDRECT ? sizeof(U_EMRROUNDRECT) : sizeof(U_EMRRECTANGLE);
    if (rec.size() < size)
        return;
    std::memcpy(&r, rec.data(), size);
    if (pathOpen_ || turned()) {
        // A path's figures keep their outline; a turned one is moved in
        // by half an inside-frame pen in logical units.
        const double inset = pathOpen_ ? 0.0 : frameInset();
        const auto pts = type == U_EMR_ELLIPSE     ? ellipsePoints(r.rclBox, inset)
                         : type == U_EMR_ROUNDRECT ? roundRectPoints(r.rclBox, r.szlCorner, inset)
                                                   : rectanglePoints(r.rclBox, inset);
        if (pathOpen_)
            pathFigure(pts, true);
        else
            dc_.polygon(pts);
        return;
    }
    QPoint a, b;
    box(r.rclBox, a, b);
    framed(a, b, [&](QPoint p, QPoint q, int inset) {
        if (type == U_EMR_RECTANGLE) {
            dc_.rectangle(p.x(), p.y(), q.x(), q.y());
        } else if (type == U_EMR_ELLIPSE) {
            dc_.ellipse(p.x(), p.y(), q.x(), q.y());
        } else {
            // The corners keep their outer curve: their stroke's middle
            // runs on ellipses narrower by the inset.
            const double s = lengthScale();
            dc_.roundRect(p.x(), p.y(), q.x(), q.y(),
                          std::max(0, whole(held(r.szlCorner.cx * s)) - inset),
                          std::max(0, whole(held(r.szlCorner.cy * s)) - inset));
        }
    });
}

void Player::arcFigure(std::uint32_t type, std::string_view rec)
{
    U_EMRARC r;
    if (!readRecord(rec, r))
        return;
    if (pathOpen_ || turned()) {
        // The points round the arc mapped one by one: a path's figure, or
        // a turned one moved in by half an inside-frame pen.
        std::vector<QPoint> pts =
            arcPoints(r.rclBox, r.ptlStart, r.ptlEnd, pathOpen_ ? 0.0 : frameInset());
        if (pts.empty())
            return;
        if (type == U_EMR_PIE) {
            const double cx = (double(r.rclBox.left) + r.rclBox.right) / 2,
                         cy = (double(r.rclBox.top) + r.rclBox.bottom) / 2;
            pts.push_back(map(cx, cy));
        }
        if (pathOpen_)
            pathFigure(pts, type != U_EMR_ARC);
        else if (type == U_EMR_ARC)
            dc_.polyline(pts);
        else
            dc_.polygon(pts);
        return;
    }
    QPoint a, b;
    box(r.rclBox, a, b);
    QPoint s = map(r.ptlStart.x, r.ptlStart.y), e = map(r.ptlEnd.x, r.ptlEnd.y);
    // Counter-clockwise as seen from the start radial to the end one:
    // the mapping keeps what is seen, so the ends stay as they are
    // (clockwise: the same arc counter-clockwise from the end).
    if (clockwise_)
        std::swap(s, e);
    framed(a, b, [&](QPoint p, QPoint q, int) {
        if (type == U_EMR_ARC)
            dc_.arc(p.x(), p.y(), q.x(), q.y(), s.x(), s.y(), e.x(), e.y());
        else if (type == U_EMR_CHORD)
            dc_.chord(p.x(), p.y(), q.x(), q.y(), s.x(), s.y(), e.x(), e.y());
        else
            dc_.pie(p.x(), p.y(), q.x(), q.y(), s.x(), s.y(), e.x(), e.y());
    });
}

// The points of a record mapped to DC points.
template <class P>
std::vector<QPoint> Player::points(const P* pts, std::uint32_t n) const
{
    std::vector<QPoint> out;
    out.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i)
        out.push_back(map(pts[i].x, pts[i].y));
    return out;
}

// Polygons, polylines and Bezier runs: a header with the bounds and the
// count, then the points (16- or 32-bit).
template <class Rec, class P>
bool Player::poly(std::string_view rec, PolyKind kind)
{
    Rec r;
    if (!readRecord(rec, r))
        return false;
    const std::uint32_t n = pointCount(r);
    const std::size_t at = offsetof(Rec, rclBounds) + sizeof(U_RECTL) + sizeof(std::uint32_t);
    if (n > (rec.size() - at) / sizeof(P))
        return false;
    if (n == 0)
        return true;
    std::vector<P> pts(n);
    std::memcpy(pts.data(), rec.data() + at, n * sizeof(P));
    std::vector<QPoint> mapped = points(pts.data(), n);
    if (pathOpen_) {
        switch (kind) {
        case PolyKind::BezierTo:
            for (const QPoint& p : mapped)
                pathCurve(p);
            break;
        case PolyKind::LineTo:
            for (const QPoint& p : mapped)
                pathLine(p);
            break;
        default: pathFigure(mapped, kind == PolyKind::Polygon, kind == PolyKind::Bezier); break;
        }
        dc_.moveTo(mapped.back().x(), mapped.back().y());
        return true;
    }
    switch (kind) {
    case PolyKind::BezierTo:
    case PolyKind::LineTo:
        // From the current position, which moves to the last point.
        mapped.insert(mapped.begin(), dc_.position());
        if (kind == PolyKind::BezierTo)
            dc_.polyBezier(mapped, false);
        else
            dc_.polyline(mapped);
        dc_.moveTo(mapped.back().x(), mapped.back().y());
        break;
    case PolyKind::Polygon: dc_.polygon(mapped); break;
    case PolyKind::Polyline: dc_.polyline(mapped); break;
    case PolyKind::Bezier: dc_.polyBezier(mapped, false); break;
    }
    return true;
}

template <class Rec, class P>
bool Player::polyPoly(std::string_view rec, bool closed)
{
    Rec r;
    if (!readRecord(rec, r))
        return false;
    const std::size_t countsAt = offsetof(Rec, aPolyCounts);
    if (r.nPolys > (rec.size() - countsAt) / 4)
        return false;
    if (r.nPolys == 0)
        return true;
    std::vector<std::uint32_t> counts(r.nPolys);
    std::memcpy(counts.data(), rec.data() + countsAt, r.nPolys * 4);
    const std::uint32_t n = pointCount(r);
    const std::size_t pointsAt = countsAt + std::size_t(r.nPolys) * 4;
    if (n > (rec.size() - pointsAt) / sizeof(P))
        return false;
    std::uint64_t total = 0;
    for (std::uint32_t c : counts)
        total += c;
    if (total != n)
        return false;
    if (n == 0)
        return true;
    std::vector<P> pts(n);
    std::memcpy(pts.data(), rec.data() + pointsAt, n * sizeof(P));
    const auto mapped = points(pts.data(), n);
    if (pathOpen_) {
        std::size_t at = 0;
        for (std::uint32_t c : counts) {
            if (c > 0)
                pathFigure({mapped.begin() + at, mapped.begin() + at + c}, closed);
            at += c;
        }
        return true;
    }
    if (closed) {
        const std::vector<int> c(counts.begin(), counts.end());
        dc_.polyPolygon(mapped, c);
    } else {
        std::size_t at = 0;
        for (std::uint32_t c : counts) {
            dc_.polyline(std::span<const QPoint>(mapped).subspan(at, c));
            at += c;
        }
    }
    return true;
}

// A line from the current position to the start of an arc (corners a and
// b, radials through start and end, counter-clockwise as seen unless
// clockwise), the arc, the position moved to its end.
void Player::arcTo(QPoint a, QPoint b, QPoint start, QPoint end, bool clockwise)
{
    const QPoint from = onEllipse(a, b, start), to = onEllipse(a, b, end);
    if (pathOpen_) {
        // The arc cut into short lines.
        pathLine(from);
        const double cx = (a.x() + b.x()) / 2.0, cy = (a.y() + b.y()) / 2.0;
        const double rx = std::abs(b.x() - a.x()) / 2.0, ry = std::abs(b.y() - a.y()) / 2.0;
        if (!(rx > 0) || !(ry > 0)) {
            pathLine(to);
            dc_.moveTo(to.x(), to.y());
            return;
        }
        const auto angle = [&](QPoint p) {
            return std::atan2((p.y() - cy) / ry, (p.x() - cx) / rx);
        };
        // Logical y runs up: counter-clockwise as seen is a growing angle.
        const double a1 = angle(from), a2 = angle(to);
        double sweep = clockwise ? a1 - a2 : a2 - a1;
        sweep = std::fmod(sweep, 2 * std::numbers::pi);
        if (sweep <= 0)
            sweep += 2 * std::numbers::pi;
        constexpr int kSteps = 64;
        for (int i = 1; i <= kSteps; ++i) {
            const double t = a1 + (clockwise ? -sweep : sweep) * i / kSteps;
            pathLine({whole(held(cx + rx * std::cos(t))), whole(held(cy + ry * std::sin(t)))});
        }
        dc_.moveTo(to.x(), to.y());
        return;
    }
    dc_.lineTo(from.x(), from.y());
    if (clockwise)
        dc_.arc(a.x(), a.y(), b.x(), b.y(), end.x(), end.y(), start.x(), start.y());
    else
        dc_.arc(a.x(), a.y(), b.x(), b.y(), start.x(), start.y(), end.x(), end.y());
    dc_.moveTo(to.x(), to.y());
}

// A line from the current position to the first point, on through the
// others (into the path while its bracket is open), the position moved to
// the last.
void Player::lineAlong(const std::vector<QPoint>& pts)
{
    if (pts.empty())
        return;
    if (pathOpen_) {
        for (const QPoint& p : pts)
            pathLine(p);
    } else {
        dc_.lineTo(pts.front().x(), pts.front().y());
        dc_.polyline(pts);
    }
    dc_.moveTo(pts.back().x(), pts.back().y());
}

// A circular arc by its centre, radius, start and sweep angles (degrees,
// counter-clockwise as seen for a positive sweep), from the current
// position; the direction set for arcs does not apply.
bool Player::angleArc(std::string_view rec)
{
    U_EMRANGLEARC r;
    if (!readRecord(rec, r))
        return false;
    const double start = r.eStartAngle, sweep = r.eSweepAngle;
    if (!std::isfinite(start) || !std::isfinite(sweep)) {
        skip(U_EMR_ANGLEARC);
        return true;
    }
    const double radius = std::min<double>(r.nRadius, 1 << 29);
    const double cx = r.ptlCenter.x, cy = r.ptlCenter.y;
    // Logical y runs down the page as on the reference device.
    const auto at = [&](double degrees, double length) {
        const double t = degrees * std::numbers::pi / 180.0;
        return map(cx + length * std::cos(t), cy - length * std::sin(t));
    };
    const QPoint from = at(start, radius), to = at(start + sweep, radius);
    if (sweep == 0.0 || radius == 0.0) {
        if (pathOpen_)
            pathLine(from);
        else
            dc_.lineTo(from.x(), from.y());
        dc_.moveTo(to.x(), to.y());
        return true;
    }
    if (turned()) {
        // The points round the arc mapped one by one (a sweep of more than
        // a turn draws the whole circle and ends where the sweep does).
        const double turn = std::clamp(sweep, -360.0, 360.0);
        const int steps = std::max(2, int(std::ceil(64 * std::abs(turn) / 360.0)));
        std::vector<QPoint> pts;
        for (int i = 0; i <= steps; ++i)
            pts.push_back(at(start + turn * i / steps, radius));
        lineAlong(pts);
        dc_.moveTo(to.x(), to.y());
        return true;
    }
    const U_RECTL square = rectl_set(pointl_set(int(held(cx - radius)), int(held(cy - radius))),
                                     pointl_set(int(held(cx + radius)), int(held(cy + radius))));
    QPoint a, b;
    box(square, a, b);
    if (std::abs(sweep) >= 360.0) {
        // A whole circle: start and end radial alike.
        arcTo(a, b, from, from, sweep < 0);
    } else {
        // Radials far out, so that a short sweep keeps its ends apart.
        const double far = std::max(radius, 1.0) * 1024.0;
        arcTo(a, b, at(start, far), at(start + sweep, far), sweep < 0);
    }
    dc_.moveTo(to.x(), to.y());
    return true;
}

// Lines and Bezier runs by point types (move, line, Bezier, each may close
// its figure), from the current position. A list the reference device
// would refuse (an unknown type, a Bezier run not of three points) is not
// drawn and is counted.
template <class Rec, class P>
bool Player::polyDraw(std::uint32_t type, std::string_view rec)
{
    Rec r;
    if (!readRecord(rec, r))
        return false;
    const std::uint32_t n = pointCount(r);
    const std::size_t at = offsetof(Rec, rclBounds) + sizeof(U_RECTL) + sizeof(std::uint32_t);
    if (rec.size() < at || n > (rec.size() - at) / (sizeof(P) + 1))
        return false;
    if (n == 0)
        return true;
    std::vector<P> pts(n);
    std::memcpy(pts.data(), rec.data() + at, n * sizeof(P));
    const auto* types = reinterpret_cast<const std::uint8_t*>(rec.data() + at + n * sizeof(P));
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t t = types[i] & ~U_PT_CLOSEFIGURE;
        const bool bezierRun = t == U_PT_BEZIERTO && i + 2 < n &&
                               (types[i + 1] & ~U_PT_CLOSEFIGURE) == U_PT_BEZIERTO &&
                               (types[i + 2] & ~U_PT_CLOSEFIGURE) == U_PT_BEZIERTO;
        if (t == U_PT_BEZIERTO && !bezierRun) {
            skip(type);
            return true;
        }
        if (t != U_PT_MOVETO && t != U_PT_LINETO && t != U_PT_BEZIERTO) {
            skip(type);
            return true;
        }
        if (bezierRun)
            i += 2;
    }
    const std::vector<QPoint> mapped = points(pts.data(), n);
    QPoint figureStart = dc_.position();
    const auto close = [&] {
        if (pathOpen_) {
            pathRecord(U_EMR_CLOSEFIGURE);
            return;
        }
        dc_.lineTo(figureStart.x(), figureStart.y());
    };
    std::uint32_t i = 0;
    while (i < n) {
        const std::uint8_t t = types[i] & ~U_PT_CLOSEFIGURE;
        if (t == U_PT_MOVETO) {
            figureStart = mapped[i];
            if (pathOpen_)
                figureEnded_ = true;
            dc_.moveTo(mapped[i].x(), mapped[i].y());
            if (types[i] & U_PT_CLOSEFIGURE)
                close();
            ++i;
            continue;
        }
        // A run of one kind up to a point that closes its figure.
        std::vector<QPoint> run{dc_.position()};
        bool closes = false;
        while (i < n && (types[i] & ~U_PT_CLOSEFIGURE) == t && !closes) {
            const std::uint32_t step = t == U_PT_BEZIERTO ? 3 : 1;
            for (std::uint32_t k = 0; k < step; ++k) {
                run.push_back(mapped[i + k]);
                closes = closes || (types[i + k] & U_PT_CLOSEFIGURE);
            }
            i += step;
        }
        if (pathOpen_) {
            for (std::size_t k = 1; k < run.size(); ++k)
                t == U_PT_BEZIERTO ? pathCurve(run[k]) : pathLine(run[k]);
        } else if (t == U_PT_BEZIERTO) {
            dc_.polyBezier(run, false);
        } else {
            dc_.polyline(run);
        }
        dc_.moveTo(run.back().x(), run.back().y());
        if (closes)
            close();
    }
    return true;
}

// The part of the surface that can change: inside its clip.
QRect Player::visibleArea() const
{
    const QRect all(QPoint(0, 0), dc_.size());
    return dc_.clipRect() ? all & *dc_.clipRect() : all;
}

void Player::mixDevicePicture(const QRect& device, const QImage& picture, fw::DC::ImageMix mix)
{
    dc_.mixImage(device.left(), dc_.yBase() - device.top(), device.left() + device.width(),
                 dc_.yBase() - device.top() - device.height(), picture, mix);
}

// Writes the rows of a gradient shape within area (device pixels on the
// surface): row(y, left, right, line) sets the shape's pixels of row y
// among the columns [left, right) in line (line[0]: column left) and leaves
// the others. On a surface with an image of its own straight into it,
// inside its clip; else as a picture of the area mixed over the surface
// (opaque: the shape covers the whole area).
void Player::shadeRows(const QRect& area, bool opaque, const ShadeRow& row)
{
    if (area.isEmpty())
        return;
    if (QImage* image = dc_.image(); image && !image->isNull()) {
        QRegion parts(area & image->rect());
        if (const std::optional<QRegion>& region = dc_.clip().region)
            parts &= *region;
        for (const QRect& r : parts) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                row(y, r.left(), r.right() + 1,
                    reinterpret_cast<QRgb*>(image->scanLine(y)) + r.left());
            report_.work.shadedRows += static_cast<std::uint64_t>(r.height());
        }
        return;
    }
    QImage part(area.size(), opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (!opaque)
        part.fill(Qt::transparent);
    for (int y = 0; y < area.height(); ++y)
        row(area.top() + y, area.left(), area.right() + 1,
            reinterpret_cast<QRgb*>(part.scanLine(y)));
    report_.work.shadedRows += static_cast<std::uint64_t>(area.height());
    mixDevicePicture(area, part, fw::DC::ImageMix::AlphaOver);
}

namespace {

// A corner's colour parts, 0 .. 255 (its 16-bit parts over 256).
using Parts = std::array<double, 3>;

Parts partsOf(const U_TRIVERTEX& t)
{
    return {t.Red / 256.0, t.Green / 256.0, t.Blue / 256.0};
}

// A gradient triangle in device pixels. A pixel is inside where none of the
// corners' weights at its centre (barycentric, each the share of the
// opposite edge's signed area) is below 0, and takes the weighted sum of
// the corners' colours.
class ShadedTriangle {
public:
    ShadedTriangle(const std::array<QPoint, 3>& p, const std::array<Parts, 3>& c)
        : p_{p[0], p[1], p[2]}, c_(c), whole_(edge(p_[0], p_[1], p_[2]))
    {}
    bool flat() const { return whole_ == 0.0; }

    // The inside columns of row y among [left, right), as [first, last):
    // one run, empty when there are none. Along a row each weight is
    // monotone (every step of its sum is a rounded monotone operation), so
    // each corner leaves a run at one end of the columns; the ends are found
    // by bisection with the very test each pixel is drawn by.
    std::pair<int, int> run(int y, int left, int right, std::uint64_t& tests) const
    {
        int first = left, last = right;
        for (int k = 0; k < 3 && first < last; ++k) {
            const auto in = [&](int x) {
                ++tests;
                return !(weight(k, x, y) < 0);
            };
            const bool inFirst = in(first), inLast = in(last - 1);
            if (!inFirst && !inLast)
                return {left, left};
            if (inFirst && inLast)
                continue;
            // One change between first and last - 1: lo on the side of
            // first, hi on the side of last - 1.
            int lo = first, hi = last - 1;
            while (hi - lo > 1) {
                const int mid = lo + (hi - lo) / 2;
                (in(mid) == inFirst ? lo : hi) = mid;
            }
            if (inFirst)
                last = hi;
            else
                first = hi;
        }
        return {first, std::max(first, last)};
    }

    QRgb colour(int x, int y) const
    {
        const double w0 = weight(0, x, y), w1 = weight(1, x, y), w2 = weight(2, x, y);
        const auto mix = [&](int k) {
            return std::clamp(int(w0 * c_[0][k] + w1 * c_[1][k] + w2 * c_[2][k]), 0, 255);
        };
        return qRgb(mix(0), mix(1), mix(2));
    }

private:
    static double edge(QPointF a, QPointF b, QPointF q)
    {
        return (b.x() - a.x()) * (q.y() - a.y()) - (b.y() - a.y()) * (q.x() - a.x());
    }
    // Corner k's weight at the centre of pixel (x, y).
    double weight(int k, int x, int y) const
    {
        const QPointF q(x, y);
        return edge(p_[(k + 1) % 3], p_[(k + 2) % 3], q) / whole_;
    }

    QPointF p_[3];
    std::array<Parts, 3> c_;
    double whole_;
};

} // namespace

// Rectangles shaded from one corner's colour to the other's, across or
// down, or triangles shaded between their corners' colours. Each is worked
// out over its visible part alone, a run of inside pixels a row.
bool Player::gradientFill(std::string_view rec)
{
    U_EMRGRADIENTFILL r;
    if (!readRecord(rec, r))
        return false;
    const bool triangles = r.ulMode == U_GRADIENT_FILL_TRIANGLE;
    const std::uint64_t objectSize = triangles ? 12 : 8;
    const std::uint64_t need =
        std::uint64_t{r.nTriVert} * sizeof(U_TRIVERTEX) + std::uint64_t{r.nGradObj} * objectSize;
    if (need > rec.size() - sizeof(r))
        return false;
    if (r.ulMode > U_GRADIENT_FILL_TRIANGLE) {
        skip(U_EMR_GRADIENTFILL);
        return true;
    }
    if (pathOpen_ || r.nTriVert == 0)
        return true;
    std::vector<U_TRIVERTEX> v(r.nTriVert);
    std::memcpy(v.data(), rec.data() + sizeof(r), v.size() * sizeof(U_TRIVERTEX));
    const char* objects = rec.data() + sizeof(r) + v.size() * sizeof(U_TRIVERTEX);
    // Device point of a corner.
    const auto device = [&](const U_TRIVERTEX& t) {
        const QPoint p = map(t.x, t.y);
        return dc_.toDevice(p.x(), p.y());
    };
    const QRect visible = visibleArea();
    bool refused = false;
    std::vector<QRgb> ramp;
    for (std::uint32_t o = 0; o < r.nGradObj; ++o) {
        std::uint32_t idx[3] = {};
        std::memcpy(idx, objects + o * objectSize, objectSize);
        if (idx[0] >= v.size() || idx[1] >= v.size() || (triangles && idx[2] >= v.size())) {
            refused = true;
            continue;
        }
        if (!triangles) {
            const U_TRIVERTEX &t0 = v[idx[0]], &t1 = v[idx[1]];
            const QPoint a = map(t0.x, t0.y), b = map(t1.x, t1.y);
            const QRect area = dc_.deviceRect(a.x(), a.y(), b.x(), b.y()) & visible;
            if (area.isEmpty())
                continue;
            // The colour follows the columns (across) or the rows (down):
            // one colour a column or a row, worked out once.
            const QPoint d0 = device(t0), d1 = device(t1);
            const Parts c0 = partsOf(t0), c1 = partsOf(t1);
            const bool across = r.ulMode == U_GRADIENT_FILL_RECT_H;
            const double from = across ? d0.x() : d0.y(), span = (across ? d1.x() : d1.y()) - from;
            const auto colour = [&](double at) {
                const double t = span == 0 ? 0.0 : std::clamp((at - from) / span, 0.0, 1.0);
                return qRgb(int(c0[0] + (c1[0] - c0[0]) * t), int(c0[1] + (c1[1] - c0[1]) * t),
                            int(c0[2] + (c1[2] - c0[2]) * t));
            };
            if (across) {
                ramp.resize(std::size_t(area.width()));
                for (int x = 0; x < area.width(); ++x)
                    ramp[std::size_t(x)] = colour(area.left() + x);
                report_.work.shadedPixels += ramp.size();
                shadeRows(area, true, [&](int, int left, int right, QRgb* line) {
                    std::copy(ramp.begin() + (left - area.left()),
                              ramp.begin() + (right - area.left()), line);
                });
            } else {
                report_.work.shadedPixels += static_cast<std::uint64_t>(area.height());
                shadeRows(area, true, [&](int y, int left, int right, QRgb* line) {
                    std::fill(line, line + (right - left), colour(y));
                });
            }
            continue;
        }
        const std::array<QPoint, 3> p = {device(v[idx[0]]), device(v[idx[1]]), device(v[idx[2]])};
        const ShadedTriangle shape(p, {partsOf(v[idx[0]]), partsOf(v[idx[1]]), partsOf(v[idx[2]])});
        const QRect area =
            QRect(p[0], p[0]).united(QRect(p[1], p[1])).united(QRect(p[2], p[2])) & visible;
        if (area.isEmpty() || shape.flat())
            continue;
        shadeRows(area, false, [&](int y, int left, int right, QRgb* line) {
            const auto [first, last] = shape.run(y, left, right, report_.work.shadedPixels);
            for (int x = first; x < last; ++x)
                line[x - left] = shape.colour(x, y);
            report_.work.shadedPixels += static_cast<std::uint64_t>(last - first);
        });
    }
    if (refused)
        skip(U_EMR_GRADIENTFILL);
    return true;
}

// A region (rectangles in logical units) filled with a brush object.
bool Player::fillRgn(std::string_view rec)
{
    constexpr std::size_t at = offsetof(U_EMRFILLRGN, RgnData);
    U_EMRFILLRGN r;
    U_RGNDATAHEADER rdh;
    if (rec.size() < at + sizeof(rdh))
        return false;
    std::memcpy(&r, rec.data(), at);
    std::memcpy(&rdh, rec.data() + at, sizeof(rdh));
    const std::size_t rectsAt = at + sizeof(rdh);
    if (rdh.nCount > (rec.size() - rectsAt) / sizeof(U_RECTL))
        return false;
    if (pathOpen_)
        return true;
    const auto brush = brushOf(r.ihBrush);
    if (!brush) {
        skip(U_EMR_FILLRGN);
        return true;
    }
    const fw::Brush fill = atBrushOrigin(*brush);
    std::vector<U_RECTL> logical(rdh.nCount);
    if (rdh.nCount)
        std::memcpy(logical.data(), rec.data() + rectsAt, rdh.nCount * sizeof(U_RECTL));
    // The rectangles may come in any order and overlap, and there may be
    // very many: each pixel of their union within the visible part once.
    QRegion area;
    if (turned()) {
        // Each rectangle turned as the transform turns it.
        const auto turnedArea = turnedRects(logical, visibleArea());
        if (!turnedArea) {
            skip(U_EMR_FILLRGN);
            return true;
        }
        area = *turnedArea;
    } else {
        std::vector<QRect> rects;
        for (const U_RECTL& rc : logical) {
            QPoint a, b;
            box(rc, a, b);
            const QRect d = dc_.deviceRect(a.x(), a.y(), b.x(), b.y());
            if (!d.isEmpty())
                rects.push_back(d);
        }
        area = unionWithin(rects, visibleArea());
    }
    for (const QRect& d : area)
        dc_.fillRect(d.left(), dc_.yBase() - d.top(), d.left() + d.width(),
                     dc_.yBase() - d.top() - d.height(), fill);
    return true;
}

// ---------------------------------------------------------------------------
// Paths

Figure& Player::openFigure()
{
    if (path_.empty() || figureEnded_) {
        // A new figure from the current position (after CLOSEFIGURE: the
        // start of the closed one, where the position went back to).
        Figure f;
        f.points.push_back(dc_.position());
        f.curve.push_back(false);
        path_.push_back(std::move(f));
        figureEnded_ = false;
    }
    return path_.back();
}

void Player::pathLine(QPoint p)
{
    Figure& f = openFigure();
    f.points.push_back(p);
    f.curve.push_back(false);
}

void Player::pathCurve(QPoint p)
{
    Figure& f = openFigure();
    f.points.push_back(p);
    f.curve.push_back(true);
}

void Player::pathFigure(const std::vector<QPoint>& pts, bool closed, bool curves)
{
    if (pts.empty())
        return;
    Figure f;
    f.points = pts;
    f.curve.assign(pts.size(), curves);
    f.curve[0] = false;
    f.closed = closed;
    path_.push_back(std::move(f));
    figureEnded_ = true;
    dc_.moveTo(pts.front().x(), pts.front().y());
}

// The path bracket and the records that use it.
bool Player::pathRecord(std::uint32_t type)
{
    switch (type) {
    case U_EMR_BEGINPATH:
        path_.clear();
        pathOpen_ = true;
        figureEnded_ = true;
        return true;
    case U_EMR_ENDPATH: pathOpen_ = false; return true;
    case U_EMR_CLOSEFIGURE:
        if (pathOpen_ && !path_.empty() && !figureEnded_) {
            path_.back().closed = true;
            figureEnded_ = true;
            const QPoint start = path_.back().points.front();
            dc_.moveTo(start.x(), start.y());
        }
        return true;
    case U_EMR_ABORTPATH:
        path_.clear();
        pathOpen_ = false;
        return true;
    default: break;
    }
    // Fill, stroke, both, or the clip: only a path whose bracket is closed.
    if (!pathOpen_)
        drawPath(type);
    return true;
}

// Draws the path (fill, stroke or both). A path of one figure of Bezier
// runs is drawn as the curve the drawing layer draws; other paths with
// their curves cut into short lines.
void Player::drawPath(std::uint32_t type)
{
    if (path_.empty())
        return;
    const bool fill = type != U_EMR_STROKEPATH, stroke = type != U_EMR_FILLPATH;
    if (path_.size() == 1 && path_[0].onlyCurves()) {
        const Figure& f = path_[0];
        if (!fill) {
            dc_.polyBezier(f.points, false);
            if (f.closed) {
                dc_.moveTo(f.points.back().x(), f.points.back().y());
                dc_.lineTo(f.points.front().x(), f.points.front().y());
            }
        } else if (!stroke) {
            const fw::Pen pen = dc_.selectPen({fw::PS_NULL, 1, 0});
            dc_.polyBezier(f.points, true);
            dc_.selectPen(pen);
        } else {
            dc_.polyBezier(f.points, true);
        }
        return;
    }
    std::vector<std::vector<QPoint>> flat;
    for (const Figure& f : path_)
        flat.push_back(f.flattened());
    if (fill) {
        std::vector<QPoint> all;
        std::vector<int> counts;
        for (const auto& f : flat) {
            all.insert(all.end(), f.begin(), f.end());
            counts.push_back(static_cast<int>(f.size()));
        }
        const fw::Pen pen = dc_.selectPen({fw::PS_NULL, 1, 0});
        dc_.polyPolygon(all, counts);
        dc_.selectPen(pen);
    }
    if (!stroke)
        return;
    const fw::Brush brush = dc_.selectBrush(fw::Brush::null());
    for (std::size_t i = 0; i < flat.size(); ++i) {
        if (path_[i].closed || fill)
            dc_.polygon(flat[i]);
        else if (path_[i].onlyCurves())
            dc_.polyBezier(path_[i].points, false);
        else
            dc_.polyline(flat[i]);
    }
    dc_.selectBrush(brush);
}

// The area inside the path, in target device pixels: all figures together
// by the fill mode, the pixels FILLPATH sets, within the work area however
// far the path reaches. nullopt (counted) for a path the region cannot
// take; the player's points are held within its reach.
std::optional<QRegion> Player::pathRegion()
{
    if (path_.size() == 1 && path_[0].onlyCurves())
        return curveRegion(path_[0]);
    std::vector<QPoint> all;
    std::vector<int> counts;
    for (const Figure& f : path_) {
        const std::vector<QPoint> flat = f.flattened();
        for (const QPoint& p : flat)
            all.push_back(dc_.toDevice(p.x(), p.y()));
        counts.push_back(static_cast<int>(flat.size()));
    }
    auto region = fw::polygonRegion(workArea(), all, counts, dc_.polyFillMode() == fw::WINDING);
    if (!region)
        skip(U_EMR_SELECTCLIPPATH);
    return region;
}

// A path of one figure of Bezier runs is filled as the curve the drawing
// layer draws (drawPath): its area is that fill, drawn into masks of a few
// million pixels at most, band by band down the part of the work area
// around the curve's points.
QRegion Player::curveRegion(const Figure& f) const
{
    QRect bounds;
    for (const QPoint& p : f.points)
        bounds |= QRect(dc_.toDevice(p.x(), p.y()), QSize(1, 1));
    const QRect area = workArea() & bounds.adjusted(-1, -1, 1, 1);
    QRegion region;
    if (area.isEmpty())
        return region;
    constexpr int kMaskPixels = 1 << 22;
    const int bandRows = std::max(1, std::min(area.height(), kMaskPixels / area.width()));
    // Logical x lies in the mask's column x - area.left(), logical y in its
    // row yBase - y once the mask's rows start at the band's top.
    std::vector<QPoint> shifted;
    for (const QPoint& p : f.points)
        shifted.emplace_back(p.x() - area.left(), p.y());
    for (int top = area.top(); top <= area.bottom(); top += bandRows) {
        const int rows = std::min(bandRows, area.bottom() + 1 - top);
        fw::DC mask(QSize(area.width(), rows));
        mask.setYBase(dc_.yBase() - top);
        mask.setPolyFillMode(dc_.polyFillMode());
        mask.selectPen({fw::PS_NULL, 1, 0});
        mask.selectBrush(fw::Brush::solid(fw::RGB(0, 0, 0)));
        mask.polyBezier(shifted, true);
        region |= fw::pixelRegion(*mask.image(), qRgb(0, 0, 0), QPoint(area.left(), top));
    }
    return region;
}

} // namespace emf
