// Figures cut to a box: segments, the runs of a stroked polyline that lie
// inside the box (each knowing how far along the whole polyline it starts,
// for the phase of its dashes), and rings cut so that every point inside
// the box is wound round as often as by the whole ring. Pure geometry,
// without a painter: a figure reaching far beyond the surface costs what
// its cut parts cost.
#pragma once

#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>

#include <vector>

namespace fw {

// Cuts the segment (x0, y0)-(x1, y1) to the box; false when the segment
// misses the box. t0 and t1 tell where the cut ends lie along the segment.
bool clipSegment(double x0, double y0, double x1, double y1, const QRectF& box, double& t0,
                 double& t1);

// A part of a polyline to be stroked with a wide pen: its points (pixel
// centres), whether it is the whole closed figure, and how far along the
// polyline it starts (for the phase of the dashes).
struct StrokeRun {
    QPolygonF points;
    bool closed = false;
    double offset = 0.0;
};

// The run as a painter path.
QPainterPath pathOf(const StrokeRun& run);

// The polyline through pts (closed: back to the first) as the runs of it
// that lie inside box. A figure inside box is one run as it stands; the
// parts of a figure reaching beyond are cut where they leave the box, so a
// stroke costs what the box costs. The joins and caps cut off or made at
// the cuts lie outside the box. A closed figure cut elsewhere than at its
// first point keeps its join there when undashed (a dashed one starts its
// dashes there anyway).
std::vector<StrokeRun> strokeRuns(const QPolygonF& pts, bool closed, bool dashed,
                                  const QRectF& box);

// A ring cut to a box, edge by edge against each side of it (the boundary
// walked along where the ring runs outside). Inside the box every point is
// wound round as often by the cut ring as by the whole one, so either fill
// rule fills the same inside it.
QPolygonF cutRing(const QPolygonF& ring, const QRectF& box);

// A ring cut to a convex polygon (either way round) the same way, side by
// side: inside the polygon every point is wound round as often as by the
// whole ring. Empty when the polygon encloses no area.
QPolygonF cutRingByConvex(QPolygonF ring, const QPolygonF& convex);

// Rings cut to a convex polygon (either way round) as one area, filled by
// the rule: inside the polygon every point is wound round as often as by
// the whole rings, so either rule fills the same there, and nothing lies
// outside it. Each ring is cut side by side as by cutRingByConvex(), which
// leaves edges along the polygon's sides where a ring runs beyond them;
// along each side those edges give way to what they come to (each stretch
// between their ends run over as often, and in the sense, as they run over
// it on balance), so that stretches run both ways, by two rings or by one
// going out and back, are gone rather than left as seams of no width that
// a reader inks. The edges left meet end to end again and are linked into
// rings. The work, added to drawingWork, is the rings' points times the
// polygon's sides, the sort of the ends along the sides and the linking:
// however often the rings cross one another.
QPainterPath cutRingsByConvex(const QList<QPolygonF>& rings, Qt::FillRule rule,
                              const QPolygonF& convex);

} // namespace fw
