// The shell window's placement as the settings keep it (key "Ansicht"): the
// origin (top-left corner of the frame) and the client size, the same
// quantities the start restores, so the window keeps its size from run to
// run. Four numbers of five digits each: x, y, width, height.
//
// Read back, the window is kept on the screen that holds it (appkit's
// screenHolding of the screens' available areas: the one it overlaps most,
// else the nearest): width and height between 100 pixels and the screen's,
// the origin moved so that the window lies on that screen, with its frame
// (title bar and borders) counted. Screens of different heights side by side
// leave a strip below the shorter one on no screen: a window is never left
// there.
#pragma once

#include <QRect>

#include <string>
#include <vector>

// The screens the shell may stand on: their available areas, the primary
// one first; 1920 x 1080 at (0, 0) without a screen.
std::vector<QRect> availableScreens();

// The placement stored in `text` (origin and client size), kept with the
// frame on the screen of `screens` that holds it: `frame` is what the
// window's frame adds to the client size (nothing while the window manager
// has given it none). An empty text gives the default size at (50, 50). A
// number that is not made of digits (blanks around it allowed) reads as 0.
QRect placementFromText(const std::string& text, QSize defaultSize,
                        const std::vector<QRect>& screens, QSize frame = QSize(0, 0));

// The text to store: origin and size, five digits each (a negative number as
// 0).
std::string placementText(QPoint origin, QSize size);
