// Dash patterns laid along the runs of a stroke: which dash covers which
// stretch of a run (or, for a pattern finer than the pixels, which slice
// of a pixel is inked), and the dashes of a run that can show in an area,
// handed on one by one. Pure geometry, without a painter: the work follows
// the dashes that can show (a few at most for each of the stroke's pixels),
// not the length of the run.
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
//
// Laid in slices, a pattern finer than the pixels is decided a pixel of
// the stroke's length at a time: dash n is the slice of one pixel the
// figure's stroke has n slices after the one the run starts in (slice k
// holds the points from k to k + 1 pixels along the whole stroke), inked
// when the pattern's ink up to its far end, rounded to whole pixels, is
// more than up to its near end; a slice left blank ends before it starts.
// So the slices inked up to any place along the stroke are the pattern's
// ink there, rounded: the pattern's share, spread along the stroke with
// its dashes near their places, whatever the sizes of its dashes and gaps;
// and the dashes follow the stroke's length in pixels, never the number of
// the pattern's periods along it.
class DashRuler {
public:
    // pattern: dashes and gaps alternately, in pixels; phase: how far into
    // the pattern the run starts (for slices, how far along the whole
    // stroke).
    DashRuler(const QList<qreal>& pattern, double phase, bool slices = false)
    {
        double at = 0.0;
        for (qsizetype i = 0; i + 1 < pattern.size(); i += 2) {
            starts_.push_back(at);
            lengths_.push_back(pattern[i]);
            inkBefore_.push_back(ink_);
            ink_ += pattern[i];
            at += pattern[i] + pattern[i + 1];
        }
        period_ = at;
        slices_ = slices && valid();
        if (slices_) {
            along_ = phase;
            first_ = std::floor(phase);
            return;
        }
        phase_ = std::fmod(phase, period_);
        if (phase_ < 0.0)
            phase_ += period_;
    }

    bool valid() const { return period_ > 0.0 && std::isfinite(period_) && !starts_.empty(); }

    double start(long long n) const
    {
        if (slices_)
            return first_ + double(n) - along_;
        const auto [j, e] = split(n);
        return double(j) * period_ + starts_[e] - phase_;
    }
    double end(long long n) const
    {
        if (slices_) {
            const double k = first_ + double(n);
            return k - along_ + (inked(k) ? 1.0 : -1.0);
        }
        const auto [j, e] = split(n);
        return double(j) * period_ + starts_[e] - phase_ + lengths_[e];
    }

    // The last dash starting at or before s.
    long long at(double s) const
    {
        if (slices_)
            return static_cast<long long>(std::floor(along_ + s) - first_);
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

    // The pattern's ink from its start up to x pixels along it, rounded
    // to whole pixels. The same x gives the same count each time it is
    // asked, so that the counts of the slices add up along the stroke,
    // however the periods before x round.
    double inkRounded(double x) const
    {
        const double j = std::floor(x / period_);
        const double r = std::clamp(x - j * period_, 0.0, period_);
        const auto e =
            std::size_t(std::upper_bound(starts_.begin(), starts_.end(), r) - starts_.begin() - 1);
        const double ink = j * ink_ + inkBefore_[e] + std::min(r - starts_[e], lengths_[e]);
        return std::floor(ink + 0.5);
    }
    // Whether slice k (from k to k + 1 along the stroke) is inked.
    bool inked(double k) const { return inkRounded(k + 1.0) > inkRounded(k); }

    std::vector<double> starts_, lengths_, inkBefore_;
    double period_ = 0.0, phase_ = 0.0, ink_ = 0.0;
    // Slices: where the run starts along the stroke, and the slice it
    // starts in.
    bool slices_ = false;
    double along_ = 0.0, first_ = 0.0;
};

// Whether the stroke of a pen whose ends are flat (or not) lays pattern
// (in pixels) in slices (DashRuler): flat ends and a dash or gap shorter
// than a pixel, which as it stands would ink a pixel or none by where it
// falls among the pixels' centres (or, many to the pixel, cost the number
// of the pattern's periods).
bool laidInSlices(const QList<qreal>& pattern, bool flat);

// The pattern a wide pen's stroke is dashed with: pattern (in pixels), or
// none (the stroke solid) where the pen's caps (round or square, reaching
// half the pen's width of at least a pixel beyond each dash) close every
// gap of a pattern whose period is under a pixel.
QList<qreal> dashesLaid(QList<qreal> pattern, bool flat);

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
