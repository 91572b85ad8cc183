#include "platform/fw/fw_coverage.h"
#include "platform/fw/fw_rowwalk.h"

#include <cmath>
#include <optional>

namespace fw {

QRect CoverageMask::bandWithin(const QRect& band)
{
    if (band.isEmpty())
        return QRect();
    QRect within = band;
    within.setHeight(std::max(1, std::min(band.height(), bandRows(band.width()))));
    return within;
}

bool CoverageMask::mark(std::span<const QPointF> piece, std::uint8_t kind, bool askHolds)
{
    if (band_.isEmpty())
        return true;
    if (takesPlainRoad())
        return markPlain(piece, kind);
    const int k = kind == kInk ? 0 : 1;
    if (rows_.whole(k)) {
        ++drawingWork;
        return true;
    }
    const std::size_t n = piece.size();
    if (n > kConvexMarkPoints)
        return markRows(piece, kind);
    // The points as the row walk rounds them, in sixty-fourths of a pixel.
    std::int64_t xs[kConvexMarkPoints], ys[kConvexMarkPoints];
    if (!rowwalk::sixtyFourths(piece, xs, ys))
        return false;
    // A narrow piece over pixels all marked with its kind already adds
    // nothing: figures laid over themselves many times, as a thin pen's
    // dashes going back and forth are, mostly lay such pieces.
    // Whether the piece may cross every row of the band, as a strip does.
    bool across = true;
    if (n >= 3) {
        std::int64_t xMin = xs[0], xMax = xs[0], yMin = ys[0], yMax = ys[0];
        for (std::size_t i = 1; i < n; ++i) {
            xMin = std::min(xMin, xs[i]), xMax = std::max(xMax, xs[i]);
            yMin = std::min(yMin, ys[i]), yMax = std::max(yMax, ys[i]);
        }
        const rowwalk::Cells cells = rowwalk::cellsWithin(band_, xMin, xMax, yMin, yMax);
        // A piece beside the band, or between two rows' centres, fills
        // none of its pixels.
        if (cells.empty()) {
            drawingWork += static_cast<long long>(n);
            return true;
        }
        across = rowwalk::firstRow(yMin) <= band_.top() && rowwalk::lastRow(yMax) >= band_.bottom();
        // Each row looked at counts, the piece's points too if it is
        // passed over.
        if (askHolds && cells.to - cells.from <= kNarrowest && takes(Shortcut::HeldBoxes)) {
            long long looked = 0;
            const bool held = rows_.holds(int(cells.top), int(cells.bottom), int(cells.from),
                                          int(cells.to), kind, looked);
            drawingWork += looked;
            if (held) {
                drawingWork += static_cast<long long>(n);
                return true;
            }
        }
    }
    if (across && takes(Shortcut::Strips))
        if (const std::optional<Strip> strip = stripOf(band_, xs, ys, n, kind)) {
            gather(*strip);
            drawingWork += static_cast<long long>(n);
            if (strips_.size() >= kStrips)
                markStrips(false);
            return true;
        }
    if (!takes(Shortcut::RowWalk))
        return markRows(piece, kind);
    // Each row walked, and the runs longer than a few pixels as markSpan()
    // counts them.
    long long work = static_cast<long long>(n);
    const bool walked = rows_.markWalked(
        kind, work, [&](auto&& run) { return walkConvex(band_, xs, ys, n, work, run); });
    if (!walked)
        return markRows(piece, kind);
    drawingWork += work;
    return true;
}

bool CoverageMask::holdsBox(const QRectF& box, std::uint8_t kind)
{
    if (band_.isEmpty())
        return true;
    if (!takes(Shortcut::HeldBoxes))
        return false;
    const int k = kind == kInk ? 0 : 1;
    if (rows_.whole(k))
        return true;
    const double x0 = box.left(), x1 = box.right(), y0 = box.top(), y1 = box.bottom();
    if (!(std::abs(x0) <= kConvexReach && std::abs(x1) <= kConvexReach &&
          std::abs(y0) <= kConvexReach && std::abs(y1) <= kConvexReach))
        return false;
    // The box's ends in sixty-fourths, outward: every point within it
    // rounds to one within them, so that the pixels a piece within them
    // may fill hold all of the piece's.
    const rowwalk::Cells cells = rowwalk::cellsWithin(
        band_, std::int64_t(std::floor(x0 * 64.0)), std::int64_t(std::ceil(x1 * 64.0)),
        std::int64_t(std::floor(y0 * 64.0)), std::int64_t(std::ceil(y1 * 64.0)));
    if (cells.empty())
        return true;
    if (cells.to - cells.from > kNarrowest)
        return false;
    long long looked = 0;
    const bool held = rows_.holds(int(cells.top), int(cells.bottom), int(cells.from), int(cells.to),
                                  kind, looked);
    drawingWork += looked;
    return held;
}

bool CoverageMask::holdsPiece(std::span<const QPointF> piece, std::uint8_t kind)
{
    if (band_.isEmpty())
        return true;
    if (!takes(Shortcut::SegmentRings))
        return false;
    const int k = kind == kInk ? 0 : 1;
    if (rows_.whole(k))
        return true;
    const std::size_t n = piece.size();
    std::int64_t xs[kConvexMarkPoints], ys[kConvexMarkPoints];
    if (n < 3 || n > kConvexMarkPoints || !rowwalk::sixtyFourths(piece, xs, ys))
        return false;
    // The runs mark() would hand on, by the same walk; the walk ends at
    // the first not held.
    bool held = true;
    long long rows = 0;
    const bool walked = walkConvex(band_, xs, ys, n, rows, [&](int y, int from, int to) {
        return held = rows_.rowHolds(y, from, to, k, kind);
    });
    drawingWork += rows + static_cast<long long>(n);
    return walked && held;
}

bool CoverageMask::markRows(std::span<const QPointF> piece, std::uint8_t kind)
{
    thread_local std::vector<RowSpan> spans;
    if (!convexRows(band_, piece, spans))
        return false;
    long long work = static_cast<long long>(piece.size() + spans.size());
    for (const RowSpan& s : spans)
        rows_.markSpan(s.row, s.from, s.to, kind, work);
    drawingWork += work;
    return true;
}

bool CoverageMask::markPlain(std::span<const QPointF> piece, std::uint8_t kind)
{
    thread_local std::vector<RowSpan> spans;
    if (!convexRows(band_, piece, spans))
        return false;
    rows_.markPlain(spans, kind);
    drawingWork += static_cast<long long>(piece.size() + spans.size());
    return true;
}

void CoverageMask::gather(const Strip& strip)
{
    if (strip.twoSlopes()) {
        if (twoSlopeStrips_ == kTwoSlopeStrips)
            markStrips(true);
        ++twoSlopeStrips_;
    }
    strips_.push_back(strip);
}

void CoverageMask::markStrips(bool all)
{
    if (strips_.empty())
        return;
    long long work = static_cast<long long>(strips_.size());
    mergeStrips(strips_);
    if (all || strips_.size() > kStrips / 2) {
        work += static_cast<long long>(strips_.size()) * band_.height();
        // Per kind: the ink's, the background's.
        thread_local Tracks tracks[2];
        laidAsTracks(strips_, band_, tracks, [&](int y, int from, int to, std::uint8_t kind) {
            rows_.markStripRun(y, from, to, kind, work);
        });
        rows_.markTracks(tracks, work);
        strips_.clear();
        twoSlopeStrips_ = 0;
    }
    drawingWork += work;
}

} // namespace fw
