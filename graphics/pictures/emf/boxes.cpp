// Box records: rectangles, ellipses and rounded rectangles; arcs, chords
// and pies; their outlines moved in under an inside-frame pen.
#include "graphics/pictures/emf/player.h"

#include <numbers>

namespace emf {

namespace {

// Half the signed distance from a to b, inset units shorter (not past 0).
double shrunkHalf(double a, double b, double inset)
{
    const double half = (b - a) / 2;
    return std::copysign(std::max(0.0, std::abs(half) - inset), half);
}

} // namespace

std::optional<bool> Player::playBox(std::uint32_t type, std::string_view rec)
{
    switch (type) {
    case U_EMR_RECTANGLE:
    case U_EMR_ELLIPSE:
    case U_EMR_ROUNDRECT: boxFigure(type, rec); return true;
    case U_EMR_ARC:
    case U_EMR_CHORD:
    case U_EMR_PIE: arcFigure(type, rec); return true;
    default: return std::nullopt;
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
            pathFigure({pts.begin(), pts.end()}, true);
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
            pathFigure({pts.begin(), pts.end()}, type != U_EMR_ARC);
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

} // namespace emf
