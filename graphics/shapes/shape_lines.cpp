/*
 * Draws pixels, single lines, line groups and closed polygons from world points. Each DRAW
 * converts its points to device units once, then repeats the same drawing in every pass from
 * forEachPass. Point groups set only the raster mode. The line shapes select the line pen first.
 * The polygon selects figure tools from fillDecision.
 */
#include "graphics/shapes/shape_lines.h"

#include <QPoint>

#include <vector>

OBJECTPOINTGROUP::OBJECTPOINTGROUP(GRAPHICS& context, const POINTARRAY& points, double offsetX,
                                   double offsetY)
    : OBJECTSHAPE(context), APOINTS_(points), FOFFSETX_(offsetX), FOFFSETY_(offsetY)
{}

void OBJECTPOINTGROUP::DRAW()
{
    const GraphicsState& g = state();
    struct DevicePoint {
        int x, y;
        COLORREF colour;
    };
    std::vector<DevicePoint> device;
    device.reserve(APOINTS_.size());
    // The running colour carries from row to row; it starts as the line colour.
    COLORREF colour = g.NLINECOLOR_;
    for (const PointRow& row : APOINTS_) {
        // Short rows are skipped here, whereas the spline stops at them.
        if (row.v.size() < 2)
            continue;
        // A row whose size is above 2 replaces the running colour, and the new colour also applies
        // to the rows after it.
        if (row.size() > 2)
            colour = row.colour().toRgb();
        device.push_back(
            {g.deviceX(row.v[0] + FOFFSETX_), g.deviceY(row.v[1] + FOFFSETY_), colour});
    }
    forEachPass([&](fw::DC& dc) {
        // No pen is selected, since setPixelV takes each pixel's colour directly.
        dc.setROP2(g.NRASTERMODE_);
        for (const DevicePoint& p : device)
            dc.setPixelV(p.x, p.y, p.colour);
    });
}

OBJECTLINE::OBJECTLINE(GRAPHICS& context, double x1, double y1, double x2, double y2)
    : OBJECTSHAPE(context), FX1_(x1), FY1_(y1), FX2_(x2), FY2_(y2)
{}

void OBJECTLINE::DRAW()
{
    const GraphicsState& g = state();
    const int X1 = g.deviceX(FX1_), Y1 = g.deviceY(FY1_);
    const int X2 = g.deviceX(FX2_), Y2 = g.deviceY(FY2_);
    const fw::Pen pen = linePen();
    forEachPass([&](fw::DC& dc) {
        selectLineTools(dc, pen);
        dc.moveTo(X1, Y1);
        dc.lineTo(X2, Y2);
    });
}

OBJECTLINIENGROUP::OBJECTLINIENGROUP(GRAPHICS& context, const POINTARRAY& points, double offsetX,
                                     double offsetY)
    : OBJECTSHAPE(context), APOINTS_(points), FOFFSETX_(offsetX), FOFFSETY_(offsetY)
{}

void OBJECTLINIENGROUP::DRAW()
{
    const GraphicsState& g = state();
    struct DeviceRow {
        bool segment;
        QPoint a, b;
    };
    std::vector<DeviceRow> device;
    device.reserve(APOINTS_.size());
    for (const PointRow& row : APOINTS_) {
        const auto& v = row.v;
        // Rows of four or more values become segments; rows of two or three become polyline
        // points; shorter rows are dropped.
        if (v.size() >= 4) {
            device.push_back({true,
                              {g.deviceX(v[0] + FOFFSETX_), g.deviceY(v[1] + FOFFSETY_)},
                              {g.deviceX(v[2] + FOFFSETX_), g.deviceY(v[3] + FOFFSETY_)}});
        } else if (v.size() >= 2) {
            device.push_back(
                {false, {g.deviceX(v[0] + FOFFSETX_), g.deviceY(v[1] + FOFFSETY_)}, {}});
        }
    }
    const fw::Pen pen = linePen();
    forEachPass([&](fw::DC& dc) {
        selectLineTools(dc, pen);
        for (std::size_t i = 0; i < device.size(); ++i) {
            const DeviceRow& r = device[i];
            if (r.segment) {
                dc.moveTo(r.a.x(), r.a.y());
                dc.lineTo(r.b.x(), r.b.y());
            } else if (i == 0) {
                dc.moveTo(r.a.x(), r.a.y());
            } else {
                dc.lineTo(r.a.x(), r.a.y());
            }
        }
    });
}

OBJECTPOLYGON::OBJECTPOLYGON(GRAPHICS& context, const POINTARRAY& points, int fill)
    : OBJECTSHAPE(context), APOINTS_(points), WFILL_(static_cast<std::uint16_t>(fill))
{}

void OBJECTPOLYGON::DRAW()
{
    const GraphicsState& g = state();
    std::vector<QPoint> buffer;
    // One extra slot leaves room for the closing point.
    buffer.reserve(APOINTS_.size() + 1);
    for (const PointRow& row : APOINTS_)
        if (row.v.size() >= 2)
            buffer.emplace_back(g.deviceX(row.v[0]), g.deviceY(row.v[1]));
    if (buffer.empty())
        return;
    // Points A, B, C become A, B, C, A. A list already ending at A is left as it is.
    if (buffer.back() != buffer.front())
        buffer.push_back(buffer.front());
    // Unlike the ellipses, WFILL_ is not reset when the decision refuses to fill.
    const Fill fill = fillDecision(WFILL_ == 1, false);
    forEachPass([&](fw::DC& dc) {
        selectFigureTools(dc, fill);
        dc.polygon(buffer);
    });
}
