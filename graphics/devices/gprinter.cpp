#include "graphics/devices/gprinter.h"

#include "graphics/gmath.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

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
    const int width = rawWidth && *rawWidth > 0 ? *rawWidth : W;
    const int height = rawHeight && *rawHeight > 0 ? *rawHeight : H;
    return QRect(x, y, width, height);
}

GPRINTER::GPRINTER(const std::string& cJobName, const PrintingDevice* oPrintingDevice,
                   std::optional<double> nX, std::optional<double> nY, std::optional<double> nWidth,
                   std::optional<double> nHeight, PaintHook paint)
    : paint_(std::move(paint))
{
    const PrintingDevice device = oPrintingDevice ? *oPrintingDevice : PrintingDevice{};
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer_->setDocName(QString::fromUtf8(cJobName.c_str()));
    bool usable = false;
    if (!device.pdfFile.isEmpty()) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(device.pdfFile);
        usable = true;
    } else {
        // Qt prints into a PDF file when it finds no printer; without a
        // printer of the system that is no printer at all.
        const QPrinterInfo info = device.printerName.isEmpty()
                                      ? QPrinterInfo::defaultPrinter()
                                      : QPrinterInfo::printerInfo(device.printerName);
        if (!info.isNull()) {
            printer_->setPrinterName(info.printerName());
            usable = printer_->outputFormat() == QPrinter::NativeFormat && printer_->isValid();
        }
        if (!usable)
            error_ =
                device.printerName.isEmpty()
                    ? QStringLiteral("No printer is installed and no output file was chosen.")
                    : QStringLiteral("The printer \"%1\" does not exist.").arg(device.printerName);
    }
    if (usable && device.resolution > 0)
        printer_->setResolution(device.resolution);

    paintRect_ = printer_->pageLayout().paintRectPixels(printer_->resolution());
    canvas_ = paintRect_.size();
    const QRect a = printerArea(canvas_, nX, nY, nWidth, nHeight);
    area_ = a;
    NDEVICETYP_ = fw::DEVICE_PRINTER;
    if (usable) {
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(printer_.get())) {
            painter_.reset();
            error_ = QStringLiteral("The print job could not be started.");
        } else {
            dc_ = std::make_unique<fw::DC>(painter_.get(), canvas_, printer_->resolution(),
                                           printer_->resolution());
            dc_->setMixModesAsCopy(true);
        }
    }
    context_ = std::make_unique<GRAPHICS>(this, a.x(), a.y(), a.width(), a.height());
}

GPRINTER::~GPRINTER()
{
    DESTROY();
}

void GPRINTER::PAINT()
{
    if (paint_ && context_)
        paint_(*context_);
}

bool GPRINTER::PAINTNEW()
{
    if (!context_ || !painter_)
        return false;
    if (!context_->prepareRepaint())
        return false;
    PAINT();
    return true;
}

bool GPRINTER::NewPage()
{
    return painter_ && printer_->newPage();
}

bool GPRINTER::DESTROY()
{
    if (context_) {
        context_->DESTROY();
        context_.reset();
    }
    dc_.reset();
    bool ok = false;
    if (painter_) {
        ok = painter_->end();
        if (!ok)
            error_ = QStringLiteral("The print job could not be finished.");
        painter_.reset();
    }
    printer_.reset();
    return ok;
}
