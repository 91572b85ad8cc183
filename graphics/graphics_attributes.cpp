// Drawing attributes: colours, fills, pens, mix mode, markers, shadow and
// black-and-white mode.
#include "graphics/graphics.h"

// A none argument keeps the current colour, so a call without a colour re-applies the stored one.
COLORREF GRAPHICS::storedColour(const ColourArg& colour, COLORREF current) const
{
    if (colour.isNone())
        return current;
    return colour.toRgb();
}

GRAPHICS& GRAPHICS::SETBACKGROUNDCOLOR(const ColourArg& colour)
{
    NBACKGRCOLOR_ = storedColour(colour, NBACKGRCOLOR_);
    // In black-and-white mode the background, fill and gradient colours are turned grey. The line,
    // hatch, text and shadow colours and the raster mode are instead left as SETBLACKANDWHITE set
    // them.
    if (LBLACKWHITE_)
        NBACKGRCOLOR_ = CHANGERGB2GRAY(NBACKGRCOLOR_);
    // Both the device and the refresh image get the colour, so each clears to the same background.
    if (ODEVICE_)
        ODEVICE_->setBackground(NBACKGRCOLOR_);
    if (PREFRESHMEMDC_)
        PREFRESHMEMDC_->setBkColor(NBACKGRCOLOR_);
    return *this;
}

GRAPHICS& GRAPHICS::SETLINECOLOR(const ColourArg& colour)
{
    // Ignored while black-and-white mode is on.
    if (!LBLACKWHITE_)
        NLINECOLOR_ = storedColour(colour, NLINECOLOR_);
    return *this;
}

GRAPHICS& GRAPHICS::SETFILLCOLOR(const ColourArg& colour)
{
    NFILLCOLOR_ = storedColour(colour, NFILLCOLOR_);
    if (LBLACKWHITE_)
        NFILLCOLOR_ = CHANGERGB2GRAY(NFILLCOLOR_);
    return *this;
}

GRAPHICS& GRAPHICS::SETFILLHATCHCOLOR(const ColourArg& colour)
{
    if (!LBLACKWHITE_)
        NFILLHATCHCOL_ = storedColour(colour, NFILLHATCHCOL_);
    return *this;
}

GRAPHICS& GRAPHICS::SETSTRINGCOLOR(const ColourArg& colour)
{
    if (!LBLACKWHITE_)
        NTEXTCOLOR_ = storedColour(colour, NTEXTCOLOR_);
    return *this;
}

GRAPHICS& GRAPHICS::SETGRADIENTCOLOR(const ColourArg& colour)
{
    NGRADIENTCOLOR_ = storedColour(colour, NGRADIENTCOLOR_);
    if (LBLACKWHITE_)
        NGRADIENTCOLOR_ = CHANGERGB2GRAY(NGRADIENTCOLOR_);
    return *this;
}

// Returns whatever appendColourRow gives for the new row.
std::size_t GRAPHICS::SETCOLORCODE(int nRed, int nGreen, int nBlue)
{
    return appendColourRow(nRed, nGreen, nBlue);
}

GRAPHICS& GRAPHICS::SETFILLHATCH(int nCode)
{
    NFILLPATTERN_ = nCode;
    return *this;
}

GRAPHICS& GRAPHICS::SETFILLPATTERN(const std::vector<std::vector<ColourArg>>& aPattern)
{
    // Row i (top row first) goes to cell row 7 - i, counted from the cell's
    // bottom; only the 8 x 8 cells exist, further rows and entries are ignored.
    for (std::size_t i = 0; i < aPattern.size() && i < 8; ++i) {
        const auto& row = aPattern[i];
        // A none entry keeps that cell's earlier colour; cells are stored in BGR order.
        for (std::size_t j = 0; j < row.size() && j < 8; ++j)
            if (!row[j].isNone())
                AFILLPATTERN_[(7 - i) * 8 + j] = row[j].toBgr();
    }
    return *this;
}

GRAPHICS& GRAPHICS::SETLINEPATTERN(int nStyle)
{
    NLINEPATTERN_ = nStyle;
    return *this;
}

GRAPHICS& GRAPHICS::SETLINEWIDTH(int nWidth)
{
    NLINEWIDTH_ = nWidth;
    return *this;
}

GRAPHICS& GRAPHICS::SETLINECAP(std::optional<int> nCap)
{
    const int cap = nCap.value_or(0);
    // A missing cap counts as 0. Codes 1 and 2 and any other value give three different flag sets,
    // which linePen ORs into the pen style.
    NLINECAP_ = cap == 1 ? 0x10000 : cap == 2 ? 0x11100 : 0x11200;
    return *this;
}

GRAPHICS& GRAPHICS::SETRASTERMODE(int nMode)
{
    // Black-and-white mode keeps the raster mode at 13.
    if (!LBLACKWHITE_)
        NRASTERMODE_ = nMode;
    return *this;
}

GRAPHICS& GRAPHICS::SETMARKERSURFACE(int nType)
{
    NMARKERSURF_ = nType;
    return *this;
}

GRAPHICS& GRAPHICS::SETMARKERSIZE(double fSize)
{
    FMARKERSIZE_ = fSize;
    return *this;
}

GRAPHICS& GRAPHICS::SETMARKERLINEWIDTH(int nWidth)
{
    NMARKERLINEWIDTH_ = nWidth;
    return *this;
}

GRAPHICS& GRAPHICS::SETSTRINGSHADOW(double fDistance, const ColourArg& colour, int nDirection)
{
    FSHADOWDISTANCE_ = fDistance;
    NSHADOWDIRECTION_ = nDirection;
    if (!LBLACKWHITE_)
        NSHADOWCOLOR_ = storedColour(colour, NSHADOWCOLOR_);
    return *this;
}

GRAPHICS& GRAPHICS::SETBLACKANDWHITE(bool lOn)
{
    // Switching off only clears the flag: the grey colours stay until they are set again.
    if (!lOn) {
        LBLACKWHITE_ = false;
        return *this;
    }
    // The flag is set first, so the SETBACKGROUNDCOLOR at the end already turns the background
    // grey and pushes it to the device.
    LBLACKWHITE_ = true;
    NBACKGRCOLOR_ = CHANGENUM2RGB(15);
    NLINECOLOR_ = CHANGENUM2RGB(16);
    NTEXTCOLOR_ = CHANGENUM2RGB(16);
    NSHADOWCOLOR_ = CHANGENUM2RGB(7);
    NFILLCOLOR_ = CHANGENUM2RGB(7);
    NFILLHATCHCOL_ = CHANGENUM2RGB(16);
    NRASTERMODE_ = 13;
    return SETBACKGROUNDCOLOR();
}
