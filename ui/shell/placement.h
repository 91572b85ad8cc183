// The shell window's placement as the settings keep it (key "Ansicht"): the
// origin (top-left corner of the frame) and the client size, the same
// quantities the start restores, so the window keeps its size from run to
// run. Four numbers of five digits each: x, y, width, height.
//
// Read back, the window is kept on the desktop (appkit's desktopArea of the
// screens' available areas): width and height between 100 pixels and the
// desktop's, the origin moved so that the window lies within it, with its
// frame (title bar and borders) counted. A window may so stand on a screen
// right of or below the primary one; one left of or above the primary
// screen is pulled to its edge.
#pragma once

#include <QRect>

#include <string>

// The area the shell may take: the desktop area of the screens' available
// areas, 1920 x 1080 at (0, 0) without a screen.
QRect availableDesktop();

// The placement stored in `text` (origin and client size), kept inside
// `area` with the frame: `frame` is what the window's frame adds to the
// client size (nothing while the window manager has given it none). An
// empty text gives the default size at (50, 50). A number that is not made
// of digits (blanks around it allowed) reads as 0.
QRect placementFromText(const std::string& text, QSize defaultSize, const QRect& area,
                        QSize frame = QSize(0, 0));

// A window given by the origin of its frame and its client size, kept
// inside `area` with its frame, which adds `frame` to the client size: the
// client size held between 100 pixels and the area's less the frame, then
// the origin so that the whole frame lies within the area.
QRect keepFramedInside(const QRect& window, QSize frame, const QRect& area);

// The text to store: origin and size, five digits each (a negative number as
// 0).
std::string placementText(QPoint origin, QSize size);
