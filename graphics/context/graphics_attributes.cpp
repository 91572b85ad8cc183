// Drawing attributes: colours, fills, pens, mix mode, markers, shadow and
// black-and-white mode.
#include "graphics/context/graphics.h"

COLORREF GRAPHICS::storedColour(const ColourArg& colour, COLORREF current) const
{
    // A "none" colour keeps the current value, so a setter called with none leaves its colour
    // unchanged.
    if (colour.isNone())
        return current;
    return colour.toRgb();
}

GRAPHICS& GRAPHICS::SETBACKGROUNDCOLOR(const ColourArg& colour)
{
    state_.NBACKGRCOLOR_ = storedColour(colour, state_.NBACKGRCOLOR_);
    // In black-and-white mode the background, fill and gradient colours are turned to gray. The
    // line, hatch, string and shadow setters and SETRASTERMODE instead ignore the call, keeping
    // the values fixed by SETBLACKANDWHITE.
    if (state_.LBLACKWHITE_)
        state_.NBACKGRCOLOR_ = CHANGERGB2GRAY(state_.NBACKGRCOLOR_);
    // The colour is also pushed to the device and the refresh DC, not just stored.
    if (state_.ODEVICE_)
        state_.ODEVICE_->setBackground(state_.NBACKGRCOLOR_);
    if (state_.PREFRESHMEMDC_)
        state_.PREFRESHMEMDC_->setBkColor(state_.NBACKGRCOLOR_);
    return *this;
}

GRAPHICS& GRAPHICS::SETLINECOLOR(const ColourArg& colour)
{
    if (!state_.LBLACKWHITE_)
        state_.NLINECOLOR_ = storedColour(colour, state_.NLINECOLOR_);
    return *this;
}

GRAPHICS& GRAPHICS::SETFILLCOLOR(const ColourArg& colour)
{
    state_.NFILLCOLOR_ = storedColour(colour, state_.NFILLCOLOR_);
    if (state_.LBLACKWHITE_)
        state_.NFILLCOLOR_ = CHANGERGB2GRAY(state_.NFILLCOLOR_);
    return *this;
}

GRAPHICS& GRAPHICS::SETFILLHATCHCOLOR(const ColourArg& colour)
{
    if (!state_.LBLACKWHITE_)
        state_.NFILLHATCHCOL_ = storedColour(colour, state_.NFILLHATCHCOL_);
    return *this;
}

GRAPHICS& GRAPHICS::SETSTRINGCOLOR(const ColourArg& colour)
{
    if (!state_.LBLACKWHITE_)
        state_.NTEXTCOLOR_ = storedColour(colour, state_.NTEXTCOLOR_);
    return *this;
}

GRAPHICS& GRAPHICS::SETGRADIENTCOLOR(const ColourArg& colour)
{
    state_.NGRADIENTCOLOR_ = storedColour(colour, state_.NGRADIENTCOLOR_);
    if (state_.LBLACKWHITE_)
        state_.NGRADIENTCOLOR_ = CHANGERGB2GRAY(state_.NGRADIENTCOLOR_);
    return *this;
}

std::size_t GRAPHICS::SETCOLORCODE(int nRed, int nGreen, int nBlue)
{
    // The result is whatever appendColourRow returns for the new row.
    return appendColourRow(nRed, nGreen, nBlue);
}

GRAPHICS& GRAPHICS::SETFILLHATCH(int nCode)
{
    // The code is stored as given, without a range check.
    state_.NFILLPATTERN_ = nCode;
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
                state_.AFILLPATTERN_[(7 - i) * 8 + j] = row[j].toBgr();
    }
    return *this;
}

GRAPHICS& GRAPHICS::SETLINEPATTERN(int nStyle)
{
    state_.NLINEPATTERN_ = nStyle;
    return *this;
}

GRAPHICS& GRAPHICS::SETLINEWIDTH(int nWidth)
{
    state_.NLINEWIDTH_ = nWidth;
    return *this;
}

GRAPHICS& GRAPHICS::SETLINECAP(std::optional<int> nCap)
{
    // A missing cap counts as 0. Cap 1 and cap 2 each get their own code, and every other value, 0
    // included, gets 0x11200.
    const int cap = nCap.value_or(0);
    state_.NLINECAP_ = cap == 1 ? 0x10000 : cap == 2 ? 0x11100 : 0x11200;
    return *this;
}

GRAPHICS& GRAPHICS::SETRASTERMODE(int nMode)
{
    if (!state_.LBLACKWHITE_)
        state_.NRASTERMODE_ = nMode;
    return *this;
}

GRAPHICS& GRAPHICS::SETMARKERSURFACE(int nType)
{
    state_.NMARKERSURF_ = nType;
    return *this;
}

GRAPHICS& GRAPHICS::SETMARKERSIZE(double fSize)
{
    state_.FMARKERSIZE_ = fSize;
    return *this;
}

GRAPHICS& GRAPHICS::SETMARKERLINEWIDTH(int nWidth)
{
    state_.NMARKERLINEWIDTH_ = nWidth;
    return *this;
}

GRAPHICS& GRAPHICS::SETSTRINGSHADOW(double fDistance, const ColourArg& colour, int nDirection)
{
    state_.FSHADOWDISTANCE_ = fDistance;
    state_.NSHADOWDIRECTION_ = nDirection;
    if (!state_.LBLACKWHITE_)
        state_.NSHADOWCOLOR_ = storedColour(colour, state_.NSHADOWCOLOR_);
    return *this;
}

GRAPHICS& GRAPHICS::SETBLACKANDWHITE(bool lOn)
{
    // Turning the mode off only clears the flag; the colours set when it was turned on stay until
    // changed.
    if (!lOn) {
        state_.LBLACKWHITE_ = false;
        return *this;
    }
    // The flag is set first, so the setter called at the end grays the background.
    state_.LBLACKWHITE_ = true;
    state_.NBACKGRCOLOR_ = CHANGENUM2RGB(15);
    state_.NLINECOLOR_ = CHANGENUM2RGB(16);
    state_.NTEXTCOLOR_ = CHANGENUM2RGB(16);
    state_.NSHADOWCOLOR_ = CHANGENUM2RGB(7);
    state_.NFILLCOLOR_ = CHANGENUM2RGB(7);
    state_.NFILLHATCHCOL_ = CHANGENUM2RGB(16);
    // The raster mode is fixed here, and SETRASTERMODE ignores changes while the mode is on.
    state_.NRASTERMODE_ = 13;
    // SETBACKGROUNDCOLOR runs with its default argument, so the device and the refresh DC receive
    // the grayed background.
    return SETBACKGROUNDCOLOR();
}
