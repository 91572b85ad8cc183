// GPRINTER: a printer as an output device of the drawing context.
//
// The printer's drawing context covers a rectangle of the printable area of
// the page, given in percent of the canvas (printerArea() below), so the
// same drawing fits any paper and resolution. Everything drawn through the
// context goes straight onto the printer's page: device type
// DEVICE_PRINTER, one pass, no refresh image. PAINTNEW prepares the context
// and calls PAINT, the drawing hook, on whatever page is current; NewPage()
// starts the next page and DESTROY ends the job.
//
// Printing device: a real printer known to the system (by name, or the
// default printer), or a PDF file. A device is usable only when such a
// printer exists or a PDF output file is set: Qt falls back to PDF without
// a printer, but that alone is no printer. On a device that is not usable
// no job starts, PAINTNEW draws nothing and returns false, and error()
// says why: printing without a printer is never a silent success.
//
// Mix modes: a print engine carries out no mix modes; on a printer every
// mix mode other than R2_NOP draws as a copy of pen and brush
// (fw::DC::setMixModesAsCopy).
#pragma once

#include "graphics/context/graphics.h"
#include "platform/fw/fw_device.h"

#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QPainter;
class QPrinter;

// The platform's printing device: which printer, or which PDF file.
struct PrintingDevice {
    // Empty: the system's default printer.
    QString printerName;
    // Not empty: print into this PDF file instead of a printer.
    QString pdfFile;
    // Dots per inch; 0: the printer's own.
    int resolution = 0;
};

// The drawing area in device pixels from percentages of a canvas of
// W x H pixels (x, y: lower left corner, counted from the canvas's left and
// lower edges). An absent percentage counts as not given; a negative one
// takes the pixel amount of the other axis; a size of 0 percent (or none)
// is the whole canvas in that direction.
QRect printerArea(QSize canvas, std::optional<double> nX, std::optional<double> nY,
                  std::optional<double> nWidth, std::optional<double> nHeight);

class GPRINTER : public fw::Device {
public:
    using PaintHook = std::function<void(GRAPHICS&)>;

    // oPrintingDevice nullptr: the default printer.
    GPRINTER(const std::string& cJobName, const PrintingDevice* oPrintingDevice = nullptr,
             std::optional<double> nX = {}, std::optional<double> nY = {},
             std::optional<double> nWidth = {}, std::optional<double> nHeight = {},
             PaintHook paint = {});
    ~GPRINTER() override;
    GPRINTER(const GPRINTER&) = delete;
    GPRINTER& operator=(const GPRINTER&) = delete;

    // The drawing hook: runs the paint hook given to the constructor.
    virtual void PAINT();
    // Prepares the context, clips to the drawing area and calls PAINT.
    // False when nothing could be drawn: no usable printer (see error()), or
    // an area of 10 pixels or less in either direction.
    bool PAINTNEW();
    // Starts a new page; false without a running job.
    bool NewPage();
    // Releases the context and ends the job (the PDF file is complete
    // afterwards). False when the job could not be finished; safe twice.
    bool DESTROY();

    // Whether the printing device is usable and the job started.
    bool isValid() const { return painter_ != nullptr; }
    const QString& error() const { return error_; }
    // The drawing area in device pixels (lower left corner and size).
    QRect area() const { return area_; }
    // The printable area on the page, in device pixels from the page's
    // top-left corner: the canvas.
    QRect pagePaintRect() const { return paintRect_; }

    // fw::Device
    int deviceType() const override { return NDEVICETYP_; }
    QSize canvasSize() const override { return canvas_; }

    int NDEVICETYP_ = fw::DEVICE_PRINTER;

protected:
    fw::DC* drawDC() override { return dc_.get(); }

private:
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<fw::DC> dc_;
    std::unique_ptr<GRAPHICS> context_;
    QSize canvas_;
    QRect area_;
    QRect paintRect_;
    QString error_;
    PaintHook paint_;
};
