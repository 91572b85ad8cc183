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

#include <optional>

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
// the virtual desktop) or inside its owner's canvas. Width and height default
// to the current ones and are held between 100 and the reference size; x and
// y are then held between 0 and the reference size minus the window's size.
// With flip, y counts from the bottom edge instead of the top (using the
// height as given, before it is held).
void FENAUFFENPOSITIONIEREN(QWidget* window, int x, int y, std::optional<int> width = std::nullopt,
                            std::optional<int> height = std::nullopt, bool flip = false);
