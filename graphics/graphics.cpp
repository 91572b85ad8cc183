// Construction, device parameters, refresh image and world system of the
// drawing context.
#include "graphics/graphics.h"

#include "graphics/shape_device.h"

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

GRAPHICS::GRAPHICS(fw::Device* owner, int width, int height) : GRAPHICS(owner, 0, 0, width, height)
{}

GRAPHICS::GRAPHICS(fw::Device* owner, int x, int y, int width, int height)
{
    _NPOSX = x;
    _NPOSY = y;
    _NWIDTH = width;
    _NHEIGHT = height;
    _LWHOLEDEVICE = false;
    construct(owner);
}

GRAPHICS::~GRAPHICS()
{
    DESTROY();
}

// The fields' other start values are their initialisers in graphics.h.
void GRAPHICS::construct(fw::Device* owner)
{
    _ODEVICE = owner;
    if (COLORARRAY().empty())
        SETCOLORARRAY();
    _NBACKGRCOLOR = CHANGENUM2RGB(15);
    _NLINECOLOR = CHANGENUM2RGB(16);
    _NTEXTCOLOR = CHANGENUM2RGB(16);
    _NSHADOWCOLOR = CHANGENUM2RGB(8);
    _NGRADIENTCOLOR = CHANGENUM2RGB(16);
    _NFILLCOLOR = CHANGENUM2RGB(15);
    _NFILLHATCHCOL = CHANGENUM2RGB(16);
    _AFILLPATTERN.fill(CHANGENUM2BGR(15));
    INTERNSETDEVPAR();
    SETSTRINGFONT(32, 10.0, 10.0, 0, 0, 0.0);
}

GRAPHICS& GRAPHICS::DESTROY()
{
    if (_PREFRESHMEMDC)
        INTERNFREEREFRESHBMP();
    if (_PSAVEMEMDC)
        INTERNFREESAVEDBMP();
    _PFONT.reset();
    _ODEVICE = nullptr;
    _ODIM = QSize(0, 0);
    _OORIGIN = QPoint(0, 0);
    return *this;
}

GRAPHICS& GRAPHICS::INTERNSETDEVPAR()
{
    _NTOPSPACE = 0;
    QSize canvas = _ODEVICE ? _ODEVICE->canvasSize() : QSize(0, 0);
    if (_ODEVICE && _ODEVICE->deviceType() == DEVICE_WINDOW && !_ODEVICE->isShellOrScrollWindow()) {
        const int bar = _ODEVICE->ownToolBarHeight();
        if (bar > 0) {
            _NTOPSPACE = bar;
            canvas.setHeight(canvas.height() - bar);
        }
    }
    if (_LWHOLEDEVICE) {
        _NMAXWIDTH = canvas.width();
        _NMAXHEIGHT = canvas.height();
        _OORIGIN = QPoint(0, 0);
    } else {
        _NMAXWIDTH = _NWIDTH;
        _NMAXHEIGHT = _NHEIGHT;
        _OORIGIN = QPoint(_NPOSX, _NPOSY);
    }
    _NMAXWIDTH = std::max(_NMAXWIDTH, 0);
    _NMAXHEIGHT = std::max(_NMAXHEIGHT, 0);
    _ODIM = QSize(_NMAXWIDTH, _NMAXHEIGHT);
    _NOFFSETX = _OORIGIN.x() + _NORIGINX;
    _NOFFSETY = _OORIGIN.y() + _NORIGINY;
    if (_ODEVICE && _ODEVICE->deviceType() == DEVICE_WINDOW &&
        (_NMAXWIDTH != _NREFRESHWIDTH || _NMAXHEIGHT != _NREFRESHHEIGHT)) {
        INTERNGENREFRESHBMP();
        _NREFRESHWIDTH = _NMAXWIDTH;
        _NREFRESHHEIGHT = _NMAXHEIGHT;
    }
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
    if (_ODEVICE)
        _ODEVICE->Draw(shape);
    return *this;
}

int GRAPHICS::GETDEVICETYPE() const
{
    return _ODEVICE ? _ODEVICE->deviceType() : -1;
}

// ---- Refresh image --------------------------------------------------------

GRAPHICS& GRAPHICS::INTERNGENREFRESHBMP()
{
    if (_PREFRESHMEMDC)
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
    _PREFRESHMEMDC.reset();
    return *this;
}

GRAPHICS& GRAPHICS::INTERNFREESAVEDBMP()
{
    _PSAVEMEMDC.reset();
    return *this;
}

// ---- World system ---------------------------------------------------------

GRAPHICS& GRAPHICS::SETWORLDORIGIN(double nX, double nY)
{
    _NORIGINX = whole(nX);
    _NORIGINY = whole(nY);
    _NOFFSETX = _OORIGIN.x() + _NORIGINX;
    _NOFFSETY = _OORIGIN.y() + _NORIGINY;
    return *this;
}

GRAPHICS& GRAPHICS::SETWORLDSYSTEM(double fFactorX, double fFactorY)
{
    _FFACTORX = fFactorX;
    _FFACTORY = fFactorY;
    return *this;
}

GRAPHICS& GRAPHICS::SETWORLDSYSNORM(bool lCentre)
{
    SETWORLDSYSTEM(_ODIM.width() / 1000.0, _ODIM.height() / 1000.0);
    if (lCentre)
        return SETWORLDORIGIN(_ODIM.width() / 2.0, _ODIM.height() / 2.0);
    return SETWORLDORIGIN(1, 1);
}

double GRAPHICS::GETPHYSCOORDX(double n) const
{
    return n * _FFACTORX + _NORIGINX;
}
double GRAPHICS::GETPHYSCOORDY(double n) const
{
    return n * _FFACTORY + _NORIGINY;
}

double GRAPHICS::GETWORLDCOORDX(double n) const
{
    return _FFACTORX == 0.0 ? 0.0 : (n - _NORIGINX) / _FFACTORX;
}

double GRAPHICS::GETWORLDCOORDY(double n) const
{
    return _FFACTORY == 0.0 ? 0.0 : (n - _NORIGINY) / _FFACTORY;
}

double GRAPHICS::GETWORLDPOINTX(double n) const
{
    return _FFACTORX == 0.0 ? 0.0 : n / _FFACTORX * (_NPIXPROINCHX / 72.0);
}

double GRAPHICS::GETWORLDPOINTY(double n) const
{
    return _FFACTORY == 0.0 ? 0.0 : n / _FFACTORY * (_NPIXPROINCHY / 72.0);
}
