/*
 * Captures a widget, or with lWholeWindow its top-level window, as an image and saves it as a BMP
 * or GIF file. An empty file name writes nothing and gives false.
 */
#include "graphics/pictures/windowpicture.h"

#include "graphics/pictures/bmpwriter.h"
#include "graphics/pictures/gifwriter.h"

#include <QPixmap>
#include <QWidget>

bool SAVEIMAGEOLE(const std::string& fileName, const QImage& picture)
{
    return !fileName.empty() && writeBmpFile(fileName, picture);
}

QImage captureWindow(QWidget& window, bool lWholeWindow)
{
    QWidget* source = lWholeWindow ? window.window() : &window;
    // Converting to Format_RGB32 gives both writers an opaque 32-bit picture, whatever format the
    // grab returned.
    return source->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool SAVEWIN2BMP(QWidget& window, const std::string& fileName, bool lWholeWindow)
{
    return SAVEIMAGEOLE(fileName, captureWindow(window, lWholeWindow));
}

bool SAVEWIN2GIF(QWidget& window, const std::string& fileName, bool lWholeWindow)
{
    return !fileName.empty() && SAVEIMAGEGIF(fileName, captureWindow(window, lWholeWindow));
}
