// GMEMORY: an off-screen drawing device, a picture in memory with a drawing
// context over it.
//
// The device starts from a picture file, a picture of the program's
// resources, a caller's picture (which it copies and never changes) or a
// new empty picture (source 2: 500 x 500 pixels unless sizes are given),
// optionally stretched to another size. Its DC has the y-up mapping of every
// canvas: logical (0, 0) is the lower left pixel, logical row y is picture
// row height - 1 - y; so shapes draw here exactly as on a window. Its device
// type is DEVICE_MEMORY: shapes draw in one pass on bitmapDC(), there is no
// refresh image.
//
// The picture is handed out as snapshots (GETMEMORYOBJECT, GETMEMORYHANDLE:
// each a copy made at its first call, later drawing does not change it) or
// written to a BMP file (GETMEMORYFILE), which reports whether it was
// written and never leaves a half-written file in place of an earlier one.
//
// A new empty picture starts black, as a new screen-compatible bitmap does.
#pragma once

#include "graphics/devices/ownerdevice.h"

#include <QImage>

#include <memory>
#include <optional>
#include <string>
#include <variant>

class GMEMORY : public OwnerDevice {
public:
    // The source: a file name (also a resource path ":/..."), or the name
    // of one of the program's built-in pictures ("BMPSCULPT", any letter
    // case) when no such file exists, a caller's picture, or a number (2: a
    // new empty picture; others: none).
    using Source = std::variant<std::monostate, std::string, QImage, int>;

    // nWidth, nHeight: the wanted canvas size in pixels, 0 = the picture's
    // own (for source 2: 500). lPaintNew runs PAINTNEW at the end; paint
    // is what PAINT draws (a subclass may override PAINT instead and call
    // PAINTNEW itself once it is constructed).
    explicit GMEMORY(const Source& xSource, int nWidth = 0, int nHeight = 0, bool lPaintNew = true,
                     PaintHook paint = {});
    ~GMEMORY() override;

    // Re-reads the device; a canvas of 10 pixels or less in either
    // direction ends here; clips to the whole canvas and calls PAINT.
    GMEMORY& PAINTNEW()
    {
        repaint();
        return *this;
    }
    // Releases the context and the picture; safe twice.
    GMEMORY& DESTROY();

    // A copy of the canvas made at the first call (a null picture without a
    // surface).
    QImage GETMEMORYOBJECT();
    // Another copy, made at its first call and owned by the device; nullptr
    // without a surface.
    const QImage* GETMEMORYHANDLE();
    // The drawing surface (nullptr without one).
    fw::DC* GETMEMORYDC() { return PBITMAPDC_.get(); }
    // Writes the canvas as a BMP file. False when there is no surface or the
    // file could not be written (an earlier file of that name is kept).
    bool GETMEMORYFILE(const std::string& cFile);
    // The canvas: origin (0, 0), width x height (0 x 0 without a surface).
    QRect CANVASAREA() const { return QRect(0, 0, width_, height_); }

    // graphics(): the drawing context (nullptr without a surface and after
    // DESTROY).
    // Whether a named source (file or built-in picture) gave no picture:
    // the device then has no surface.
    bool pictureMissing() const { return missing_; }

    // fw::Device
    int deviceType() const override { return NDEVICETYP_; }
    QSize canvasSize() const override { return QSize(width_, height_); }
    fw::DC* bitmapDC() override { return PBITMAPDC_.get(); }

    int NDEVICETYP_ = fw::DEVICE_MEMORY;
    std::unique_ptr<fw::DC> PBITMAPDC_;

private:
    int width_ = 0;
    int height_ = 0;
    std::optional<QImage> handleCopy_;
    std::optional<QImage> objectCopy_;
    bool missing_ = false;
};
