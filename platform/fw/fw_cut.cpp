#include "platform/fw/fw_cut.h"

#include "platform/fw/fw_work.h"

#include <QLineF>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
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

namespace {

// A point of a ring cut side by side: where it lies, the sides of the
// polygon it lies on (a corner on two; -1 none), and on each of them the
// run of points along that side it is one of (points nearer than the
// tolerance along a side make one run).
struct CutPoint {
    QPointF at;
    int sides[2] = {-1, -1};
    int ends[2] = {-1, -1};

    bool on(int side) const { return sides[0] == side || sides[1] == side; }
    void put(int side)
    {
        if (side < 0 || on(side))
            return;
        if (sides[0] < 0)
            sides[0] = side;
        else if (sides[1] < 0)
            sides[1] = side;
    }
    // A side both points lie on (the edge between them runs along it), or -1.
    int sharedWith(const CutPoint& other) const
    {
        for (const int side : sides)
            if (side >= 0 && other.on(side))
                return side;
        return -1;
    }
    int endsOn(int side) const { return sides[0] == side ? ends[0] : ends[1]; }
};

// A side of the convex polygon: where it starts, its direction and length,
// and how far a point lies inside it times that length.
struct Side {
    QPointF from, direction;
    double length = 0.0, sense = 1.0;

    double inside(QPointF p) const
    {
        return sense * (direction.x() * (p.y() - from.y()) - direction.y() * (p.x() - from.x()));
    }
    double along(QPointF p) const
    {
        return (direction.x() * (p.x() - from.x()) + direction.y() * (p.y() - from.y())) / length;
    }
};

// The corners of a convex polygon, without points repeated or lying on a
// straight run within the tolerance.
std::vector<QPointF> cornersOf(const QPolygonF& convex, double tolerance)
{
    const auto near = [&](QPointF a, QPointF b) {
        return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
    };
    // Whether b lies on the line from a to c.
    const auto straight = [&](QPointF a, QPointF b, QPointF c) {
        const QPointF d = c - a;
        return std::abs(d.x() * (b.y() - a.y()) - d.y() * (b.x() - a.x())) <=
               tolerance * std::hypot(d.x(), d.y());
    };
    std::vector<QPointF> corners;
    corners.reserve(static_cast<std::size_t>(convex.size()));
    for (const QPointF& p : convex) {
        if (!corners.empty() && near(corners.back(), p))
            continue;
        while (corners.size() >= 2 && straight(corners[corners.size() - 2], corners.back(), p))
            corners.pop_back();
        corners.push_back(p);
    }
    while (corners.size() >= 2 && near(corners.back(), corners.front()))
        corners.pop_back();
    // Where the polygon closes: its last corner and its first.
    while (corners.size() >= 3) {
        const std::size_t n = corners.size();
        if (straight(corners[n - 2], corners[n - 1], corners[0]))
            corners.pop_back();
        else if (straight(corners[n - 1], corners[0], corners[1]))
            corners.erase(corners.begin());
        else
            break;
    }
    return corners;
}

} // namespace

QPainterPath cutRingsByConvex(const QList<QPolygonF>& rings, Qt::FillRule rule,
                              const QPolygonF& convex)
{
    QPainterPath area;
    area.setFillRule(rule);
    drawingWork += convex.size();
    const QRectF extent = convex.boundingRect();
    // Ends nearer than this along a side are one: the crossings of one
    // edge with a side, come at from either end, differ by rounding.
    const double tolerance = 1e-9 * std::max(extent.width(), extent.height());
    const std::vector<QPointF> corners = cornersOf(convex, tolerance);
    const std::size_t n = corners.size();
    double turn = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF a = corners[i], b = corners[(i + 1) % n];
        turn += a.x() * b.y() - b.x() * a.y();
    }
    if (n < 3 || !(tolerance > 0.0) || turn == 0.0)
        return area;
    std::vector<Side> sides(n);
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF d = corners[(i + 1) % n] - corners[i];
        sides[i] = {corners[i], d, std::hypot(d.x(), d.y()), turn > 0.0 ? 1.0 : -1.0};
    }

    // Each ring cut side by side, as cutRingByConvex() does, each point
    // knowing the sides it was made on or lies on.
    std::vector<CutPoint> points;
    std::vector<std::size_t> starts;
    std::vector<CutPoint> ring, kept;
    for (const QPolygonF& whole : rings) {
        ring.clear();
        for (const QPointF& p : whole)
            ring.push_back({p});
        drawingWork += whole.size();
        for (std::size_t i = 0; i < n && !ring.empty(); ++i) {
            const Side& side = sides[i];
            const double near = tolerance * side.length;
            drawingWork += static_cast<long long>(ring.size());
            kept.clear();
            kept.reserve(ring.size() + 2);
            double dq = side.inside(ring.front().at);
            for (std::size_t k = 0; k < ring.size(); ++k) {
                const CutPoint& p = ring[k];
                const CutPoint& q = ring[(k + 1) % ring.size()];
                const double dp = std::exchange(dq, side.inside(q.at));
                if (dp >= 0) {
                    kept.push_back(p);
                    if (dp <= near)
                        kept.back().put(static_cast<int>(i));
                }
                if ((dp >= 0) != (dq >= 0)) {
                    CutPoint c{p.at + (q.at - p.at) * (dp / (dp - dq))};
                    c.put(p.sharedWith(q));
                    c.put(static_cast<int>(i));
                    kept.push_back(c);
                }
            }
            std::swap(ring, kept);
        }
        // A ring of fewer than three points encloses nothing.
        if (ring.size() < 3)
            continue;
        starts.push_back(points.size());
        points.insert(points.end(), ring.begin(), ring.end());
    }
    starts.push_back(points.size());
    const std::size_t count = points.size();
    drawingWork += static_cast<long long>(count);

    // A point made on a side may lie on the next or the one before as well
    // (at a corner): each is tried as the earlier sides tried the points.
    struct End {
        int side;
        double along;
        int point;
    };
    std::vector<End> ends;
    for (std::size_t k = 0; k < count; ++k) {
        CutPoint& p = points[k];
        if (p.sides[0] < 0)
            continue;
        const int side = p.sides[0];
        for (const int other : {side + 1, side + static_cast<int>(n) - 1}) {
            const int s = other % static_cast<int>(n);
            if (std::abs(sides[std::size_t(s)].inside(p.at)) <=
                tolerance * sides[std::size_t(s)].length)
                p.put(s);
        }
        for (const int s : p.sides)
            if (s >= 0)
                ends.push_back({s, sides[std::size_t(s)].along(p.at), static_cast<int>(k)});
    }
    // The ends along each side in order, those nearer than the tolerance
    // joined as one: its first point stands for them all (joined across
    // the sides a corner lies on).
    const std::size_t endCount = ends.size();
    drawingWork += static_cast<long long>(endCount) *
                   (1 + std::bit_width(static_cast<unsigned long long>(endCount)));
    std::sort(ends.begin(), ends.end(), [](const End& a, const End& b) {
        return a.side != b.side ? a.side < b.side : a.along < b.along;
    });
    std::vector<int> joined(count);
    for (std::size_t k = 0; k < count; ++k)
        joined[k] = static_cast<int>(k);
    const auto root = [&](int k) {
        while (joined[std::size_t(k)] != k)
            k = joined[std::size_t(k)] = joined[std::size_t(joined[std::size_t(k)])];
        return k;
    };
    std::vector<int> runs;               // the first point of each run of ends, side by side
    std::vector<int> runStart(n + 1, 0); // where each side's runs start among them
    for (std::size_t e = 0; e < endCount; ++e) {
        const End& end = ends[e];
        const bool goesOn =
            e > 0 && ends[e - 1].side == end.side && end.along - ends[e - 1].along <= tolerance;
        if (goesOn) {
            const int a = root(runs.back()), b = root(end.point);
            if (a != b)
                joined[std::size_t(b)] = a;
        } else {
            runs.push_back(end.point);
        }
        CutPoint& p = points[std::size_t(end.point)];
        p.ends[p.sides[0] == end.side ? 0 : 1] = static_cast<int>(runs.size()) - 1;
        runStart[std::size_t(end.side) + 1] = static_cast<int>(runs.size());
    }
    for (std::size_t i = 1; i <= n; ++i)
        runStart[i] = std::max(runStart[i], runStart[i - 1]);

    // The edges left: those off the sides as they are, and along each side
    // what the edges there come to. Over each stretch between two runs of
    // ends, the edges running along the side one way less those running
    // the other way: their changes from stretch to stretch, and from them
    // edges over as many stretches as keep that count (nested, the fewest
    // that do: no more than the edges along the side).
    struct Edge {
        int from, to;
    };
    std::vector<Edge> edges;
    edges.reserve(count);
    std::vector<long long> change(runs.size() + 1, 0);
    for (std::size_t r = 0; r + 1 < starts.size(); ++r) {
        const std::size_t first = starts[r], size = starts[r + 1] - first;
        for (std::size_t k = 0; k < size; ++k) {
            const int a = static_cast<int>(first + k), b = static_cast<int>(first + (k + 1) % size);
            const CutPoint &p = points[std::size_t(a)], &q = points[std::size_t(b)];
            const int side = p.sharedWith(q);
            if (side < 0) {
                edges.push_back({a, b});
                continue;
            }
            // Running back along the side, it counts below nought.
            const int from = p.endsOn(side), to = q.endsOn(side), way = from < to ? 1 : -1;
            change[std::size_t(std::min(from, to))] += way;
            change[std::size_t(std::max(from, to))] -= way;
        }
    }
    drawingWork += static_cast<long long>(runs.size());
    std::vector<int> forward, back; // the runs where the open edges started
    for (std::size_t i = 0; i < n; ++i) {
        long long along = 0;
        forward.clear();
        back.clear();
        for (int r = runStart[i]; r < runStart[i + 1]; ++r) {
            const long long was = along;
            along += change[std::size_t(r)];
            // Edges running forward end here as the count falls, back
            // ones as it rises; others start as it goes on beyond.
            for (long long c = std::max(was, 0LL); c > std::max(along, 0LL); --c) {
                edges.push_back({runs[std::size_t(forward.back())], runs[std::size_t(r)]});
                forward.pop_back();
            }
            for (long long c = std::min(was, 0LL); c < std::min(along, 0LL); ++c) {
                edges.push_back({runs[std::size_t(r)], runs[std::size_t(back.back())]});
                back.pop_back();
            }
            for (long long c = std::max(was, 0LL); c < along; ++c)
                forward.push_back(r);
            for (long long c = std::min(was, 0LL); c > along; --c)
                back.push_back(r);
        }
    }

    // Every point is left with as many edges coming in as going out: from
    // each edge not yet taken the edges are followed, at each point the
    // next one going out, until they come back to where they began.
    for (Edge& e : edges) {
        e.from = root(e.from);
        e.to = root(e.to);
    }
    std::vector<int> out(count + 1, 0);
    for (const Edge& e : edges)
        ++out[std::size_t(e.from) + 1];
    for (std::size_t k = 0; k < count; ++k)
        out[k + 1] += out[k];
    std::vector<int> leaving(edges.size());
    std::vector<int> next(out.begin(), out.end() - 1);
    for (std::size_t e = 0; e < edges.size(); ++e)
        leaving[std::size_t(next[std::size_t(edges[e].from)]++)] = static_cast<int>(e);
    std::copy(out.begin(), out.end() - 1, next.begin());
    std::vector<char> taken(edges.size(), 0);
    drawingWork += static_cast<long long>(count + 2 * edges.size());
    QPolygonF linked;
    for (std::size_t e0 = 0; e0 < edges.size(); ++e0) {
        if (taken[e0] || edges[e0].from == edges[e0].to)
            continue;
        const int start = edges[e0].from;
        linked.clear();
        linked << points[std::size_t(start)].at;
        int e = static_cast<int>(e0);
        for (;;) {
            taken[std::size_t(e)] = 1;
            const int at = edges[std::size_t(e)].to;
            if (at == start)
                break;
            linked << points[std::size_t(at)].at;
            int& k = next[std::size_t(at)];
            while (k < out[std::size_t(at) + 1] &&
                   (taken[std::size_t(leaving[std::size_t(k)])] ||
                    edges[std::size_t(leaving[std::size_t(k)])].from ==
                        edges[std::size_t(leaving[std::size_t(k)])].to))
                ++k;
            if (k == out[std::size_t(at) + 1])
                break; // none left (not to be): closed here
            e = leaving[std::size_t(k)];
        }
        drawingWork += linked.size();
        if (linked.size() < 3)
            continue;
        area.addPolygon(linked);
        area.closeSubpath();
    }
    return area;
}

} // namespace fw
