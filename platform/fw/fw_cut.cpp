#include "platform/fw/fw_cut.h"

#include <QLineF>

#include <algorithm>
#include <utility>

namespace fw {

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

QPainterPath pathOf(const StrokeRun& run)
{
    QPainterPath path(run.points.front());
    for (qsizetype i = 1; i < run.points.size(); ++i)
        path.lineTo(run.points[i]);
    if (run.closed)
        path.closeSubpath();
    return path;
}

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
    // Where a point lies beside the box: a bit for each side it is beyond.
    // A segment with both ends beyond one side misses the box, one with
    // both ends inside lies in it whole, as clipSegment() finds them.
    const double left = box.left(), right = box.right(), top = box.top(), bottom = box.bottom();
    const auto sides = [&](QPointF p) {
        return (p.x() - left < 0.0 ? 1 : 0) | (right - p.x() < 0.0 ? 2 : 0) |
               (p.y() - top < 0.0 ? 4 : 0) | (bottom - p.y() < 0.0 ? 8 : 0);
    };
    double along = 0.0;
    bool open = false; // whether the last run goes on at the current point
    int sidesB = sides(pts.front());
    for (std::size_t i = 0; i < segments; ++i) {
        const QPointF a = pts[qsizetype(i)], b = pts[qsizetype((i + 1) % n)];
        const int sidesA = std::exchange(sidesB, sides(b));
        const double length = QLineF(a, b).length();
        double t0 = 0.0, t1 = 1.0;
        if ((sidesA & sidesB) != 0 ||
            ((sidesA | sidesB) != 0 && !clipSegment(a.x(), a.y(), b.x(), b.y(), box, t0, t1))) {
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

QPolygonF cutRingByConvex(QPolygonF ring, const QPolygonF& convex)
{
    const qsizetype n = convex.size();
    double turn = 0.0;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF a = convex[i], b = convex[(i + 1) % n];
        turn += a.x() * b.y() - b.x() * a.y();
    }
    if (turn == 0.0)
        return {};
    const double sense = turn > 0.0 ? 1.0 : -1.0;
    for (qsizetype i = 0; i < n && !ring.isEmpty(); ++i) {
        const QPointF a = convex[i], b = convex[(i + 1) % n];
        const auto inside = [&](const QPointF& p) {
            return sense * ((b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x()));
        };
        QPolygonF kept;
        kept.reserve(ring.size() + 2);
        for (qsizetype k = 0; k < ring.size(); ++k) {
            const QPointF p = ring[k], q = ring[(k + 1) % ring.size()];
            const double dp = inside(p), dq = inside(q);
            if (dp >= 0)
                kept << p;
            if ((dp >= 0) != (dq >= 0))
                kept << p + (q - p) * (dp / (dp - dq));
        }
        ring = std::move(kept);
    }
    return ring;
}

} // namespace fw
