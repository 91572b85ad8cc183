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

// Sizes and places the window so that it stays inside the screens (no
// owner: the covered area that holds it, see areaHolding) or inside its
// owner's canvas. Width and height default to the current ones and are held
// between 100 and the reference size; x and y are then held between the
// reference's left and top edges and its size minus the window's size
// (keepInside). With flip, y counts from the bottom edge instead of the top
// (of the primary screen for a window without owner; using the height as
// given, before it is held).
void FENAUFFENPOSITIONIEREN(QWidget* window, int x, int y, std::optional<int> width = std::nullopt,
                            std::optional<int> height = std::nullopt, bool flip = false);

// The largest rectangles that lie wholly on `screens` (rectangles in
// desktop coordinates, the primary one first): every rectangle of the
// desktop that lies on the screens together, each pixel on one of them,
// lies inside one of these. Two screens of one height side by side give
// one area as wide as both; screens of different heights give each screen
// and the band as high as the shorter one across both, never the strip
// below the shorter one, which no screen shows. Areas on the primary screen
// come first. Empty screens count for nothing; no screens: none. The work
// grows with the number of screens, never with their sizes.
std::vector<QRect> coveredAreas(const std::vector<QRect>& screens);

// Minimum width and height that placement leaves a window.
inline constexpr int kMinWindowSize = 100;

// The covered area (coveredAreas) that holds `window`: of the areas at
// least `least` in size (all areas when none is), the one it overlaps most,
// the earlier one on a tie; when it overlaps none, the nearest one. A band
// across screens of different heights that is lower than the minimum thus
// never squeezes a window while some other area holds its minimum size. A
// window kept inside it (keepInside) lies wholly on the screens, and may be
// as wide or as high as several screens together. No screens: the window
// itself.
QRect areaHolding(const QRect& window, const std::vector<QRect>& screens,
                  QSize least = QSize(kMinWindowSize, kMinWindowSize));

// The screens as they are now, the primary one first: their whole rectangles
// (available: the parts left free of panels and docks). 1920 x 1080 at
// (0, 0) without a screen.
std::vector<QRect> currentScreens(bool available = false);

// `window` kept inside `area`: width and height first held at
// kMinWindowSize at least and then at the area's at most; then x held
// between the area's left edge and its right edge minus the width, y
// likewise.
QRect keepInside(const QRect& window, const QRect& area);

// A window given by the origin of its frame and its client size, kept with
// its frame, which adds `frame` to the client size, on the covered area of
// `screens` that holds the framed window (areaHolding, preferring the
// areas that hold the minimum client size with the frame): the client size
// held between 100 pixels and the area's less the frame, then the origin
// so that the whole frame lies in that area, so every part of it on some
// screen.
QRect keepFramedOnScreen(const QRect& window, QSize frame, const std::vector<QRect>& screens);

// Keeps a shown window without owner, with its frame, on the available
// areas of the screens (keepFramedOnScreen), once the window manager
// has given it a frame: now, and at its next shows and moves until then.
// The size is held too. A window without frame (no window manager) is kept
// by its client area as soon as it is shown.
void keepWindowOnItsScreen(QWidget* window);

// Makes the window manager treat `window` as a dialog of `owner` (the X11
// WM_TRANSIENT_FOR hint of the native window), so that a window manager
// that raises `owner` together with its dialogs keeps `window` above it
// too; a null owner gives the window back the hint it had before the first
// call. It changes the native window as it is: the toolkit writes its own
// hint again when the window is shown anew, so call it after a show. Only
// on X11, and only for a window that exists natively; else nothing.
void setTransientFor(QWidget* window, const QWidget* owner);
