// Window placement.
//
// Sizes and positions are whole pixels. A window's size here is its outer
// size, frame and title bar included (what the window manager reports as its
// frame geometry); its origin is the top-left corner of that frame. The
// origin of a child widget is relative to its parent; the origin of a window
// that has an owner window is given relative to the owner's canvas.
//
// "No owner" (a top-level window without parent) means the screen is the
// reference; otherwise the owner (the parent widget) is.
#pragma once

#include <QRect>

#include <optional>
#include <vector>

class QWidget;

// Width and height of the primary screen.
int GETFIRSTMONITORWIDTH();
int GETFIRSTMONITORHEIGHT();
// Width and height of the whole virtual desktop when there is more than one
// screen, else those of the primary screen.
int GETMONITORWIDTH();
int GETMONITORHEIGHT();

// Centres the window on its owner, or on the primary screen when it has
// none; the title bar's height is taken off the reference height first.
void FENAUFFENZENTRIEREN(QWidget* window);

// Centres the window on the primary screen (halves of odd sizes round down).
void FENZENTRIEREN(QWidget* window);

// Sizes and places the window so that it stays inside the screen (no owner:
// the desktop, see desktopArea) or inside its owner's canvas. Width and
// height default to the current ones and are held between 100 and the
// reference size; x and y are then held between the reference's left and top
// edges and its size minus the window's size (keepInside). With flip, y
// counts from the bottom edge instead of the top (using the height as given,
// before it is held).
void FENAUFFENPOSITIONIEREN(QWidget* window, int x, int y, std::optional<int> width = std::nullopt,
                            std::optional<int> height = std::nullopt, bool flip = false);

// The area a window without owner may take on a desktop of `screens` (each
// screen's rectangle in desktop coordinates; `primary` is the primary one's,
// listed or not): the bounding rectangle of all of them, cut at the primary
// screen's left and top edges. So a window may stand on a screen right of or
// below the primary one, while one left of or above it is pulled to the
// primary screen's edge. No screens at all: the primary alone.
QRect desktopArea(const QRect& primary, const std::vector<QRect>& screens);

// The desktop area of the screens as they are now: their whole rectangles
// (available: the parts left free of panels and docks). 1920 x 1080 at
// (0, 0) without a screen.
QRect currentDesktopArea(bool available = false);

// `window` kept inside `area`: width and height first held at 100 at least
// and then at the area's at most; then x held between the area's left edge
// and its right edge minus the width, y likewise.
QRect keepInside(const QRect& window, const QRect& area);
