/*
 * Draws two kinds of curve through world points: a smoothing spline and a Bezier chain. Each DRAW
 * converts its points to device units once, before any pass. It then draws the same figure in
 * every pass that forEachPass gives, after selecting line or figure tools. The Bezier shape takes
 * its device points as trimmed and, when asked, smoothed by bezierControlPoints.
 */
#include "graphics/shapes/shape_curves.h"

#include "graphics/smoothingspline.h"

std::vector<QPoint> bezierControlPoints(std::vector<QPoint> p, bool smooth)
{
    if (p.size() < 4)
        return {};
    // Keeps 3m + 1 points. With 9 points, (9 - 1) % 3 = 2, so 7 remain, which is two segments.
    // With 8 points, 7 % 3 = 1, so again 7 remain.
    p.resize(p.size() - (p.size() - 1) % 3);
    const std::size_t n = p.size();
    // n is at least 4 here, so n - 3 cannot wrap. The loop stops before the final end point, which
    // has no outgoing control point. With n = 7 only index 3 is a joint, and p[4] becomes 2 p[3] -
    // p[2].
    if (smooth) {
        // 1-based i = 3, 6, ..: P(i+2) = 2 P(i+1) - P(i).
        for (std::size_t i = 3; i <= n - 3; i += 3)
            p[i + 1] = 2 * p[i] - p[i - 1];
        // For a closed chain, the start also acts as a joint: P2 (index 1) becomes the reflection
        // of the last incoming control point (index n - 2) at p[0].
        if (p.front() == p.back())
            p[1] = 2 * p[0] - p[n - 2];
    }
    return p;
}

OBJECTSPLINE::OBJECTSPLINE(GRAPHICS& context, const POINTARRAY& points, double smoothing)
    : OBJECTSHAPE(context), APOINTS_(points), FSMOOTH_(smoothing)
{}

void OBJECTSPLINE::DRAW()
{
    const GraphicsState& g = state();
    std::vector<SmoothingSpline::Knot> knots;
    knots.reserve(APOINTS_.size());
    for (const PointRow& row : APOINTS_) {
        // A short row ends the knot list rather than being skipped, so later rows are not drawn.
        if (row.v.size() < 2)
            break;
        const double sigma = row.v.size() >= 3 && row.v[2] > 0.0 ? row.v[2] : 30.0;
        knots.push_back(
            {row.v[0] * g.FFACTORX_ + g.NOFFSETX_, row.v[1] * g.FFACTORY_ + g.NOFFSETY_, sigma});
    }
    knots = SmoothingSpline::usableKnots(knots);
    if (knots.size() < 2)
        return;
    const SmoothingSpline spline(std::move(knots), FSMOOTH_);
    // The shape keeps the smoothing value the spline actually used.
    FSMOOTH_ = spline.smoothing();
    const auto& k = spline.knots();
    const int first = whole(k.front().x), last = whole(k.back().x);
    const fw::Pen pen{g.NLINEPATTERN_, g.NLINEWIDTH_, g.NLINECOLOR_};
    forEachPass([&](fw::DC& dc) {
        selectLineTools(dc, pen);
        dc.moveTo(first, spline.GETCOORDINATE(k.front().x));
        // Inner columns are evaluated at whole x, while both ends use the knots' exact x, so the
        // curve starts and ends at the knots.
        for (int x = first + 1; x <= last - 1; ++x)
            dc.lineTo(x, spline.GETCOORDINATE(x));
        dc.lineTo(last, spline.GETCOORDINATE(k.back().x));
    });
}

OBJECTBEZIER::OBJECTBEZIER(GRAPHICS& context, const POINTARRAY& points, bool smooth, int fillMode)
    : OBJECTSHAPE(context), APOINTS_(points), NFILLMODE_(static_cast<std::uint16_t>(fillMode)),
      LSMOOTH_(smooth)
{}

void OBJECTBEZIER::DRAW()
{
    const GraphicsState& g = state();
    std::vector<QPoint> device;
    device.reserve(APOINTS_.size());
    for (const PointRow& row : APOINTS_)
        device.emplace_back(row.v.size() >= 2 ? g.deviceX(row.v[0]) : g.deviceX(0.0),
                            row.v.size() >= 2 ? g.deviceY(row.v[1]) : g.deviceY(0.0));
    const std::vector<QPoint> p = bezierControlPoints(std::move(device), LSMOOTH_);
    if (p.empty())
        return;
    const Fill fill = fillDecision(NFILLMODE_ == 1);
    // When the fill decision refuses to fill, the mode is reset, so polyBezier draws the open
    // curve in this and later draws.
    if (NFILLMODE_ == 1 && !fill.filled)
        NFILLMODE_ = 0;
    forEachPass([&](fw::DC& dc) {
        selectFigureTools(dc, fill);
        dc.polyBezier(p, NFILLMODE_ == 1);
    });
}
