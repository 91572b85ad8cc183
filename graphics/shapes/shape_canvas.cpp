/*
 * Draws the whole-area shapes through forEachPass: an erase in the background colour, bands from
 * the background colour towards the gradient colour, and a copy of the saved memory DC. Erase and
 * gradient take their rectangle from the state's origin and dimensions through areaOf. The
 * gradient computes all band colours once, so every pass paints the same bands.
 */
#include "graphics/shapes/shape_canvas.h"

#include "graphics/context/graphics.h"

#include <algorithm>

namespace {

// The area's corners (X, Y) and (X + W, Y + H) with Y one below the area.
struct AreaRect {
    int x, y, w, h;
};

AreaRect areaOf(const GraphicsState& g)
{
    return {g.OORIGIN_.x(), g.OORIGIN_.y() - 1, g.ODIM_.width(), g.ODIM_.height()};
}

} // namespace

void OBJECTERASECANVAS::DRAW()
{
    const AreaRect a = areaOf(state());
    const fw::Brush brush = fw::Brush::solid(state().NBACKGRCOLOR_);
    forEachPass([&](fw::DC& dc) { dc.fillRect(a.x, a.y, a.x + a.w, a.y + a.h, brush); });
}

// Without an intensity the gradient uses 6. The style is cast to unsigned 16 bits, so a negative
// style becomes a large code and is drawn like the codes of 4 and above.
OBJECTGRADIENTCANVAS::OBJECTGRADIENTCANVAS(GRAPHICS& context, std::optional<double> intensity,
                                           int style)
    : OBJECTSHAPE(context), WSTYLE_(static_cast<std::uint16_t>(style)),
      FINTENSITY_(intensity.value_or(6.0))
{}

std::vector<COLORREF> OBJECTGRADIENTCANVAS::bandColours(COLORREF start, COLORREF target,
                                                        double intensity, int n)
{
    const float f = static_cast<float>(std::clamp(intensity, 0.0, 20.0));
    // Example: f = 6 gives s = 2.6, so 100 bands have span 260, band 1 has t = 1/260 and band 100
    // about 0.38. f = 10 gives s = 1, so the last band reaches the target.
    const float s = f <= 10.0f ? 5.0f - 0.4f * f : 1.0f - 0.09f * (f - 10.0f);
    const int from[3] = {fw::GetRValue(start), fw::GetGValue(start), fw::GetBValue(start)};
    const int to[3] = {fw::GetRValue(target), fw::GetGValue(target), fw::GetBValue(target)};
    int current[3] = {from[0], from[1], from[2]};
    std::vector<COLORREF> bands;
    bands.reserve(static_cast<std::size_t>(std::max(n, 0)));
    const float span = s * static_cast<float>(n);
    for (int i = 1; i <= n; ++i) {
        for (int c = 0; c < 3; ++c) {
            const bool stays = from[c] == to[c] || (from[c] < to[c] && current[c] >= to[c]) ||
                               (from[c] > to[c] && current[c] <= to[c]);
            if (stays)
                continue;
            // t equals i / span. When s is below 1, i passes span before the last band and t grows
            // past 1. The value is then clamped to 0..255 only, while the test above holds each
            // channel once it has reached or passed its target.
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
    const double f = std::clamp(FINTENSITY_, 0.0, 20.0);
    // Intensities below 0.1 erase the area through the context instead of drawing bands; negative
    // ones count as 0 after clamping.
    if (f < 0.1) {
        OCONTEXT_->PAINTERASECANVAS();
        return;
    }
    const GraphicsState& g = state();
    const AreaRect a = areaOf(g);
    const bool columns = WSTYLE_ == 2 || WSTYLE_ == 3 || WSTYLE_ >= 4;
    const int n = (WSTYLE_ == 2 || WSTYLE_ == 3) ? a.w : a.h;
    const std::vector<COLORREF> bands = bandColours(g.NBACKGRCOLOR_, g.NGRADIENTCOLOR_, f, n);
    forEachPass([&](fw::DC& dc) {
        for (int i = 1; i <= n; ++i) {
            const fw::Brush brush = fw::Brush::solid(bands[static_cast<std::size_t>(i - 1)]);
            if (!columns) {
                // For rows, style 1 puts band i at row offset i - 1, and style 0 counts from the
                // other edge. For columns, style 3 counts from the left edge and every other
                // column style from the right. Styles of 4 and above draw one column for each row
                // of the height.
                const int pos = WSTYLE_ == 1 ? i : a.h - i + 1;
                dc.fillRect(a.x, a.y + pos - 1, a.x + a.w, a.y + pos, brush);
            } else {
                const int pos = WSTYLE_ == 3 ? i : a.w - i + 1;
                dc.fillRect(a.x + pos - 1, a.y, a.x + pos, a.y + a.h, brush);
            }
        }
    });
}

OBJECTSAVEDAREA::OBJECTSAVEDAREA(GRAPHICS& context, double x, double y, double width, double height,
                                 int anchor)
    : OBJECTSHAPE(context), FX_(x), FY_(y), FWIDTH_(width), FHEIGHT_(height),
      WANCHOR_(static_cast<std::uint16_t>(anchor))
{}

void OBJECTSAVEDAREA::DRAW()
{
    const GraphicsState& g = state();
    const fw::DC* saved = g.PSAVEMEMDC_.get();
    // Without a saved DC nothing is drawn. Otherwise each pass copies W x H device pixels from the
    // saved DC's origin.
    if (!saved)
        return;
    const int W = g.deviceW(FWIDTH_), H = g.deviceH(FHEIGHT_);
    const QPoint at = anchoredCorner(FX_, FY_, W, H, WANCHOR_);
    const int x = at.x(), y = at.y();
    forEachPass([&](fw::DC& dc) { dc.bitBlt(x, y, W, H, *saved, 0, 0); });
}
