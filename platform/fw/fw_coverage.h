// The coverage mask of a figure over a band of rows of the surface: the
// convex pieces of the figure mark the pixels they fill (convexRows(), the
// painter's aliased fill), each pixel holding which kinds of piece cover it,
// so that the figure is mixed into its surface once per pixel whatever its
// pieces overlap.
#pragma once

#include "platform/fw/fw_maskrows.h"
#include "platform/fw/fw_shortcuts.h"
#include "platform/fw/fw_strips.h"
#include "platform/fw/fw_work.h"

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRegion>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace fw {

// The mask of a band: the roads a piece may take into its rows (fw_maskrows.h)
// chosen here, by the piece and the shortcuts taken (fw_shortcuts.h): passed
// over where the rows hold it, gathered as a strip
// (fw_strips.h), walked by the row walk (fw_rowwalk.h), or by convexRows().
class CoverageMask {
public:
    // What covers a pixel: the pen's ink, the background of a gap.
    static constexpr std::uint8_t kInk = MaskRows::kInk, kGap = MaskRows::kGap;

    // How many bytes the mask of a band holds at most: a larger surface is
    // marked a band of rows at a time.
    static constexpr std::int64_t kBandBytes = std::int64_t{1} << 20;

    // The rows of a band over a surface of this width.
    static int bandRows(int width)
    {
        return int(std::clamp<std::int64_t>(bandBytes() / std::max(width, 1), 1, INT_MAX));
    }

    // The bytes a band holds at most: kBandBytes, or fewer while a test
    // has limited them (a figure of a few rows then crosses several bands).
    static std::int64_t bandBytes() { return bandLimit_.load(std::memory_order_relaxed); }
    static void limitBandBytes(std::int64_t bytes)
    {
        bandLimit_.store(std::clamp<std::int64_t>(bytes, 1, kBandBytes), std::memory_order_relaxed);
    }

    // A clear mask of the pixels of band (at most bandBytes() of them, or one
    // row), in storage a thread keeps from figure to figure.
    explicit CoverageMask(const QRect& band) : band_(bandWithin(band)), rows_(band_) {}
    CoverageMask(const CoverageMask&) = delete;
    CoverageMask& operator=(const CoverageMask&) = delete;

    const QRect& band() const { return band_; }

    // Marks kind in the pixels of the band the convex piece fills (device
    // coordinates). A pixel already marked with kind within the longest
    // run of it its row holds costs nothing, so pieces laid over each other
    // cost their rows and the pixels they add, and nothing once every row
    // is wholly marked with kind (the work counts a row's run
    // of pixels as one unit for each 64, as fills of memory go). A strip
    // (a piece whose two side edges cross every row of the band, the others
    // none) is gathered with the strips of its kind and slope, and those
    // laid over each other are marked once as their union. False for a
    // piece out of the row walk's reach (nothing marked). Each row a piece
    // is walked through counts one unit; a run of a few pixels is marked
    // as it comes, its pixels counted toward a wholly marked row but
    // checked against no run, as that would cost as much as marking it.
    bool mark(std::span<const QPointF> piece, std::uint8_t kind) { return mark(piece, kind, true); }
    // As mark(), for a piece holdsBox() found adding pixels within a box
    // about as tight as the piece's own: whether the mask holds it is not
    // asked again.
    bool markUnheld(std::span<const QPointF> piece, std::uint8_t kind)
    {
        return mark(piece, kind, false);
    }

    // Marks kind in columns [from, to) of row y (inside the band): a run
    // of a figure's inside worked out by its own row walk.
    void markInside(int y, int from, int to, std::uint8_t kind)
    {
        rows_.markInside(y, from, to, kind);
    }

    // Pieces (and boxes) up to this many columns wide are asked whether
    // the mask holds them before they are walked.
    static constexpr std::int64_t kNarrowest = 64;

    // Whether a piece lying within box (device coordinates) would add no
    // pixel of kind: every pixel of the band whose centre the box holds is
    // marked with kind already, or none is. Asked before a piece is worked
    // out, so that the pieces of a figure laid over itself many times cost
    // a look at the mask rather than their points. False, asking nothing,
    // for a box wider than a thin pen's piece or out of the row walk's
    // reach.
    bool holdsBox(const QRectF& box, std::uint8_t kind);

    // Whether marking the convex piece (device coordinates) with kind would
    // add no pixel: every pixel of the band it fills holds kind already.
    // Asked with a piece holding those of many (a segment's band and ends
    // holding every dash along it), so that a figure laid over itself many
    // times costs a look at its segments rather than at each of its pieces.
    // The rows are looked at down to the first not held. False when unsure:
    // a piece the row walk leaves to convexRows() (see mark()).
    bool holdsPiece(std::span<const QPointF> piece, std::uint8_t kind);

    // Hands each run of marked pixels inside clip (none: the whole band) to
    // run(y, from, to, marks, with), pixel x of the run covered by
    // marks[x] | with (marks null: by with alone, the same all along the
    // run), row by row from the top and left to right; then clears the
    // mask. Runs of a row may follow each other without a pixel between.
    // The work follows the marked rows and the pixels of each row's runs of
    // marks, or of the blocks of a row that hold a mark once it is kept in
    // bytes (and the clip's rectangles in those rows): the unmarked inside
    // of a ring costs nothing.
    //
    // With Stretches::WithUnmarked, a row kept in bytes is handed on in
    // stretches from a marked pixel to a marked pixel, unmarked ones among
    // them (marks[x] | with is 0 there): the dashes a few pixels apart
    // crossing such a row come as one stretch of its marked blocks, not
    // as hundreds of runs.
    using Stretches = MaskRows::Stretches;
    template <class Run>
    void drain(const QRegion* clip, Run&& run, Stretches stretches = Stretches::Marked)
    {
        markStrips(true);
        rows_.drain(clip, run, stretches);
    }

private:
    // The band of at most bandBytes() pixels (or one row) from the top of
    // band.
    static QRect bandWithin(const QRect& band);
    bool mark(std::span<const QPointF> piece, std::uint8_t kind, bool askHolds);
    // Marks the piece by the runs convexRows() gives it, each by markSpan().
    bool markRows(std::span<const QPointF> piece, std::uint8_t kind);
    // The plain road (takesPlainRoad()): the runs convexRows() gives the
    // piece, each pixel's byte set, the row kept in bytes.
    bool markPlain(std::span<const QPointF> piece, std::uint8_t kind);
    // How many strips are gathered at most before those merged are marked.
    static constexpr std::size_t kStrips = 4096;
    // How many strips of two slopes are gathered at most before all are
    // marked: they merge with none, and once marked a full band passes
    // by the pieces laid over it after them.
    static constexpr std::size_t kTwoSlopeStrips = 64;
    // Adds a strip across the band to those gathered.
    void gather(const Strip& strip);
    // Merges the strips gathered; marks them when merged they still fill
    // half the room, or always (all).
    void markStrips(bool all);

    static inline std::atomic<std::int64_t> bandLimit_{kBandBytes};

    QRect band_;
    MaskRows rows_;
    std::vector<Strip> strips_;
    std::size_t twoSlopeStrips_ = 0; // of strips_
};

} // namespace fw
