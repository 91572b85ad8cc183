// Drawing attributes: colours, fills, pens, mix mode, markers, shadow and
// black-and-white mode.
#include "graphics/graphics.h"

COLORREF GRAPHICS::storedColour(const ColourArg& colour, COLORREF current) const
{
    if (colour.isNone())
        return current;
    return colour.toRgb();
}

GRAPHICS& GRAPHICS::SETBACKGROUNDCOLOR(const ColourArg& colour)
{
    _NBACKGRCOLOR = storedColour(colour, _NBACKGRCOLOR);
    if (_LBLACKWHITE)
        _NBACKGRCOLOR = CHANGERGB2GRAY(_NBACKGRCOLOR);
    if (_ODEVICE)
        _ODEVICE->setBackground(_NBACKGRCOLOR);
    if (_PREFRESHMEMDC)
        _PREFRESHMEMDC->setBkColor(_NBACKGRCOLOR);
    return *this;
}

GRAPHICS& GRAPHICS::SETLINECOLOR(const ColourArg& colour)
{
    if (!_LBLACKWHITE)
        _NLINECOLOR = storedColour(colour, _NLINECOLOR);
    return *this;
}

GRAPHICS& GRAPHICS::SETFILLCOLOR(const ColourArg& colour)
{
    _NFILLCOLOR = storedColour(colour, _NFILLCOLOR);
    if (_LBLACKWHITE)
        _NFILLCOLOR = CHANGERGB2GRAY(_NFILLCOLOR);
    return *this;
}

GRAPHICS& GRAPHICS::SETFILLHATCHCOLOR(const ColourArg& colour)
{
    if (!_LBLACKWHITE)
        _NFILLHATCHCOL = storedColour(colour, _NFILLHATCHCOL);
    return *this;
}

GRAPHICS& GRAPHICS::SETSTRINGCOLOR(const ColourArg& colour)
{
    if (!_LBLACKWHITE)
        _NTEXTCOLOR = storedColour(colour, _NTEXTCOLOR);
    return *this;
}

GRAPHICS& GRAPHICS::SETGRADIENTCOLOR(const ColourArg& colour)
{
    _NGRADIENTCOLOR = storedColour(colour, _NGRADIENTCOLOR);
    if (_LBLACKWHITE)
        _NGRADIENTCOLOR = CHANGERGB2GRAY(_NGRADIENTCOLOR);
    return *this;
}

std::size_t GRAPHICS::SETCOLORCODE(int nRed, int nGreen, int nBlue)
{
    return appendColourRow(nRed, nGreen, nBlue);
}

GRAPHICS& GRAPHICS::SETFILLHATCH(int nCode)
{
    _NFILLPATTERN = nCode;
    return *this;
}

GRAPHICS& GRAPHICS::SETFILLPATTERN(const std::vector<std::vector<ColourArg>>& aPattern)
{
    // Row i (top row first) goes to cell row 7 - i, counted from the cell's
    // bottom; only the 8 x 8 cells exist, further rows and entries are ignored.
    for (std::size_t i = 0; i < aPattern.size() && i < 8; ++i) {
        const auto& row = aPattern[i];
        for (std::size_t j = 0; j < row.size() && j < 8; ++j)
            if (!row[j].isNone())
                _AFILLPATTERN[(7 - i) * 8 + j] = row[j].toBgr();
    }
    return *this;
}

GRAPHICS& GRAPHICS::SETLINEPATTERN(int nStyle)
{
    _NLINEPATTERN = nStyle;
    return *this;
}

GRAPHICS& GRAPHICS::SETLINEWIDTH(int nWidth)
{
    _NLINEWIDTH = nWidth;
    return *this;
}

GRAPHICS& GRAPHICS::SETLINECAP(std::optional<int> nCap)
{
    const int cap = nCap.value_or(0);
    _NLINECAP = cap == 1 ? 0x10000 : cap == 2 ? 0x11100 : 0x11200;
    return *this;
}

GRAPHICS& GRAPHICS::SETRASTERMODE(int nMode)
{
    if (!_LBLACKWHITE)
        _NRASTERMODE = nMode;
    return *this;
}

GRAPHICS& GRAPHICS::SETMARKERSURFACE(int nType)
{
    _NMARKERSURF = nType;
    return *this;
}

GRAPHICS& GRAPHICS::SETMARKERSIZE(double fSize)
{
    _FMARKERSIZE = fSize;
    return *this;
}

GRAPHICS& GRAPHICS::SETMARKERLINEWIDTH(int nWidth)
{
    _NMARKERLINEWIDTH = nWidth;
    return *this;
}

GRAPHICS& GRAPHICS::SETSTRINGSHADOW(double fDistance, const ColourArg& colour, int nDirection)
{
    _FSHADOWDISTANCE = fDistance;
    _NSHADOWDIRECTION = nDirection;
    if (!_LBLACKWHITE)
        _NSHADOWCOLOR = storedColour(colour, _NSHADOWCOLOR);
    return *this;
}

GRAPHICS& GRAPHICS::SETBLACKANDWHITE(bool lOn)
{
    if (!lOn) {
        _LBLACKWHITE = false;
        return *this;
    }
    _LBLACKWHITE = true;
    _NBACKGRCOLOR = CHANGENUM2RGB(15);
    _NLINECOLOR = CHANGENUM2RGB(16);
    _NTEXTCOLOR = CHANGENUM2RGB(16);
    _NSHADOWCOLOR = CHANGENUM2RGB(7);
    _NFILLCOLOR = CHANGENUM2RGB(7);
    _NFILLHATCHCOL = CHANGENUM2RGB(16);
    _NRASTERMODE = 13;
    return SETBACKGROUNDCOLOR();
}
