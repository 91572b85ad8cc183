// The figure of many one-pixel lines that the printing test and benchmark
// print: rows of 20 lines, every other one horizontal, the others slanted
// (3:4), every fourth one dashed.
#pragma once

#include "graphics/context/graphics.h"

#include <QColor>

namespace linefigure {

// `lines` lines of `length` units, the first starting at (origin, origin),
// the next ones `step` units right and, after 20 of them, `rowStep` down.
inline void paint(GRAPHICS& g, int lines, double origin, double step, double rowStep, double length)
{
    g.SETLINECOLOR(QColor(0, 0, 0)).SETLINEWIDTH(1);
    for (int i = 0; i < lines; ++i) {
        g.SETLINEPATTERN(i % 4 == 3 ? 2 : 0);
        const double x = origin + (i % 20) * step, y = origin + (i / 20) * rowStep;
        if (i % 2)
            g.PAINTLINE(x, y, x + length, y);
        else
            g.PAINTLINE(x, y, x + length * 3 / 5, y + length * 4 / 5);
    }
}

} // namespace linefigure
