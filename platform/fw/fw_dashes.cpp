#include "platform/fw/fw_dashes.h"

#include "platform/fw/fw_work.h"

#include <QPointF>

#include <optional>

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

// The dashes chosen along a run, handed on as pieces in order: dashes one
// after the other on one segment with no gap between them as one piece,
// and each dash once, though the segments either side of a corner both
// choose the dash holding it.
class DashTaker {
public:
    DashTaker(const RunLayout& run, const DashRuler& ruler, bool flat,
              FunctionRef<void(double, double, std::size_t)> piece)
        : run_(run), ruler_(ruler), flat_(flat), piece_(piece)
    {}

    // The dashes taken from now on lie on segment hint, mostly.
    void onSegment(std::size_t hint) { hint_ = hint; }
    // Takes the dashes from first to last but those taken before.
    void takeRange(long long first, long long last)
    {
        for (long long n = any_ ? std::max(first, lastTaken_ + 1) : first; n <= last; ++n)
            take(n);
        if (first <= last && (!any_ || last > lastTaken_))
            lastTaken_ = last, any_ = true;
    }
    // Hands on the piece still open.
    void finish()
    {
        if (open_)
            piece_(from_, to_, fromSegment_);
        open_ = false;
    }

private:
    void take(long long n);

    const RunLayout& run_;
    const DashRuler& ruler_;
    const bool flat_;
    FunctionRef<void(double, double, std::size_t)> piece_;
    // The piece open (from_ to to_, from_ on fromSegment_), and its last
    // dash.
    bool open_ = false;
    long long previous_ = 0;
    double from_ = 0.0, to_ = 0.0;
    std::size_t fromSegment_ = 0;
    std::size_t hint_ = 0;
    // Whether any dash was taken, and the last.
    bool any_ = false;
    long long lastTaken_ = 0;
};

void DashTaker::take(long long n)
{
    ++drawingWork;
    const double total = run_.total();
    const double start = ruler_.start(n), end = ruler_.end(n);
    const double a = std::max(start, 0.0), b = std::min(end, total);
    if (b < a || (b == a && flat_) || !onRun(start, end, total))
        return;
    const std::size_t segment = run_.segmentOf(a, hint_);
    if (open_ && n == previous_ + 1 && run_.segmentOf(to_, segment) == segment && a <= to_) {
        to_ = b;
    } else {
        finish();
        open_ = true;
        from_ = a, to_ = b;
        fromSegment_ = segment;
    }
    previous_ = n;
}

// The dash holding corner i of the run (the join there belongs to it), if
// the corner lies within joinReach of area and a dash holds it.
std::optional<long long> cornerDash(const RunLayout& run, const DashRuler& ruler,
                                    const QRectF& area, qsizetype i, double joinReach)
{
    const QPointF c = run.v[i];
    const double dx = std::max({area.left() - c.x(), 0.0, c.x() - area.right()});
    const double dy = std::max({area.top() - c.y(), 0.0, c.y() - area.bottom()});
    // The distance is at least the larger of dx and dy.
    if (!(dx <= joinReach && dy <= joinReach && std::hypot(dx, dy) <= joinReach))
        return std::nullopt;
    const double s = run.along[std::size_t(i)];
    const long long n = ruler.at(s);
    if (ruler.end(n) < s)
        return std::nullopt;
    return n;
}

// The stretch of segment i (from and to, along it from its start) whose
// points' pieces can show in area: those within halfWidth of a point of
// the segment's line that lies within halfWidth of the area in either axis
// (the rest of the line lies beside the area but beyond its ends). None
// for a segment of no length, or whose box lies beyond halfWidth of the
// area.
std::optional<std::pair<double, double>> stretchNear(const RunLayout& run, qsizetype i,
                                                     const QRectF& area, double halfWidth)
{
    const QPointF p = run.v[i], q = run.v[i + 1];
    const double length = run.along[std::size_t(i + 1)] - run.along[std::size_t(i)];
    const double left = area.left() - halfWidth, right = area.right() + halfWidth;
    const double top = area.top() - halfWidth, bottom = area.bottom() + halfWidth;
    const bool within = std::max(p.x(), q.x()) >= left && std::min(p.x(), q.x()) <= right &&
                        std::max(p.y(), q.y()) >= top && std::min(p.y(), q.y()) <= bottom;
    if (!(length > 0.0 && within))
        return std::nullopt;
    // The area's corners along the segment's direction (t) and across (h).
    const QPointF u = (q - p) / length;
    double tmin = HUGE_VAL, tmax = -HUGE_VAL, hmin = HUGE_VAL, hmax = -HUGE_VAL;
    for (const QPointF& c :
         {area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight()}) {
        const QPointF d = c - p;
        const double t = d.x() * u.x() + d.y() * u.y(), h = u.x() * d.y() - u.y() * d.x();
        tmin = std::min(tmin, t), tmax = std::max(tmax, t);
        hmin = std::min(hmin, h), hmax = std::max(hmax, h);
    }
    // Narrows [tmin, tmax] to the stretch of the line within [low, high]
    // in one axis.
    const auto narrow = [&](double from, double step, double low, double high) {
        if (step == 0.0) {
            if (from < low || from > high)
                tmin = HUGE_VAL, tmax = -HUGE_VAL;
            return;
        }
        const double a = (low - from) / step, b = (high - from) / step;
        tmin = std::max(tmin, std::min(a, b)), tmax = std::min(tmax, std::max(a, b));
    };
    narrow(p.x(), u.x(), left, right);
    narrow(p.y(), u.y(), top, bottom);
    if (!(tmin <= tmax && tmax >= 0.0 && tmin <= length) || hmin > halfWidth || hmax < -halfWidth)
        return std::nullopt;
    return std::pair(std::clamp(tmin, 0.0, length), std::clamp(tmax, 0.0, length));
}

// The dashes on segment i whose pieces can show in area, and the nearest
// one before and after them (first > last for none).
std::pair<long long, long long> segmentDashes(const RunLayout& run, const DashRuler& ruler,
                                              const QRectF& area, qsizetype i, double halfWidth)
{
    const auto stretch = stretchNear(run, i, area, halfWidth);
    if (!stretch)
        return {0, -1};
    const double sA = run.along[std::size_t(i)], sB = run.along[std::size_t(i + 1)];
    const double lo = sA + stretch->first, hi = sA + stretch->second;
    long long first = ruler.at(lo);
    if (ruler.end(first) >= lo)
        --first;
    if (ruler.end(first) < sA)
        ++first;
    long long last = ruler.at(hi) + 1;
    if (ruler.start(last) > sB)
        --last;
    return {first, last};
}

} // namespace

bool laidInSlices(const QList<qreal>& pattern, bool flat)
{
    return flat && DashRuler(pattern, 0.0).valid() &&
           std::any_of(pattern.begin(), pattern.end(), [](qreal d) { return d < 1.0; });
}

QList<qreal> dashesLaid(QList<qreal> pattern, bool flat)
{
    double period = 0.0;
    for (const qreal d : pattern)
        period += d;
    if (!flat && DashRuler(pattern, 0.0).valid() && period < 1.0)
        pattern.clear();
    return pattern;
}

void dashesNear(const RunLayout& run, const DashRuler& ruler, const QRectF& area, double halfWidth,
                double joinReach, bool flat, FunctionRef<void(double, double, std::size_t)> piece)
{
    const auto& v = run.v;
    DashTaker taker(run, ruler, flat, piece);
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
        const std::optional<long long> corner =
            i > 0 ? cornerDash(run, ruler, area, i, joinReach) : std::nullopt;
        const auto [first, last] = segmentDashes(run, ruler, area, i, halfWidth);
        // The dash holding the corner, in its place in order.
        const long long atCorner = corner.value_or(0);
        taker.onSegment(std::size_t(i));
        if (corner && (first > last || atCorner < first))
            taker.takeRange(atCorner, atCorner);
        taker.takeRange(first, last);
        if (corner && first <= last && atCorner > last)
            taker.takeRange(atCorner, atCorner);
    }
    taker.finish();
}

} // namespace fw
