/*
 * Draws point groups, single lines, connected line groups and polygons. World coordinates are
 * turned into device pixels before the pass loop, so every pass draws the same pixels. Group
 * offsets are added in world units, and rows with fewer than two values are skipped.
 */
#include "graphics/shape_lines.h"

#include <QPoint>

#include <vector>

OBJECTPOINTGROUP::OBJECTPOINTGROUP(GRAPHICS& context, const POINTARRAY& points, double offsetX,
                                   double offsetY)
    : OBJECTSHAPE(context), _APOINTS(points), _FOFFSETX(offsetX), _FOFFSETY(offsetY)
{}

void OBJECTPOINTGROUP::DRAW()
{
    const GRAPHICS& g = *_OCONTEXT;
    struct DevicePoint {
        int x, y;
        COLORREF colour;
    };
    std::vector<DevicePoint> device;
    device.reserve(_APOINTS.size());
    // A row with more than two values sets the colour for itself and for the rows after it, until
    // another row sets one. Example: rows (1, 2, red) and (3, 4) are both drawn red.
    COLORREF colour = g._NLINECOLOR;
    for (const PointRow& row : _APOINTS) {
        if (row.v.size() < 2)
            continue;
        if (row.size() > 2)
            colour = row.colour().toRgb();
        device.push_back(
            {g.deviceX(row.v[0] + _FOFFSETX), g.deviceY(row.v[1] + _FOFFSETY), colour});
    }
    forEachPass([&](fw::DC& dc) {
        // The raster mode is set on each pass DC, so every pass combines pixels the same way.
        dc.setROP2(g._NRASTERMODE);
        for (const DevicePoint& p : device)
            dc.setPixelV(p.x, p.y, p.colour);
    });
}

OBJECTLINE::OBJECTLINE(GRAPHICS& context, double x1, double y1, double x2, double y2)
    : OBJECTSHAPE(context), _FX1(x1), _FY1(y1), _FX2(x2), _FY2(y2)
{}

void OBJECTLINE::DRAW()
{
    const GRAPHICS& g = *_OCONTEXT;
    const int X1 = g.deviceX(_FX1), Y1 = g.deviceY(_FY1);
    const int X2 = g.deviceX(_FX2), Y2 = g.deviceY(_FY2);
    const fw::Pen pen = linePen();
    forEachPass([&](fw::DC& dc) {
        dc.selectPen(pen);
        dc.setBkMode(fw::BKMODE_TRANSPARENT);
        dc.setROP2(g._NRASTERMODE);
        dc.moveTo(X1, Y1);
        dc.lineTo(X2, Y2);
    });
}

OBJECTLINIENGROUP::OBJECTLINIENGROUP(GRAPHICS& context, const POINTARRAY& points, double offsetX,
                                     double offsetY)
    : OBJECTSHAPE(context), _APOINTS(points), _FOFFSETX(offsetX), _FOFFSETY(offsetY)
{}

void OBJECTLINIENGROUP::DRAW()
{
    const GRAPHICS& g = *_OCONTEXT;
    struct DeviceRow {
        bool segment;
        QPoint a, b;
    };
    std::vector<DeviceRow> device;
    device.reserve(_APOINTS.size());
    // A row with four or more values is a separate segment. A row with two or three values is a
    // vertex joined to the pen's position. Example: rows (0,0), (1,1), (2,0,3,0), (4,4) move to
    // (0,0), draw to (1,1), draw the segment (2,0)-(3,0), then draw from (3,0) to (4,4).
    for (const PointRow& row : _APOINTS) {
        const auto& v = row.v;
        if (v.size() >= 4) {
            device.push_back({true,
                              {g.deviceX(v[0] + _FOFFSETX), g.deviceY(v[1] + _FOFFSETY)},
                              {g.deviceX(v[2] + _FOFFSETX), g.deviceY(v[3] + _FOFFSETY)}});
        } else if (v.size() >= 2) {
            device.push_back(
                {false, {g.deviceX(v[0] + _FOFFSETX), g.deviceY(v[1] + _FOFFSETY)}, {}});
        }
    }
    const fw::Pen pen = linePen();
    forEachPass([&](fw::DC& dc) {
        dc.selectPen(pen);
        dc.setBkMode(fw::BKMODE_TRANSPARENT);
        dc.setROP2(g._NRASTERMODE);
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
    : OBJECTSHAPE(context), _APOINTS(points), _WFILL(static_cast<std::uint16_t>(fill))
{}

void OBJECTPOLYGON::DRAW()
{
    const GRAPHICS& g = *_OCONTEXT;
    std::vector<QPoint> buffer;
    // One extra slot is reserved for the closing point.
    buffer.reserve(_APOINTS.size() + 1);
    for (const PointRow& row : _APOINTS)
        if (row.v.size() >= 2)
            buffer.emplace_back(g.deviceX(row.v[0]), g.deviceY(row.v[1]));
    // A polygon with no usable row draws nothing.
    if (buffer.empty())
        return;
    // The outline is closed by repeating the first point when the last one differs.
    if (buffer.back() != buffer.front())
        buffer.push_back(buffer.front());
    const Fill fill = fillDecision(_WFILL == 1, false);
    forEachPass([&](fw::DC& dc) {
        selectFigureTools(dc, fill);
        dc.polygon(buffer);
    });
}
