/*
 * Three device shapes: one reads the DC's resolution into the context, one builds the refresh
 * image, and one copies part of it back to the window. Each uses the pass-1 DC only.
 */
#include "graphics/shape_device.h"

void OBJECTDEVICEVALUES::DRAW()
{
    const fw::DC* dc = SELECTDRAWDC(1);
    // Without a pass-1 DC, both resolutions become 0.
    _OCONTEXT->_NPIXPROINCHX = dc ? static_cast<std::uint32_t>(dc->dpiX()) : 0;
    _OCONTEXT->_NPIXPROINCHY = dc ? static_cast<std::uint32_t>(dc->dpiY()) : 0;
}

void OBJECTREFRESHBMPGEN::DRAW()
{
    GRAPHICS& g = *_OCONTEXT;
    const int W = g._ODIM.width(), H = g._ODIM.height();
    const int X = g._OORIGIN.x(), Y = g._OORIGIN.y();
    const int T = g._NTOPSPACE;
    const fw::DC* window = SELECTDRAWDC(1);
    // The image is X + W columns by Y + H + T rows, each at least 0, so the area at origin (X, Y)
    // fits together with the top strip T.
    auto dc = std::make_unique<fw::DC>(QSize(std::max(0, X + W), std::max(0, Y + H + T)));
    // The image takes the window DC's resolution when one exists.
    if (window)
        dc->setDpi(window->dpiX(), window->dpiY());
    // Logical (x, y) in row H - 1 - (y - T).
    dc->setYBase(H + T - 1);
    // A new image is wholly the background colour.
    if (QImage* image = dc->image(); image && !image->isNull())
        image->fill(fw::toQColor(g._NBACKGRCOLOR));
    dc->fillRect(X, Y - 1, W, H, fw::Brush::solid(g._NBACKGRCOLOR));
    dc->setBkColor(g._NBACKGRCOLOR);
    g._PREFRESHMEMDC = std::move(dc);
}

void OBJECTREFRESHBMP::DRAW()
{
    const GRAPHICS& g = *_OCONTEXT;
    const int L = _OAREA.Left, B = _OAREA.Bottom - 1;
    const int w = _OAREA.Width, h = _OAREA.Height;
    // The source in the refresh image is the destination moved by the scroll offsets.
    const int sx = L + g._NSCROLLOFFSX, sy = B + g._NSCROLLOFFSY;
    if (w <= 0 || h <= 0 || !g._PREFRESHMEMDC)
        return;
    fw::DC* dc = SELECTDRAWDC(1);
    if (!dc)
        return;
    dc->bitBlt(L, B, w, h, *g._PREFRESHMEMDC, sx, sy);
}
