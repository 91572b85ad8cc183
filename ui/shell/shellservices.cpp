#include "ui/shell/shellservices.h"

#include "settings/globals.h"
#include "ui/shell/pictures.h"

#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>

#include <algorithm>

namespace {

// Qt's print dialog opens at its smallest, where the output file's field
// shows only the end of the path. Whenever the dialog itself fills the field
// (on opening, on another printer, from its file chooser) the dialog widens
// until the whole path can be read, at most to 9/10 of the screen, as the
// file dialogs do. Typing in the field leaves the size alone.
void fitOutputFile(QPrintDialog& dialog, QLineEdit& field)
{
    if (field.isModified() || field.text().isEmpty())
        return;
    if (!dialog.isVisible())
        dialog.adjustSize();
    if (QLayout* layout = dialog.layout())
        layout->activate();
    const QFontMetrics metrics = field.fontMetrics();
    // The field's frame and margins: its size hint is 17 "x" wide inside.
    const int frame = field.sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
    // A few pixels more for the cursor behind the last character.
    const int wanted = metrics.horizontalAdvance(field.text()) + frame + 4;
    if (wanted <= field.width())
        return;
    const QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    int width = dialog.width() + wanted - field.width();
    if (screen)
        width = std::min(width, room.width() * 9 / 10);
    if (width <= dialog.width())
        return;
    dialog.resize(width, dialog.height());
    // An open dialog that grows stays on its screen.
    if (dialog.isVisible() && screen && dialog.frameGeometry().right() > room.right())
        dialog.move(
            std::max(room.left(), dialog.x() - (dialog.frameGeometry().right() - room.right())),
            dialog.y());
}

} // namespace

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
                : QString::fromStdString(ShellPictures::pictureName(protocolFolder(), ".pdf")));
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
    if (auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("filename"))) {
        QObject::connect(field, &QLineEdit::textChanged, &dialog,
                         [&dialog, field] { fitOutputFile(dialog, *field); });
        fitOutputFile(dialog, *field);
    }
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
