/*
 * Shared helpers of the drawing shapes: choosing the DC for each drawing pass, restoring DC state,
 * and turning the context's fill, pen and mix settings into tools on a DC. A shape's DRAW asks
 * SELECTDRAWDC for pass 1, then pass 2, and stops at the first null DC. For each DC it saves the
 * state, selects tools, draws and restores. Only windows get a second pass, which repeats the
 * drawing on the refresh image.
 */
#include "graphics/objectshape.h"

fw::DC* OBJECTSHAPE::SELECTDRAWDC(int nPass) const
{
    fw::Device* device = _OCONTEXT ? _OCONTEXT->_ODEVICE : nullptr;
    if (!device)
        return nullptr;
    const int type = device->deviceType();
    // Pass 1: windows and printers draw on the shape's own Handle(), memory bitmaps and metafiles
    // on the device's DC, and other device types get nothing.
    if (nPass == 1) {
        switch (type) {
        case DEVICE_WINDOW:
        case DEVICE_PRINTER: return Handle();
        case DEVICE_MEMORY: return device->bitmapDC();
        case DEVICE_METAFILE: return device->metafileDC();
        default: return nullptr;
        }
    }
    // Null while a window has no refresh image yet, which ends the shape's loop after pass 1.
    if (nPass == 2 && type == DEVICE_WINDOW)
        return _OCONTEXT->_PREFRESHMEMDC.get();
    return nullptr;
}

fw::Brush OBJECTSHAPE::CREATEBMPBRUSH(const std::array<std::uint32_t, 64>& aPattern)
{
    return fw::Brush::pattern(aPattern);
}

// Puts back every saved setting, the current position included, so a shape leaves the DC as it
// found it.
void OBJECTSHAPE::restore(fw::DC& dc, const fw::DC::State& saved)
{
    dc.setROP2(saved.rop2);
    dc.setBkMode(saved.bkMode);
    dc.setBkColor(saved.bkColor);
    dc.setTextColor(saved.textColor);
    dc.setTextAlign(saved.textAlign);
    dc.selectPen(saved.pen);
    dc.selectBrush(saved.brush);
    dc.selectFont(saved.font);
    dc.moveTo(saved.position.x(), saved.position.y());
}

OBJECTSHAPE::Fill OBJECTSHAPE::fillDecision(bool wantFill, bool knowsFillNone) const
{
    Fill fill;
    // FILL_NONE counts as no fill only for shapes that say they know it. Codes from
    // FILL_TRANSPARENT upward are the same fills with a transparent background, so
    // FILL_TRANSPARENT + FILL_SOLID is a transparent solid fill.
    if (!wantFill)
        return fill;
    int code = _OCONTEXT->_NFILLPATTERN;
    if (knowsFillNone && code == FILL_NONE)
        return fill;
    fill.filled = true;
    if (code >= FILL_TRANSPARENT) {
        code -= FILL_TRANSPARENT;
        fill.transparent = true;
    }
    fill.code = code;
    return fill;
}

fw::Brush OBJECTSHAPE::fillBrush(const Fill& fill) const
{
    if (!fill.filled)
        return fw::Brush::null();
    if (fill.code == FILL_SOLID)
        return fw::Brush::solid(_OCONTEXT->_NFILLCOLOR);
    if (fill.code == FILL_BITMAP)
        return CREATEBMPBRUSH(_OCONTEXT->_AFILLPATTERN);
    return fw::Brush::hatched(fill.code, _OCONTEXT->_NFILLHATCHCOL);
}

void OBJECTSHAPE::selectFigureTools(fw::DC& dc, const Fill& fill) const
{
    const fw::Brush brush = fillBrush(fill);
    // A code that names no brush leaves the DC's own brush selected.
    if (brush.kind != fw::Brush::Kind::Hatch || (brush.hatch >= 0 && brush.hatch <= 5))
        dc.selectBrush(brush);
    dc.selectPen({_OCONTEXT->_NLINEPATTERN, _OCONTEXT->_NLINEWIDTH, _OCONTEXT->_NLINECOLOR});
    // An opaque fill paints the gaps between hatch lines in the fill colour.
    if (fill.filled && !fill.transparent) {
        dc.setBkColor(_OCONTEXT->_NFILLCOLOR);
        dc.setBkMode(fw::BKMODE_OPAQUE);
    } else {
        dc.setBkMode(fw::BKMODE_TRANSPARENT);
    }
    dc.setROP2(_OCONTEXT->_NRASTERMODE);
}

fw::Pen OBJECTSHAPE::linePen() const
{
    // The line pen ORs the cap flags into the style; the figure pen in selectFigureTools carries
    // no cap flags.
    return {_OCONTEXT->_NLINECAP | _OCONTEXT->_NLINEPATTERN, _OCONTEXT->_NLINEWIDTH,
            _OCONTEXT->_NLINECOLOR};
}
