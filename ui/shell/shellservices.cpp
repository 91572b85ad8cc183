#include "ui/shell/shellservices.h"

#include "settings/globals.h"
#include "ui/shell/winshell.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

bool QtShellServices::printerUsable(const PrintingDevice& device)
{
    if (!device.pdfFile.isEmpty())
        return true;
    if (!device.printerName.isEmpty())
        return QPrinterInfo::printerInfo(device.printerName).isNull() == false;
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

bool QtShellServices::printerSetup(QWidget* owner, PrintingDevice& device)
{
    QPrinter printer;
    if (!device.pdfFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(device.pdfFile);
    } else if (!device.printerName.isEmpty()) {
        printer.setPrinterName(device.printerName);
    }
    QPrintDialog dialog(&printer, owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        device.pdfFile = printer.outputFileName();
        device.printerName.clear();
    } else {
        device.pdfFile.clear();
        device.printerName = printer.printerName();
    }
    return true;
}

// ---- the data window's calls into the shell ---------------------------------------------

void ShellCalcServices::showHelp(const std::string& topic)
{
    if (goShell)
        goShell->HILSCHLUESSEL(topic);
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
