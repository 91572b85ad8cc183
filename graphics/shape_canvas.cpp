/*
 * Fills the drawing area three ways: with the background colour, with bands shading from the
 * background colour toward the gradient colour, or by copying the saved memory image back. Each
 * draws through forEachPass, so every pass DC gets the same pixels. The area comes from the
 * context's origin and dimensions through areaOf. bandColours works out one colour per row or
 * column before any drawing, and the gradient's DRAW lays them one pixel wide.
 */
#include "graphics/shape_canvas.h"

#include <algorithm>

namespace {

// The area's corners (X, Y) and (X + W, Y + H) with Y one below the area.
struct AreaRect {
    int x, y, w, h;
};

AreaRect areaOf(const GRAPHICS& g)
{
    return {g._OORIGIN.x(), g._OORIGIN.y() - 1, g._ODIM.width(), g._ODIM.height()};
}

} // namespace

void OBJECTERASECANVAS::DRAW()
{
    const AreaRect a = areaOf(*_OCONTEXT);
    const fw::Brush brush = fw::Brush::solid(_OCONTEXT->_NBACKGRCOLOR);
    forEachPass([&](fw::DC& dc) { dc.fillRect(a.x, a.y, a.x + a.w, a.y + a.h, brush); });
}

// A missing intensity becomes 6.0.
OBJECTGRADIENTCANVAS::OBJECTGRADIENTCANVAS(GRAPHICS& context, std::optional<double> intensity,
                                           int style)
    : OBJECTSHAPE(context), _WSTYLE(static_cast<std::uint16_t>(style)),
      _FINTENSITY(intensity.value_or(6.0))
{}

std::vector<COLORREF> OBJECTGRADIENTCANVAS::bandColours(COLORREF start, COLORREF target,
                                                        double intensity, int n)
{
    // The clamped intensity sets the factor s, falling from 5 at 0 to 1 at 10, then to 0.1 at 20.
    // Band i gets from + (to - from) * i / (s * n), so s above 1 stops short of the target and s
    // below 1 reaches it early. Example: intensity 6 gives s = 2.6; with 100 rows and channels 0
    // to 255, the last band is about 255 * 100 / 260, roughly 98.
    const float f = static_cast<float>(std::clamp(intensity, 0.0, 20.0));
    const float s = f <= 10.0f ? 5.0f - 0.4f * f : 1.0f - 0.09f * (f - 10.0f);
    const int from[3] = {fw::GetRValue(start), fw::GetGValue(start), fw::GetBValue(start)};
    const int to[3] = {fw::GetRValue(target), fw::GetGValue(target), fw::GetBValue(target)};
    int current[3] = {from[0], from[1], from[2]};
    std::vector<COLORREF> bands;
    // n of 0 or less gives an empty list.
    bands.reserve(static_cast<std::size_t>(std::max(n, 0)));
    const float span = s * static_cast<float>(n);
    for (int i = 1; i <= n; ++i) {
        for (int c = 0; c < 3; ++c) {
            // A channel stops changing once it has reached or passed its target.
            const bool stays = from[c] == to[c] || (from[c] < to[c] && current[c] >= to[c]) ||
                               (from[c] > to[c] && current[c] <= to[c]);
            if (stays)
                continue;
            const float t = 1.0f - (span - static_cast<float>(i)) / span;
            const int v =
                from[c] + whole(static_cast<double>(to[c] - from[c]) * static_cast<double>(t));
            current[c] = std::clamp(v, 0, 255);
        }
        bands.push_back(fw::RGB(current[0], current[1], current[2]));
    }
    return bands;
}

void OBJECTGRADIENTCANVAS::DRAW()
{
    GRAPHICS& g = *_OCONTEXT;
    const double f = std::clamp(_FINTENSITY, 0.0, 20.0);
    // Intensities below 0.1 erase the canvas instead of drawing bands.
    if (f < 0.1) {
        g.PAINTERASECANVAS();
        return;
    }
    const AreaRect a = areaOf(g);
    const bool columns = _WSTYLE == 2 || _WSTYLE == 3 || _WSTYLE >= 4;
    const int n = (_WSTYLE == 2 || _WSTYLE == 3) ? a.w : a.h;
    const std::vector<COLORREF> bands = bandColours(g._NBACKGRCOLOR, g._NGRADIENTCOLOR, f, n);
    forEachPass([&](fw::DC& dc) {
        for (int i = 1; i <= n; ++i) {
            const fw::Brush brush = fw::Brush::solid(bands[static_cast<std::size_t>(i - 1)]);
            if (!columns) {
                // Style 1 puts the first band at row a.y; other row styles put it at the last row,
                // a.y + a.h - 1.
                const int pos = _WSTYLE == 1 ? i : a.h - i + 1;
                dc.fillRect(a.x, a.y + pos - 1, a.x + a.w, a.y + pos, brush);
            } else {
                // Style 3 puts the first band at the left column; other column styles put it at
                // the right column.
                const int pos = _WSTYLE == 3 ? i : a.w - i + 1;
                dc.fillRect(a.x + pos - 1, a.y, a.x + pos, a.y + a.h, brush);
            }
        }
    });
}

OBJECTSAVEDAREA::OBJECTSAVEDAREA(GRAPHICS& context, double x, double y, double width, double height,
                                 int anchor)
    : OBJECTSHAPE(context), _FX(x), _FY(y), _FWIDTH(width), _FHEIGHT(height),
      _WANCHOR(static_cast<std::uint16_t>(anchor))
{}

void OBJECTSAVEDAREA::DRAW()
{
    const GRAPHICS& g = *_OCONTEXT;
    const fw::DC* saved = g._PSAVEMEMDC.get();
    // Without a saved image nothing is drawn.
    if (!saved)
        return;
    double X = g.deviceX(_FX), Y = g.deviceY(_FY);
    const int W = g.deviceW(_FWIDTH), H = g.deviceH(_FHEIGHT);
    if (_WANCHOR > 0)
        g.GETORIGINPOINT(X, Y, W, H, _WANCHOR);
    const int x = whole(X), y = whole(Y);
    // The copy always starts at the saved image's top left corner (0, 0), W x H pixels, placed at
    // the anchored device point.
    forEachPass([&](fw::DC& dc) { dc.bitBlt(x, y, W, H, *saved, 0, 0); });
}
