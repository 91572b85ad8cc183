#include "platform/fw/fw_dashpieces.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace fw {

namespace {

QPointF normalOf(QPointF u)
{
    return {-u.y(), u.x()};
}

// How many chords flatten an arc of the angle (radians) of radius r within
// kRoundTolerance.
int arcSteps(double angle, double r)
{
    const double step =
        r > kRoundTolerance ? 2.0 * std::acos(1.0 - kRoundTolerance / r) : std::numbers::pi / 2.0;
    return std::clamp(int(std::ceil(angle / step)), 1, 4096);
}

// The points of the arc round c of radius r from direction a turning by
// angle (radians; positive turns from x toward y), both ends included,
// appended to out.
void appendArc(std::vector<QPointF>& out, QPointF c, double r, QPointF a, double angle)
{
    const int steps = arcSteps(std::abs(angle), r);
    const QPointF b = normalOf(a);
    out.push_back(c + r * a);
    for (int i = 1; i < steps; ++i) {
        const double t = angle * i / steps;
        out.push_back(c + r * (std::cos(t) * a + std::sin(t) * b));
    }
    out.push_back(c + r * (std::cos(angle) * a + std::sin(angle) * b));
}

} // namespace

void strokePieces(std::span<const QPointF> pts, bool closed, const PenShape& pen, QPointF along,
                  const std::function<void(std::span<const QPointF>)>& piece)
{
    const double half = pen.half;
    thread_local std::vector<QPointF> points;
    thread_local std::vector<QPointF> shape;
    // The points with steps too short to keep passed over.
    points.clear();
    for (const QPointF& p : pts)
        if (points.empty() || QLineF(points.back(), p).length() >= kShortestStep)
            points.push_back(p);
    if (closed && points.size() > 2 &&
        QLineF(points.back(), points.front()).length() < kShortestStep)
        points.pop_back();
    const auto handOn = [&] { piece(std::span<const QPointF>(shape)); };

    if (points.size() < 2) {
        if (pts.empty() || pen.cap == Qt::FlatCap)
            return;
        const QPointF c = pts.front();
        shape.clear();
        if (pen.cap == Qt::RoundCap) {
            appendArc(shape, c, half, QPointF(1.0, 0.0), 2.0 * std::numbers::pi);
            shape.pop_back();
        } else {
            const QPointF u = half * along, n = normalOf(u);
            shape = {c - u - n, c + u - n, c + u + n, c - u + n};
        }
        handOn();
        return;
    }

    const std::size_t count = points.size();
    const std::size_t segments = closed && count > 2 ? count : count - 1;
    const auto unit = [&](std::size_t k) {
        const QPointF a = points[k], b = points[(k + 1) % count];
        return (b - a) / QLineF(a, b).length();
    };
    const bool capped = !closed || count <= 2;
    const double extend = capped && pen.cap == Qt::SquareCap ? half : 0.0;
    // The bands, an open polyline's first and last held out by square caps.
    for (std::size_t k = 0; k < segments; ++k) {
        const QPointF u = unit(k), n = half * normalOf(u);
        QPointF a = points[k], b = points[(k + 1) % count];
        if (k == 0)
            a -= extend * u;
        if (k + 1 == segments)
            b += extend * u;
        shape = {a + n, b + n, b - n, a - n};
        handOn();
    }
    // The joins, each on the outer side of its corner.
    const double miter = std::clamp(pen.miterLimit, 1.0, kMostMiterLimit);
    const auto join = [&](QPointF v, QPointF u1, QPointF u2) {
        const double cross = u1.x() * u2.y() - u1.y() * u2.x();
        const double dot = u1.x() * u2.x() + u1.y() * u2.y();
        if (cross == 0.0 && dot > 0.0)
            return;
        // The outer side: away from the turn.
        const double side = cross > 0.0 ? -1.0 : 1.0;
        const QPointF n1 = side * normalOf(u1), n2 = side * normalOf(u2);
        shape.clear();
        switch (pen.join) {
        case Qt::RoundJoin: {
            // From the first band's outer edge round to the second's, the
            // way the stroke turns (turning back: round the far side).
            shape.push_back(v);
            const double turn = cross == 0.0 ? -std::numbers::pi : std::atan2(cross, dot);
            appendArc(shape, v, half, n1, turn);
            break;
        }
        case Qt::MiterJoin:
        case Qt::SvgMiterJoin: {
            // The tip lies 1 / cos(turn / 2) half widths out.
            if (dot > -1.0 && std::sqrt(2.0 / (1.0 + dot)) <= miter) {
                const QPointF tip = v + half * (n1 + n2) / (1.0 + dot);
                shape = {v, v + half * n1, tip, v + half * n2};
                break;
            }
            [[fallthrough]];
        }
        default:
            if (cross == 0.0)
                return;
            shape = {v, v + half * n1, v + half * n2};
            break;
        }
        handOn();
    };
    for (std::size_t k = 1; k < count - 1; ++k)
        join(points[k], unit(k - 1), unit(k));
    if (!capped) {
        join(points.front(), unit(count - 1), unit(0));
        return;
    }
    if (pen.cap == Qt::RoundCap) {
        const auto cap = [&](QPointF c, QPointF out) {
            shape.clear();
            appendArc(shape, c, half, normalOf(out), -std::numbers::pi);
            handOn();
        };
        cap(points.front(), -unit(0));
        cap(points.back(), unit(segments - 1));
    }
}

} // namespace fw
