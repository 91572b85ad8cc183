// Static controls of the framework: a fixed text that shows its text exactly
// as given (plain text, no wrapping, no clipping margin) and a fixed picture
// that shows an icon or a bitmap at its own size; and the framework's
// numbered icons.
//
// Coordinates are Qt's: pixels, origin at the top-left, y downwards.
#pragma once

#include <QIcon>
#include <QImage>
#include <QLabel>

namespace fw {

// The static controls are created with their identifier in the window, as
// the framework numbers controls; they do not keep it (nothing asks a
// static control for it).

// A text control. Language texts and file names are never read as markup.
class FixedText : public QLabel {
public:
    FixedText(QWidget* owner, int id);
};

// A picture control; it takes the size of its picture.
class FixedPicture : public QLabel {
public:
    FixedPicture(QWidget* owner, int id);
    void setIcon(const QIcon& icon); // shown at 32 x 32 pixels
    void setBitmap(const QImage& image);
};

// Side of the framework's icons in pixels.
inline constexpr int kIconSize = 32;

// The framework's numbered icons: 1 information, 2 warning, 3 error,
// 4 the application's icon (information when the application has none),
// 5 question; any other number gives the information icon.
QIcon libraryIcon(int number);

} // namespace fw
