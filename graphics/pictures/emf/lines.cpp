// Line records: moves and lines, polylines, polygons and poly-polygons,
// Bezier runs, point-typed figures (POLYDRAW), arcs from the current
// position (ARCTO, ANGLEARC) and single pixels.
#include "graphics/pictures/emf/player.h"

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

} // namespace

std::optional<bool> Player::playLine(std::uint32_t type, std::string_view rec)
{
    switch (type) {
    case U_EMR_MOVETOEX:
    case U_EMR_LINETO: moveOrLine(type, rec); return true;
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
    case U_EMR_SETPIXELV: {
        U_EMRSETPIXELV r;
        if (readRecord(rec, r) && !pathOpen_) {
            const QPoint p = map(r.ptlPixel.x, r.ptlPixel.y);
            dc_.setPixelV(p.x(), p.y(), resolved(colourOf(r.crColor)));
        }
        return true;
    }
    default: return std::nullopt;
    }
}

void Player::moveOrLine(std::uint32_t type, std::string_view rec)
{
    U_EMRLINETO r;
    if (!readRecord(rec, r))
        return;
    const QPointF fine = fineMap(r.ptl.x, r.ptl.y);
    const QPoint p(whole(fine.x()), whole(fine.y()));
    if (pathOpen_) {
        if (type == U_EMR_MOVETOEX)
            figureEnded_ = true;
        else
            pathLine(fine);
        fineMoveTo(fine);
    } else if (type == U_EMR_MOVETOEX) {
        fineMoveTo(fine);
    } else {
        dc_.lineTo(p.x(), p.y());
        fineAt_ = fine;
    }
}

// The points of a record mapped to DC points, where they fall between the
// pixels.
template <class P>
std::vector<QPointF> Player::finePoints(const P* pts, std::uint32_t n) const
{
    std::vector<QPointF> out;
    out.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i)
        out.push_back(fineMap(pts[i].x, pts[i].y));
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
    const std::vector<QPointF> fine = finePoints(pts.data(), n);
    std::vector<QPoint> mapped = wholePoints(fine);
    if (pathOpen_) {
        switch (kind) {
        case PolyKind::BezierTo:
            for (const QPointF& p : fine)
                pathCurve(p);
            break;
        case PolyKind::LineTo:
            for (const QPointF& p : fine)
                pathLine(p);
            break;
        default: pathFigure(fine, kind == PolyKind::Polygon, kind == PolyKind::Bezier); break;
        }
        fineMoveTo(fine.back());
        return true;
    }
    switch (kind) {
    case PolyKind::BezierTo:
    case PolyKind::LineTo:
        // From the current position, which moves to the last point; a
        // curve through its points where they fall between the pixels.
        if (kind == PolyKind::BezierTo) {
            std::vector<QPointF> curve{fineAt()};
            curve.insert(curve.end(), fine.begin(), fine.end());
            dc_.polyBezier(curve, false);
        } else {
            mapped.insert(mapped.begin(), dc_.position());
            dc_.polyline(mapped);
        }
        fineMoveTo(fine.back());
        break;
    case PolyKind::Polygon: dc_.polygon(mapped); break;
    case PolyKind::Polyline: dc_.polyline(mapped); break;
    case PolyKind::Bezier: dc_.polyBezier(fine, false); break;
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
    const std::vector<QPointF> fine = finePoints(pts.data(), n);
    if (pathOpen_) {
        std::size_t at = 0;
        for (std::uint32_t c : counts) {
            if (c > 0)
                pathFigure({fine.begin() + at, fine.begin() + at + c}, closed);
            at += c;
        }
        return true;
    }
    const std::vector<QPoint> mapped = wholePoints(fine);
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
            fineMoveTo(to);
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
            pathLine(
                QPoint(whole(held(cx + rx * std::cos(t))), whole(held(cy + ry * std::sin(t)))));
        }
        fineMoveTo(to);
        return;
    }
    dc_.lineTo(from.x(), from.y());
    if (clockwise)
        dc_.arc(a.x(), a.y(), b.x(), b.y(), end.x(), end.y(), start.x(), start.y());
    else
        dc_.arc(a.x(), a.y(), b.x(), b.y(), start.x(), start.y(), end.x(), end.y());
    fineMoveTo(to);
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
    fineMoveTo(pts.back());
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
        fineMoveTo(to);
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
        fineMoveTo(to);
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
    fineMoveTo(to);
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
    const std::vector<QPointF> fine = finePoints(pts.data(), n);
    const std::vector<QPoint> mapped = wholePoints(fine);
    QPointF figureStart = fineAt();
    const auto close = [&] {
        if (pathOpen_) {
            pathRecord(U_EMR_CLOSEFIGURE);
            return;
        }
        dc_.lineTo(whole(figureStart.x()), whole(figureStart.y()));
        fineAt_ = figureStart;
    };
    std::uint32_t i = 0;
    while (i < n) {
        const std::uint8_t t = types[i] & ~U_PT_CLOSEFIGURE;
        if (t == U_PT_MOVETO) {
            figureStart = fine[i];
            if (pathOpen_)
                figureEnded_ = true;
            fineMoveTo(fine[i]);
            if (types[i] & U_PT_CLOSEFIGURE)
                close();
            ++i;
            continue;
        }
        // A run of one kind up to a point that closes its figure.
        std::vector<QPoint> run{dc_.position()};
        const std::uint32_t first = i;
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
            for (std::uint32_t k = first; k < i; ++k)
                t == U_PT_BEZIERTO ? pathCurve(fine[k]) : pathLine(fine[k]);
        } else if (t == U_PT_BEZIERTO) {
            std::vector<QPointF> curve{fineAt()};
            curve.insert(curve.end(), fine.begin() + first, fine.begin() + i);
            dc_.polyBezier(curve, false);
        } else {
            dc_.polyline(run);
        }
        fineMoveTo(fine[i - 1]);
        if (closes)
            close();
    }
    return true;
}

} // namespace emf
