// Filled polygons written straight into a 32-bit image (fillFarPolygons()),
// or gathered into a region of the pixels the fill sets (polygonRegion()).
//
// The device context fills a polygon by the pixel centres of its points,
// which lie on pixel centres themselves. Through the painter that costs a
// path, an outline and the painter's span machinery for every figure; a map
// of many filled polygons spends most of its time there. fillFarPolygons()
// sets the same pixels with a scanline walk of its own; polygonRegion()
// takes the same walk for clip areas, which may reach much farther.
//
// The pixel rule, in device coordinates (points on the integer lattice, a
// pixel named by its centre):
//  - an edge from (xa, ya) to (xb, yb), ya < yb, crosses the rows r with
//    ya < r <= yb; horizontal edges cross none;
//  - in row r it crosses at column floor(xa + 1 + s * (r - ya)), where s is
//    (xb - xa) / (yb - ya) in 16.16 fixed point, cut toward zero, and the sum
//    is taken in that fixed point;
//  - a row is filled from one crossing up to, not including, the next one
//    wherever the crossings to the left say "inside" by the fill rule (odd
//    count, or non-zero winding sum).
// Up to the rounding of the slope this fills the pixels whose centres lie
// inside, or on a right or bottom edge; the rounding decides the centres an
// edge passes exactly, just as it does in the painter.
#pragma once

#include "platform/fw/fw_funcref.h"
#include "platform/fw/fw_rowwalk.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace fw {

// How far from the origin the points of a polygon filled by
// fillFarPolygons() may lie. Up to here the painter, which cuts figures
// reaching farther, sets the same pixels as the rule above.
inline constexpr int kFarFillReach = 1000000;

// Fills the rings of points (counts[i] points each, rings with fewer than
// three points left out) in colour (written opaque), inside clip and the
// image. Odd-even
// rule, or non-zero winding when winding is set. The image must be RGB32 or
// ARGB32. Returns false and writes nothing when a point lies beyond
// kFarFillReach, when the counts ask for more points than given or are
// negative, or when the slope of an edge that crosses rows of the clip does
// not fit 16.16 fixed point in 32 bits (an edge running more than 32 767
// columns per row). The walk (as polygonRegion() counts it) and the pixels
// written are counted into drawingWork.
bool fillFarPolygons(QImage& image, const QRect& clip, std::span<const QPoint> points,
                     std::span<const int> counts, bool winding, QRgb colour);

// How far from the origin the points of polygonRegion() may lie.
inline constexpr int kRegionReach = 1 << 30;

// The pixels inside clip that fillFarPolygons() sets for the same rings, as a
// region: for points up to kRegionReach and edges of any slope. Its cost
// follows the rows of clip and the number of edges, not how far the rings
// reach (a clip from a figure far larger than the surface costs no more than
// the surface). Where fillFarPolygons() takes the rings it sets exactly
// these pixels. nullopt when a point lies beyond kRegionReach, or when the
// counts ask for more points than given or are negative.
std::optional<QRegion> polygonRegion(const QRect& clip, std::span<const QPoint> points,
                                     std::span<const int> counts, bool winding);

// The runs of pixels inside area that polygonRegion() gives for the same
// rings, to run(row, from, to) (columns [from, to)), row by row from the
// top and left to right (a run may end where the next one starts), without
// a region made of them. False, with nothing handed on, where
// polygonRegion() gives nullopt. The walk is counted into drawingWork as
// polygonRegion() counts it (what run does, its caller counts).
bool polygonRows(const QRect& area, std::span<const QPoint> points, std::span<const int> counts,
                 bool winding, FunctionRef<void(int, int, int)> run);

// The same rule for a convex polygon of any points (pixel (x, y) the square
// from (x, y) to (x + 1, y + 1), its centre half a pixel in), as the
// painter's aliased fill takes it: each point is first rounded to the
// nearest sixty-fourth of a pixel; an edge crosses the rows whose centres
// lie below its upper end and not below its lower one; in a row it crosses
// at the column floor(x + 1/2), x its crossing of the row's centre line
// worked out in 16.16 fixed point from its upper end and a slope cut toward
// zero, as above. A row is filled from the leftmost crossing up to, not
// including, the rightmost (a polygon that is not convex: wherever the
// crossings to the left wind round it). With the points on pixel centres this is the
// rule above, so a convex ring is filled alike by either.
struct RowSpan {
    int row, from, to; // columns [from, to) of row
};

// The runs of pixels of area a convex polygon (points in order, either way
// round) fills, into out (row by row from the top, left to right); its work
// follows the rows of area it spans and its points. False, with out empty, when a point is not a number or lies
// beyond kConvexReach.
bool convexRows(const QRect& area, std::span<const QPointF> points, std::vector<RowSpan>& out);

// The same rule for one ring of any points, closed from its last point to
// its first: a row filled wherever the crossings to the left wind round the
// ring (winding), or cross it an odd number of times. convexRows() is this
// rule by winding; a convex ring is filled alike by either. Where work is
// given, what the walk looks at is added to it: the points, the edges once
// a walk of them and each row they cross (walked once for a convex ring,
// three times else), and each row's crossings sorted and filled.
bool ringRows(const QRect& area, std::span<const QPointF> points, bool winding,
              std::vector<RowSpan>& out, long long* work = nullptr);

// Runs of rows (row by row from the top, left to right, as ringRows()
// gives them) as a region, like rows gathered into bands: its work follows
// the runs.
QRegion regionOfRows(std::span<const RowSpan> runs);

// The pixels of one colour in an image, as a region moved by offset.
QRegion pixelRegion(const QImage& image, QRgb colour, QPoint offset = {});

} // namespace fw
