// Construction, device parameters, refresh image and world system of the
// drawing context.
#include "graphics/context/graphics.h"

#include "graphics/shapes/shape_device.h"
#include "graphics/shapefile/shapehandle.h"

#include <algorithm>
#include <limits>

ColourArg PointRow::colour() const
{
    // A colour object wins over a numeric third entry; with neither, the argument is none.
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

GRAPHICS::GRAPHICS(fw::Device* owner, int width, int height) : GRAPHICS(owner, 0, 0, width, height)
{}

GRAPHICS::GRAPHICS(fw::Device* owner, int x, int y, int width, int height)
{
    state_.NPOSX_ = x;
    state_.NPOSY_ = y;
    state_.NWIDTH_ = width;
    state_.NHEIGHT_ = height;
    state_.LWHOLEDEVICE_ = false;
    construct(owner);
}

GRAPHICS::~GRAPHICS()
{
    DESTROY();
}

// The fields' other start values are their initialisers in graphics.h.
void GRAPHICS::construct(fw::Device* owner)
{
    state_.ODEVICE_ = owner;
    // The CHANGENUM2RGB calls below read the table; on an empty table every number would give 0,
    // black.
    if (COLORARRAY().empty())
        SETCOLORARRAY();
    state_.NBACKGRCOLOR_ = CHANGENUM2RGB(15);
    state_.NLINECOLOR_ = CHANGENUM2RGB(16);
    state_.NTEXTCOLOR_ = CHANGENUM2RGB(16);
    state_.NSHADOWCOLOR_ = CHANGENUM2RGB(8);
    state_.NGRADIENTCOLOR_ = CHANGENUM2RGB(16);
    state_.NFILLCOLOR_ = CHANGENUM2RGB(15);
    state_.NFILLHATCHCOL_ = CHANGENUM2RGB(16);
    state_.AFILLPATTERN_.fill(CHANGENUM2BGR(15));
    INTERNSETDEVPAR();
    SETSTRINGFONT(32, 10.0, 10.0, 0, 0, 0.0);
}

GRAPHICS& GRAPHICS::DESTROY()
{
    // Both pointers are reset, so the destructor's later call to DESTROY finds nothing to free
    // again.
    if (state_.PREFRESHMEMDC_)
        INTERNFREEREFRESHBMP();
    if (state_.PSAVEMEMDC_)
        INTERNFREESAVEDBMP();
    state_.PFONT_.reset();
    // Closes every shape file opened through the context.
    OSHAPEHANDLE_.reset();
    state_.ODEVICE_ = nullptr;
    state_.ODIM_ = QSize(0, 0);
    state_.OORIGIN_ = QPoint(0, 0);
    return *this;
}

bool GRAPHICS::prepareRepaint()
{
    INTERNSETDEVPAR();
    const QSize area = state_.ODIM_;
    // Example: an area 10 x 300 pixels returns false, since 10 is not above kMinCanvas.
    if (area.width() <= kMinCanvas || area.height() <= kMinCanvas)
        return false;
    SETCLIPREGION(state_.OORIGIN_.x(), state_.OORIGIN_.y(), area.width(), area.height(), 0);
    return true;
}

GRAPHICS& GRAPHICS::INTERNSETDEVPAR()
{
    // Reset first, so non-window devices and windows without their own tool bar keep no stale
    // tool-bar space.
    state_.NTOPSPACE_ = 0;
    QSize canvas = state_.ODEVICE_ ? state_.ODEVICE_->canvasSize() : QSize(0, 0);
    if (state_.ODEVICE_ && state_.ODEVICE_->deviceType() == DEVICE_WINDOW &&
        !state_.ODEVICE_->isShellOrScrollWindow()) {
        const int bar = state_.ODEVICE_->ownToolBarHeight();
        if (bar > 0) {
            state_.NTOPSPACE_ = bar;
            // The tool bar takes its height off the top of the canvas that the whole-device area
            // is measured from.
            canvas.setHeight(canvas.height() - bar);
        }
    }
    if (state_.LWHOLEDEVICE_) {
        state_.NMAXWIDTH_ = canvas.width();
        state_.NMAXHEIGHT_ = canvas.height();
        state_.OORIGIN_ = QPoint(0, 0);
    } else {
        state_.NMAXWIDTH_ = state_.NWIDTH_;
        state_.NMAXHEIGHT_ = state_.NHEIGHT_;
        state_.OORIGIN_ = QPoint(state_.NPOSX_, state_.NPOSY_);
    }
    // A negative size set for a fixed area is held at 0.
    state_.NMAXWIDTH_ = std::max(state_.NMAXWIDTH_, 0);
    state_.NMAXHEIGHT_ = std::max(state_.NMAXHEIGHT_, 0);
    state_.ODIM_ = QSize(state_.NMAXWIDTH_, state_.NMAXHEIGHT_);
    state_.NOFFSETX_ = state_.OORIGIN_.x() + state_.NORIGINX_;
    state_.NOFFSETY_ = state_.OORIGIN_.y() + state_.NORIGINY_;
    // Only window devices get a refresh image. Recording the size below means a later call with an
    // unchanged size skips the rebuild; 400 x 300 to 400 x 301 rebuilds it.
    if (state_.ODEVICE_ && state_.ODEVICE_->deviceType() == DEVICE_WINDOW &&
        (state_.NMAXWIDTH_ != state_.NREFRESHWIDTH_ ||
         state_.NMAXHEIGHT_ != state_.NREFRESHHEIGHT_)) {
        INTERNGENREFRESHBMP();
        state_.NREFRESHWIDTH_ = state_.NMAXWIDTH_;
        state_.NREFRESHHEIGHT_ = state_.NMAXHEIGHT_;
    }
    SETBACKGROUNDCOLOR();
    INTERNGETDEVVALUES();
    return *this;
}

GRAPHICS& GRAPHICS::INTERNGETDEVVALUES()
{
    OBJECTDEVICEVALUES shape(*this);
    drawShape(shape);
    // When the shape was not drawn (no owner: drawShape does nothing), the previous resolution
    // stays.
    if (shape.drawn) {
        state_.NPIXPROINCHX_ = shape.NPIXPROINCHX_;
        state_.NPIXPROINCHY_ = shape.NPIXPROINCHY_;
    }
    return *this;
}

GRAPHICS& GRAPHICS::setScrollOffset(int x, int y)
{
    state_.NSCROLLOFFSX_ = x;
    state_.NSCROLLOFFSY_ = y;
    return *this;
}

GRAPHICS& GRAPHICS::setAreaSize(int width, int height)
{
    state_.NWIDTH_ = std::max(0, width);
    state_.NHEIGHT_ = std::max(0, height);
    return *this;
}

GRAPHICS& GRAPHICS::drawShape(OBJECTSHAPE& shape)
{
    if (state_.ODEVICE_)
        state_.ODEVICE_->Draw(shape);
    return *this;
}

int GRAPHICS::GETDEVICETYPE() const
{
    return state_.ODEVICE_ ? state_.ODEVICE_->deviceType() : -1;
}

// ---- Refresh image --------------------------------------------------------

GRAPHICS& GRAPHICS::INTERNGENREFRESHBMP()
{
    // The old image is freed first; if the shape produces none, the context is left without a
    // refresh image.
    if (state_.PREFRESHMEMDC_)
        INTERNFREEREFRESHBMP();
    OBJECTREFRESHBMPGEN shape(*this);
    drawShape(shape);
    if (shape.PREFRESHMEMDC_)
        state_.PREFRESHMEMDC_ = std::move(shape.PREFRESHMEMDC_);
    return *this;
}

GRAPHICS& GRAPHICS::INTERNREFRESH(const BoundingBox& area)
{
    OBJECTREFRESHBMP shape(*this, area);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::INTERNFREEREFRESHBMP()
{
    state_.PREFRESHMEMDC_.reset();
    return *this;
}

GRAPHICS& GRAPHICS::INTERNFREESAVEDBMP()
{
    state_.PSAVEMEMDC_.reset();
    return *this;
}

// ---- World system ---------------------------------------------------------

GRAPHICS& GRAPHICS::SETWORLDORIGIN(double nX, double nY)
{
    state_.NORIGINX_ = whole(nX);
    state_.NORIGINY_ = whole(nY);
    // Held within the 32-bit range: a huge origin must not overflow the sum.
    auto sum = [](int a, std::int32_t b) {
        return static_cast<std::int32_t>(
            std::clamp<std::int64_t>(std::int64_t{a} + b, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()));
    };
    state_.NOFFSETX_ = sum(state_.OORIGIN_.x(), state_.NORIGINX_);
    state_.NOFFSETY_ = sum(state_.OORIGIN_.y(), state_.NORIGINY_);
    return *this;
}

GRAPHICS& GRAPHICS::SETWORLDSYSTEM(double fFactorX, double fFactorY)
{
    state_.FFACTORX_ = fFactorX;
    state_.FFACTORY_ = fFactorY;
    return *this;
}

GRAPHICS& GRAPHICS::SETWORLDSYSNORM(bool lCentre)
{
    // Example: an area 800 pixels wide gives factor 0.8, so 1000 world units span its width.
    SETWORLDSYSTEM(state_.ODIM_.width() / 1000.0, state_.ODIM_.height() / 1000.0);
    if (lCentre)
        return SETWORLDORIGIN(state_.ODIM_.width() / 2.0, state_.ODIM_.height() / 2.0);
    return SETWORLDORIGIN(1, 1);
}

double GRAPHICS::GETPHYSCOORDX(double n) const
{
    // Area-relative pixels, with neither whole() rounding nor the area's corner OORIGIN_ added.
    return n * state_.FFACTORX_ + state_.NORIGINX_;
}
double GRAPHICS::GETPHYSCOORDY(double n) const
{
    return n * state_.FFACTORY_ + state_.NORIGINY_;
}

double GRAPHICS::GETWORLDCOORDX(double n) const
{
    // The inverse of GETPHYSCOORDX: with factor 0.8 and origin 400, pixel 480 gives world 100.
    return state_.FFACTORX_ == 0.0 ? 0.0 : (n - state_.NORIGINX_) / state_.FFACTORX_;
}

double GRAPHICS::GETWORLDCOORDY(double n) const
{
    return state_.FFACTORY_ == 0.0 ? 0.0 : (n - state_.NORIGINY_) / state_.FFACTORY_;
}

double GRAPHICS::GETWORLDPOINTX(double n) const
{
    // Points become pixels through pixels per inch / 72, then world units through the factor: 72
    // points at 96 pixels per inch are 96 pixels, or 120 world units at factor 0.8.
    return state_.FFACTORX_ == 0.0 ? 0.0 : n / state_.FFACTORX_ * (state_.NPIXPROINCHX_ / 72.0);
}

double GRAPHICS::GETWORLDPOINTY(double n) const
{
    return state_.FFACTORY_ == 0.0 ? 0.0 : n / state_.FFACTORY_ * (state_.NPIXPROINCHY_ / 72.0);
}
