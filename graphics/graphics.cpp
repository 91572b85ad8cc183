// Construction, device parameters, refresh image and world system of the
// drawing context.
#include "graphics/graphics.h"

#include "graphics/shape_device.h"

// A colour object wins over the row's third value; with neither, the default-constructed ColourArg
// is returned.
ColourArg PointRow::colour() const
{
    if (colourObject)
        return ColourArg(*colourObject);
    if (v.size() > 2)
        return ColourArg(v[2]);
    return {};
}

GRAPHICS::GRAPHICS(fw::Device* owner)
{
    construct(owner);
}

// Delegates with the area's corner at (0, 0).
GRAPHICS::GRAPHICS(fw::Device* owner, int width, int height) : GRAPHICS(owner, 0, 0, width, height)
{}

GRAPHICS::GRAPHICS(fw::Device* owner, int x, int y, int width, int height)
{
    NPOSX_ = x;
    NPOSY_ = y;
    NWIDTH_ = width;
    NHEIGHT_ = height;
    // A given area turns whole-device mode off, so INTERNSETDEVPAR takes this position and size
    // instead of the device's canvas.
    LWHOLEDEVICE_ = false;
    construct(owner);
}

GRAPHICS::~GRAPHICS()
{
    // DESTROY may run again here after an explicit call: each of its steps is guarded or only
    // resets.
    DESTROY();
}

// The fields' other start values are their initialisers in graphics.h.
void GRAPHICS::construct(fw::Device* owner)
{
    ODEVICE_ = owner;
    // The colour table is filled only while it is empty, so later contexts reuse it.
    if (COLORARRAY().empty())
        SETCOLORARRAY();
    NBACKGRCOLOR_ = CHANGENUM2RGB(15);
    NLINECOLOR_ = CHANGENUM2RGB(16);
    NTEXTCOLOR_ = CHANGENUM2RGB(16);
    NSHADOWCOLOR_ = CHANGENUM2RGB(8);
    NGRADIENTCOLOR_ = CHANGENUM2RGB(16);
    NFILLCOLOR_ = CHANGENUM2RGB(15);
    NFILLHATCHCOL_ = CHANGENUM2RGB(16);
    // All 64 cells of the 8 x 8 bitmap fill start as colour 15, in the BGR order the pattern brush
    // takes.
    AFILLPATTERN_.fill(CHANGENUM2BGR(15));
    // Must come before the font: INTERNGENSTRINGFONT scales by ODIM_, which INTERNSETDEVPAR sets.
    INTERNSETDEVPAR();
    SETSTRINGFONT(32, 10.0, 10.0, 0, 0, 0.0);
}

GRAPHICS& GRAPHICS::DESTROY()
{
    if (PREFRESHMEMDC_)
        INTERNFREEREFRESHBMP();
    if (PSAVEMEMDC_)
        INTERNFREESAVEDBMP();
    PFONT_.reset();
    // Without a device, drawShape draws nothing and GETDEVICETYPE gives -1.
    ODEVICE_ = nullptr;
    ODIM_ = QSize(0, 0);
    OORIGIN_ = QPoint(0, 0);
    return *this;
}

GRAPHICS& GRAPHICS::INTERNSETDEVPAR()
{
    NTOPSPACE_ = 0;
    QSize canvas = ODEVICE_ ? ODEVICE_->canvasSize() : QSize(0, 0);
    // Only a plain window with its own tool bar loses the bar at the top: an 800 x 600 canvas with
    // a 30-pixel bar becomes 800 x 570, with NTOPSPACE_ 30.
    if (ODEVICE_ && ODEVICE_->deviceType() == DEVICE_WINDOW && !ODEVICE_->isShellOrScrollWindow()) {
        const int bar = ODEVICE_->ownToolBarHeight();
        if (bar > 0) {
            NTOPSPACE_ = bar;
            canvas.setHeight(canvas.height() - bar);
        }
    }
    if (LWHOLEDEVICE_) {
        NMAXWIDTH_ = canvas.width();
        NMAXHEIGHT_ = canvas.height();
        OORIGIN_ = QPoint(0, 0);
    } else {
        NMAXWIDTH_ = NWIDTH_;
        NMAXHEIGHT_ = NHEIGHT_;
        OORIGIN_ = QPoint(NPOSX_, NPOSY_);
    }
    // Negative sizes are clamped to 0.
    NMAXWIDTH_ = std::max(NMAXWIDTH_, 0);
    NMAXHEIGHT_ = std::max(NMAXHEIGHT_, 0);
    ODIM_ = QSize(NMAXWIDTH_, NMAXHEIGHT_);
    // Device offset = area corner + world origin in pixels.
    NOFFSETX_ = OORIGIN_.x() + NORIGINX_;
    NOFFSETY_ = OORIGIN_.y() + NORIGINY_;
    // Only windows keep a refresh image, and it is rebuilt only when the size differs from the one
    // it was last built for.
    if (ODEVICE_ && ODEVICE_->deviceType() == DEVICE_WINDOW &&
        (NMAXWIDTH_ != NREFRESHWIDTH_ || NMAXHEIGHT_ != NREFRESHHEIGHT_)) {
        INTERNGENREFRESHBMP();
        NREFRESHWIDTH_ = NMAXWIDTH_;
        NREFRESHHEIGHT_ = NMAXHEIGHT_;
    }
    // Re-applies the stored background colour to the device and to any refresh image.
    SETBACKGROUNDCOLOR();
    INTERNGETDEVVALUES();
    return *this;
}

GRAPHICS& GRAPHICS::INTERNGETDEVVALUES()
{
    OBJECTDEVICEVALUES shape(*this);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::drawShape(OBJECTSHAPE& shape)
{
    if (ODEVICE_)
        ODEVICE_->Draw(shape);
    return *this;
}

int GRAPHICS::GETDEVICETYPE() const
{
    return ODEVICE_ ? ODEVICE_->deviceType() : -1;
}

// ---- Refresh image --------------------------------------------------------

GRAPHICS& GRAPHICS::INTERNGENREFRESHBMP()
{
    // The old refresh image is freed before the shape builds the new one.
    if (PREFRESHMEMDC_)
        INTERNFREEREFRESHBMP();
    OBJECTREFRESHBMPGEN shape(*this);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::INTERNREFRESH(const BoundingBox& area)
{
    OBJECTREFRESHBMP shape(*this, area);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::INTERNFREEREFRESHBMP()
{
    PREFRESHMEMDC_.reset();
    return *this;
}

GRAPHICS& GRAPHICS::INTERNFREESAVEDBMP()
{
    PSAVEMEMDC_.reset();
    return *this;
}

// ---- World system ---------------------------------------------------------

GRAPHICS& GRAPHICS::SETWORLDORIGIN(double nX, double nY)
{
    // The origin is kept in whole pixels, so 12.5 becomes 13.
    NORIGINX_ = whole(nX);
    NORIGINY_ = whole(nY);
    NOFFSETX_ = OORIGIN_.x() + NORIGINX_;
    NOFFSETY_ = OORIGIN_.y() + NORIGINY_;
    return *this;
}

GRAPHICS& GRAPHICS::SETWORLDSYSTEM(double fFactorX, double fFactorY)
{
    FFACTORX_ = fFactorX;
    FFACTORY_ = fFactorY;
    return *this;
}

GRAPHICS& GRAPHICS::SETWORLDSYSNORM(bool lCentre)
{
    // 1000 world units span the area: 800 pixels wide gives factor 0.8. Centring an 800 x 600 area
    // puts the origin at (400, 300); otherwise it goes to (1, 1).
    SETWORLDSYSTEM(ODIM_.width() / 1000.0, ODIM_.height() / 1000.0);
    if (lCentre)
        return SETWORLDORIGIN(ODIM_.width() / 2.0, ODIM_.height() / 2.0);
    return SETWORLDORIGIN(1, 1);
}

double GRAPHICS::GETPHYSCOORDX(double n) const
{
    // Relative to the area: the world origin is added here, the area's corner OORIGIN_ is not.
    return n * FFACTORX_ + NORIGINX_;
}
double GRAPHICS::GETPHYSCOORDY(double n) const
{
    return n * FFACTORY_ + NORIGINY_;
}

double GRAPHICS::GETWORLDCOORDX(double n) const
{
    // A zero factor gives 0 instead of dividing.
    return FFACTORX_ == 0.0 ? 0.0 : (n - NORIGINX_) / FFACTORX_;
}

double GRAPHICS::GETWORLDCOORDY(double n) const
{
    return FFACTORY_ == 0.0 ? 0.0 : (n - NORIGINY_) / FFACTORY_;
}

double GRAPHICS::GETWORLDPOINTX(double n) const
{
    // n points at 72 per inch, converted to pixels and then to world units: 12 points at 96 dpi
    // are 16 pixels, and with factor 0.8 that is 20 world units.
    return FFACTORX_ == 0.0 ? 0.0 : n / FFACTORX_ * (NPIXPROINCHX_ / 72.0);
}

double GRAPHICS::GETWORLDPOINTY(double n) const
{
    return FFACTORY_ == 0.0 ? 0.0 : n / FFACTORY_ * (NPIXPROINCHY_ / 72.0);
}
