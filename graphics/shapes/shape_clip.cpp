#include "graphics/shapes/shape_clip.h"

OBJECTCLIPREGION::OBJECTCLIPREGION(GRAPHICS& context, fw::Device* target, double x, double y,
                                   double width, double height, int units, int anchor)
    : OBJECTSHAPE(context), OTARGET_(target), FX_(x), FY_(y), FWIDTH_(width), FHEIGHT_(height),
      NUNITS_(static_cast<std::uint32_t>(units)), NANCHOR_(static_cast<std::uint32_t>(anchor))
{
    // The clip applies itself while it is made.
    if (OTARGET_)
        OTARGET_->Draw(*this);
}

QRect OBJECTCLIPREGION::deviceRegion() const
{
    const GraphicsState& g = state();
    const int X = NCLIPX_, Y = NCLIPY_, W = NCLIPWIDTH_, H = NCLIPHEIGHT_;
    int top, bottom;
    if (g.ODEVICE_ && g.ODEVICE_->deviceType() == DEVICE_PRINTER) {
        const int D = g.ODEVICE_->canvasSize().height();
        top = D - Y - H;
        bottom = D - Y;
    } else {
        // Logical row y lies in device row M + T - 1 - y, tool-bar strip
        // included, for the rectangle's top as for its bottom.
        const int M = g.NMAXHEIGHT_, T = g.NTOPSPACE_;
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
    const GraphicsState& g = state();
    double X, Y, W, H;
    if (NUNITS_ == 1) {
        X = g.deviceX(FX_);
        Y = g.deviceY(FY_);
        W = g.deviceW(FWIDTH_);
        H = g.deviceH(FHEIGHT_);
    } else {
        // Held within the device range like every converted value, so that
        // the region's sums below cannot overflow.
        X = GraphicsState::onDevice(whole(FX_));
        Y = GraphicsState::onDevice(whole(FY_));
        W = GraphicsState::onDevice(whole(FWIDTH_));
        H = GraphicsState::onDevice(whole(FHEIGHT_));
    }
    if (NANCHOR_ > 0)
        g.GETORIGINPOINT(X, Y, W, H, static_cast<int>(NANCHOR_));
    NCLIPX_ = whole(X);
    NCLIPY_ = whole(Y);
    NCLIPWIDTH_ = whole(W);
    NCLIPHEIGHT_ = whole(H);
    drawn = true;
    const QRect region = deviceRegion();
    for (int pass = 1; pass <= 2; ++pass) {
        fw::DC* dc = SELECTDRAWDC(pass);
        if (!dc)
            break;
        dc->selectClipRect(region);
    }
}
