#include "platform/fw/fw_dashpieces.h"

#include "platform/fw/fw_shortcuts.h"
#include "platform/fw/fw_work.h"

#include <QLineF>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <new>
#include <numbers>
#include <utility>
#include <vector>

namespace fw {

namespace {

QPointF normalOf(QPointF u)
{
    return {-u.y(), u.x()};
}

// A cubic Bezier segment by its four points.
struct Cubic {
    QPointF p1, p2, p3, p4;

    // The halves at t = 1/2.
    std::pair<Cubic, Cubic> split() const
    {
        const QPointF a = (p1 + p2) / 2.0, b = (p2 + p3) / 2.0, c = (p3 + p4) / 2.0;
        const QPointF ab = (a + b) / 2.0, bc = (b + c) / 2.0, m = (ab + bc) / 2.0;
        return {{p1, a, ab, m}, {m, bc, c, p4}};
    }
};

// How far a flattened Bezier's control points may lie off its chord, in
// pixels, as the painter flattens the curves of the strokes it fills: for
// every width, so that the small round ends of thin pens ink the painter's
// pixels too (twice as coarse, a pen 3 wide lost 2 % of its ink).
constexpr double kFlatness = 0.25;

// Whether the box from (x0, y0) to (x1, y1) and near (of positive width and
// height) overlap, as QRectF::intersects() takes it: a box of no width or
// no height overlaps nothing, nor do boxes that only touch.
inline bool meets(double x0, double y0, double x1, double y1, const QRectF& near)
{
    const double right = x0 + (x1 - x0), bottom = y0 + (y1 - y0);
    if (x0 == right || y0 == bottom)
        return false;
    const double left2 = near.left(), right2 = left2 + near.width();
    const double top2 = near.top(), bottom2 = top2 + near.height();
    return !(left2 == right2 || top2 == bottom2 || x0 >= right2 || left2 >= right ||
             y0 >= bottom2 || top2 >= bottom);
}

// Hands the end points of the chords a Bezier segment is flattened to, in
// order, to push(), halving it until its control points lie within
// flatness of its chord (nine times at most, as the painter does), or until
// it lies wholly outside near, where one chord serves (what it leaves out
// lies outside near as well).
template <class Push>
void flatten(const Cubic& curve, double flatness, const QRectF& near, Push&& push)
{
    // The halvings waiting, each written before it is read (left
    // unwritten, not cleared, as each flattening of a cap's arc begins).
    alignas(Cubic) unsigned char room[10 * sizeof(Cubic)];
    Cubic* const stack = reinterpret_cast<Cubic*>(room);
    int levels[10];
    new (&stack[0]) Cubic(curve);
    levels[0] = 9;
    int top = 0;
    while (top >= 0) {
        Cubic& b = stack[top];
        const double dx = b.p4.x() - b.p1.x(), dy = b.p4.y() - b.p1.y();
        double l = std::abs(dx) + std::abs(dy), d;
        if (l > 1.0) {
            d = std::abs(dx * (b.p1.y() - b.p2.y()) - dy * (b.p1.x() - b.p2.x())) +
                std::abs(dx * (b.p1.y() - b.p3.y()) - dy * (b.p1.x() - b.p3.x()));
        } else {
            d = std::abs(b.p1.x() - b.p2.x()) + std::abs(b.p1.y() - b.p2.y()) +
                std::abs(b.p1.x() - b.p3.x()) + std::abs(b.p1.y() - b.p3.y());
            l = 1.0;
        }
        // Whether its control points' box lies beyond near: asked only of
        // a halving that is not flat enough yet.
        const auto far = [&b, &near] {
            const double x0 = std::min(std::min(b.p1.x(), b.p2.x()), std::min(b.p3.x(), b.p4.x()));
            const double x1 = std::max(std::max(b.p1.x(), b.p2.x()), std::max(b.p3.x(), b.p4.x()));
            const double y0 = std::min(std::min(b.p1.y(), b.p2.y()), std::min(b.p3.y(), b.p4.y()));
            const double y1 = std::max(std::max(b.p1.y(), b.p2.y()), std::max(b.p3.y(), b.p4.y()));
            return !meets(x0, y0, x1, y1, near);
        };
        if (d < flatness * l || levels[top] == 0 || far()) {
            push(b.p4);
            --top;
        } else {
            const auto [first, second] = b.split();
            new (&stack[top]) Cubic(second);
            new (&stack[top + 1]) Cubic(first);
            levels[top + 1] = --levels[top];
            ++top;
        }
    }
}

// The values of a function for the last few arguments it was asked for.
template <std::size_t kKept>
class Remembered {
public:
    template <class F>
    double of(double x, F&& f)
    {
        for (std::size_t i = 0; i < used_; ++i)
            if (x == args_[i])
                return values_[i];
        const double value = f(x);
        args_[next_] = x, values_[next_] = value;
        next_ = (next_ + 1) % kKept;
        used_ = std::min(used_ + 1, kKept);
        return value;
    }

private:
    double args_[kKept] = {}, values_[kKept] = {};
    std::size_t used_ = 0, next_ = 0;
};

// The sines, cosines and tangents of the few turns the caps take, all
// alike, kept from cap to cap. Not inlined, as lastCaps() below.
struct CapTurns {
    Remembered<2> cosines, sines, tangents;
};

[[gnu::noinline]] CapTurns& capTurns()
{
    thread_local CapTurns turns;
    return turns;
}

// How an arc is cut into Bezier segments: into equal parts of a quarter
// turn at most (a cap: two quarters from one band edge to the other), or at
// the axis directions (a join: whole quadrants of the circle round its
// centre, and the parts of the quadrants it starts and ends in), as the
// painter builds its strokes' round shapes.
enum class ArcCuts { Even, Quadrants };

// The points of the arc round the origin of radius r from direction a (a
// unit vector) turning by angle (radians; positive turns from x toward y),
// both ends included, handed to push(): the arc as Bezier segments of a
// quarter turn at most, cut as cuts says, flattened within near (around the
// origin too). Worked out round the origin, so that the same arc flattens
// to the same chords wherever its centre lies.
template <class Push>
void flattenArc(double r, QPointF a, double angle, ArcCuts cuts, const QRectF& near, Push&& push)
{
    constexpr double kQuarter = std::numbers::pi / 2.0;
    // The turns from a at which one segment ends and the next begins.
    std::array<double, 8> at{};
    int count = 0;
    if (cuts == ArcCuts::Quadrants) {
        // The axis directions strictly between the arc's ends.
        const double from = std::atan2(a.y(), a.x()) / kQuarter;
        const double step = angle > 0.0 ? 1.0 : -1.0;
        double axis = angle > 0.0 ? std::floor(from + 1e-9) + 1.0 : std::ceil(from - 1e-9) - 1.0;
        for (; count < 6; axis += step) {
            const double turn = (axis - from) * kQuarter;
            if (std::abs(turn) >= std::abs(angle) - 1e-9)
                break;
            at[std::size_t(count++)] = turn;
        }
    } else {
        const int parts = std::max(1, int(std::ceil(std::abs(angle) / kQuarter - 1e-9)));
        for (int i = 1; i < parts && count < 6; ++i)
            at[std::size_t(count++)] = angle * i / parts;
    }
    at[std::size_t(count++)] = angle;
    const QPointF b = normalOf(a);
    // The turns of a cap kept from cap to cap (a join's turns are its own).
    const bool cap = cuts == ArcCuts::Even;
    CapTurns* const turns = cap ? &capTurns() : nullptr;
    const auto cosine = [&](double t) {
        return cap ? turns->cosines.of(t, [](double v) { return std::cos(v); }) : std::cos(t);
    };
    const auto sine = [&](double t) {
        return cap ? turns->sines.of(t, [](double v) { return std::sin(v); }) : std::sin(t);
    };
    const auto tangent = [&](double t) {
        return cap ? turns->tangents.of(t, [](double v) { return std::tan(v); }) : std::tan(t);
    };
    const auto unit = [&](double t) { return cosine(t) * a + sine(t) * b; };
    push(r * a);
    double prev = 0.0, lastTurn = 0.0, k = 0.0;
    // Each segment starts where the one before ended (the first at a).
    QPointF u0 = a;
    for (int i = 0; i < count; ++i) {
        const double next = at[std::size_t(i)];
        // The control points lie k radii along the tangents at the ends
        // (alike for the even parts of a cap).
        if (i == 0 || next - prev != lastTurn)
            lastTurn = next - prev, k = 4.0 / 3.0 * tangent(lastTurn / 4.0);
        const QPointF u1 = unit(next);
        const Cubic curve{r * u0, r * (u0 + k * normalOf(u0)), r * (u1 - k * normalOf(u1)), r * u1};
        flatten(curve, kFlatness, near, push);
        prev = next;
        u0 = u1;
    }
}

// Arcs flattened before whose chords were cut nowhere: the points of each
// round the origin. Pens draw many caps and joins alike (all the dashes of
// a segment share their two caps, a curve repeated along a figure turns
// the same ways again and again), so the sines, tangents and halvings are
// worked out once for all of them.
class ArcCache {
public:
    // How many points an arc kept here holds at most: a thin or middling
    // pen's, whose chords cost about as much as the pixels they enclose.
    static constexpr std::size_t kMostPoints = 64;

    // The points round the origin of an arc flattened with nothing beyond
    // near, each to be taken times sign: no points when they are too many
    // to keep (an arc found so is remembered as such).
    struct Points {
        std::span<const QPointF> points;
        double sign = 1.0;
    };

    // The arc of radius r from direction a turning by angle. Evenly cut
    // arcs from opposite directions (the caps at the two ends of a dash)
    // are each other's points turned half round, to the last bit: every
    // step of their flattening (the sines, the halvings, the chord test)
    // takes a point and its opposite alike, as negating is exact.
    Points points(double r, QPointF a, double angle, ArcCuts cuts)
    {
        // The arc asked for last, as the caps of a segment's dashes are.
        if (last_ && last_->used && last_->r == r && last_->angle == angle && last_->cuts == cuts) {
            if (const Points found = match(*last_, a); found.sign != 0.0)
                return found;
        }
        // Each arc has one slot, by its radius, turn and direction (for an
        // evenly cut one, the direction or its opposite, whichever points
        // right, or down).
        const bool even = cuts == ArcCuts::Even;
        const bool flip = even && (a.x() < 0.0 || (a.x() == 0.0 && a.y() < 0.0));
        // Adding zero makes a negative zero positive, as == takes them.
        const double hx = (flip ? -a.x() : a.x()) + 0.0, hy = (flip ? -a.y() : a.y()) + 0.0;
        std::uint64_t hash = std::uint64_t(cuts) + 1;
        for (const double v : {r, hx, hy, angle + 0.0})
            hash = (hash ^ std::bit_cast<std::uint64_t>(v)) * 0x100000001B3ull;
        if (slots_.empty())
            slots_.resize(kSlots);
        Entry& e = slots_[std::size_t((hash * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits))];
        last_ = &e;
        if (e.used && e.r == r && e.angle == angle && e.cuts == cuts) {
            if (const Points found = match(e, a); found.sign != 0.0)
                return found;
        }
        // Nothing lies beyond a plane that holds every point.
        constexpr double kAll = 1e300;
        const QRectF everywhere(-kAll, -kAll, 2.0 * kAll, 2.0 * kAll);
        std::size_t count = 0;
        flattenArc(r, a, angle, cuts, everywhere, [&](QPointF p) {
            if (count < kMostPoints)
                e.points[count] = p;
            ++count;
        });
        e.used = true;
        e.r = r, e.ax = a.x(), e.ay = a.y(), e.angle = angle, e.cuts = cuts;
        e.count = count;
        if (count > kMostPoints)
            return {};
        return {std::span<const QPointF>(e.points, e.count)};
    }

private:
    struct Entry;

    // The points of entry e (of the radius, turn and cuts asked for) for
    // direction a: sign 0 when e holds another direction.
    static Points match(const Entry& e, QPointF a)
    {
        const bool same = e.ax == a.x() && e.ay == a.y();
        if (!same && !(e.cuts == ArcCuts::Even && e.ax == -a.x() && e.ay == -a.y()))
            return {{}, 0.0};
        if (e.count > kMostPoints)
            return {};
        return {std::span<const QPointF>(e.points, e.count), same ? 1.0 : -1.0};
    }

    static constexpr int kSlotBits = 8;
    static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
    struct Entry {
        bool used = false;
        double r = 0.0, ax = 0.0, ay = 0.0, angle = 0.0;
        ArcCuts cuts = ArcCuts::Even;
        std::size_t count = 0;
        QPointF points[kMostPoints];
    };
    std::vector<Entry> slots_;
    const Entry* last_ = nullptr;
};

// How far the control points of an arc's Bezier segments, and so all their
// halvings, lie from its centre at most, in radii: a quarter turn's lie
// sqrt(1 + k^2) (k = 4/3 tan(pi/8)), about 1.143, radii out.
constexpr double kArcBoxReach = 1.25;

// The arcs a thread flattened before.
ArcCache& arcCache()
{
    thread_local ArcCache cache;
    return cache;
}

// Arcs of up to this radius flatten to a few dozen points at most, about
// as cheaply as they flatten cut to an area.
constexpr double kSmallArc = 32.0;

// Whether the arc of radius r round c may be taken whole, its chords cut
// nowhere, so that those of any arc of the same shape serve, moved: it lies
// wholly inside near, or it is small. A small arc cut to near fills the
// same pixels there as the whole one: the halvings cut short are those
// lying wholly beyond near, whose chords stay inside their control points'
// box, beyond near too.
bool wholeArc(QPointF c, double r, const QRectF& near)
{
    if (r <= kSmallArc)
        return true;
    const QRectF local = near.translated(-c);
    const double reach = kArcBoxReach * r;
    return local.left() < -reach && local.right() > reach && local.top() < -reach &&
           local.bottom() > reach;
}

// The points of the arc round c of radius r from direction a (a unit
// vector) turning by angle (radians; positive turns from x toward y), both
// ends included, appended to out: the arc as Bezier segments of a quarter
// turn at most, cut as cuts says, flattened.
void appendArc(std::vector<QPointF>& out, QPointF c, double r, QPointF a, double angle,
               ArcCuts cuts, const QRectF& near)
{
    if (wholeArc(c, r, near)) {
        const auto [points, sign] = arcCache().points(r, a, angle, cuts);
        if (!points.empty()) {
            if (sign > 0.0)
                for (const QPointF& p : points)
                    out.push_back(c + p);
            else
                for (const QPointF& p : points)
                    out.push_back(c - p);
            return;
        }
    }
    flattenArc(r, a, angle, cuts, near.translated(-c), [&](QPointF p) { out.push_back(c + p); });
}

// The two caps of the dashes of a segment round the origin, the first's
// points and the second's, to be moved to the dash's ends (no points: too
// many to keep), by the half width and direction of the segment.
struct CapPair {
    double half = -1.0;
    QPointF along;
    std::size_t count = 0;
    QPointF first[ArcCache::kMostPoints], second[ArcCache::kMostPoints];
    // The points of a dash's piece, the caps moved to its ends.
    QPointF capsule[2 * ArcCache::kMostPoints];
};

// The caps a thread's last dash took. Not inlined: its caller takes the
// storage by the one address returned, its loops kept clear of the
// thread's storage model (which would reload the address for each point,
// and put the values at hand out to memory round it).
[[gnu::noinline]] CapPair& lastCaps()
{
    thread_local CapPair caps;
    return caps;
}

// Whether the step from a to b is long enough to keep: at least
// kShortestStep long (its length is at least its larger side).
inline bool longStep(QPointF a, QPointF b)
{
    const QPointF d = b - a;
    return std::max(std::abs(d.x()), std::abs(d.y())) >= kShortestStep ||
           QLineF(a, b).length() >= kShortestStep;
}

// The points strokePieces() works in, a thread's own. Not inlined, as
// lastCaps().
struct PieceStorage {
    std::vector<QPointF> kept, shape;
};

[[gnu::noinline]] PieceStorage& pieceStorage()
{
    thread_local PieceStorage storage;
    return storage;
}

// A word whose every bit depends on every bit of x, each flipped bit of x
// flipping about half of them: a product carries a bit only upwards, and
// the shifts bring the high bits down again.
std::uint64_t spread(std::uint64_t x)
{
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The bits of n points from p on, mixed into one word, any of whose bits
// may pick a place in a table. Each coordinate is spread before the next
// comes in: a point at a whole pixel and a half has all its low bits zero.
std::uint64_t hashOf(const QPointF* p, std::size_t n)
{
    std::uint64_t hash = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (const double v : {p[i].x(), p[i].y()})
            hash = spread(hash ^ std::bit_cast<std::uint64_t>(v));
    return hash;
}

// Whether n points from p and from q are the same to the last bit.
bool sameBits(const QPointF* p, const QPointF* q, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (std::bit_cast<std::uint64_t>(p[i].x()) != std::bit_cast<std::uint64_t>(q[i].x()) ||
            std::bit_cast<std::uint64_t>(p[i].y()) != std::bit_cast<std::uint64_t>(q[i].y()))
            return false;
    return true;
}

// The points strokePieces() strokes: pts with the steps too short to keep
// passed over (pts itself when every step is long enough, as mostly: a long
// polyline is not copied for each area it is cut to; else kept, filled with
// them), a closed polyline's last point left out when it lies on its first.
std::span<const QPointF> longSteps(std::span<const QPointF> pts, bool closed,
                                   std::vector<QPointF>& kept)
{
    std::size_t firstShort = 1;
    while (firstShort < pts.size() && longStep(pts[firstShort - 1], pts[firstShort]))
        ++firstShort;
    std::span<const QPointF> points = pts;
    if (firstShort < pts.size()) {
        kept.assign(pts.begin(), pts.begin() + std::ptrdiff_t(firstShort));
        for (const QPointF& p : pts.subspan(firstShort))
            if (longStep(kept.back(), p))
                kept.push_back(p);
        points = kept;
    }
    if (closed && points.size() > 2 && !longStep(points.back(), points.front()))
        points = points.first(points.size() - 1);
    return points;
}

// The pieces of the stroke of a polyline (its steps all long enough), each
// built in shape and handed on unless it lies wholly beyond near, where it
// fills none of the pixels. The pieces of the segments and corners that lie
// beyond near by all that a band or a join reaches are passed over without
// being worked out, so that the pieces of a long stroke far from near cost
// little.
class StrokeBuilder {
public:
    StrokeBuilder(std::span<const QPointF> points, bool closed, const PenShape& pen,
                  const QRectF& near, PieceSink piece, std::vector<QPointF>& shape);

    // The stroke of a single point: a round cap's disc, a square cap's
    // square turned along along (a unit direction), nothing for flat caps.
    void dot(QPointF along);
    // The band of each segment, an open polyline's first and last held out
    // by square caps or rounded by round ones; with repeats, those
    // repeating a band before them left out.
    void bands(const RepeatedPieces* repeats);
    // The join at each corner, on its outer side (a closed polyline's at
    // its first point too); with repeats, those repeating a join before
    // them left out.
    void joins(const RepeatedPieces* repeats);

private:
    // The directions of the segments of a polyline this short (a dash's,
    // mostly) are worked out once for their bands and the joins either side.
    static constexpr std::size_t kFewSegments = 16;

    // How many segments a polyline of count points has: a closed one of
    // three points and more as many as its points.
    static std::size_t segmentsOf(std::size_t count, bool closed)
    {
        if (count < 2)
            return 0;
        return closed && count > 2 ? count : count - 1;
    }
    // The point after point k, round the ring.
    std::size_t nextOf(std::size_t k) const { return k + 1 < count_ ? k + 1 : 0; }
    QPointF direction(std::size_t k) const;
    QPointF unit(std::size_t k) const { return segments_ <= kFewSegments ? few_[k] : direction(k); }
    bool beyond(double x0, double y0, double x1, double y1) const
    {
        return x1 < left_ || x0 > right_ || y1 < top_ || y0 > bottom_;
    }
    // Whether all within reach of the box of a and b lies beyond near
    // (above or below it asked first, as most of a long stroke lies from a
    // band of rows).
    bool beyondBy(QPointF a, QPointF b, double reach) const
    {
        return std::max(a.y(), b.y()) + reach < top_ || std::min(a.y(), b.y()) - reach > bottom_ ||
               std::max(a.x(), b.x()) + reach < left_ || std::min(a.x(), b.x()) - reach > right_;
    }
    void handOn();
    void band(std::size_t k);
    void join(QPointF v, QPointF u1, QPointF u2);

    std::span<const QPointF> points_;
    const PenShape& pen_;
    const QRectF& near_;
    PieceSink piece_;
    std::vector<QPointF>& shape_;
    double left_, right_, top_, bottom_;
    std::size_t count_, segments_;
    // The ends are capped: an open polyline, or a closed one of two points.
    bool capped_;
    // How far a band's pieces reach beyond its segment's ends, and a join's
    // beyond its corner, with a hair to spare for the rounding of the points
    // worked out: a cap's reach, or the pen's half width across a band; a
    // join's reach.
    double bandReach_, cornerReach_;
    QPointF few_[kFewSegments];
};

StrokeBuilder::StrokeBuilder(std::span<const QPointF> points, bool closed, const PenShape& pen,
                             const QRectF& near, PieceSink piece, std::vector<QPointF>& shape)
    : points_(points), pen_(pen), near_(near), piece_(piece), shape_(shape), left_(near.left()),
      right_(near.right()), top_(near.top()), bottom_(near.bottom()), count_(points.size()),
      segments_(segmentsOf(count_, closed)), capped_(!closed || count_ <= 2),
      bandReach_(pen.half * capReach(pen) + kHair), cornerReach_(pen.half * joinReach(pen) + kHair)
{
    if (segments_ <= kFewSegments)
        for (std::size_t k = 0; k < segments_; ++k)
            few_[k] = direction(k);
}

QPointF StrokeBuilder::direction(std::size_t k) const
{
    const QPointF a = points_[k], b = points_[nextOf(k)];
    return (b - a) / QLineF(a, b).length();
}

void StrokeBuilder::handOn()
{
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    for (const QPointF& p : shape_)
        x0 = std::min(x0, p.x()), y0 = std::min(y0, p.y()), x1 = std::max(x1, p.x()),
        y1 = std::max(y1, p.y());
    if (!beyond(x0, y0, x1, y1))
        piece_(std::span<const QPointF>(shape_));
}

void StrokeBuilder::dot(QPointF along)
{
    if (pen_.cap == Qt::FlatCap)
        return;
    const QPointF c = points_.front();
    shape_.clear();
    if (pen_.cap == Qt::RoundCap) {
        appendArc(shape_, c, pen_.half, QPointF(1.0, 0.0), 2.0 * std::numbers::pi, ArcCuts::Even,
                  near_);
        shape_.pop_back();
    } else {
        const QPointF u = pen_.half * along, n = normalOf(u);
        shape_ = {c - u - n, c + u - n, c + u + n, c - u + n};
    }
    handOn();
}

void StrokeBuilder::bands(const RepeatedPieces* repeats)
{
    for (std::size_t k = 0; k < segments_; ++k) {
        if (beyondBy(points_[k], points_[nextOf(k)], bandReach_))
            continue;
        if (repeats && repeats->band(k))
            continue;
        band(k);
    }
}

void StrokeBuilder::band(std::size_t k)
{
    const double half = pen_.half;
    QPointF a = points_[k], b = points_[nextOf(k)];
    const QPointF u = unit(k), n = half * normalOf(u);
    const bool first = k == 0, last = k + 1 == segments_;
    if (!capped_ || pen_.cap != Qt::RoundCap) {
        if (capped_ && pen_.cap == Qt::SquareCap) {
            if (first)
                a -= half * u;
            if (last)
                b += half * u;
        }
        shape_ = {a + n, b + n, b - n, a - n};
    } else {
        // Round caps are half discs on the ends of the first and last band:
        // one convex piece with the band.
        shape_.clear();
        if (first)
            appendArc(shape_, a, half, normalOf(-u), -std::numbers::pi, ArcCuts::Even, near_);
        else
            shape_.insert(shape_.end(), {a - n, a + n});
        if (last)
            appendArc(shape_, b, half, normalOf(u), -std::numbers::pi, ArcCuts::Even, near_);
        else
            shape_.insert(shape_.end(), {b + n, b - n});
    }
    handOn();
}

void StrokeBuilder::joins(const RepeatedPieces* repeats)
{
    // Each segment's direction taken on to the next join (worked out anew
    // after a corner passed over).
    QPointF before;
    std::size_t beforeOf = count_;
    for (std::size_t k = 1; k + 1 < count_; ++k) {
        const QPointF v = points_[k];
        if (beyondBy(v, v, cornerReach_))
            continue;
        if (repeats && repeats->join(k))
            continue;
        if (beforeOf != k - 1)
            before = unit(k - 1);
        const QPointF after = unit(k);
        join(v, before, after);
        before = after;
        beforeOf = k;
    }
    if (!capped_ && !beyondBy(points_.front(), points_.front(), cornerReach_))
        join(points_.front(), unit(count_ - 1), unit(0));
}

void StrokeBuilder::join(QPointF v, QPointF u1, QPointF u2)
{
    const double half = pen_.half;
    const double cross = u1.x() * u2.y() - u1.y() * u2.x();
    const double dot = u1.x() * u2.x() + u1.y() * u2.y();
    if (cross == 0.0 && dot > 0.0)
        return;
    // The outer side: away from the turn.
    const double side = cross > 0.0 ? -1.0 : 1.0;
    const QPointF n1 = side * normalOf(u1), n2 = side * normalOf(u2);
    shape_.clear();
    switch (pen_.join) {
    case Qt::RoundJoin: {
        // From the first band's outer edge round to the second's, the way
        // the stroke turns (turning back: round the far side).
        shape_.push_back(v);
        const double turn = cross == 0.0 ? -std::numbers::pi : std::atan2(cross, dot);
        appendArc(shape_, v, half, n1, turn, ArcCuts::Quadrants, near_);
        break;
    }
    case Qt::MiterJoin:
    case Qt::SvgMiterJoin: {
        // The tip lies 1 / cos(turn / 2) half widths out.
        if (dot > -1.0 && std::sqrt(2.0 / (1.0 + dot)) <= heldMiterLimit(pen_.miterLimit)) {
            const QPointF tip = v + half * (n1 + n2) / (1.0 + dot);
            shape_ = {v, v + half * n1, tip, v + half * n2};
            break;
        }
        [[fallthrough]];
    }
    default:
        if (cross == 0.0)
            return;
        shape_ = {v, v + half * n1, v + half * n2};
        break;
    }
    handOn();
}

} // namespace

RepeatedPieces::RepeatedPieces(std::span<const QPointF> pts) : pts_(pts)
{
    const std::size_t count = pts.size();
    // Indices are kept in 32 bits.
    if (count < 4 || count >= std::size_t{1} << 31 || !takes(Shortcut::RepeatedPieces))
        return;
    flags_.assign(count, 0);
    // An open table of the first index of each run of n points, by their
    // bits; twice as many places as entries at least.
    std::size_t places = 16;
    while (places < 2 * count)
        places *= 2;
    std::vector<std::uint32_t> table(places);
    // The places looked at, counted as drawing work: a few an entry, the
    // points' bits spread over the whole key.
    long long probes = 0;
    // Marks with flag each k from first to last whose n points from
    // k - back on stand earlier in that range too.
    const auto find = [&](std::size_t first, std::size_t last, std::size_t back, std::size_t n,
                          std::uint8_t flag) {
        std::fill(table.begin(), table.end(), 0u);
        for (std::size_t k = first; k <= last; ++k) {
            const QPointF* const at = pts.data() + (k - back);
            for (std::size_t slot = std::size_t(hashOf(at, n)) & (places - 1);;
                 slot = (slot + 1) & (places - 1)) {
                ++probes;
                if (table[slot] == 0) {
                    table[slot] = std::uint32_t(k - back + 1);
                    break;
                }
                if (sameBits(pts.data() + (table[slot] - 1), at, n)) {
                    flags_[k] |= flag;
                    break;
                }
            }
        }
    };
    // The segments but the first and the last, by their two points; the
    // corners, by the point before, theirs and the point after.
    find(1, count - 3, 0, 2, kBand);
    find(1, count - 2, 1, 3, kJoin);
    drawingWork += probes;
}

void strokePieces(std::span<const QPointF> pts, bool closed, const PenShape& pen, QPointF along,
                  const QRectF& near, PieceSink piece, const RepeatedPieces* repeats)
{
    PieceStorage& storage = pieceStorage();
    const std::span<const QPointF> points = longSteps(pts, closed, storage.kept);
    // The repeats are those of these very points.
    if (repeats &&
        (repeats->points().data() != points.data() || repeats->points().size() != points.size()))
        repeats = nullptr;
    StrokeBuilder stroke(points, closed, pen, near, piece, storage.shape);
    if (points.size() < 2) {
        if (!points.empty())
            stroke.dot(along);
        return;
    }
    stroke.bands(repeats);
    stroke.joins(repeats);
}

void strokeDash(QPointF a, QPointF b, QPointF along, const PenShape& pen, const QRectF& near,
                PieceSink piece)
{
    // A step this long is kept: its length is at least its larger side.
    const QPointF d = b - a;
    if (std::max(std::abs(d.x()), std::abs(d.y())) < kShortestStep &&
        QLineF(a, b).length() < kShortestStep) {
        const QPointF dot[] = {a, b};
        strokePieces(dot, false, pen, along, near, piece);
        return;
    }
    const double half = pen.half;
    const QPointF n = half * normalOf(along);
    switch (pen.cap) {
    case Qt::RoundCap: {
        // Both caps whole, as mostly: one arc and its opposite, looked up
        // once for all the dashes of a segment.
        if (wholeArc(a, half, near) && wholeArc(b, half, near)) {
            CapPair& caps = lastCaps();
            if (!(caps.half == half && caps.along.x() == along.x() &&
                  caps.along.y() == along.y())) {
                const auto [points, sign] =
                    arcCache().points(half, normalOf(-along), -std::numbers::pi, ArcCuts::Even);
                caps.half = half, caps.along = along;
                caps.count = points.size();
                // As appendArc() moves them: the second cap's points are
                // the first's turned half round (b - p is b + (-p), to the
                // last bit).
                for (std::size_t i = 0; i < caps.count; ++i) {
                    caps.first[i] = sign * points[i];
                    caps.second[i] = -sign * points[i];
                }
            }
            if (caps.count > 0) {
                QPointF* const capsule = caps.capsule;
                const std::size_t count = caps.count;
                for (std::size_t i = 0; i < count; ++i)
                    capsule[i] = a + caps.first[i];
                for (std::size_t i = 0; i < count; ++i)
                    capsule[count + i] = b + caps.second[i];
                piece(std::span<const QPointF>(capsule, 2 * count));
                return;
            }
        }
        thread_local std::vector<QPointF> shape;
        shape.clear();
        appendArc(shape, a, half, normalOf(-along), -std::numbers::pi, ArcCuts::Even, near);
        appendArc(shape, b, half, normalOf(along), -std::numbers::pi, ArcCuts::Even, near);
        piece(shape);
        return;
    }
    case Qt::SquareCap: {
        a -= half * along;
        b += half * along;
        break;
    }
    default: break;
    }
    const QPointF band[] = {a + n, b + n, b - n, a - n};
    piece(band);
}

std::array<QPointF, kSegmentRingPoints> segmentRing(QPointF a, QPointF b, QPointF along,
                                                    double reach)
{
    // Half of the 16-gon, by the direction along the segment (x) and across
    // it (y), from one side round the end to the other; the corners lie
    // half a step of turn off the sides, so that the edge between the
    // halves' last and first corners runs beside the segment at reach.
    constexpr std::size_t kHalf = kSegmentRingPoints / 2;
    static const std::array<QPointF, kHalf> round = [] {
        std::array<QPointF, kHalf> corners;
        const double step = std::numbers::pi / double(kHalf);
        const double out = 1.0 / std::cos(step / 2.0);
        for (std::size_t j = 0; j < kHalf; ++j) {
            const double angle = -std::numbers::pi / 2.0 + (double(j) + 0.5) * step;
            corners[j] = QPointF(out * std::cos(angle), out * std::sin(angle));
        }
        return corners;
    }();
    const QPointF across(-along.y(), along.x());
    std::array<QPointF, kSegmentRingPoints> ring;
    for (std::size_t j = 0; j < kHalf; ++j) {
        const QPointF d = reach * (round[j].x() * along + round[j].y() * across);
        ring[j] = b + d;
        ring[j + kHalf] = a - d;
    }
    return ring;
}

QRectF dashBox(QPointF a, QPointF b, QPointF along, const PenShape& pen)
{
    double rx = kArcBulge * pen.half + kHair, ry = rx;
    if (pen.cap != Qt::RoundCap) {
        if (pen.cap == Qt::SquareCap)
            a -= pen.half * along, b += pen.half * along;
        rx = pen.half * std::abs(along.y()) + kHair;
        ry = pen.half * std::abs(along.x()) + kHair;
    }
    return QRectF(QPointF(std::min(a.x(), b.x()) - rx, std::min(a.y(), b.y()) - ry),
                  QPointF(std::max(a.x(), b.x()) + rx, std::max(a.y(), b.y()) + ry));
}

QRectF cornerBox(std::span<const QPointF> points, const PenShape& pen)
{
    const double reach = pen.half * std::max(capReach(pen), joinReach(pen)) + kHair;
    double x0 = points[0].x(), x1 = x0, y0 = points[0].y(), y1 = y0;
    for (const QPointF& v : points)
        x0 = std::min(x0, v.x()), x1 = std::max(x1, v.x()), y0 = std::min(y0, v.y()),
        y1 = std::max(y1, v.y());
    return QRectF(QPointF(x0 - reach, y0 - reach), QPointF(x1 + reach, y1 + reach));
}

void flattenCurves(std::span<const QPointF> points, const QRectF& near, std::vector<QPointF>& out)
{
    if (points.empty())
        return;
    out.push_back(points[0]);
    for (std::size_t i = 1; i + 2 < points.size(); i += 3)
        flatten(Cubic{points[i - 1], points[i], points[i + 1], points[i + 2]}, kFlatness, near,
                [&out](QPointF p) { out.push_back(p); });
}

} // namespace fw
