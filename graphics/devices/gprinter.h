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
// A PDF file is made whole in memory and written only when the document is
// complete, through a temporary file that replaces the earlier file (see
// PrintJob): a full disk leaves the earlier PDF as it was and DESTROY says
// so, naming the file.
//
// Mix modes: a print engine carries out no mix modes; on a printer every
// mix mode other than R2_NOP draws as a copy of pen and brush
// (fw::DC::setMixModesAsCopy).
#pragma once

#include "graphics/devices/ownerdevice.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>
#include <string>

class QBuffer;
class QPainter;
class QPdfWriter;
class QPrinter;

// The platform's printing device: which printer, or which PDF file, and
// the choices of the print dialog (kept for the program run).
struct PrintingDevice {
    // Empty: the system's default printer.
    QString printerName;
    // Not empty: print into this PDF file instead of a printer.
    QString pdfFile;
    // Dots per inch; 0: the printer's own.
    int resolution = 0;
    // Copies of every page.
    int copies = 1;
    // Paper size, orientation and margins; none: the printer's default.
    std::optional<QPageLayout> pageLayout;

    bool operator==(const PrintingDevice&) const = default;
};

// One print job on a printing device, shared by GPRINTER and the printing
// of windows. A printer gets its pages directly. A PDF file is made in
// memory and written only when complete: finish() checks the document
// (not empty, ends with "%%EOF") and writes it through a temporary file in
// the same folder that then replaces the earlier file, so a failed job, a
// full disk or an unwritable folder leaves the earlier PDF as it was, and
// the failure is reported with the file's name.
class PrintJob {
public:
    PrintJob(const PrintingDevice& device, const QString& title);
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // The device to paint on; nullptr when the printing device is not
    // usable (error() says why).
    QPagedPaintDevice* paintDevice() const;
    int resolution() const { return resolution_; }
    // The printable area on the page, in device pixels from the page's
    // top-left corner.
    QRect paintRect() const { return paintRect_; }
    // How many times the job paints each page itself: the copies of a PDF
    // file, or of a printer that makes no copies of its own; 1 when the
    // printer makes them.
    int copiesToPaint() const { return copiesToPaint_; }
    // Starts the next page.
    bool newPage();
    // Ends the job after the painter has ended (painterEnded: its end()
    // result): a PDF file is checked and written. False when nothing or not
    // all was printed; error() then says why, naming a PDF file.
    bool finish(bool painterEnded);
    const QString& error() const { return error_; }
    // Why a PDF file could not be written (the system's text, or that the
    // document is incomplete); empty otherwise.
    const QString& reason() const { return reason_; }

private:
    PrintingDevice device_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QPdfWriter> pdf_;
    int resolution_ = 0;
    QRect paintRect_;
    int copiesToPaint_ = 1;
    QString error_;
    QString reason_;
};

// The drawing area in device pixels from percentages of a canvas of
// W x H pixels (x, y: lower left corner, counted from the canvas's left and
// lower edges). An absent percentage counts as not given; a negative one
// takes the pixel amount of the other axis; a size of 0 percent (or none)
// is the whole canvas in that direction.
QRect printerArea(QSize canvas, std::optional<double> nX, std::optional<double> nY,
                  std::optional<double> nWidth, std::optional<double> nHeight);

class GPRINTER : public OwnerDevice {
public:
    // oPrintingDevice nullptr: the default printer.
    GPRINTER(const std::string& cJobName, const PrintingDevice* oPrintingDevice = nullptr,
             std::optional<double> nX = {}, std::optional<double> nY = {},
             std::optional<double> nWidth = {}, std::optional<double> nHeight = {},
             PaintHook paint = {});
    ~GPRINTER() override;

    // Prepares the context, clips to the drawing area and calls PAINT.
    // False when nothing could be drawn: no usable printer (see error()), or
    // an area of 10 pixels or less in either direction.
    bool PAINTNEW();
    // Starts a new page; false without a running job.
    bool NewPage();
    // Releases the context and ends the job (the PDF file is complete
    // afterwards). False when the job could not be finished (a PDF file
    // that could not be written: the earlier file stays); safe twice.
    bool DESTROY();

    // Whether the printing device is usable and the job started.
    bool isValid() const { return painter_ != nullptr; }
    const QString& error() const { return error_; }
    // The drawing area in device pixels (lower left corner and size).
    QRect area() const { return area_; }
    // The printable area on the page, in device pixels from the page's
    // top-left corner: the canvas.
    QRect pagePaintRect() const { return paintRect_; }

    // graphics(): the drawing context (nullptr after DESTROY).

    // fw::Device
    int deviceType() const override { return NDEVICETYP_; }
    QSize canvasSize() const override { return canvas_; }

    int NDEVICETYP_ = fw::DEVICE_PRINTER;

protected:
    fw::DC* drawDC() override { return dc_.get(); }

private:
    std::unique_ptr<PrintJob> job_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<fw::DC> dc_;
    QSize canvas_;
    QRect area_;
    QRect paintRect_;
    QString error_;
};
