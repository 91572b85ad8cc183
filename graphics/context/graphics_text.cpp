// Text painters built on the text shape, and the spot area built on the
// spot canvas.
#include "graphics/context/graphics.h"

#include <cmath>
#include <cstdlib>

namespace {

// Signs of the shadow copy's offset (the text lies opposite) by direction
// code: 2, 4: left and below; 1, 5: left and above; 3, 6: right and above;
// any other: right and below.
void shadowSigns(int direction, int& sx, int& sy)
{
    switch (direction) {
    case 2:
    case 4:
        sx = -1;
        sy = -1;
        break;
    case 1:
    case 5:
        sx = -1;
        sy = 1;
        break;
    case 3:
    case 6:
        sx = 1;
        sy = 1;
        break;
    default:
        sx = 1;
        sy = -1;
        break;
    }
}

double perFactor(double pixels, double factor)
{
    return factor == 0.0 ? 0.0 : pixels / factor;
}

} // namespace

GRAPHICS& GRAPHICS::PAINTSTRINGSHADOW(double x, double y, const std::string& cText, int nAnchor)
{
    const double d = shadowOffset();
    const double dx = perFactor(d, state_.FFACTORX_), dy = perFactor(d, state_.FFACTORY_);
    int sx, sy;
    shadowSigns(state_.NSHADOWDIRECTION_, sx, sy);
    const COLORREF textColour = state_.NTEXTCOLOR_;
    state_.NTEXTCOLOR_ = state_.NSHADOWCOLOR_;
    PAINTSTRING(x + sx * dx, y + sy * dy, cText, nAnchor, 10);
    state_.NTEXTCOLOR_ = textColour;
    return PAINTSTRING(x - sx * dx, y - sy * dy, cText, nAnchor, 10);
}

GRAPHICS& GRAPHICS::PAINTSTRING3D(double x, double y, const std::string& cText, int nAnchor)
{
    const double d = shadowOffset();
    int sx, sy;
    shadowSigns(state_.NSHADOWDIRECTION_, sx, sy);
    const COLORREF textColour = state_.NTEXTCOLOR_;
    state_.NTEXTCOLOR_ = state_.NSHADOWCOLOR_;
    // A copy is drawn when both floors (world units) differ from the last
    // copy's; the first copy is always drawn.
    bool first = true;
    double lastX = 0.0, lastY = 0.0;
    for (double t = d; t >= -d + 0.5; t -= 0.5) {
        const double cx = x + sx * perFactor(t, state_.FFACTORX_);
        const double cy = y + sy * perFactor(t, state_.FFACTORY_);
        const double fx = std::floor(cx), fy = std::floor(cy);
        if (first || (fx != lastX && fy != lastY)) {
            PAINTSTRING(cx, cy, cText, nAnchor, 10);
            lastX = fx;
            lastY = fy;
            first = false;
        }
    }
    state_.NTEXTCOLOR_ = textColour;
    return PAINTSTRING(x - sx * perFactor(d, state_.FFACTORX_),
                       y - sy * perFactor(d, state_.FFACTORY_), cText, nAnchor, 10);
}

double GRAPHICS::GETSTRINGWIDTH(const std::string& cText)
{
    return measureString(cText).first;
}

double GRAPHICS::GETSTRINGHEIGHT(const std::string& cText)
{
    return measureString(cText).second;
}

GRAPHICS& GRAPHICS::PAINTSPOTAREA(double x, double y, double nWidth, double nHeight,
                                  double fIntensity, int nAnchor, int nStyle)
{
    const bool hadClip = state_.clipSet;
    const int clipX = state_.NCLIPX_, clipY = state_.NCLIPY_, clipW = state_.NCLIPWIDTH_,
              clipH = state_.NCLIPHEIGHT_;
    const int unit = (state_.FFACTORX_ != 1.0 || state_.FFACTORY_ != 1.0) ? 1 : 0;
    SETCLIPREGION(x, y, nWidth, nHeight, unit, nAnchor);
    PAINTSPOTCANVAS(fIntensity, nStyle);
    // Before any clip was set there is none to restore: drawing stays
    // unclipped rather than confined to a single pixel.
    if (!hadClip) {
        clearClip();
        return *this;
    }
    return SETCLIPREGION(clipX, clipY, clipW, clipH, 0);
}
