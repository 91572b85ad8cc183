// Queries on the drawing state: the text angle, anchor points and the
// shadow offset.
#include "graphics/context/graphics_state.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

} // namespace

double GraphicsState::textAngle() const
{
    const double angle = FFONTANGLE_;
    if (angle < 0.0)
        return -angle;
    if (std::fmod(angle, 90.0) == 0.0)
        return angle;
    // Aspect correction: the direction perpendicular to the text is scaled
    // by the area's width and height.
    const double a = angle + 90.0;
    const double sA = std::sin(a * kDeg), cA = std::cos(a * kDeg);
    const double b = GATAN2(ODIM_.width(), ODIM_.height()) / kDeg;
    const double sB = std::sin(b * kDeg), cB = std::cos(b * kDeg);
    const double c = GATAN2(sA * sB, cA * cB) / kDeg;
    return c - 90.0 < 0.0 ? c + 270.0 : c - 90.0;
}

namespace {

// Offsets of the lower-left corner from the anchor point, as fractions of
// the width and height.
void anchorShares(int code, double& fw, double& fh)
{
    fw = 0.0;
    fh = 0.0;
    switch (code) {
    case 1: fh = 0.5; break;
    case 2: fh = 1.0; break;
    case 3:
        fw = 0.5;
        fh = 1.0;
        break;
    case 4:
        fw = 1.0;
        fh = 1.0;
        break;
    case 5:
        fw = 1.0;
        fh = 0.5;
        break;
    case 6: fw = 1.0; break;
    case 7: fw = 0.5; break;
    case 10:
        fw = 0.5;
        fh = 0.5;
        break;
    default: break;
    }
}

} // namespace

void GraphicsState::GETORIGINPOINT(double& x, double& y, double w, double h, int nCode) const
{
    double fw, fh;
    anchorShares(nCode, fw, fh);
    // Halves are exact: w / 2 may keep a fraction.
    if (fw == 0.5)
        x -= w / 2.0;
    else if (fw == 1.0)
        x -= w;
    if (fh == 0.5)
        y -= h / 2.0;
    else if (fh == 1.0)
        y -= h;
}

void GraphicsState::GETORIGINPOINTANGLE(double& x, double& y, double w, double h, int nCode) const
{
    double fw, fh;
    anchorShares(nCode, fw, fh);
    const double dx = fw == 0.5 ? w / 2.0 : fw * w;
    const double dy = fh == 0.5 ? h / 2.0 : fh * h;
    const double r = (textAngle() + 90.0) * kDeg;
    const int ox = whole(dx * std::sin(r) - dy * std::cos(r));
    const int oy = whole(dx * std::cos(r) + dy * std::sin(r));
    x -= ox;
    y -= oy;
}

double GraphicsState::shadowOffset() const
{
    if (FSHADOWDISTANCE_ >= 0.0)
        return FSHADOWDISTANCE_ / 2.0;
    return std::abs(FSHADOWDISTANCE_) * NFONTPIXHEIGHT_ / 200.0;
}
