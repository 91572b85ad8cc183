#include "ui/shell/shellservices.h"

#include "settings/globals.h"
#include "ui/shell/winshell.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

bool QtShellServices::printerUsable(const PrintingDevice& device)
{
    return device.printerName.isEmpty() || !QPrinterInfo::printerInfo(device.printerName).isNull();
}

bool QtShellServices::printsToPdf(const PrintingDevice& device)
{
    return !device.pdfFile.isEmpty() ||
           (device.printerName.isEmpty() && QPrinterInfo::defaultPrinter().isNull());
}

bool QtShellServices::printerSetup(QWidget* owner, PrintingDevice& device)
{
    QPrinter printer(QPrinter::HighResolution);
    if (printsToPdf(device)) {
        // Without a queue the dialog starts on printing into a file; the
        // proposed file lies in the folder of the program's output.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(
            !device.pdfFile.isEmpty()
                ? device.pdfFile
                : QString::fromStdString(WINSHELL::pictureName(gcPfadProto, ".pdf")));
    } else if (!device.printerName.isEmpty()) {
        printer.setPrinterName(device.printerName);
    }
    printer.setDocName(QString::fromStdString(gcProgramm + " " + gcVersion));
    printer.setCopyCount(std::max(device.copies, 1));
    if (device.pageLayout)
        printer.setPageLayout(*device.pageLayout);
    QPrintDialog dialog(&printer, owner);
    // One page: no page range to choose.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        if (printer.outputFileName().isEmpty())
            return false;
        device.pdfFile = printer.outputFileName();
        device.printerName.clear();
    } else {
        device.pdfFile.clear();
        device.printerName = printer.printerName();
    }
    device.copies = std::max(printer.copyCount(), 1);
    device.pageLayout = printer.pageLayout();
    return true;
}

// ---- the data window's calls into the shell ---------------------------------------------

void ShellCalcServices::showHelp(const std::string& topic)
{
    if (goShell)
        goShell->showHelpTopic(topic);
    else
        QtCalcServices::showHelp(topic);
}

void ShellCalcServices::aboutBox()
{
    if (goShell)
        goShell->HILURHEBERHINWEIS();
}

void ShellCalcServices::endProgram()
{
    if (goShell)
        goShell->PROBEENDEN();
}

void ShellCalcServices::setMenuEnabled(bool on)
{
    if (goShell)
        goShell->setMenuEnabled(on);
}

void ShellCalcServices::statusText(const std::string& text)
{
    if (goShell)
        goShell->statusText(text);
}
