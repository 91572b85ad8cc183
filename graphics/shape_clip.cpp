#include "graphics/shape_clip.h"

OBJECTCLIPREGION::OBJECTCLIPREGION(GRAPHICS& context, fw::Device* target, double x, double y,
                                   double width, double height, int units, int anchor)
    : OBJECTSHAPE(context), _OTARGET(target), _FX(x), _FY(y), _FWIDTH(width), _FHEIGHT(height),
      _NUNITS(static_cast<std::uint32_t>(units)), _NANCHOR(static_cast<std::uint32_t>(anchor))
{
    // The clip applies itself while it is made.
    if (_OTARGET)
        _OTARGET->Draw(*this);
}

QRect OBJECTCLIPREGION::deviceRegion() const
{
    const GRAPHICS& g = *_OCONTEXT;
    const int X = g._NCLIPX, Y = g._NCLIPY, W = g._NCLIPWIDTH, H = g._NCLIPHEIGHT;
    int top, bottom;
    if (g._ODEVICE && g._ODEVICE->deviceType() == DEVICE_PRINTER) {
        const int D = g._ODEVICE->canvasSize().height();
        top = D - Y - H;
        bottom = D - Y;
    } else {
        // Logical row y lies in device row M + T - 1 - y, tool-bar strip
        // included, for the rectangle's top as for its bottom.
        const int M = g._NMAXHEIGHT, T = g._NTOPSPACE;
        top = M + T - Y - H;
        bottom = M - Y + T;
    }
    const int left = X, right = X + W;
    // The region (left, top - 1, right + 1, bottom), its right and bottom
    // bounds outside it.
    return QRect(QPoint(left, top - 1), QSize(right + 1 - left, bottom - top + 1));
}

void OBJECTCLIPREGION::DRAW()
{
    GRAPHICS& g = *_OCONTEXT;
    double X, Y, W, H;
    if (_NUNITS == 1) {
        X = g.deviceX(_FX);
        Y = g.deviceY(_FY);
        W = g.deviceW(_FWIDTH);
        H = g.deviceH(_FHEIGHT);
    } else {
        X = whole(_FX);
        Y = whole(_FY);
        W = whole(_FWIDTH);
        H = whole(_FHEIGHT);
    }
    if (_NANCHOR > 0)
        g.GETORIGINPOINT(X, Y, W, H, static_cast<int>(_NANCHOR));
    g._NCLIPX = whole(X);
    g._NCLIPY = whole(Y);
    g._NCLIPWIDTH = whole(W);
    g._NCLIPHEIGHT = whole(H);
    g.clipSet_ = true;
    const QRect region = deviceRegion();
    for (int pass = 1; pass <= 2; ++pass) {
        fw::DC* dc = SELECTDRAWDC(pass);
        if (!dc)
            break;
        dc->selectClipRect(region);
    }
}
