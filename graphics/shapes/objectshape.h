// OBJECTSHAPE: the base of every shape, and the protocol every shape follows.
//
// A shape knows one figure. A paint operation of GRAPHICS makes it (context
// first, then the operation's arguments), hands it to the owner's Draw() and
// drops it; shapes are never kept or drawn twice.
//
// DRAW() of a shape:
//  1. reads its data and the context's drawing state through state(), a
//     const view (GraphicsState, graphics_state.h); it changes the state only
//     through the context's operations or hands a result back to them;
//  2. moves its reference point by its anchor code (GETORIGINPOINT);
//  3. converts to device pixels (GraphicsState::deviceX/deviceY/deviceW/deviceH);
//  4. for pass 1, then pass 2, takes SELECTDRAWDC(pass) and stops at the
//     first pass without one; on the DC it selects its pen and brush, sets
//     the mix mode and background, draws, and puts every setting back.
//
// Passes by device type: window: the window's DC, then the refresh image;
// printer: the printer's DC; memory bitmap: its bitmap DC; metafile: its
// recording DC; any other type: none.
//
// Fill codes of filled figures (NFILLPATTERN_): FILL_SOLID solid in the fill
// colour; FILL_BITMAP the 8 x 8 cell AFILLPATTERN_; 0 .. 5 hatch lines in the
// hatch colour with the gaps in the fill colour; + FILL_TRANSPARENT: gaps
// left untouched; FILL_NONE: outline only. A code outside these (6 .. 0x1F,
// 0x21 .. 0x3F, ...) names no brush: the figure is drawn without one.
#pragma once

#include "graphics/context/graphics_state.h"

#include <array>
#include <cstdint>

class GRAPHICS;

class OBJECTSHAPE : public fw::DrawObject {
public:
    explicit OBJECTSHAPE(GRAPHICS& context) : OCONTEXT_(&context) {}
    ~OBJECTSHAPE() override = default;

    // The context's drawing state, read-only (GRAPHICS::state()). A shape
    // changes the state only through the context's operations, or hands a
    // result back to the operation that made it.
    const GraphicsState& state() const;

    // The DC of pass nPass (1 or 2), or nullptr.
    fw::DC* SELECTDRAWDC(int nPass) const;
    // Where a figure of width x height device pixels lies whose reference
    // point is the world point (x, y): that point in device pixels, moved by
    // the anchor code (0 or less: not moved), made whole. The figure's
    // lower-left pixel; pictures and areas are placed by it.
    QPoint anchoredCorner(double x, double y, double width, double height, int anchor) const;
    // A pattern brush of a 64-entry cell laid out as AFILLPATTERN_.
    static fw::Brush CREATEBMPBRUSH(const std::array<std::uint32_t, 64>& aPattern);

    GRAPHICS* OCONTEXT_;

protected:
    // Runs draw(dc) for pass 1 and pass 2, stopping at the first pass
    // without a DC. Each pass gets the DC's settings back afterwards.
    template <class F>
    void forEachPass(F&& draw) const
    {
        for (int pass = 1; pass <= 2; ++pass) {
            fw::DC* dc = SELECTDRAWDC(pass);
            if (!dc)
                break;
            const fw::DC::State saved = dc->state();
            draw(*dc);
            dc->setState(saved);
        }
    }

    // The fill of a filled figure, decided once before the passes.
    struct Fill {
        bool filled = false;      // a brush other than the null brush
        bool transparent = false; // hatch gaps left untouched
        int code = FILL_SOLID;    // brush code without FILL_TRANSPARENT
    };
    // knowsFillNone: FILL_NONE turns filling off (false for polygons, where
    // it gives a solid fill with a transparent background).
    Fill fillDecision(bool wantFill, bool knowsFillNone = true) const;
    // Selects brush, pen (CreatePen of the line pattern, width and colour),
    // background and mix mode of a filled figure, as every filled figure does.
    void selectFigureTools(fw::DC& dc, const Fill& fill) const;
    // Selects the pen, a transparent background and the mix mode of a line,
    // as every line does.
    void selectLineTools(fw::DC& dc, const fw::Pen& pen) const;
    // The brush of a fill code.
    fw::Brush fillBrush(const Fill& fill) const;
    // The geometric pen of lines: NLINECAP_ | NLINEPATTERN_, width, colour.
    fw::Pen linePen() const;
};
