/*
 * Draws polygons and polylines from spans of device points, either singly or as groups split by a
 * count per part. The group shapes first check the counts with countsFit and draw nothing when
 * they fail. Every shape then draws in each pass: polygons with figure tools chosen by
 * fillDecision, lines with the line pen.
 */
#include "graphics/shapes/shape_devpolygon.h"

#include <vector>

namespace {

// Whether the counts stay within the points (none negative).
bool countsFit(std::span<const QPoint> points, std::span<const std::int32_t> counts)
{
    // Counts {3, 4} over 6 points sum to 7, which is more than 6, so the group is refused. Counts
    // {3, 3} fit exactly.
    std::size_t total = 0;
    for (std::int32_t c : counts) {
        // A negative count is refused before the cast, which would otherwise turn it into a huge
        // size.
        if (c < 0)
            return false;
        total += static_cast<std::size_t>(c);
    }
    // Points beyond the summed counts are allowed and are never drawn.
    return total <= points.size();
}

} // namespace

OBJECTPOLYGONDEV::OBJECTPOLYGONDEV(GRAPHICS& context, std::span<const QPoint> points, int filled)
    : OBJECTSHAPE(context), PPOINTS_(points), NFILLED_(static_cast<std::uint16_t>(filled))
{}

void OBJECTPOLYGONDEV::DRAW()
{
    const Fill fill = fillDecision(NFILLED_ == 1, false);
    forEachPass([&](fw::DC& dc) {
        selectFigureTools(dc, fill);
        dc.polygon(PPOINTS_);
    });
}

OBJECTPOLYGONGROUPDEV::OBJECTPOLYGONGROUPDEV(GRAPHICS& context, std::span<const QPoint> points,
                                             std::span<const std::int32_t> counts, int filled)
    : OBJECTSHAPE(context), PPOINTS_(points), PCOUNTS_(counts),
      NFILLED_(static_cast<std::uint16_t>(filled))
{}

void OBJECTPOLYGONGROUPDEV::DRAW()
{
    if (!countsFit(PPOINTS_, PCOUNTS_))
        return;
    // The counts are copied into ints for polyPolygon. All parts go to the DC in one call.
    const std::vector<int> counts(PCOUNTS_.begin(), PCOUNTS_.end());
    const Fill fill = fillDecision(NFILLED_ == 1, false);
    forEachPass([&](fw::DC& dc) {
        selectFigureTools(dc, fill);
        dc.polyPolygon(PPOINTS_, counts);
    });
}

OBJECTLINEDEV::OBJECTLINEDEV(GRAPHICS& context, std::span<const QPoint> points, int filled)
    : OBJECTSHAPE(context), PPOINTS_(points), NFILLED_(static_cast<std::uint16_t>(filled))
{}

void OBJECTLINEDEV::DRAW()
{
    const fw::Pen pen = linePen();
    forEachPass([&](fw::DC& dc) {
        selectLineTools(dc, pen);
        dc.polyline(PPOINTS_);
    });
}

OBJECTLINEGROUPDEV::OBJECTLINEGROUPDEV(GRAPHICS& context, std::span<const QPoint> points,
                                       std::span<const std::int32_t> counts, int filled)
    : OBJECTSHAPE(context), PPOINTS_(points), PCOUNTS_(counts),
      NFILLED_(static_cast<std::uint16_t>(filled))
{}

void OBJECTLINEGROUPDEV::DRAW()
{
    if (!countsFit(PPOINTS_, PCOUNTS_))
        return;
    const fw::Pen pen = linePen();
    forEachPass([&](fw::DC& dc) {
        selectLineTools(dc, pen);
        // The offset restarts at 0 in every pass, because the lambda runs once per pass. countsFit
        // guarantees that every subspan stays inside the buffer.
        std::size_t at = 0;
        for (std::int32_t c : PCOUNTS_) {
            // Each part is its own polyline, so consecutive parts are not joined.
            dc.polyline(PPOINTS_.subspan(at, static_cast<std::size_t>(c)));
            at += static_cast<std::size_t>(c);
        }
    });
}
