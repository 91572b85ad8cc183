// Paint and set operations of the picture files and bitmaps.
#include "graphics/context/graphics.h"

#include "graphics/pictures/emfplayer.h"
#include "graphics/pictures/picturefiles.h"

namespace {

// The three file-saving methods below use this to do nothing on a printer and return the context
// unchanged.
bool onPrinter(const GRAPHICS& g)
{
    return g.GETDEVICETYPE() == DEVICE_PRINTER;
}

} // namespace

GRAPHICS& GRAPHICS::SETBMPCANVASTOFILE(const std::string& cFile)
{
    // Each canvas form is its area form called with position, size and anchor all zero.
    return SETBMPAREATOFILE(0, 0, 0, 0, cFile, 0);
}

GRAPHICS& GRAPHICS::SETBMPAREATOFILE(double x, double y, double nWidth, double nHeight,
                                     const std::string& cFile, int nAnchor)
{
    if (onPrinter(*this))
        return *this;
    OBJECTBMPFILE shape(*this, x, y, nWidth, nHeight, cFile, nAnchor);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::SETGIFCANVASTOFILE(const std::string& cFile)
{
    return SETGIFAREATOFILE(0, 0, 0, 0, cFile, 0);
}

GRAPHICS& GRAPHICS::SETGIFAREATOFILE(double x, double y, double nWidth, double nHeight,
                                     const std::string& cFile, int nAnchor)
{
    if (onPrinter(*this))
        return *this;
    OBJECTGIFFILE shape(*this, x, y, nWidth, nHeight, cFile, nAnchor);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::SETIMGCANVASTOFILE(const std::string& cFile)
{
    return SETIMGAREATOFILE(0, 0, 0, 0, cFile, 0);
}

GRAPHICS& GRAPHICS::SETIMGAREATOFILE(double x, double y, double nWidth, double nHeight,
                                     const std::string& cFile, int nAnchor)
{
    if (onPrinter(*this))
        return *this;
    OBJECTIMGFILE shape(*this, x, y, nWidth, nHeight, cFile, nAnchor);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::PAINTBMPORIGINAL(double x, double y, const PictureSource& source, int nAnchor,
                                     bool lTrans, std::uint32_t nTransColour, int nTurn)
{
    // The original-size form passes zero width and height to the same shape that PAINTBMPSTRETCHED
    // uses with the caller's size.
    OBJECTSOURCEBMP shape(*this, x, y, 0, 0, source, nAnchor, lTrans, nTransColour, nTurn);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::PAINTBMPSTRETCHED(double x, double y, double nWidth, double nHeight,
                                      const PictureSource& source, int nAnchor, bool lTrans,
                                      std::uint32_t nTransColour, int nTurn)
{
    OBJECTSOURCEBMP shape(*this, x, y, nWidth, nHeight, source, nAnchor, lTrans, nTransColour,
                          nTurn);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::PAINTBMPRESTORE(const PictureSource& source, bool lTrans,
                                    std::uint32_t nTransColour, int nTurn)
{
    // RESTORE, REPEAT and CANVAS differ only in the anchor code passed to the shape: 101, 102 and
    // 103. Position and size stay zero.
    OBJECTSOURCEBMP shape(*this, 0, 0, 0, 0, source, 101, lTrans, nTransColour, nTurn);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::PAINTBMPREPEAT(const PictureSource& source, bool lTrans,
                                   std::uint32_t nTransColour, int nTurn)
{
    OBJECTSOURCEBMP shape(*this, 0, 0, 0, 0, source, 102, lTrans, nTransColour, nTurn);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::PAINTBMPCANVAS(const PictureSource& source, bool lTrans,
                                   std::uint32_t nTransColour, int nTurn)
{
    OBJECTSOURCEBMP shape(*this, 0, 0, 0, 0, source, 103, lTrans, nTransColour, nTurn);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::PAINTBMPDIRECT(double x, double y, double nWidth, double nHeight,
                                   const std::string& cFile, int nAnchor)
{
    // Unlike the file-saving methods, this one and the metafile methods have no printer check and
    // also run on a printer.
    OBJECTDIRECTBMP shape(*this, x, y, nWidth, nHeight, cFile, nAnchor);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::PAINTENHMETACANVAS(const std::string& cFile)
{
    return PAINTENHMETAAREA(0, 0, 0, 0, cFile, 0);
}

GRAPHICS& GRAPHICS::PAINTENHMETAAREA(double x, double y, double nWidth, double nHeight,
                                     const std::string& cFile, int nAnchor)
{
    OBJECTENHMETA shape(*this, x, y, nWidth, nHeight, cFile, nAnchor);
    drawShape(shape);
    // The play report is copied into a shared pointer to const, so it stays readable after the
    // shape is destroyed. A run without a report clears the previous one, so the field always
    // belongs to the latest call.
    lastMetafileReport_ =
        shape.playReport ? std::make_shared<const MetafilePlayReport>(*shape.playReport) : nullptr;
    return *this;
}
