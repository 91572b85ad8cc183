// The light-spot canvas and the gradient area: colour ramps from the
// background colour towards the gradient colour.
//
// Both share the ramp of the full-canvas gradient (OBJECTGRADIENTCANVAS::
// bandColours): the intensity, clamped to 0 .. 20, sets how soon the ramp
// reaches the gradient colour; below 0.1 the shapes erase instead.
//
// Rows: a line given from the lower row a to the upper row b covers the rows
// a .. b - 1; on the device context that is the rectangle between the
// corners a - 1 and b - 1 (fw_dc.h counts from the row below).
#include "graphics/context/graphics.h"
#include "graphics/shapes/objectshape.h"
#include "graphics/shapes/shape_canvas.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// The whole canvas with a curved ramp whose background-coloured spot sits in
// one corner. Styles: 4 top right, 5 bottom right, 6 bottom left, 7 and any
// other value top left; 0 .. 3 are the straight ramps of the full-canvas
// gradient.
class OBJECTSPOTCANVAS : public OBJECTSHAPE {
public:
    OBJECTSPOTCANVAS(GRAPHICS& context, std::optional<double> intensity, std::optional<int> style)
        : OBJECTSHAPE(context), NSTYLE_(static_cast<std::uint16_t>(style.value_or(7))),
          FINTENSITY_(intensity.value_or(6.0))
    {}

    void DRAW() override
    {
        const double intensity = std::clamp(FINTENSITY_, 0.0, 20.0);
        if (intensity < 0.1) {
            OCONTEXT_->PAINTERASECANVAS();
            return;
        }
        if (NSTYLE_ <= 3) {
            OCONTEXT_->PAINTGRADIENTCANVAS(FINTENSITY_, NSTYLE_);
            return;
        }
        const GraphicsState& g = state();
        const int W = g.ODIM_.width();
        const int H = g.ODIM_.height();
        // The row formula divides by the height: an empty canvas gets nothing.
        if (W <= 0 || H <= 0)
            return;
        const int x0 = g.OORIGIN_.x(), y0 = g.OORIGIN_.y();
        const bool flipped = NSTYLE_ == 5 || NSTYLE_ == 6;
        const bool mirrored = NSTYLE_ == 4 || NSTYLE_ == 5;

        // The ramp, twice the canvas width long: strip pixel i - 1 holds step i.
        const int L = 2 * W;
        const std::vector<COLORREF> ramp =
            OBJECTGRADIENTCANVAS::bandColours(g.NBACKGRCOLOR_, g.NGRADIENTCOLOR_, intensity, L);
        fw::DC strip(QSize(L, 1));
        for (int i = 0; i < L; ++i) {
            const COLORREF c = ramp[static_cast<std::size_t>(i)];
            // A mirrored row copies the strip backwards.
            const int at = mirrored ? L - 1 - i : i;
            strip.image()->setPixel(at, 0,
                                    qRgb(fw::GetRValue(c), fw::GetGValue(c), fw::GetBValue(c)));
        }

        // Row j starts offset pixels into the ramp; rows of equal colour are
        // quarter ellipses with half-axes W and H. Row j lies on canvas row
        // y0 - 1 + j (unflipped) or y0 - 1 + H - j (flipped): j = 0 is the
        // surplus row outside the canvas, which the device clips.
        std::vector<int> offsets(static_cast<std::size_t>(H) + 1);
        for (int j = 0; j <= H; ++j) {
            const double u = static_cast<double>(H - j) / H;
            const double c = std::cos(GASIN(u));
            offsets[static_cast<std::size_t>(j)] = W - whole(W * c);
        }
        forEachPass([&](fw::DC& dc) {
            for (int j = 0; j <= H; ++j) {
                const int row = flipped ? y0 - 1 + H - j : y0 - 1 + j;
                const int offset = offsets[static_cast<std::size_t>(j)];
                // Straight: strip pixels offset .. offset + W - 1. Mirrored:
                // strip pixels W + offset - 1 down to offset, which lie at
                // W - offset .. 2W - offset - 1 of the backwards strip.
                const int from = mirrored ? W - offset : offset;
                dc.bitBlt(x0, row - 1, W, 1, strip, from, -1);
            }
        });
    }

    std::uint16_t NSTYLE_;
    double FINTENSITY_;
};

// One rectangle of a straight ramp laid out over the whole canvas; only the
// lines inside the rectangle (and one beyond its start edge) are painted, so
// neighbouring areas join seamlessly. Directions: 0 from the top, 1 from the
// bottom, 3 from the left, 2 and others from the right (others ramp over the
// canvas height).
class OBJECTGRADIENTAREA : public OBJECTSHAPE {
public:
    OBJECTGRADIENTAREA(GRAPHICS& context, double x, double y, double width, double height,
                       int anchor, std::optional<double> intensity, int direction)
        : OBJECTSHAPE(context), FX_(x), FY_(y), FWIDTH_(width), FHEIGHT_(height),
          FINTENSITY_(intensity.value_or(6.0)), NDIRECTION_(static_cast<std::uint16_t>(direction)),
          NANCHOR_(static_cast<std::uint16_t>(anchor))
    {}

    void DRAW() override
    {
        const double intensity = std::clamp(FINTENSITY_, 0.0, 20.0);
        if (intensity < 0.1) {
            OCONTEXT_->PAINTERASEAREA(FX_, FY_, FWIDTH_, FHEIGHT_, NANCHOR_);
            return;
        }
        const GraphicsState& g = state();
        const int w = g.deviceW(FWIDTH_), h = g.deviceH(FHEIGHT_);
        const QPoint at = anchoredCorner(FX_, FY_, w, h, NANCHOR_);
        const int X = at.x(), Y = at.y();
        const int x0 = g.OORIGIN_.x(), y0 = g.OORIGIN_.y();
        const int W = g.ODIM_.width(), H = g.ODIM_.height();
        const int L = (NDIRECTION_ == 2 || NDIRECTION_ == 3) ? W : H;
        if (L <= 0)
            return;
        const std::vector<COLORREF> ramp =
            OBJECTGRADIENTCANVAS::bandColours(g.NBACKGRCOLOR_, g.NGRADIENTCOLOR_, intensity, L);

        for (int pass = 1; pass <= 2; ++pass) {
            fw::DC* dc = SELECTDRAWDC(pass);
            if (!dc)
                break;
            for (int i = 1; i <= L; ++i) {
                const fw::Brush brush = fw::Brush::solid(ramp[static_cast<std::size_t>(i - 1)]);
                switch (NDIRECTION_) {
                case 1: // rows from the bottom
                    if (i < Y - y0)
                        continue;
                    if (i > Y + h - y0)
                        break;
                    dc->fillRect(X, y0 + i - 2, X + w, y0 + i - 1, brush);
                    continue;
                case 0: // rows from the top
                    if (i < y0 + H - Y - h)
                        continue;
                    if (i > y0 + H - Y)
                        break;
                    dc->fillRect(X, y0 + H - i - 1, X + w, y0 + H - i, brush);
                    continue;
                case 3: // columns from the left
                    if (i < X - x0)
                        continue;
                    if (i > X + w - x0)
                        break;
                    dc->fillRect(x0 + i - 1, Y - 1, x0 + i, Y + h - 1, brush);
                    continue;
                default: // columns from the right
                    if (i < x0 + W - X - w)
                        continue;
                    if (i > x0 + W - X)
                        break;
                    dc->fillRect(x0 + W - i, Y - 1, x0 + W - i + 1, Y + h - 1, brush);
                    continue;
                }
                break; // past the rectangle: this pass is done
            }
        }
    }

    double FX_, FY_, FWIDTH_, FHEIGHT_, FINTENSITY_;
    std::uint16_t NDIRECTION_;
    std::uint16_t NANCHOR_;
};

} // namespace

GRAPHICS& GRAPHICS::PAINTSPOTCANVAS(std::optional<double> fIntensity, std::optional<int> nStyle)
{
    OBJECTSPOTCANVAS shape(*this, fIntensity, nStyle);
    return drawRamp(shape, shape.FINTENSITY_);
}

GRAPHICS& GRAPHICS::PAINTGRADIENTAREA(double x, double y, double nWidth, double nHeight,
                                      std::optional<double> fIntensity, int nAnchor, int nDirection)
{
    OBJECTGRADIENTAREA shape(*this, x, y, nWidth, nHeight, nAnchor, fIntensity, nDirection);
    return drawRamp(shape, shape.FINTENSITY_);
}
