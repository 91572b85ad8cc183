// Pictures: the canvas written to BMP and GIF files, bitmaps and picture
// files drawn onto the canvas.
//
// Canvas capture (OBJECTBMPFILE, OBJECTIMGFILE, OBJECTGIFFILE): the source is
// the refresh image on a window device (covered parts included), else the
// device's own surface (memory bitmap, metafile). With FWIDTH_ or FHEIGHT_ 0
// the area is the whole canvas; otherwise the world rectangle converted to
// device pixels, its reference point moved by the anchor code. The area is
// then cut to the canvas (at least 1 x 1 pixel) and copied upright. Files
// are written through a temporary file renamed over the name.
//
// Picture sources of OBJECTSOURCEBMP: a picture file (any format Qt's image
// readers know, read with an allocation limit), a built-in picture named by
// a string that names no file, or a picture the caller holds (never
// changed). A source that gives no picture draws nothing and is reported
// by the shape (missing). Placement NANCHOR_: 101 at the device position of
// the world origin at natural size; 102 tiles over the canvas from its top
// left corner; 103 stretched over the canvas; other codes at the world point
// moved by the anchor code, at natural size when FWIDTH_ or FHEIGHT_ is 0,
// else stretched to the world size. The reference point is the picture's
// lower-left pixel. Turn codes NTURN_: 1 quarter turn clockwise, 2 half
// turn, 3 quarter turn counter-clockwise, 4 mirrored top to bottom, 5 left
// to right, 6 .. 9 unchanged; 10 and more invert the colours and turn by the
// code modulo 10. LTRANSMODE_ leaves out the pixels of NTRANSCOLOR_ (an RGB
// value; 9999: the colour of the top left pixel after the turn).
//
// OBJECTDIRECTBMP: a picture file drawn at its natural size (pixels at 96
// per inch, scaled to the device's resolution) or stretched to a world
// rectangle, its lower-left corner at the world point moved by the anchor.
#pragma once

#include "graphics/context/graphics.h"
#include "graphics/shapes/objectshape.h"

#include <QImage>

#include <string>

// Reads a picture file through Qt's image readers, which read from the file
// as they go; pictures above the allocation limit (in MiB) are refused. The
// file is read from what lsx::openPlainFile opened (a pipe, a device or a
// folder is refused at once, also one put in the file's place meanwhile);
// the format is the one the contents show, else the one the extension
// names. A built-in picture (":/...") is read from the program. A null
// image when the file is missing, unreadable or refused.
QImage loadPictureFile(const std::string& fileName, int allocationLimitMiB = 256);

// A picture named by a string: a picture file (the program's resource paths
// ":/..." included), or else the name of one of the program's built-in
// pictures, matched without regard to case ("BMPSCULPT"). A null image when
// the string names neither.
QImage loadNamedPicture(const std::string& name);

// Common part of the canvas writers.
class CanvasCaptureShape : public OBJECTSHAPE {
public:
    CanvasCaptureShape(GRAPHICS& context, double x, double y, double width, double height,
                       std::string fileName, int anchor);
    // The captured area, upright (first row on top); null without a source.
    QImage capture() const;

    double FX_, FY_, FWIDTH_, FHEIGHT_;
    std::string CFILENAME_;
    std::uint16_t NANCHOR_;
};

// BMP file of the canvas or an area (also the picture-object save).
class OBJECTBMPFILE : public CanvasCaptureShape {
public:
    using CanvasCaptureShape::CanvasCaptureShape;
    void DRAW() override;
    bool written = false;
};
using OBJECTIMGFILE = OBJECTBMPFILE;

// GIF file of the canvas or an area.
class OBJECTGIFFILE : public CanvasCaptureShape {
public:
    using CanvasCaptureShape::CanvasCaptureShape;
    void DRAW() override;
    bool written = false;
};

class OBJECTSOURCEBMP : public OBJECTSHAPE {
public:
    OBJECTSOURCEBMP(GRAPHICS& context, double x, double y, double width, double height,
                    PictureSource source, int placement = 0, bool transparent = false,
                    std::uint32_t transparentColour = 9999, int turn = 0);
    void DRAW() override;

    double FX_, FY_, FWIDTH_, FHEIGHT_;
    PictureSource USOURCE_;
    std::uint16_t NANCHOR_;
    std::uint16_t NTURN_;
    bool LTRANSMODE_;
    std::uint32_t NTRANSCOLOR_;
    // After DRAW: true when no picture could be had from the source (a
    // file or built-in picture of that name does not exist, or cannot be
    // read); then nothing was drawn.
    bool missing = false;
};

// The picture after a turn code (QImage rows from the top).
QImage turnedPicture(const QImage& picture, int turn);

class OBJECTDIRECTBMP : public OBJECTSHAPE {
public:
    OBJECTDIRECTBMP(GRAPHICS& context, double x, double y, double width, double height,
                    std::string fileName, int anchor = 0);
    void DRAW() override;

    double FX_, FY_, FWIDTH_, FHEIGHT_;
    std::string CFILENAME_;
    std::uint32_t NANCHOR_;
};
