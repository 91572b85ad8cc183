/*
 * Prints the shell window through a print job on the shell's device. printWindow asks, checks the
 * printer, lets a PDF target choose its file, raises the window and calls print, which draws the
 * window scaled onto each copy. setup edits device_ through the print dialog. device_ is the state
 * that setup, printWindow and callers of device() share.
 */
#include "ui/shell/printing.h"

#include "lib/text.h"
#include "settings/globals.h"
#include "ui/shell/shelltexts.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

ShellPrinting::ShellPrinting(ShellServices& services, const std::vector<std::string>& texts)
    : services_(services), texts_(texts)
{}

std::string ShellPrinting::msg(ShellMessage n) const
{
    return shellMessage(texts_, n);
}

bool ShellPrinting::print(const PrintingDevice& device, QWidget& window, std::string& error)
{
    if (!services_.printerUsable(device)) {
        error = msg(ShellMessage::PrinterUnusable);
        return false;
    }
    PrintJob job(device, QString::fromStdString(gcProgramm + " " + gcVersion));
    QPainter painter;
    // A missing paint device, or a painter that will not begin, gets the same unusable-printer
    // message as the check above.
    if (!job.paintDevice() || !painter.begin(job.paintDevice())) {
        error = msg(ShellMessage::PrinterUnusable);
        return false;
    }
    painter.setRenderHint(QPainter::LosslessImageRendering);
    const QSize size = window.size();
    const QSize area = job.paintRect().size();
    // The aspect is kept: a 600 x 800 window in a 4000 x 4000 area fits as 3000 x 4000, scale 5,
    // shifted (4000 - 3000) / 2 = 500 to the right and drawn from the top.
    const QSize fitted = size.scaled(area, Qt::KeepAspectRatio);
    // max keeps a zero-width window from dividing by zero.
    const double scale = static_cast<double>(fitted.width()) / std::max(size.width(), 1);
    // Every copy after the first starts a new page; save and restore keep each copy's transform
    // and clip from adding to the next.
    for (int copy = 0; copy < job.copiesToPaint(); ++copy) {
        if (copy > 0)
            job.newPage();
        painter.save();
        painter.translate((area.width() - fitted.width()) / 2.0, 0.0);
        painter.scale(scale, scale);
        // What lies outside the window (controls past its edge) is not
        // printed, as it is not seen.
        painter.setClipRect(QRect(QPoint(0, 0), size));
        window.render(&painter, QPoint(), QRegion(),
                      QWidget::DrawWindowBackground | QWidget::DrawChildren);
        painter.restore();
    }
    // The painter is ended first, and its result tells finish whether painting worked. On failure
    // a printer gives the job's error; a PDF file gives its name with the message and the job's
    // reason.
    if (job.finish(painter.end()))
        return true;
    error = device.pdfFile.isEmpty()
                ? job.error().toStdString()
                : device.pdfFile.toStdString() + ": " + msg(ShellMessage::PrintoutNotWritten) +
                      " (" + job.reason().toStdString() + ")";
    return false;
}

void ShellPrinting::printWindow(QWidget* owner, QWidget& window)
{
    const std::string question =
        lsx::replaceAll(msg(ShellMessage::PrintQuestion), "#", gcProgramm + " " + gcVersion);
    if (!services_.askYesNo(owner, gcProgramm, question))
        return;
    if (!services_.printerUsable(device_)) {
        services_.error(msg(ShellMessage::PrinterUnusable));
        return;
    }
    if (services_.printsToPdf(device_)) {
        // The dialog works on a copy, so a cancel leaves device_ unchanged and nothing is printed.
        PrintingDevice chosen = device_;
        if (!services_.printerSetup(owner, chosen))
            return;
        device_ = chosen;
    }
    window.raise();
    services_.runPendingEventsUnthrottled();
    std::string error;
    if (!print(device_, window, error))
        services_.error(error);
}

bool ShellPrinting::setup(QWidget* owner, bool hint)
{
    if (!services_.printerUsable(device_)) {
        services_.error(msg(ShellMessage::PrinterUnusable));
        return false;
    }
    // printerSetup edits device_ in place, so the copy is put back when it reports a cancel.
    const PrintingDevice before = device_;
    if (services_.printerSetup(owner, device_))
        return true;
    device_ = before;
    if (hint)
        services_.hint(msg(ShellMessage::PrinterUnchanged), "SystemExclamation");
    return false;
}
