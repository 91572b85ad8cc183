/*
 * Gives every shape the shared steps of drawing. These are reading the context's state, placing a
 * figure by its anchor, choosing the DC of each pass, and turning the fill and line settings into
 * a selected brush and pen. fillDecision is computed once before the passes. fillBrush and then
 * selectFigureTools or selectLineTools run on each pass's DC.
 */
#include "graphics/shapes/objectshape.h"

#include "graphics/context/graphics.h"

const GraphicsState& OBJECTSHAPE::state() const
{
    return OCONTEXT_->state();
}

QPoint OBJECTSHAPE::anchoredCorner(double x, double y, double width, double height,
                                   int anchor) const
{
    const GraphicsState& g = state();
    double px = g.deviceX(x), py = g.deviceY(y);
    if (anchor > 0)
        g.GETORIGINPOINT(px, py, width, height, anchor);
    return QPoint(whole(px), whole(py));
}

fw::DC* OBJECTSHAPE::SELECTDRAWDC(int nPass) const
{
    // Without a context or a device no pass has a DC, which ends forEachPass at once.
    fw::Device* device = OCONTEXT_ ? state().ODEVICE_ : nullptr;
    if (!device)
        return nullptr;
    const int type = device->deviceType();
    if (nPass == 1) {
        switch (type) {
        case DEVICE_WINDOW:
        case DEVICE_PRINTER: return Handle();
        case DEVICE_MEMORY: return device->bitmapDC();
        case DEVICE_METAFILE: return device->metafileDC();
        default: return nullptr;
        }
    }
    // Only a window device has a second pass, drawn into the state's refresh memory DC. Every
    // other pass number gives nullptr.
    if (nPass == 2 && type == DEVICE_WINDOW)
        return state().PREFRESHMEMDC_.get();
    return nullptr;
}

fw::Brush OBJECTSHAPE::CREATEBMPBRUSH(const std::array<std::uint32_t, 64>& aPattern)
{
    return fw::Brush::pattern(aPattern);
}

OBJECTSHAPE::Fill OBJECTSHAPE::fillDecision(bool wantFill, bool knowsFillNone) const
{
    Fill fill;
    if (!wantFill)
        return fill;
    int code = state().NFILLPATTERN_;
    if (knowsFillNone && code == FILL_NONE)
        return fill;
    fill.filled = true;
    // Example: FILL_TRANSPARENT + 3 gives filled, transparent and code 3, a hatch of style 3 with
    // its gaps untouched. With knowsFillNone false, FILL_NONE goes through these same steps as any
    // other code.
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
        return fw::Brush::solid(state().NFILLCOLOR_);
    if (fill.code == FILL_BITMAP)
        return CREATEBMPBRUSH(state().AFILLPATTERN_);
    return fw::Brush::hatched(fill.code, state().NFILLHATCHCOL_);
}

void OBJECTSHAPE::selectFigureTools(fw::DC& dc, const Fill& fill) const
{
    const fw::Brush brush = fillBrush(fill);
    // A code that names no brush gives a hatch brush of no style, which
    // paints nothing: the figure is drawn without a brush, never with one
    // left selected from earlier drawing.
    dc.selectBrush(brush);
    dc.selectPen({state().NLINEPATTERN_, state().NLINEWIDTH_, state().NLINECOLOR_});
    // An opaque background in the fill colour paints the gaps between hatch lines. A transparent
    // fill, or no fill, leaves those gaps untouched.
    if (fill.filled && !fill.transparent) {
        dc.setBkColor(state().NFILLCOLOR_);
        dc.setBkMode(fw::BKMODE_OPAQUE);
    } else {
        dc.setBkMode(fw::BKMODE_TRANSPARENT);
    }
    dc.setROP2(state().NRASTERMODE_);
}

void OBJECTSHAPE::selectLineTools(fw::DC& dc, const fw::Pen& pen) const
{
    dc.selectPen(pen);
    dc.setBkMode(fw::BKMODE_TRANSPARENT);
    dc.setROP2(state().NRASTERMODE_);
}

fw::Pen OBJECTSHAPE::linePen() const
{
    // Unlike the pen of filled figures, the line pen carries the cap style bits ORed into the
    // pattern.
    return {state().NLINECAP_ | state().NLINEPATTERN_, state().NLINEWIDTH_, state().NLINECOLOR_};
}
