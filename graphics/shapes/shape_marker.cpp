/*
 * Draws markers whose size comes from a size in points and the context's pixels per inch, so the
 * markers keep their physical size. markerSize turns those values into whole half sizes. figure
 * draws every type from 2 to 14 with the pen and brush already selected. The single marker and the
 * group choose the brush, pen and raster mode per pass, and type 1 sets one pixel.
 */
#include "graphics/shapes/shape_marker.h"

#include <algorithm>
#include <vector>

namespace {

struct MarkerSize {
    int Rx, Ry, Dx, Dy;
};

template <class State>
MarkerSize markerSize(const State& g, int type)
{
    // With FMARKERSIZE_ 12 and 96 dpi, s is 6, rx is 96 * 6 / 72 = 8 and dx is about 5.66 before
    // it is made whole. Types 11 and above double these to 16 and about 11.31.
    const double s = g.FMARKERSIZE_ / 2.0;
    double rx = g.NPIXPROINCHX_ * s / 72.0, ry = g.NPIXPROINCHY_ * s / 72.0;
    double dx = rx * 0.707, dy = ry * 0.707;
    if (type >= 11) {
        rx *= 2.0;
        ry *= 2.0;
        dx *= 2.0;
        dy *= 2.0;
    }
    // Each half size is at least 1, so a DPI of 0 still draws a figure of about one pixel.
    return {std::max(whole(rx), 1), std::max(whole(ry), 1), std::max(whole(dx), 1),
            std::max(whole(dy), 1)};
}

void line(fw::DC& dc, int x1, int y1, int x2, int y2)
{
    dc.moveTo(x1, y1);
    dc.lineTo(x2, y2);
}

// One figure of types 2 .. 14 with the selected pen and brush.
void figure(fw::DC& dc, int t, int X, int Y, const MarkerSize& m)
{
    const int Rx = m.Rx, Ry = m.Ry, Dx = m.Dx, Dy = m.Dy;
    switch (t) {
    case 2:
    // Type 4 draws the plus and then falls through to add the diagonal cross.
    case 4:
        line(dc, X - Rx, Y, X + Rx, Y);
        line(dc, X, Y - Ry, X, Y + Ry);
        if (t == 2)
            break;
        [[fallthrough]];
    case 3:
        line(dc, X - Dx, Y + Dy, X + Dx, Y - Dy);
        line(dc, X + Dx, Y + Dy, X - Dx, Y - Dy);
        break;
    case 5:
    case 6: dc.ellipse(X - Rx, Y - Ry, X + Rx, Y + Ry); break;
    case 7:
    // The box runs from Y - Dy - 1 to Y + Dy and from X - Dx to X + Dx + 1, the same
    // one-row-below, one-column-right convention as the rounded rectangle.
    case 8: dc.rectangle(X - Dx, Y - Dy - 1, X + Dx + 1, Y + Dy); break;
    case 9: line(dc, X - Rx, Y, X + Rx, Y); break;
    case 10: line(dc, X, Y - Ry, X, Y + Ry); break;
    case 11:
    case 12: {
        // The tip is at (X, Y). sx = -1 sends the barbs and shaft toward smaller x, and +1 toward
        // larger x. The shaft is Rx long and each barb reaches Dx, Dy.
        const int sx = t == 11 ? -1 : 1;
        line(dc, X, Y, X + sx * Dx, Y + Dy);
        line(dc, X, Y, X + sx * Dx, Y - Dy);
        line(dc, X, Y, X + sx * Rx, Y);
        break;
    }
    case 13:
    case 14: {
        const int sy = t == 13 ? -1 : 1;
        line(dc, X, Y, X - Dx, Y + sy * Dy);
        line(dc, X, Y, X + Dx, Y + sy * Dy);
        line(dc, X, Y, X, Y + sy * Ry);
        break;
    }
    default: break;
    }
}

fw::Brush markerBrush(int t, COLORREF fillColour)
{
    // Types 5 and 7, and every other type, get the null brush, so circles and squares are
    // outlines.
    return t == 6 || t == 8 ? fw::Brush::solid(fillColour) : fw::Brush::null();
}

} // namespace

OBJECTMARKER::OBJECTMARKER(GRAPHICS& context, double x, double y)
    : OBJECTSHAPE(context), FX_(x), FY_(y)
{}

void OBJECTMARKER::DRAW()
{
    const GraphicsState& g = state();
    const int t = g.NMARKERSURF_;
    const int X = g.deviceX(FX_), Y = g.deviceY(FY_);
    const MarkerSize m = markerSize(g, t);
    forEachPass([&](fw::DC& dc) {
        // Types below 5 draw only lines, so no brush is needed for them.
        if (t >= 5)
            dc.selectBrush(markerBrush(t, g.NFILLCOLOR_));
        if (t != 1)
            dc.selectPen({fw::PS_SOLID, g.NMARKERLINEWIDTH_, g.NLINECOLOR_});
        dc.setROP2(g.NRASTERMODE_);
        if (t == 1)
            dc.setPixelV(X, Y, g.NLINECOLOR_);
        else
            figure(dc, t, X, Y, m);
    });
}

OBJECTMARKERGROUP::OBJECTMARKERGROUP(GRAPHICS& context, const POINTARRAY& points, double offsetX,
                                     double offsetY)
    : OBJECTSHAPE(context), APOINTS_(points), FOFFSETX_(offsetX), FOFFSETY_(offsetY)
{}

void OBJECTMARKERGROUP::DRAW()
{
    const GraphicsState& g = state();
    const int t = g.NMARKERSURF_;
    struct Mark {
        int x, y;
        bool setsColour;
        COLORREF colour;
    };
    std::vector<Mark> marks;
    marks.reserve(APOINTS_.size());
    for (const PointRow& row : APOINTS_) {
        if (row.v.size() < 2)
            continue;
        // Only a row of exactly three values sets the colour. A row with more values has its
        // colour read into the mark, but that colour is not applied because setsColour stays
        // false.
        Mark m{g.deviceX(row.v[0] + FOFFSETX_), g.deviceY(row.v[1] + FOFFSETY_), row.size() == 3,
               g.NLINECOLOR_};
        if (row.size() > 2)
            m.colour = row.colour().toRgb();
        marks.push_back(m);
    }
    if (marks.empty())
        return;
    // The first row without a colour starts with the line colour.
    if (APOINTS_.front().size() < 3)
        marks.front().setsColour = true;
    const MarkerSize size = markerSize(g, t);
    forEachPass([&](fw::DC& dc) {
        if (t >= 5)
            dc.selectBrush(markerBrush(t, g.NFILLCOLOR_));
        dc.setROP2(g.NRASTERMODE_);
        // The colour restarts at the line colour in each pass, so every pass draws the same
        // colours.
        COLORREF colour = g.NLINECOLOR_;
        for (const Mark& m : marks) {
            if (m.setsColour)
                colour = m.colour;
            if (t == 1) {
                dc.setPixelV(m.x, m.y, colour);
            } else if (t >= 2 && t <= 10) {
                dc.selectPen({fw::PS_SOLID, g.NMARKERLINEWIDTH_, colour});
                figure(dc, t, m.x, m.y, size);
            }
        }
    });
}
