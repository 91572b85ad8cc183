#include "graphics/devices/gmemory.h"

#include "graphics/pictures/bmpwriter.h"
#include "graphics/pictures/picturefiles.h"

GMEMORY::GMEMORY(const Source& xSource, int nWidth, int nHeight, bool lPaintNew, PaintHook paint)
    : OwnerDevice(std::move(paint))
{
    nWidth = std::max(0, nWidth);
    nHeight = std::max(0, nHeight);
    QImage source;
    if (const auto* name = std::get_if<std::string>(&xSource)) {
        // A file (its name taken exactly as given, case matters), else one
        // of the program's built-in pictures.
        source = loadNamedPicture(*name);
        missing_ = source.isNull();
    } else if (const auto* picture = std::get_if<QImage>(&xSource)) {
        // The caller's picture is copied: drawing never reaches it.
        source = picture->copy();
    } else if (const auto* number = std::get_if<int>(&xSource); number && *number == 2) {
        if (nWidth == 0)
            nWidth = 500;
        if (nHeight == 0)
            nHeight = 500;
        source = QImage(nWidth, nHeight, QImage::Format_RGB32);
        source.fill(Qt::black);
    }
    if (source.isNull())
        return;
    width_ = source.width();
    height_ = source.height();
    if (nWidth == 0)
        nWidth = width_;
    if (nHeight == 0)
        nHeight = height_;
    if (nWidth != width_ || nHeight != height_) {
        // Stretched pixel by pixel, without blending.
        source = source.scaled(nWidth, nHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        width_ = nWidth;
        height_ = nHeight;
    }
    // The DC maps logical (0, 0) to the lower left pixel.
    PBITMAPDC_ = std::make_unique<fw::DC>(std::move(source));
    NDEVICETYP_ = fw::DEVICE_MEMORY;
    openContext(0, 0, width_, height_, lPaintNew);
}

GMEMORY::~GMEMORY()
{
    DESTROY();
}

GMEMORY& GMEMORY::DESTROY()
{
    closeContext();
    PBITMAPDC_.reset();
    handleCopy_.reset();
    return *this;
}

QImage GMEMORY::GETMEMORYOBJECT()
{
    if (!PBITMAPDC_)
        return objectCopy_.value_or(QImage());
    if (!objectCopy_)
        objectCopy_ = PBITMAPDC_->image()->copy();
    return *objectCopy_;
}

const QImage* GMEMORY::GETMEMORYHANDLE()
{
    if (!PBITMAPDC_)
        return nullptr;
    if (!handleCopy_)
        handleCopy_ = PBITMAPDC_->image()->copy();
    return &*handleCopy_;
}

bool GMEMORY::GETMEMORYFILE(const std::string& cFile)
{
    if (!PBITMAPDC_)
        return false;
    // The BMP writer writes through a temporary file renamed over the name.
    return writeBmpFile(cFile, *PBITMAPDC_->image());
}
