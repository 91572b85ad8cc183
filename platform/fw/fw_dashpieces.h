// The convex pieces a wide pen's stroke is made of: the band of each
// segment, the join of the pen where the stroke turns, and the caps at its
// ends. Pure geometry, without a painter: the pieces together cover what
// the painter's stroke of the same polyline covers, each piece convex, so
// that a row walk of its own (convexRows()) fills it.
#pragma once

#include "platform/fw/fw_funcref.h"

#include <QPointF>
#include <QRectF>
#include <Qt>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

namespace fw {

// How many pen widths a mitred join may reach out from its corner. A file
// may set any miter limit; joins sharper than this are spikes too thin to
// matter, and are bevelled as a join over the limit is.
inline constexpr double kMostMiterLimit = 64.0;

// The miter limit a mitred join keeps: at least 1, at most kMostMiterLimit.
inline double heldMiterLimit(double miterLimit)
{
    return miterLimit >= 1.0 ? std::min(miterLimit, kMostMiterLimit) : 1.0;
}

// How far all that a pen of this width brings around a figure reaches
// beyond it, in pixels: a mitred join out to its miter limit, a square
// cap half the width's diagonal, and two pixels for the rounding.
inline double penReach(double width, double miterLimit)
{
    return (heldMiterLimit(miterLimit) + 1.0) * width + 2.0;
}

// The shape of a wide pen: half its width in pixels, its caps and its
// joins (round, bevel, or mitred up to miterLimit pen widths from the
// corner to the miter's tip, bevelled beyond it; held to kMostMiterLimit).
struct PenShape {
    double half = 0.5;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::BevelJoin;
    double miterLimit = 2.0;
};

// Steps shorter than this are passed over: the segments either side of
// them meet in a join, as in the painter's stroke.
inline constexpr double kShortestStep = 1.0 / 1024.0;

// Where the convex pieces of a stroke go, one by one (their points in order
// round them).
using PieceSink = FunctionRef<void(std::span<const QPointF>)>;

// The pieces of a polyline's stroke that are the same, to the last bit, as
// a piece before them: a figure laid over itself again and again (a curve
// drawn round the same points many times) is stroked as often as it is
// laid, and its stroke's pieces are those of its first time round. A band
// of segment k (from point k to point k + 1) repeats when an earlier
// segment has the same two points in the same order; a join at corner k
// repeats when an earlier corner has the same three points. The first and
// last segment (held out or rounded by the caps), and the segments and
// corners a closed polyline adds, are never taken to repeat. Work and
// memory follow the points: one look-up a segment and a corner, whatever
// the points' coordinates (the places each probes counted as drawing
// work).
class RepeatedPieces {
public:
    explicit RepeatedPieces(std::span<const QPointF> pts);

    // The polyline the repeats were found in.
    std::span<const QPointF> points() const { return pts_; }
    bool band(std::size_t k) const { return k < flags_.size() && (flags_[k] & kBand); }
    bool join(std::size_t k) const { return k < flags_.size() && (flags_[k] & kJoin); }

private:
    static constexpr std::uint8_t kBand = 1, kJoin = 2;
    std::span<const QPointF> pts_;
    std::vector<std::uint8_t> flags_;
};

// Hands each convex piece of the stroke of the polyline pts to piece(): the
// quadrilateral of each segment's band, the join at each corner (a closed
// polyline: at its first point too, and no caps), and the caps at the ends
// of an open one. A polyline of no length is a dot: a round cap's disc, a
// square cap's square turned along along (a unit direction), nothing for
// flat caps. Round caps and joins are arcs of a quarter turn at most as
// Bezier segments, flattened as the painter flattens the curves of its
// strokes: those of a thin pen whole, those of a wider one within near (the
// pixels the pieces are marked in) and coarsely beyond it, so that work and
// memory follow the points and the chords near the area, whatever the width.
// Either way they fill the same pixels of near.
// Pieces wholly beyond near, which fill none of its pixels, are left out,
// and with repeats (found in pts) those repeating a piece handed on before.
void strokePieces(std::span<const QPointF> pts, bool closed, const PenShape& pen, QPointF along,
                  const QRectF& near, PieceSink piece, const RepeatedPieces* repeats = nullptr);

// The pieces strokePieces() hands on for the polyline {a, b}, with along
// (a unit direction) taken as the direction from a to b: a dash lying on
// one segment of a stroke, whose ends are points worked out along that
// segment, turned as the segment is. Its round caps, flattened alike for
// all the dashes of the segment, are worked out once for them all.
void strokeDash(QPointF a, QPointF b, QPointF along, const PenShape& pen, const QRectF& near,
                PieceSink piece);

// Flattened arcs (round caps and joins) lie a hair outside the pen's half
// width: a Bezier quarter turn bulges 0.03 % out.
inline constexpr double kArcBulge = 1.001;
// A hair of a pixel: more than the rounding of a point to sixty-fourths
// moves it.
inline constexpr double kHair = 1.0 / 32.0;

// Whether the pen's joins are mitred (out to its miter limit).
inline bool mitred(const PenShape& pen)
{
    return pen.join == Qt::MiterJoin || pen.join == Qt::SvgMiterJoin;
}

// How far a cap reaches from the end of its segment at most, in half
// widths: a square cap's corner, or a flattened round cap's bulge.
inline double capReach(const PenShape& pen)
{
    return pen.cap == Qt::SquareCap ? std::numbers::sqrt2 : kArcBulge;
}

// How far a join reaches from its corner at most, in half widths: a
// miter's tip out to the limit it keeps, or a flattened round join's bulge.
inline double joinReach(const PenShape& pen)
{
    return mitred(pen) ? heldMiterLimit(pen.miterLimit) : kArcBulge;
}

// How far a dash's flat end is moved up and left along its segment, times
// the sum of the segment's direction's two parts: so that a pixel centre
// on the end falls on one side of it whatever the rounding of the fill.
inline constexpr double kFlatEndTie = 1.0 / 32.0;

// How far from a segment the pieces strokeDash() builds along it reach at
// most, with a hair to spare: their ends on the segment or a flat end's tie
// beyond, their points rounded to sixty-fourths.
inline double dashReach(const PenShape& pen)
{
    // The tie (at most its square root of 2 times) and the rounding of a
    // dash's point and of the ring's, with room left over.
    constexpr double kSpare = 3.0 * kHair;
    static_assert(kSpare > std::numbers::sqrt2 * (kFlatEndTie + 2.0 / 128.0));
    return pen.half * capReach(pen) + kSpare;
}

// The boxes a dash's pieces lie in, asked of a coverage mask before they
// are built: each reaches what its pieces reach, and kHair more for the
// rounding of their points to sixty-fourths.
//
// A dash from a to b along one segment (along: its unit direction), as
// strokeDash() builds it: both ends round (round caps), or the band's
// corners (held out by square caps).
QRectF dashBox(QPointF a, QPointF b, QPointF along, const PenShape& pen);
// A dash through corners, by its points: its caps and joins reach a
// square cap's corner, or a mitred join's tip, from them at most.
QRectF cornerBox(std::span<const QPointF> points, const PenShape& pen);

// How many points segmentRing() gives.
inline constexpr std::size_t kSegmentRingPoints = 16;

// A convex ring round the points within reach of the segment from a to b
// (along: its unit direction): two edges on the lines at reach beside it,
// and round each end half of a regular 16-gon whose edges touch the circle
// of reach there (its corners reaching 2 % farther).
std::array<QPointF, kSegmentRingPoints> segmentRing(QPointF a, QPointF b, QPointF along,
                                                    double reach);

// The chords the painter flattens a figure's Bezier runs to when it fills
// the figure (points: a start, then three points a run), their end points
// appended to out after the start: each run halved until its control
// points lie within a quarter of a pixel of its chord (nine times at most),
// or until it lies wholly outside near, where one chord serves (what it
// leaves out lies outside near as well, and winds round no point of it).
// The work follows the chords near the area and the runs.
void flattenCurves(std::span<const QPointF> points, const QRectF& near, std::vector<QPointF>& out);

} // namespace fw
