#include "platform/fw/fw_dashes.h"

#include <QPointF>

namespace fw {

namespace {

// Whether the dash from start to end, which meets the run of length total
// at least at a point, lies on it: a dash beginning at the run's end does
// not, nor does one that began before the run and ends at its start (drawn
// as dashes of no length, they would put their caps beyond the run). A
// dash of no length within the run, as a user style's dots are, does.
bool onRun(double start, double end, double total)
{
    return start < total && (end > 0.0 || start >= 0.0);
}

} // namespace

void dashesNear(const RunLayout& run, const DashRuler& ruler, const QRectF& area, double halfWidth,
                double joinReach, bool flat, FunctionRef<void(double, double, std::size_t)> piece)
{
    const auto& v = run.v;
    const auto& along = run.along;
    const double total = run.total();

    // Dashes one after the other on one segment with no gap between them
    // are handed on as one piece.
    bool open = false;
    long long previous = 0;
    double from = 0.0, to = 0.0;
    std::size_t fromSegment = 0;
    // The segment the dashes taken now lie on, mostly.
    std::size_t hint = 0;
    const auto take = [&](long long n) {
        const double start = ruler.start(n), end = ruler.end(n);
        const double a = std::max(start, 0.0), b = std::min(end, total);
        if (b < a || (b == a && flat) || !onRun(start, end, total))
            return;
        const std::size_t segment = run.segmentOf(a, hint);
        if (open && n == previous + 1 && run.segmentOf(to, segment) == segment && a <= to) {
            to = b;
        } else {
            if (open)
                piece(from, to, fromSegment);
            open = true;
            from = a, to = b;
            fromSegment = segment;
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
    // A segment whose ends both lie farther than this above the area, or
    // below it, has neither its corner within joinReach of the area nor a
    // point within halfWidth (a pixel more, whatever the rounding): passed
    // by at once, as most of a long run is by a band of rows.
    const double reach = std::max(halfWidth, joinReach) + 1.0;
    const double above = area.top() - reach, below = area.bottom() + reach;
    for (qsizetype i = 0; i + 1 < v.size(); ++i) {
        if ((v[i].y() < above && v[i + 1].y() < above) ||
            (v[i].y() > below && v[i + 1].y() > below))
            continue;
        hint = std::size_t(i);
        const double sA = along[std::size_t(i)], sB = along[std::size_t(i + 1)];
        // The join at this corner belongs to the dash holding it.
        bool corner = false;
        long long atCorner = 0;
        if (i > 0) {
            const QPointF c = v[i];
            const double dx = std::max({area.left() - c.x(), 0.0, c.x() - area.right()});
            const double dy = std::max({area.top() - c.y(), 0.0, c.y() - area.bottom()});
            // The distance is at least the larger of dx and dy.
            if (dx <= joinReach && dy <= joinReach && std::hypot(dx, dy) <= joinReach) {
                atCorner = ruler.at(sA);
                corner = ruler.end(atCorner) >= sA;
            }
        }
        long long first = 0, last = -1;
        const double length = sB - sA;
        // A segment whose box lies beyond halfWidth of the area has no
        // point within reach of it.
        const QPointF p = v[i], q = v[i + 1];
        const bool within = std::max(p.x(), q.x()) >= area.left() - halfWidth &&
                            std::min(p.x(), q.x()) <= area.right() + halfWidth &&
                            std::max(p.y(), q.y()) >= area.top() - halfWidth &&
                            std::min(p.y(), q.y()) <= area.bottom() + halfWidth;
        if (length > 0.0 && within) {
            const QPointF u = (v[i + 1] - v[i]) / length;
            double tmin = HUGE_VAL, tmax = -HUGE_VAL, hmin = HUGE_VAL, hmax = -HUGE_VAL;
            for (const QPointF& c : corners) {
                const QPointF d = c - v[i];
                const double t = d.x() * u.x() + d.y() * u.y(), h = u.x() * d.y() - u.y() * d.x();
                tmin = std::min(tmin, t), tmax = std::max(tmax, t);
                hmin = std::min(hmin, h), hmax = std::max(hmax, h);
            }
            // A piece showing in the area lies within halfWidth of a point
            // of the segment's line that lies within halfWidth of the area
            // in either axis: the dashes of the rest of the line, beside
            // the area but beyond its ends, are passed over.
            const auto narrow = [&](double from, double step, double low, double high) {
                if (step == 0.0) {
                    if (from < low || from > high)
                        tmin = HUGE_VAL, tmax = -HUGE_VAL;
                    return;
                }
                const double a = (low - from) / step, b = (high - from) / step;
                tmin = std::max(tmin, std::min(a, b)), tmax = std::min(tmax, std::max(a, b));
            };
            narrow(v[i].x(), u.x(), area.left() - halfWidth, area.right() + halfWidth);
            narrow(v[i].y(), u.y(), area.top() - halfWidth, area.bottom() + halfWidth);
            // The segment's own stretch of that, if any.
            if (tmin <= tmax && tmax >= 0.0 && tmin <= length &&
                !(hmin > halfWidth || hmax < -halfWidth)) {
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
        piece(from, to, fromSegment);
}

} // namespace fw
