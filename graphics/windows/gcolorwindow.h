// GCOLORWINDOW: a child window that shows the whole colour table as a grid
// of numbered cells and lets the user choose a colour number.
//
// The grid has as many columns as the integer square root of the table's
// length and enough rows for every entry (411 entries: 21 rows of 20
// columns). Cells are numbered row by row from the top left; neighbouring
// outlines share one pixel line; the extra pixels of the division go to the
// first columns and rows, the last column and row take what is left. The
// rest of the last row is the "Current Color" field, filled with the
// chosen colour.
//
// A left-button release on a cell chooses its number (on a shared outline
// the lower number wins): the program-wide gnColorWindowNumber, the
// window's title "Color Window - Current color number is N" and the field
// change, only the field is repainted, and COLORCHANGED(N) runs. A click on
// the field, on no cell, with another button or on the current number
// changes nothing.
#pragma once

#include "graphics/windows/gtopappwindow.h"

#include <cstdint>
#include <vector>

// The colour number last chosen in any colour window; 16 (black) at start.
extern std::uint16_t gnColorWindowNumber;

class GCOLORWINDOW : public GCHILDAPPWINDOW {
public:
    struct Cell {
        int x, y, width, height; // (x, y): the painted rectangle's top-left point, y up
        bool operator==(const Cell&) const = default;
    };

    explicit GCOLORWINDOW(QWidget* owner = nullptr);
    ~GCOLORWINDOW() override;

    // The drawing hook: the grid and the field on the window's context.
    void PAINT() override;
    // Draws the grid and the field into another context (or only the field
    // while a choice is being shown); its layout then serves the hit test.
    void PAINT(GRAPHICS& G);
    // Performs the choice at a point of the canvas (y up) made with the
    // left button (left false: nothing).
    void MOUSEBUTTONUP(int x, int y, bool left);
    // The hook called after each new choice; returns its argument.
    virtual int COLORCHANGED(int nColor) { return nColor; }
    void DESTROY();

    // The cells of the last full PAINT (empty before it) and the field.
    const std::vector<Cell>& cells() const { return ACOLORCELLS_; }
    Cell field() const { return {NFIELDX_, NFIELDY_, NFIELDWIDTH_, NFIELDHEIGHT_}; }
    // The number of the cell at a point, 0 for none.
    int hit(int x, int y) const;

    // The caption for a colour number.
    static QString captionFor(int number);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintField(GRAPHICS& G);

    bool LPAINTCURRENTONLY_ = false;
    std::vector<Cell> ACOLORCELLS_;
    int NFIELDWIDTH_ = 0;
    int NFIELDHEIGHT_ = 0;
    int NFIELDX_ = 0;
    int NFIELDY_ = 0;
};
