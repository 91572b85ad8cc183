// The shell window's placement as the settings keep it (key "Ansicht"): the
// origin (top-left corner of the frame) and the client size, the same
// quantities the start restores, so the window keeps its size from run to
// run. Four numbers of five digits each: x, y, width, height.
//
// Read back, the window is kept on the screen: width and height between
// 100 pixels and the screen's, the origin moved so that the window lies
// within the screen where it fits (a screen left of or above the primary
// one has negative coordinates).
#pragma once

#include <QRect>

#include <string>

// The screen area a window may take: the primary screen's available area,
// 1920 x 1080 at (0, 0) without a screen.
QRect availableScreen();

// The placement stored in `text`, kept on `screen`; an empty text gives the
// default size at (50, 50). A number that is not made of digits (blanks
// around it allowed) reads as 0.
QRect placementFromText(const std::string& text, QSize defaultSize, const QRect& screen);

// The text to store: origin and size, five digits each (a negative number as
// 0).
std::string placementText(QPoint origin, QSize size);
