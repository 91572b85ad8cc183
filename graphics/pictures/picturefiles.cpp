/*
 * Loads pictures from plain files or built-in resources, and draws or saves them as canvas shapes.
 * Each shape works out a device rectangle in one of two ways: from its world size through
 * deviceW/deviceH and anchoredCorner, or as the whole canvas when a size is zero.
 * CanvasCaptureShape copies that rectangle from the drawing surface, and the BMP and GIF shapes
 * write the copy out. OBJECTSOURCEBMP turns, tiles or stretches a picture, and OBJECTDIRECTBMP
 * stretches a file's picture. Both draw through forEachPass with the same lower-left convention.
 */
#include "graphics/pictures/picturefiles.h"

#include "graphics/pictures/bmpwriter.h"
#include "graphics/pictures/gifwriter.h"
#include "lib/filedir.h"
#include "platform/fw/fw_controls.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

// The result is always either null or Format_RGB32. allocationLimitMiB goes straight to
// QImageReader, which refuses a picture whose decoded size would exceed it.
QImage loadPictureFile(const std::string& fileName, int allocationLimitMiB)
{
    if (fileName.empty())
        return {};
    const QString path = QString::fromUtf8(fileName.c_str());
    QFile file;
    // ":/" is Qt's prefix for compiled-in resources, which have no file descriptor to open.
    if (fileName.starts_with(":/")) {
        // A built-in picture: no file of the file system.
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
    } else {
        // Read from what was opened as a plain file: a pipe or a device
        // put in the file's place is refused, never waited on.
        const int fd = lsx::openPlainFile(fileName, O_RDONLY);
        if (fd < 0)
            return {};
        // With AutoCloseHandle the QFile owns fd once open succeeds; on failure the descriptor is
        // closed here instead.
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return {};
        }
    }
    // The format the contents show; where they show none, the one the
    // extension names (as a reader given the file's name decides).
    QImageReader reader(&file);
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    // Example: "photo.PNG" whose contents no reader recognises is read as format "png"; a
    // recognised format is never overridden by the suffix.
    if (QImageReader::imageFormat(&file).isEmpty() && !suffix.isEmpty())
        reader.setFormat(suffix);
    reader.setAllocationLimit(allocationLimitMiB);
    // Orientation metadata in the file is not applied, so pixels come out as stored.
    reader.setAutoTransform(false);
    QImage img = reader.read();
    return img.isNull() ? QImage() : img.convertToFormat(QImage::Format_RGB32);
}

QImage loadNamedPicture(const std::string& name)
{
    if (name.empty())
        return {};
    // A file with that name is preferred; only otherwise is the name looked up as a built-in
    // picture.
    if (QFileInfo(QString::fromUtf8(name.c_str())).isFile())
        return loadPictureFile(name);
    const QString builtIn = fw::resourcePath(name);
    return builtIn.isEmpty() ? QImage() : loadPictureFile(builtIn.toStdString());
}

// ---------------------------------------------------------------------------
// Canvas capture

CanvasCaptureShape::CanvasCaptureShape(GRAPHICS& context, double x, double y, double width,
                                       double height, std::string fileName, int anchor)
    : OBJECTSHAPE(context), FX_(x), FY_(y), FWIDTH_(width), FHEIGHT_(height),
      CFILENAME_(std::move(fileName)), NANCHOR_(static_cast<std::uint16_t>(anchor))
{}

QImage CanvasCaptureShape::capture() const
{
    const GraphicsState& g = state();
    const fw::Device* device = g.ODEVICE_;
    if (!device)
        return {};
    // A window device is read from its refresh image; any other device is read from the DC that
    // SELECTDRAWDC(1) returns.
    const fw::DC* source =
        device->deviceType() == DEVICE_WINDOW ? g.PREFRESHMEMDC_.get() : SELECTDRAWDC(1);
    if (!source || !source->image() || source->image()->isNull())
        return {};
    const QImage& surface = *source->image();
    long long x, y, w, h;
    if (FWIDTH_ == 0.0 || FHEIGHT_ == 0.0) {
        x = g.OORIGIN_.x();
        y = g.OORIGIN_.y();
        w = g.ODIM_.width();
        h = g.ODIM_.height();
    } else {
        w = g.deviceW(FWIDTH_);
        h = g.deviceH(FHEIGHT_);
        const QPoint at = anchoredCorner(FX_, FY_, double(w), double(h), NANCHOR_);
        x = at.x();
        y = at.y();
    }
    // Canvas of the surface, y-up from the surface's logical row 0.
    const long long W = surface.width(), H = source->yBase() + 1;
    // Clamps the rectangle into the surface and keeps it at least 1 x 1. Example: W = 800, x =
    // 700, w = 300 leaves w = 100, and x = -20 becomes 0.
    x = std::max(0LL, std::min(x, W - 1));
    y = std::max(0LL, std::min(y, H - 1));
    w = std::max(1LL, std::min(w, W - x));
    h = std::max(1LL, std::min(h, H - y));
    // Converts the y-up bottom row to a top-down row. Example: yBase 599, y = 0, h = 600 gives top
    // 0.
    const long long top = source->yBase() - (y + h - 1);
    return surface.copy(int(x), int(top), int(w), int(h));
}

void OBJECTBMPFILE::DRAW()
{
    const QImage picture = capture();
    // written stays false both for an empty capture and for a failed write.
    written = !picture.isNull() && writeBmpFile(CFILENAME_, picture);
}

void OBJECTGIFFILE::DRAW()
{
    const QImage picture = capture();
    written = !picture.isNull() && SAVEIMAGEGIF(CFILENAME_, picture);
}

// ---------------------------------------------------------------------------
// Bitmaps

QImage turnedPicture(const QImage& picture, int turn)
{
    QImage img = picture.convertToFormat(QImage::Format_RGB32);
    if (turn == 0)
        return img;
    // The tens digit asks for inversion and the ones digit picks the turn. Example: 13 is inverted
    // and rotated by -90, 25 is inverted and mirrored left to right.
    if (turn >= 10) {
        img.invertPixels();
        turn %= 10;
    }
    switch (turn) {
    // Turns 1 and 3 rotate by 90 and -90 degrees, 2 mirrors both ways (a half turn), 4 flips top
    // to bottom and 5 left to right. Any other value leaves the picture as it is.
    case 1: return img.transformed(QTransform().rotate(90));
    case 2: return img.mirrored(true, true);
    case 3: return img.transformed(QTransform().rotate(-90));
    case 4: return img.mirrored(false, true);
    case 5: return img.mirrored(true, false);
    default: return img;
    }
}

OBJECTSOURCEBMP::OBJECTSOURCEBMP(GRAPHICS& context, double x, double y, double width, double height,
                                 PictureSource source, int placement, bool transparent,
                                 std::uint32_t transparentColour, int turn)
    : OBJECTSHAPE(context), FX_(x), FY_(y), FWIDTH_(width), FHEIGHT_(height),
      USOURCE_(std::move(source)), NANCHOR_(static_cast<std::uint16_t>(placement)),
      NTURN_(static_cast<std::uint16_t>(turn)), LTRANSMODE_(transparent),
      NTRANSCOLOR_(transparentColour)
{}

void OBJECTSOURCEBMP::DRAW()
{
    const GraphicsState& g = state();
    const fw::BusyPointer busy(g.ODEVICE_);
    // An image held in the source is used in preference to its file name.
    const QImage loaded =
        USOURCE_.image.isNull() ? loadNamedPicture(USOURCE_.fileName) : USOURCE_.image;
    missing = loaded.isNull();
    if (missing)
        return;
    const QImage source = turnedPicture(loaded, NTURN_);
    const int w = source.width(), h = source.height();

    int x = 0, y = 0, dw = w, dh = h;
    bool tile = false;
    // 101 places the picture at the canvas offset at its own size; 102 tiles it over the canvas
    // and 103 stretches it over the canvas. Every other code anchors it at (FX_, FY_).
    switch (NANCHOR_) {
    case 101:
    case 102:
    case 103:
        x = g.NOFFSETX_;
        y = g.NOFFSETY_;
        if (NANCHOR_ != 101) {
            dw = g.ODIM_.width();
            dh = g.ODIM_.height();
            tile = NANCHOR_ == 102;
        }
        break;
    default: {
        // A zero world width or height keeps the turned picture's own pixel size.
        if (FWIDTH_ != 0.0 && FHEIGHT_ != 0.0) {
            dw = g.deviceW(FWIDTH_);
            dh = g.deviceH(FHEIGHT_);
        }
        const QPoint at = anchoredCorner(FX_, FY_, dw, dh, NANCHOR_);
        x = at.x();
        y = at.y();
        break;
    }
    }
    if (dw <= 0 || dh <= 0)
        return;

    std::optional<COLORREF> key;
    if (LTRANSMODE_) {
        // 9999 takes the key colour from the turned picture's top-left pixel.
        key = NTRANSCOLOR_ != 9999 ? NTRANSCOLOR_ : fw::fromQRgb(source.pixel(0, 0));
    }
    QImage picture = source;
    if (tile) {
        // Tiles from the top left corner of the target; the right column
        // and the lower row are cut.
        picture = QImage(dw, dh, QImage::Format_RGB32);
        picture.fill(Qt::black);
        // Example: w = 100, dw = 250 puts tiles at 0, 100 and 200, and the last tile copies only
        // min(100, 50) = 50 pixels of each row.
        for (int ty = 0; ty < dh; ty += h)
            for (int tx = 0; tx < dw; tx += w)
                for (int row = 0; row < h && ty + row < dh; ++row)
                    std::copy_n(reinterpret_cast<const QRgb*>(source.constScanLine(row)),
                                std::min(w, dw - tx),
                                reinterpret_cast<QRgb*>(picture.scanLine(ty + row)) + tx);
    }
    // The picture's lower-left pixel at (x, y).
    forEachPass([&](fw::DC& dc) { dc.stretchImage(x, y - 1, x + dw, y + dh - 1, picture, key); });
}

OBJECTDIRECTBMP::OBJECTDIRECTBMP(GRAPHICS& context, double x, double y, double width, double height,
                                 std::string fileName, int anchor)
    : OBJECTSHAPE(context), FX_(x), FY_(y), FWIDTH_(width), FHEIGHT_(height),
      CFILENAME_(std::move(fileName)), NANCHOR_(static_cast<std::uint32_t>(anchor))
{}

void OBJECTDIRECTBMP::DRAW()
{
    const GraphicsState& g = state();
    const QImage picture = loadPictureFile(CFILENAME_);
    if (picture.isNull())
        return;
    // The target serves only for its dots per inch; drawing goes to every pass.
    fw::DC* target = SELECTDRAWDC(1);
    if (!target)
        return;
    int w, h;
    if (FWIDTH_ == 0.0 || FHEIGHT_ == 0.0) {
        // Pictures count 96 pixels per inch.
        w = whole(picture.width() * double(target->dpiX()) / 96.0);
        h = whole(picture.height() * double(target->dpiY()) / 96.0);
    } else {
        w = g.deviceW(FWIDTH_);
        h = g.deviceH(FHEIGHT_);
    }
    if (w <= 0 || h <= 0)
        return;
    const QPoint at = anchoredCorner(FX_, FY_, w, h, static_cast<int>(NANCHOR_));
    const int x = at.x(), y = at.y();
    // No key is passed, so this picture is drawn without a transparent colour.
    forEachPass([&](fw::DC& dc) { dc.stretchImage(x, y - 1, x + w, y + h - 1, picture); });
}
