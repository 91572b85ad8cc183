/*
 * Turns a print request into pixels on a page. printerArea converts percentages of the printable
 * area into the drawing rectangle, PrintJob chooses between a system printer and a PDF writer over
 * an in-memory buffer, and GPRINTER ties both to a QPainter and a DC. The constructor starts the
 * job and the painter, and PAINTNEW and NewPage draw. DESTROY closes the context, ends the painter
 * and only then lets the job finish, which is when a PDF is checked and written.
 */
#include "graphics/devices/gprinter.h"

#include "graphics/gmath.h"

#include "lib/filedir.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <system_error>

namespace {

int percentOf(int length, double percent)
{
    return whole(length * percent / 100.0);
}

} // namespace

QRect printerArea(QSize canvas, std::optional<double> nX, std::optional<double> nY,
                  std::optional<double> nWidth, std::optional<double> nHeight)
{
    const int W = canvas.width(), H = canvas.height();
    int x = 0;
    // A negative nX reuses nY's percentage of the height. With W 4000, H 3000, nX -1 and nY 10,
    // both x and y come from whole(300.0). A negative nX without a positive nY leaves x at 0.
    if (nX) {
        if (*nX >= 0)
            x = percentOf(W, *nX);
        else if (nY && *nY > 0)
            x = percentOf(H, *nY);
    }
    int y = 0;
    if (nY)
        y = *nY >= 0 ? percentOf(H, *nY) : x;
    std::optional<int> rawWidth;
    if (nWidth) {
        if (*nWidth >= 0)
            rawWidth = percentOf(W, *nWidth);
        else if (nHeight && *nHeight > 0)
            rawWidth = percentOf(H, *nHeight);
    }
    std::optional<int> rawHeight;
    if (nHeight)
        rawHeight = *nHeight >= 0 ? std::optional<int>(percentOf(H, *nHeight)) : rawWidth;
    // Zero, negative or absent sizes become the whole canvas; for example, nWidth 0 on a canvas
    // 4000 wide gives 4000.
    const int width = rawWidth && *rawWidth > 0 ? *rawWidth : W;
    const int height = rawHeight && *rawHeight > 0 ? *rawHeight : H;
    return QRect(x, y, width, height);
}

// ---- PrintJob ------------------------------------------------------------------------------

namespace {

// A PDF document that was finished: it starts with its header and ends
// with its end-of-file marker.
bool completePdf(const QByteArray& bytes)
{
    QByteArray tail = bytes.right(64);
    // Trailing whitespace is trimmed so that an end marker followed by a line break still counts.
    while (!tail.isEmpty() && std::isspace(static_cast<unsigned char>(tail.back())))
        tail.chop(1);
    return bytes.size() > 64 && bytes.startsWith("%PDF-") && tail.endsWith("%%EOF");
}

} // namespace

PrintJob::PrintJob(const PrintingDevice& device, const QString& title) : device_(device)
{
    const int copies = std::max(device.copies, 1);
    if (!device.pdfFile.isEmpty()) {
        // The page and the resolution of Qt's PDF printer, unless chosen.
        QPrinter defaults(QPrinter::HighResolution);
        defaults.setOutputFormat(QPrinter::PdfFormat);
        // The whole document stays in this buffer until finish writes it out.
        buffer_ = std::make_unique<QBuffer>();
        buffer_->open(QIODevice::WriteOnly);
        pdf_ = std::make_unique<QPdfWriter>(buffer_.get());
        pdf_->setTitle(title);
        resolution_ = device.resolution > 0 ? device.resolution : defaults.resolution();
        pdf_->setResolution(resolution_);
        pdf_->setPageLayout(device.pageLayout ? *device.pageLayout : defaults.pageLayout());
        paintRect_ = pdf_->pageLayout().paintRectPixels(resolution_);
        copiesToPaint_ = copies;
        return;
    }
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer_->setDocName(title);
    // Qt prints into a PDF file when it finds no printer; without a
    // printer of the system that is no printer at all.
    const QPrinterInfo info = device.printerName.isEmpty()
                                  ? QPrinterInfo::defaultPrinter()
                                  : QPrinterInfo::printerInfo(device.printerName);
    bool usable = false;
    if (!info.isNull()) {
        printer_->setPrinterName(info.printerName());
        usable = printer_->outputFormat() == QPrinter::NativeFormat && printer_->isValid();
    }
    if (usable) {
        if (device.resolution > 0)
            printer_->setResolution(device.resolution);
        if (device.pageLayout)
            printer_->setPageLayout(*device.pageLayout);
        printer_->setCopyCount(copies);
        // When the driver makes the copies itself, each page is painted only once.
        copiesToPaint_ = printer_->supportsMultipleCopies() ? 1 : copies;
    } else {
        error_ = device.printerName.isEmpty()
                     ? QStringLiteral("No printer is installed and no output file was chosen.")
                     : QStringLiteral("The printer \"%1\" does not exist.").arg(device.printerName);
    }
    // These are read before the printer is dropped, so even an unusable job reports a resolution
    // and a printable area for the canvas.
    resolution_ = printer_->resolution();
    paintRect_ = printer_->pageLayout().paintRectPixels(resolution_);
    if (!usable)
        printer_.reset();
}

PrintJob::~PrintJob() = default;

QPagedPaintDevice* PrintJob::paintDevice() const
{
    if (pdf_)
        return pdf_.get();
    return printer_.get();
}

bool PrintJob::newPage()
{
    if (pdf_)
        return pdf_->newPage();
    // Without a usable printer or a PDF writer, no page can start.
    return printer_ && printer_->newPage();
}

bool PrintJob::finish(bool painterEnded)
{
    // An unusable device already set error_ in the constructor.
    if (!paintDevice())
        return false;
    if (!pdf_) {
        if (!painterEnded)
            error_ = QStringLiteral("The print job could not be finished.");
        return painterEnded;
    }
    const QByteArray& bytes = buffer_->data();
    // A painter that failed to end, or a document without its header and end marker, is never
    // written at all.
    if (!painterEnded || !completePdf(bytes)) {
        reason_ = QStringLiteral("the document is incomplete");
    } else if (const int err =
                   lsx::replaceFileContentsError(device_.pdfFile.toStdString(),
                                                 std::string_view(bytes.constData(), bytes.size()));
               err != 0) {
        // A nonzero result is taken as an errno-style code and turned into the system's message.
        reason_ = QString::fromStdString(std::generic_category().message(err));
    } else {
        return true;
    }
    error_ = QStringLiteral("Cannot write %1: %2").arg(device_.pdfFile, reason_);
    return false;
}

// ---- GPRINTER -------------------------------------------------------------------------------

GPRINTER::GPRINTER(const std::string& cJobName, const PrintingDevice* oPrintingDevice,
                   std::optional<double> nX, std::optional<double> nY, std::optional<double> nWidth,
                   std::optional<double> nHeight, PaintHook paint)
    : OwnerDevice(std::move(paint))
{
    // Without a device, the defaults apply: an empty printer name, so the system's default
    // printer.
    const PrintingDevice device = oPrintingDevice ? *oPrintingDevice : PrintingDevice{};
    job_ = std::make_unique<PrintJob>(device, QString::fromUtf8(cJobName.c_str()));
    paintRect_ = job_->paintRect();
    canvas_ = paintRect_.size();
    // The area is computed even when the job is unusable, because the context below opens on it
    // either way.
    const QRect a = printerArea(canvas_, nX, nY, nWidth, nHeight);
    area_ = a;
    NDEVICETYP_ = fw::DEVICE_PRINTER;
    if (QPagedPaintDevice* target = job_->paintDevice()) {
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(target)) {
            painter_.reset();
            error_ = QStringLiteral("The print job could not be started.");
        } else {
            // Pictures keep every pixel: no lossy compression on paper.
            painter_->setRenderHint(QPainter::LosslessImageRendering);
            dc_ = std::make_unique<fw::DC>(painter_.get(), canvas_, job_->resolution(),
                                           job_->resolution());
            dc_->setMixModesAsCopy(true);
        }
    } else {
        error_ = job_->error();
    }
    // The context is opened whether or not a painter started; PAINTNEW checks painter_ before
    // drawing.
    openContext(a.x(), a.y(), a.width(), a.height());
}

GPRINTER::~GPRINTER()
{
    DESTROY();
}

bool GPRINTER::PAINTNEW()
{
    return painter_ && repaint();
}

bool GPRINTER::NewPage()
{
    return painter_ && job_->newPage();
}

bool GPRINTER::DESTROY()
{
    closeContext();
    // The DC was built over painter_, so it goes before the painter ends.
    dc_.reset();
    bool ok = false;
    if (painter_) {
        // The painter must end before finish, because a PDF's bytes are complete in the buffer
        // only after that.
        const bool ended = painter_->end();
        painter_.reset();
        ok = job_->finish(ended);
        if (!ok)
            error_ = job_->error();
    }
    // A second call finds no painter and returns false.
    job_.reset();
    return ok;
}
