// Dash patterns laid along the runs of a stroke: which dash covers which
// stretch of a run, and the dashes of a run that can show in an area,
// handed on one by one. Pure geometry, without a painter: the work follows
// the dashes that can show, not the length of the run.
#pragma once

#include "platform/fw/fw_cut.h"
#include "platform/fw/fw_funcref.h"

#include <QLineF>
#include <QList>
#include <QPolygonF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace fw {

// A dash pattern laid along a run of a stroke: dash n (counted from the
// period the run starts in; n may be negative) covers [start(n), end(n)]
// along the run, in pixels.
class DashRuler {
public:
    // pattern: dashes and gaps alternately, in pixels; phase: how far into
    // the pattern the run starts.
    DashRuler(const QList<qreal>& pattern, double phase)
    {
        double at = 0.0;
        for (qsizetype i = 0; i + 1 < pattern.size(); i += 2) {
            starts_.push_back(at);
            lengths_.push_back(pattern[i]);
            at += pattern[i] + pattern[i + 1];
        }
        period_ = at;
        phase_ = std::fmod(phase, period_);
        if (phase_ < 0.0)
            phase_ += period_;
    }

    bool valid() const { return period_ > 0.0 && !starts_.empty(); }

    double start(long long n) const
    {
        const auto [j, e] = split(n);
        return double(j) * period_ + starts_[e] - phase_;
    }
    double end(long long n) const
    {
        const auto [j, e] = split(n);
        return double(j) * period_ + starts_[e] - phase_ + lengths_[e];
    }

    // The last dash starting at or before s.
    long long at(double s) const
    {
        const double x = phase_ + s;
        const double j = std::floor(x / period_);
        const double r = x - j * period_;
        const auto e = std::upper_bound(starts_.begin(), starts_.end(), r) - starts_.begin() - 1;
        const long long count = static_cast<long long>(starts_.size());
        return static_cast<long long>(j) * count + e;
    }

private:
    std::pair<long long, std::size_t> split(long long n) const
    {
        // One dash a period, as most patterns have: no division.
        if (starts_.size() == 1)
            return {n, 0};
        const long long count = static_cast<long long>(starts_.size());
        long long j = n / count, e = n % count;
        if (e < 0)
            e += count, --j;
        return {j, static_cast<std::size_t>(e)};
    }

    std::vector<double> starts_, lengths_;
    double period_ = 0.0, phase_ = 0.0;
};

// A run of a stroke laid out for dashing: its points (a closed run back to
// its first) and how far along the run each lies, in pixels.
struct RunLayout {
    QPolygonF v;
    std::vector<double> along;

    explicit RunLayout(const StrokeRun& run) : v(run.points)
    {
        if (run.closed)
            v << v.front();
        along.assign(static_cast<std::size_t>(v.size()), 0.0);
        for (qsizetype i = 1; i < v.size(); ++i)
            along[std::size_t(i)] = along[std::size_t(i - 1)] + QLineF(v[i - 1], v[i]).length();
    }

    double total() const { return along.back(); }
    std::size_t segments() const { return along.size() - 1; }

    // The segment holding the point s along the run (a corner belongs to
    // the segment it starts).
    std::size_t segmentOf(double s) const
    {
        return std::min<std::size_t>(
            std::size_t(std::upper_bound(along.begin(), along.end(), s) - along.begin()) - 1,
            segments() - 1);
    }
    // The same, tried first on segment hint (a segment near s, as the
    // dashes of one segment mostly are).
    std::size_t segmentOf(double s, std::size_t hint) const
    {
        if (hint < segments() && along[hint] <= s &&
            (hint + 1 == segments() || s < along[hint + 1]))
            return hint;
        return segmentOf(s);
    }

    // The direction of segment k (none for a segment of no length).
    QPointF direction(std::size_t k) const
    {
        const double length = along[k + 1] - along[k];
        return length > 0.0 ? (v[qsizetype(k + 1)] - v[qsizetype(k)]) / length : QPointF();
    }

    // The point s along the run on segment k (its direction worked out
    // first, so that along a row or a column the point is exact).
    QPointF pointAt(std::size_t k, double s) const
    {
        const double length = along[k + 1] - along[k];
        return v[qsizetype(k)] +
               std::clamp(s - along[k], 0.0, std::max(length, 0.0)) * direction(k);
    }
};

// The pieces of dashes along a run that can show in area, each handed to
// piece(from, to) (distances along the run) in order along the run, to be
// drawn as solid line with the pen's caps and joins: the dashes on each
// segment that come within halfWidth of the area (a dash's band reaches
// halfWidth to either side of its segment), the nearest one before and
// after them (a cap reaches along
// the segment, and the nearest dash's cap covers what a farther one's
// would), and each dash holding a corner that lies within joinReach of the
// area. flat: the ends are flat, so a dash of no length draws nothing.
// Dashes one after the other on one segment with no gap between them make
// one piece. piece() is also told the segment its from lies on (as
// run.segmentOf(from) finds it). Nothing is kept per dash: the work follows
// the dashes handed on.
void dashesNear(const RunLayout& run, const DashRuler& ruler, const QRectF& area, double halfWidth,
                double joinReach, bool flat, FunctionRef<void(double, double, std::size_t)> piece);

} // namespace fw
