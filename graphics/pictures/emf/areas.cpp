// The areas the records draw and clip within: the surface's own clip, the
// part of it that can change, the area clips and regions are worked out
// over, and unions of rectangles, straight or turned, within an area.
#include "graphics/pictures/emf/player.h"

#include "platform/fw/fw_cut.h"
#include "platform/fw/fw_polyfill.h"
#include "platform/fw/fw_work.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>
#include <map>
#include <vector>

namespace emf {

// The surface's own clip: the metafile's clip never reaches beyond it.
QRegion Player::surface() const
{
    if (outerClip_.region)
        return *outerClip_.region;
    return QRegion(outerClip_.rect.value_or(QRect(QPoint(0, 0), dc_.size())));
}

// The part of the surface that can change: inside its clip.
QRect Player::visibleArea() const
{
    const QRect all(QPoint(0, 0), dc_.size());
    return dc_.clipRect() ? all & *dc_.clipRect() : all;
}

QRect Player::workArea() const
{
    const QRect s = surface().boundingRect();
    return s.adjusted(-s.width(), -s.height(), s.width(), s.height());
}

namespace {

// The pixels of area that a ring of corners (device pixels) may cover: the
// box of the part of the ring within area (cut to its sides edge by edge),
// a pixel or two either way for the rounding of the walk, within area.
// Empty where none of the ring lies within area, so that a figure that
// only crosses the rows of the area beside it walks none of them.
QRect ringReach(std::span<const QPointF> ring, const QRect& area)
{
    const QPolygonF kept = fw::cutRing(QPolygonF(ring.begin(), ring.end()), QRectF(area));
    if (kept.isEmpty())
        return {};
    const QRectF b = kept.boundingRect();
    const QRect box(QPoint(int(std::floor(b.left())) - 2, int(std::floor(b.top())) - 2),
                    QPoint(int(std::ceil(b.right())) + 2, int(std::ceil(b.bottom())) + 2));
    return box & area;
}

} // namespace

Player::TurnedRing Player::turnedRing(const U_RECTL& r) const
{
    // Every ring runs the same way round, so that by winding they make the
    // union however they overlap.
    const double l = std::min(r.left, r.right), rr = std::max(r.left, r.right);
    const double t = std::min(r.top, r.bottom), b = std::max(r.top, r.bottom);
    TurnedRing ring{{map(l, t), map(rr, t), map(rr, b), map(l, b)}, {}};
    for (int i = 0; i < 4; ++i)
        ring.device[i] = dc_.toDevice(ring.corners[i].x(), ring.corners[i].y());
    return ring;
}

std::optional<QRegion> Player::turnedRects(const std::vector<U_RECTL>& rects,
                                           const QRect& area) const
{
    // The rows each rectangle's edges cross within the area: the work of
    // the fill, held to a few hundred milliseconds at most.
    constexpr std::int64_t kMostRows = std::int64_t{1} << 22;
    std::int64_t rows = 0;
    std::vector<QPoint> points;
    std::vector<int> counts;
    QRect walked;
    for (const U_RECTL& r : rects) {
        const TurnedRing ring = turnedRing(r);
        // Only the rows where the rectangle lies within the area are
        // walked: one reaching far beside it costs nothing there.
        const QRect within = ringReach(ring.device, area);
        if (within.isEmpty())
            continue;
        rows += within.height();
        if (rows > kMostRows)
            return std::nullopt;
        walked |= within;
        for (const QPoint& c : ring.corners)
            points.push_back(dc_.toDevice(c.x(), c.y()));
        counts.push_back(4);
    }
    if (counts.empty())
        return QRegion();
    // Held to the rings' outline there, as a clip path of whole points is:
    // a rectangle turned into a sliver walks its rows whatever it holds.
    return wholePointRegion(walked, std::move(points), std::move(counts), true);
}

void Player::fillTurnedRects(const std::vector<U_RECTL>& rects, const fw::Brush& brush)
{
    std::vector<QPoint> points;
    std::vector<int> counts;
    for (const U_RECTL& r : rects) {
        const TurnedRing ring = turnedRing(r);
        fw::drawingWork += 4;
        if (ringReach(ring.device, visibleArea()).isEmpty())
            continue;
        points.insert(points.end(), ring.corners.begin(), ring.corners.end());
        counts.push_back(4);
    }
    if (counts.empty())
        return;
    const fw::Pen pen = dc_.selectPen({fw::PS_NULL, 1, 0});
    const fw::Brush was = dc_.selectBrush(brush);
    const int rop = dc_.setROP2(fw::R2_COPYPEN);
    const int mode = dc_.setPolyFillMode(fw::WINDING);
    dc_.polyPolygon(points, counts);
    dc_.setPolyFillMode(mode);
    dc_.setROP2(rop);
    dc_.selectBrush(was);
    dc_.selectPen(pen);
}

QPolygonF Player::turnedCorners(const U_RECTL& r) const
{
    QPolygonF corners;
    for (const QPointF& c : {devicePoint(r.left, r.top), devicePoint(r.right, r.top),
                             devicePoint(r.right, r.bottom), devicePoint(r.left, r.bottom)})
        corners.emplace_back(held(c.x()), held(c.y()));
    return corners;
}

std::optional<QRegion> Player::turnedClip(const U_RECTL& r, std::optional<QRect> within) const
{
    const QRect area = workArea();
    const QPolygonF corners = turnedCorners(r);
    // Worked out over the rows the rectangle covers within the area (and,
    // given within, there alone).
    const QRect reach = ringReach(corners, area);
    const QRect rows = within ? reach & *within : reach;
    if (!reach.isEmpty()) {
        if (rows.isEmpty())
            return QRegion();
        if (auto region = fineRegion(reach, {corners.begin(), corners.end()}, {4}, false, rows))
            return region;
    }
    return turnedRects({r}, within ? area & *within : area);
}

namespace {

// How many times a table of count entries is halved: the steps of a search
// in it, or of a sort of it for each entry.
long long halvings(std::size_t count)
{
    return std::bit_width(count) + 1;
}

// The covering counts over the columns between the rectangles' edges (the
// pieces between two of them in order), each piece's count the rectangles
// over it. A node of the tree holds what was added over all its pieces at
// once and the least and most count beneath it.
class Covering {
public:
    explicit Covering(int pieces)
        : pieces_(pieces), added_(4 * std::size_t(pieces)), least_(added_.size()),
          most_(added_.size())
    {
        fw::drawingWork += std::ssize(added_);
    }

    // One rectangle more (step +1) or fewer (-1) over pieces [from, to):
    // the pieces it uncovers, or that were uncovered and it covers, added
    // to changed (in order, runs of neighbouring pieces joined). Only the
    // nodes where the covering changes or stops at the ends are visited:
    // the work follows the runs it changes, each for the steps down the
    // tree to it.
    void add(int from, int to, int step, std::vector<std::pair<int, int>>& changed)
    {
        add(1, 0, pieces_, from, to, step, 0, changed);
    }

private:
    void add(std::size_t node, int lo, int hi, int from, int to, int step, int above,
             std::vector<std::pair<int, int>>& changed)
    {
        if (to <= lo || hi <= from)
            return;
        ++fw::drawingWork;
        if (from <= lo && hi <= to) {
            // Covered before (a rectangle more) or after (one fewer)
            // throughout: nothing changes there. Uncovered throughout: all
            // of it changes.
            const int least = above + least_[node] + std::min(step, 0);
            const int most = above + most_[node] + std::min(step, 0);
            if (least > 0 || most == 0) {
                if (most == 0) {
                    if (!changed.empty() && changed.back().second == lo)
                        changed.back().second = hi;
                    else
                        changed.emplace_back(lo, hi);
                }
                added_[node] += step;
                least_[node] += step;
                most_[node] += step;
                return;
            }
        }
        const int mid = lo + (hi - lo) / 2;
        add(2 * node, lo, mid, from, to, step, above + added_[node], changed);
        add(2 * node + 1, mid, hi, from, to, step, above + added_[node], changed);
        least_[node] = added_[node] + std::min(least_[2 * node], least_[2 * node + 1]);
        most_[node] = added_[node] + std::max(most_[2 * node], most_[2 * node + 1]);
    }

    int pieces_;
    std::vector<int> added_, least_, most_;
};

} // namespace

// A file may list a region's rectangles in any order and overlapping, which
// the region's own operations do not take; and a few thousand crossing
// strips make millions of rectangles. Their union is worked out instead as
// bands: the rectangles sorted by their top and bottom rows, and at each
// row where some start or end only the columns they change looked at. The
// columns covered are kept as runs; a rectangle that starts over covered
// columns, or ends over columns others still cover, changes no run. A band
// lasts while its runs stay as they are, and ends (its rectangles made) when
// one changes: the work follows the rectangles given and those made, not
// the area's width.
QRegion unionWithin(const std::vector<QRect>& rects, const QRect& area)
{
    if (area.isEmpty())
        return {};
    struct Edge {
        int row, left, right, step; // step +1: the rectangle starts; -1: ends
    };
    std::vector<Edge> edges;
    std::vector<int> columns; // the rectangles' left and right edges, in order
    for (const QRect& r : rects) {
        const QRect cut = r.isValid() ? r & area : QRect();
        if (cut.isEmpty())
            continue;
        const int l = cut.left() - area.left(), rr = l + cut.width();
        edges.push_back({cut.top(), l, rr, 1});
        edges.push_back({cut.top() + cut.height(), l, rr, -1});
        columns.push_back(l);
        columns.push_back(rr);
    }
    // Those starting on a row taken before those ending on it: a column
    // covered above and below stays covered in between.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) {
        return a.row != b.row ? a.row < b.row : a.step > b.step;
    });
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    fw::drawingWork += std::ssize(rects) + 2 * std::ssize(edges) * halvings(edges.size());
    if (edges.empty())
        return {};
    const auto piece = [&](int column) {
        return int(std::lower_bound(columns.begin(), columns.end(), column) - columns.begin());
    };
    Covering covering(int(columns.size()) - 1);
    std::map<int, int> runs; // the columns covered now: from -> to (exclusive)
    std::vector<std::pair<int, int>> changed;
    std::vector<QRect> rectsOut;
    std::vector<std::pair<int, int>> band; // the runs of the band going on
    int bandTop = 0;
    for (std::size_t i = 0; i < edges.size();) {
        const int row = edges[i].row;
        bool changes = false;
        for (; i < edges.size() && edges[i].row == row; ++i) {
            const Edge& e = edges[i];
            changed.clear();
            covering.add(piece(e.left), piece(e.right), e.step, changed);
            fw::drawingWork +=
                2 * halvings(columns.size()) + std::ssize(changed) * 3 * halvings(runs.size());
            for (const auto& [p, q] : changed) {
                const int from = columns[std::size_t(p)], to = columns[std::size_t(q)];
                changes = true;
                if (e.step > 0) {
                    // Newly covered: joined to the runs it meets.
                    int l = from, r = to;
                    auto after = runs.lower_bound(from);
                    if (after != runs.begin() && std::prev(after)->second == from) {
                        l = std::prev(after)->first;
                        runs.erase(std::prev(after));
                    }
                    if (after != runs.end() && after->first == to) {
                        r = after->second;
                        runs.erase(after);
                    }
                    runs.emplace(l, r);
                } else {
                    // Uncovered: cut out of the run that held it.
                    const auto within = std::prev(runs.upper_bound(from));
                    const auto [l, r] = *within;
                    runs.erase(within);
                    if (l < from)
                        runs.emplace(l, from);
                    if (to < r)
                        runs.emplace(to, r);
                }
            }
        }
        if (!changes)
            continue;
        // The band above ends here and another starts with the runs as they
        // now are: each costs the rectangles it makes.
        for (const auto& [from, to] : band)
            rectsOut.emplace_back(area.left() + from, bandTop, to - from, row - bandTop);
        band.assign(runs.begin(), runs.end());
        bandTop = row;
        fw::drawingWork += std::ssize(band) + 1;
    }
    fw::drawingWork += std::ssize(rectsOut);
    QRegion region;
    region.setRects(rectsOut.data(), static_cast<int>(rectsOut.size()));
    return region;
}

} // namespace emf
