#include "platform/fw/fw_polyfill.h"
#include "platform/fw/fw_dc.h"
#include "platform/fw/fw_maskmix.h"
#include "platform/fw/fw_work.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <utility>
#include <vector>

namespace fw {

namespace {

// One edge while the rows it crosses are walked.
struct Edge {
    std::int64_t x;    // crossing in the current row, 16.16 fixed point
    std::int64_t step; // change of x from row to row
    int top, bottom;   // first and last row crossed
    int winding;       // +1 running down, -1 running up
};

constexpr int kFixedShift = 16;
constexpr double kFixedOne = 65536.0;

// Whether the slope of the edge from a to b, in 16.16 fixed point, does not
// fit 32 bits. The image fill keeps to 32-bit slopes, where the painter sets
// the same pixels; the region takes any slope (at most 2^31 columns a row,
// 2^47 in fixed point).
bool steep(QPoint a, QPoint b)
{
    const std::int64_t dx = std::llabs(std::int64_t{b.x()} - a.x());
    const std::int64_t dy = std::llabs(std::int64_t{b.y()} - a.y());
    return dy != 0 && dx >= (std::int64_t{1} << (31 - kFixedShift)) * dy;
}

enum class EdgeMade { None, Made, Steep };

// The edge from a to b, cut to the rows top .. bottom: None when it crosses
// none of them, Steep when its slope does not fit 32 bits and steepOk is not
// set. The crossing in its first row is worked out from a directly, so the
// rows above top cost nothing; it stays within 2^47 in fixed point as
// e.top - a.y is at most the edge's height.
EdgeMade makeEdge(QPoint a, QPoint b, int top, int bottom, bool steepOk, Edge& e)
{
    e.winding = 1;
    if (a.y() > b.y()) {
        std::swap(a, b);
        e.winding = -1;
    }
    e.top = std::max(a.y() + 1, top);
    e.bottom = std::min(b.y(), bottom);
    if (e.top > e.bottom)
        return EdgeMade::None;
    if (!steepOk && steep(a, b))
        return EdgeMade::Steep;
    e.step = 0;
    if (b.x() != a.x()) {
        // The slope as a double first, then scaled and cut toward zero: the
        // rounding that decides the centres an edge passes exactly.
        const double slope = (double(b.x()) - a.x()) / (double(b.y()) - a.y());
        e.step = static_cast<std::int64_t>(slope * kFixedOne);
    }
    e.x = (std::int64_t(a.x()) + 1) * (std::int64_t(1) << kFixedShift) +
          e.step * (std::int64_t{e.top} - a.y());
    return EdgeMade::Made;
}

// Above this many edges in a row, rows are filled by the winding added up
// per column rather than from crossing to crossing in order, a band of
// kBandRows rows at a time.
constexpr std::size_t kSortedRowEdges = 32;
constexpr int kBandRows = 16;

// The columns a band of rows is counted over: from first to last, with one
// more place on either side for the crossings left and right of them.
struct Columns {
    int first, last;
    std::size_t places() const { return static_cast<std::size_t>(last - first + 3); }
};

// Fills the rows y .. last by the running sum of the windings of the
// crossings at or left of each column, and moves the active edges on past
// last (those that end by then leave). The active edges cross row y, or
// their first row when it lies below. No crossing lies left of columns.first
// unless it lies left of area, nor right of columns.last unless right of
// area. cover holds a zero for each place of each row of a band, and is
// left so. The runs of inside pixels go to fill(row, from, to), row by row
// and left to right.
template <class Fill>
void fillBandByCover(int y, int last, const QRect& area, Columns columns, std::vector<Edge>& active,
                     std::vector<int>& cover, int mask, Fill& fill)
{
    const std::size_t places = columns.places();
    const std::int64_t beyond = static_cast<std::int64_t>(places) - 1;
    int* const counts = cover.data();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < active.size(); ++i) {
        Edge e = active[i];
        const int until = std::min(e.bottom, last);
        int* rowCounts = counts + static_cast<std::size_t>(std::max(e.top, y) - y) * places;
        for (int r = std::max(e.top, y); r <= until; ++r, rowCounts += places) {
            const std::int64_t place = (e.x >> kFixedShift) - columns.first + 1;
            rowCounts[std::clamp<std::int64_t>(place, 0, beyond)] += e.winding;
            e.x += e.step;
        }
        if (e.bottom > last)
            active[kept++] = e;
    }
    active.resize(kept);

    for (int r = y; r <= last; ++r) {
        int* const rowCounts = counts + static_cast<std::size_t>(r - y) * places;
        // Left of the columns the sum is that of the crossings left of the
        // area; right of them it is that of all crossings, zero.
        int sum = rowCounts[0];
        rowCounts[0] = 0;
        rowCounts[beyond] = 0;
        if ((sum & mask) && area.left() < columns.first)
            fill(r, area.left(), columns.first);
        // The start of the current inside run, if one goes on (columns may
        // lie left of zero).
        bool inRun = false;
        int runFrom = 0;
        for (int c = columns.first; c <= columns.last; ++c) {
            int& count = rowCounts[c - columns.first + 1];
            sum += count;
            count = 0;
            const bool inside = (sum & mask) != 0;
            if (inside && !inRun) {
                runFrom = c;
                inRun = true;
            } else if (!inside && inRun) {
                fill(r, runFrom, c);
                inRun = false;
            }
        }
        if (inRun)
            fill(r, runFrom, columns.last + 1);
    }
}

// The scanline walk of all rings (the rule in fw_polyfill.h) over the rows
// and columns of area: the runs of inside pixels go to fill(row, from, to),
// row by row from the top and left to right within a row (a run may end
// where the next one starts). The work follows the rows of area and the
// edges, whatever their length. False when a point lies beyond reach (in
// 64 bits: the magnitude of INT_MIN does not fit an int), when the counts
// are negative or ask for more points than given, or when an edge that
// crosses rows of area is too steep and steepOk is not set; nothing is
// handed to fill then. What the walk looks at is added to work: the points,
// the edges and their sort, each edge once a row it crosses, the order kept
// among the edges of a row (or, in a row of many, their sort or the
// columns a band is counted over, whichever is less) and the runs.
template <class Fill>
bool walkRings(std::int64_t reach, const QRect& area, std::span<const QPoint> points,
               std::span<const int> counts, bool winding, bool steepOk, Fill& fill, long long& work)
{
    std::size_t total = 0;
    for (int c : counts) {
        if (c < 0)
            return false;
        total += static_cast<std::size_t>(c);
    }
    if (total > points.size())
        return false;
    points = points.first(total);
    work += static_cast<long long>(total);
    const auto beyondReach = [reach](int v) { return std::llabs(std::int64_t{v}) > reach; };
    for (const QPoint& p : points)
        if (beyondReach(p.x()) || beyondReach(p.y()))
            return false;
    if (area.isEmpty())
        return true;

    // The edges of all rings, by their first row.
    thread_local std::vector<Edge> edges;
    edges.clear();
    std::size_t at = 0;
    for (int c : counts) {
        const auto ring = points.subspan(at, static_cast<std::size_t>(c));
        at += ring.size();
        if (ring.size() < 3)
            continue;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const QPoint a = ring[i], b = ring[i + 1 < ring.size() ? i + 1 : 0];
            Edge e;
            switch (makeEdge(a, b, area.top(), area.bottom(), steepOk, e)) {
            case EdgeMade::None: break;
            case EdgeMade::Made: edges.push_back(e); break;
            case EdgeMade::Steep: return false;
            }
        }
    }
    if (edges.empty())
        return true;
    std::sort(edges.begin(), edges.end(),
              [](const Edge& l, const Edge& r) { return l.top < r.top; });
    work += std::ssize(edges) * (std::bit_width(edges.size()) + 1);
    // The columns the crossings lie in: each edge's crossings run from its
    // first to its last row in one direction.
    std::int64_t fromColumn = edges.front().x >> kFixedShift, toColumn = fromColumn;
    for (const Edge& e : edges) {
        const std::int64_t a = e.x >> kFixedShift;
        const std::int64_t b = (e.x + e.step * (e.bottom - e.top)) >> kFixedShift;
        fromColumn = std::min({fromColumn, a, b});
        toColumn = std::max({toColumn, a, b});
    }
    // Crossings outside the area count only as left or right of it.
    const Columns columns{
        static_cast<int>(std::clamp<std::int64_t>(fromColumn, area.left(), area.right() + 1)),
        static_cast<int>(std::clamp<std::int64_t>(toColumn, area.left() - 1, area.right()))};

    // Row by row. With few edges in a row, the active edges are kept in the
    // order of their crossings (an insertion sort of the edges themselves,
    // as the order changes little from row to row) and the row is filled
    // from crossing to crossing. With many, as in a polygon that crosses
    // itself over and over, the order may change almost wholly from row to
    // row; there the crossings of the row are sorted by column afresh, or,
    // where the columns are fewer than that sort's steps, the winding of
    // each crossing is added into its column instead and the row filled by
    // the running sum, with no order needed (each edge walked through a
    // band of rows at a time). The columns are those of all the edges, so
    // a band costs them on every row whatever its own edges span: a row of
    // a few dozen crossings across a wide area is sorted instead.
    // All set the same pixels: a pixel is inside by the sum over the
    // crossings at or left of its column, and the crossings of a row sum
    // to zero, as each ring is closed.
    const int mask = winding ? ~0 : 1;
    thread_local std::vector<Edge> active;
    thread_local std::vector<int> cover;                     // all zero between bands
    thread_local std::vector<std::pair<int, int>> crossings; // column, winding
    active.clear();
    // A crossing's column, held to the area and the column just right of it.
    const auto column = [&](std::int64_t x) {
        return static_cast<int>(
            std::clamp<std::int64_t>(x >> kFixedShift, area.left(), area.right() + 1));
    };
    std::size_t next = 0;
    int y = edges.front().top;
    // Each active edge leaves after its last row; the others move on.
    const auto moveOn = [&] {
        std::size_t kept = 0;
        for (const Edge& e : active)
            if (e.bottom != y) {
                active[kept] = e;
                active[kept++].x += e.step;
            }
        active.resize(kept);
    };
    long long runs = 0;
    const auto counted = [&](int row, int from, int to) {
        ++runs;
        fill(row, from, to);
    };
    while (next < edges.size() || !active.empty()) {
        if (active.empty())
            y = std::max(y, edges[next].top);
        while (next < edges.size() && edges[next].top == y)
            active.push_back(edges[next++]);

        if (const std::size_t n = active.size(); n > kSortedRowEdges) {
            const long long sortSteps = static_cast<long long>(n) * (std::bit_width(n) + 1);
            if (static_cast<long long>(columns.places()) < sortSteps) {
                // A band from y on, with the edges that start within it:
                // its columns on each row, and each edge on each row it
                // crosses there.
                const int last = std::min(y + kBandRows - 1, area.bottom());
                while (next < edges.size() && edges[next].top <= last)
                    active.push_back(edges[next++]);
                if (const std::size_t places = columns.places() * kBandRows;
                    cover.size() < places) {
                    work += static_cast<long long>(places - cover.size());
                    cover.resize(places, 0);
                }
                for (const Edge& e : active)
                    work += std::min(e.bottom, last) - std::max(e.top, y) + 1;
                work += static_cast<long long>(columns.places()) * (last - y + 1);
                fillBandByCover(y, last, area, columns, active, cover, mask, counted);
                y = last + 1;
                continue;
            }
            // The row's crossings sorted by column.
            crossings.clear();
            for (const Edge& e : active)
                crossings.emplace_back(column(e.x), e.winding);
            std::sort(crossings.begin(), crossings.end());
            // Their crossings taken, sorted and filled from, and the edges
            // moved on.
            work += sortSteps + 3 * static_cast<long long>(n);
            int sum = 0;
            for (std::size_t i = 0; i + 1 < n; ++i) {
                sum += crossings[i].second;
                if ((sum & mask) != 0 && crossings[i].first < crossings[i + 1].first)
                    counted(y, crossings[i].first, crossings[i + 1].first);
            }
            moveOn();
            ++y;
            continue;
        }
        // The edges kept in order, filled from and moved on: three looks
        // at each.
        work += 3 * static_cast<long long>(active.size());
        for (std::size_t i = 1; i < active.size(); ++i) {
            if (!(active[i].x < active[i - 1].x))
                continue;
            const Edge e = active[i];
            std::size_t j = i;
            for (; j > 0 && e.x < active[j - 1].x; --j)
                active[j] = active[j - 1];
            active[j] = e;
            work += static_cast<long long>(i - j);
        }
        int sum = 0;
        for (std::size_t i = 0; i + 1 < active.size(); ++i) {
            sum += active[i].winding;
            if ((sum & mask) == 0)
                continue;
            const int from = column(active[i].x), to = column(active[i + 1].x);
            if (from < to)
                counted(y, from, to);
        }
        moveOn();
        ++y;
    }
    work += runs;
    return true;
}

// The runs of a region's rows gathered into bands of like rows: the
// rectangles QRegion::setRects() takes (sorted by top, then left; one height
// a band; no two touching in a row).
class RegionRuns {
public:
    void operator()(int row, int from, int to)
    {
        if (row != row_) {
            endRow();
            row_ = row;
        }
        if (!runs_.empty() && runs_.back().second >= from)
            runs_.back().second = std::max(runs_.back().second, to);
        else
            runs_.emplace_back(from, to);
    }

    QRegion region()
    {
        endRow();
        endBand();
        QRegion r;
        if (!rects_.empty())
            r.setRects(rects_.data(), static_cast<int>(rects_.size()));
        return r;
    }

private:
    using Runs = std::vector<std::pair<int, int>>;

    void endRow()
    {
        if (runs_.empty())
            return;
        if (runs_ != band_ || row_ != bandTop_ + bandRows_) {
            endBand();
            band_.swap(runs_);
            bandTop_ = row_;
            bandRows_ = 0;
        }
        ++bandRows_;
        runs_.clear();
    }

    void endBand()
    {
        for (const auto& [from, to] : band_)
            rects_.emplace_back(from, bandTop_, to - from, bandRows_);
        band_.clear();
        bandRows_ = 0;
    }

    int row_ = 0;
    Runs runs_;
    Runs band_;
    int bandTop_ = 0, bandRows_ = 0;
    std::vector<QRect> rects_;
};

} // namespace

bool fillFarPolygons(QImage& image, const QRect& clip, std::span<const QPoint> points,
                     std::span<const int> counts, bool winding, QRgb colour)
{
    // The image is detached only once a pixel is written. Each run is a
    // fill of one colour by the mask mixer's widest road (a page's long
    // runs written past the caches).
    uchar* bits = nullptr;
    const qsizetype stride = image.bytesPerLine();
    const BitMix copy(R2_COPYPEN, colour);
    const bool large = image.sizeInBytes() >= kStreamedImageBytes;
    const auto fill = [&](int row, int from, int to) {
        if (!bits)
            bits = image.bits();
        auto* const line = reinterpret_cast<std::uint32_t*>(bits + row * stride);
        mixSame(line + from, to - from, copy, large);
        drawingWork += 1 + (to - from);
    };
    // The pixels written, run by run, and the walk that found them.
    long long walked = 0;
    const bool filled =
        walkRings(kFarFillReach, clip & image.rect(), points, counts, winding, false, fill, walked);
    drawingWork += walked;
    if (bits)
        fenceStreams();
    return filled;
}

namespace {

// Storage for a few values on the stack, for more in a vector the thread
// keeps.
template <class T, std::size_t kFew>
class Scratch {
public:
    T* take(std::size_t n, std::vector<T>& more)
    {
        if (n <= kFew)
            return few_;
        if (more.size() < n)
            more.resize(n);
        return more.data();
    }

private:
    T few_[kFew];
};

// The crossings of the edges of the ring (points in sixty-fourths of a
// pixel) with the centre lines of rows top .. bottom, each handed to
// cross(row, column, winding): the column held to area and the column just
// right of it, the winding +1 for an edge running down. Wide: the sums take
// 128 bits (points far apart); else 64 do, as the points lie within 2^24
// sixty-fourths of each other.
template <class Wide, class Cross>
void crossRows(const std::int64_t* xs, const std::int64_t* ys, std::size_t n, const QRect& area,
               int top, int bottom, Cross&& cross)
{
    for (std::size_t i = 0; i < n; ++i) {
        std::int64_t ax = xs[i], ay = ys[i];
        std::int64_t bx = xs[i + 1 < n ? i + 1 : 0], by = ys[i + 1 < n ? i + 1 : 0];
        if (ay == by)
            continue;
        int winding = 1;
        if (ay > by) {
            std::swap(ax, bx), std::swap(ay, by);
            winding = -1;
        }
        const int r0 = int(std::max<std::int64_t>(top, rowwalk::firstRow(ay)));
        const int r1 = int(std::min<std::int64_t>(bottom, rowwalk::lastRow(by)));
        if (r0 > r1)
            continue;
        const std::int64_t slope = rowwalk::slope(ax, ay, bx, by);
        Wide x = rowwalk::crossing<Wide>(ax, ay, slope, r0);
        const Wide left = area.left(), right = Wide{area.right()} + 1;
        for (int r = r0; r <= r1; ++r, x += slope)
            cross(r, static_cast<int>(std::clamp<Wide>(rowwalk::column(x), left, right)), winding);
    }
}

// Fills a row by its crossings, sorted by column (each a column and a
// winding), and the fill rule's mask: the runs go to out, one going on
// where the last ended joining it.
void fillRow(int y, std::span<const std::pair<int, int>> crossings, int mask,
             std::vector<RowSpan>& out)
{
    int sum = 0;
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
        sum += crossings[i].second;
        const int from = crossings[i].first, to = crossings[i + 1].first;
        if ((sum & mask) == 0 || from >= to)
            continue;
        if (!out.empty() && out.back().row == y && out.back().to >= from)
            out.back().to = std::max(out.back().to, to);
        else
            out.push_back({y, from, to});
    }
}

} // namespace

bool convexRows(const QRect& area, std::span<const QPointF> points, std::vector<RowSpan>& out)
{
    return ringRows(area, points, true, out);
}

bool ringRows(const QRect& area, std::span<const QPointF> points, bool winding,
              std::vector<RowSpan>& out, long long* work)
{
    out.clear();
    const std::size_t n = points.size();
    // What the walk looks at, added to *work on the way out.
    long long looked = static_cast<long long>(n);
    struct Counted {
        long long* work;
        const long long& looked;
        ~Counted()
        {
            if (work)
                *work += looked;
        }
    } counted{work, looked};
    // The points in sixty-fourths of a pixel.
    thread_local std::vector<std::int64_t> moreXs, moreYs;
    Scratch<std::int64_t, 32> xScratch, yScratch;
    std::int64_t* const xs = xScratch.take(n, moreXs);
    std::int64_t* const ys = yScratch.take(n, moreYs);
    std::int64_t xMin = LLONG_MAX, xMax = LLONG_MIN, yMin = LLONG_MAX, yMax = LLONG_MIN;
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF& p = points[i];
        if (!rowwalk::sixtyFourths(p, xs[i], ys[i]))
            return false;
        xMin = std::min(xMin, xs[i]), xMax = std::max(xMax, xs[i]);
        yMin = std::min(yMin, ys[i]), yMax = std::max(yMax, ys[i]);
    }
    if (n < 3 || area.isEmpty())
        return true;
    // The rows whose centre line, 32 sixty-fourths down, lies below the
    // upper end and not below the lower one.
    const int top = int(std::max<std::int64_t>(area.top(), rowwalk::firstRow(yMin)));
    const int bottom = int(std::min<std::int64_t>(area.bottom(), rowwalk::lastRow(yMax)));
    if (top > bottom)
        return true;
    const std::size_t rows = std::size_t(bottom - top + 1);
    // With the points within 2^24 sixty-fourths of each other, the product
    // of an edge's slope (dx / dy in 16.16) and a row's distance from its
    // upper end (at most dy + 64 sixty-fourths, in 2^-10 of them) is at
    // most 65 |dx| 2^26, below 2^57: 64 bits hold the sums.
    constexpr std::int64_t kNarrow = std::int64_t{1} << 24;
    const bool wide = xMax - xMin >= kNarrow || yMax - yMin >= kNarrow;
    const auto walkEdges = [&](auto&& cross) {
        looked += static_cast<long long>(n);
        if (wide)
            crossRows<__int128>(xs, ys, n, area, top, bottom, cross);
        else
            crossRows<std::int64_t>(xs, ys, n, area, top, bottom, cross);
    };
    // Each row's crossing by an edge running down and by one running up: a
    // convex ring has one of each in every row it spans.
    constexpr int kNone = INT_MIN;
    thread_local std::vector<int> moreDown, moreUp;
    Scratch<int, 64> downScratch, upScratch;
    int* const down = downScratch.take(rows, moreDown);
    int* const up = upScratch.take(rows, moreUp);
    std::fill(down, down + rows, kNone);
    std::fill(up, up + rows, kNone);
    bool convex = true;
    long long crossed = 0;
    walkEdges([&](int r, int column, int winding) {
        ++crossed;
        int& slot = (winding > 0 ? down : up)[std::size_t(r - top)];
        if (slot != kNone)
            convex = false;
        slot = column;
    });
    looked += crossed + 3 * static_cast<long long>(rows);
    if (convex) {
        for (std::size_t i = 0; i < rows; ++i) {
            const int a = down[i], b = up[i];
            if (a != kNone && b != kNone && a != b)
                out.push_back({top + int(i), std::min(a, b), std::max(a, b)});
        }
        return true;
    }
    // By the crossings in each row, in order, and the fill rule: the
    // crossings put by their row first (counted, then placed, each row's
    // end moving on from where it begins), then each row's few sorted by
    // column, with no sort of them all.
    thread_local std::vector<std::size_t> rowEnds;
    rowEnds.assign(rows + 1, 0);
    looked += 2 * static_cast<long long>(rows) + 2 * crossed;
    walkEdges([&](int r, int, int) { ++rowEnds[std::size_t(r - top) + 1]; });
    std::partial_sum(rowEnds.begin(), rowEnds.end(), rowEnds.begin());
    thread_local std::vector<std::pair<int, int>> crossings; // column, winding
    crossings.resize(rowEnds.back());
    walkEdges([&](int r, int column, int winding) {
        crossings[rowEnds[std::size_t(r - top)]++] = {column, winding};
    });
    const int mask = winding ? ~0 : 1;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < rows; ++i) {
        const auto row = std::span(crossings).subspan(begin, rowEnds[i] - begin);
        begin = rowEnds[i];
        std::sort(row.begin(), row.end());
        fillRow(top + int(i), row, mask, out);
        looked += static_cast<long long>(row.size()) * (std::bit_width(row.size()) + 2);
    }
    return true;
}

QRegion pixelRegion(const QImage& image, QRgb colour, QPoint offset)
{
    const QImage rgb =
        image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
            ? image
            : image.convertToFormat(QImage::Format_ARGB32);
    RegionRuns runs;
    const int width = rgb.width(), height = rgb.height();
    const QRgb wanted = colour & 0x00FFFFFFu;
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        int x = 0;
        while (x < width) {
            if ((line[x] & 0x00FFFFFFu) != wanted) {
                ++x;
                continue;
            }
            const int from = x;
            while (x < width && (line[x] & 0x00FFFFFFu) == wanted)
                ++x;
            runs(y + offset.y(), from + offset.x(), x + offset.x());
        }
    }
    return runs.region();
}

bool polygonRows(const QRect& area, std::span<const QPoint> points, std::span<const int> counts,
                 bool winding, FunctionRef<void(int, int, int)> run)
{
    long long walked = 0;
    const bool made = walkRings(kRegionReach, area, points, counts, winding, true, run, walked);
    drawingWork += walked;
    return made;
}

QRegion regionOfRows(std::span<const RowSpan> runs)
{
    RegionRuns gathered;
    for (const RowSpan& r : runs)
        gathered(r.row, r.from, r.to);
    return gathered.region();
}

std::optional<QRegion> polygonRegion(const QRect& clip, std::span<const QPoint> points,
                                     std::span<const int> counts, bool winding)
{
    RegionRuns runs;
    long long walked = 0;
    const bool made = walkRings(kRegionReach, clip, points, counts, winding, true, runs, walked);
    // The walk, and the runs gathered into bands.
    drawingWork += walked;
    if (!made)
        return std::nullopt;
    const QRegion region = runs.region();
    drawingWork += region.rectCount();
    return region;
}

} // namespace fw
