// The shell window's placement as the settings keep it (key "Ansicht"): the
// origin (top-left corner of the frame) and the client size, the same
// quantities the start restores, so the window keeps its size from run to
// run. Four numbers of five digits each: x, y, width, height.
//
// Read back, the window is kept on the screens' available areas, with its
// frame (title bar and borders) counted: every part of the frame on some
// screen. It may stand across screens and be as wide as they are together
// (appkit's areaHolding: of the largest rectangles on the screens, the one
// it overlaps most, else the nearest); width and height are held between
// 100 pixels and that rectangle's, the origin moved into it. Screens of
// different heights side by side leave a strip below the shorter one on no
// screen: no part of a window is left there.
#pragma once

#include <QRect>

#include <string>
#include <vector>

// The screens the shell may stand on: their available areas, the primary
// one first; 1920 x 1080 at (0, 0) without a screen.
std::vector<QRect> availableScreens();

// The placement stored in `text` (origin and client size), kept with the
// frame on `screens` as above: `frame` is what the
// window's frame adds to the client size (nothing while the window manager
// has given it none). An empty text gives the default size at (50, 50). A
// number that is not made of digits (blanks around it allowed) reads as 0.
QRect placementFromText(const std::string& text, QSize defaultSize,
                        const std::vector<QRect>& screens, QSize frame = QSize(0, 0));

// The text to store: origin and size, five digits each (a negative number as
// 0).
std::string placementText(QPoint origin, QSize size);
