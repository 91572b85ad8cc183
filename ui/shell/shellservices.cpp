#include "ui/shell/shellservices.h"

#include "settings/globals.h"
#include "ui/dlgmsg.h"
#include "ui/opensavedialog.h"
#include "ui/shell/winshell.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QUrl>

#include <thread>

namespace {
QString q(const std::string& s)
{
    return QString::fromStdString(s);
}
} // namespace

bool QtShellServices::askYesNo(QWidget* owner, const std::string& title, const std::string& text)
{
    return QMessageBox::question(owner, q(title), q(text), QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

std::string QtShellServices::chooseFile(QWidget* owner, const CalcServices::FileDialog& d,
                                        const std::string& proposal)
{
    return runFileDialog(owner, d, proposal);
}

std::string QtShellServices::chooseFolder(QWidget* owner, const std::string& title,
                                          const std::string& start)
{
    return QFileDialog::getExistingDirectory(owner, q(title), q(start),
                                             QFileDialog::ShowDirsOnly |
                                                 QFileDialog::DontUseNativeDialog)
        .toStdString();
}

QColor QtShellServices::chooseColour(QWidget* owner, const QColor& start)
{
    const QColor chosen = QColorDialog::getColor(start, owner);
    return chosen.isValid() ? chosen : start;
}

bool QtShellServices::openUrl(const std::string& url)
{
    return QDesktopServices::openUrl(QUrl(q(url)));
}

void QtShellServices::showHelp(const std::string& topic)
{
    calc_.showHelp(topic);
}

int QtShellServices::runDialog(QDialog& dialog)
{
    return dialog.exec();
}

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

void QtShellServices::error(const std::string& text)
{
    if (goMsg)
        goMsg->MELDUNGFEHLER(text);
}

void QtShellServices::hint(const std::string& text)
{
    if (goMsg)
        goMsg->MELDUNGHINWEIS(text);
}

void QtShellServices::runPendingEvents()
{
    QApplication::processEvents();
}

void QtShellServices::pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void QtShellServices::quit()
{
    QApplication::quit();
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
