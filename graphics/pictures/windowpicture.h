// Window pictures: a window captured and saved as a BMP or GIF file.
//
// The capture is the window's own rendering (QWidget::grab), child controls
// included and independent of other windows covering it. The client area
// is the widget itself; the whole window is its top-level window, menu and
// status bars included. The window manager's frame and title bar belong to
// no widget and cannot be captured portably: they are not part of the
// picture. Files are written through a temporary file renamed over the name.
#pragma once

#include <QImage>

#include <string>

class QWidget;

// Saves a picture as a BMP file (the picture-object save of the original
// library wrote BMP files). True when the file was written.
bool SAVEIMAGEOLE(const std::string& fileName, const QImage& picture);

// The window's client area, or with lWholeWindow its whole top-level window.
QImage captureWindow(QWidget& window, bool lWholeWindow = false);

// Capture and save; nothing is reported (as the shell expects), the
// result says whether the file was written.
bool SAVEWIN2BMP(QWidget& window, const std::string& fileName, bool lWholeWindow = false);
bool SAVEWIN2GIF(QWidget& window, const std::string& fileName, bool lWholeWindow = false);
