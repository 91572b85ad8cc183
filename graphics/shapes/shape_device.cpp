/*
 * Shapes that use only the pass-1 DC. One reads its pixels per inch, one builds the refresh image,
 * and one copies an area of that image back. The copy draws nothing until an image is present in
 * the state's PREFRESHMEMDC_.
 */
#include "graphics/shapes/shape_device.h"

void OBJECTDEVICEVALUES::DRAW()
{
    const fw::DC* dc = SELECTDRAWDC(1);
    NPIXPROINCHX_ = dc ? static_cast<std::uint32_t>(dc->dpiX()) : 0;
    NPIXPROINCHY_ = dc ? static_cast<std::uint32_t>(dc->dpiY()) : 0;
    drawn = true;
}

void OBJECTREFRESHBMPGEN::DRAW()
{
    const GraphicsState& g = state();
    const int W = g.ODIM_.width(), H = g.ODIM_.height();
    const int X = g.OORIGIN_.x(), Y = g.OORIGIN_.y();
    const int T = g.NTOPSPACE_;
    const fw::DC* window = SELECTDRAWDC(1);
    // Negative sums are clamped to 0.
    auto dc = std::make_unique<fw::DC>(QSize(std::max(0, X + W), std::max(0, Y + H + T)));
    // Without a window DC the image keeps its own DPI.
    if (window)
        dc->setDpi(window->dpiX(), window->dpiY());
    // Logical (x, y) in row H - 1 - (y - T).
    dc->setYBase(H + T - 1);
    // A new image is wholly the background colour.
    if (QImage* image = dc->image(); image && !image->isNull())
        image->fill(fw::toQColor(g.NBACKGRCOLOR_));
    // Y - 1 and, below, Bottom - 1 shift by one row to match the image's y base.
    dc->fillRect(X, Y - 1, W, H, fw::Brush::solid(g.NBACKGRCOLOR_));
    dc->setBkColor(g.NBACKGRCOLOR_);
    PREFRESHMEMDC_ = std::move(dc);
}

void OBJECTREFRESHBMP::DRAW()
{
    const GraphicsState& g = state();
    const int L = OAREA_.Left, B = OAREA_.Bottom - 1;
    const int w = OAREA_.Width, h = OAREA_.Height;
    const int sx = L + g.NSCROLLOFFSX_, sy = B + g.NSCROLLOFFSY_;
    // An empty area or a missing image copies nothing.
    if (w <= 0 || h <= 0 || !g.PREFRESHMEMDC_)
        return;
    fw::DC* dc = SELECTDRAWDC(1);
    if (!dc)
        return;
    dc->bitBlt(L, B, w, h, *g.PREFRESHMEMDC_, sx, sy);
}
