// Printing the main data window, and the printer set-up.
//
// The window is drawn at the printer's resolution (its texts and lines by
// the printer, its pictures without lossy compression), as large as the
// printable area allows with its aspect kept, centred at the top, once per
// copy the job paints itself. Printing into a PDF file asks for the file
// through the print dialog, which keeps its choices for the program run.
#pragma once

#include "graphics/devices/gprinter.h"
#include "ui/shell/shellservices.h"
#include "ui/uimessages.h"

#include <string>
#include <vector>

class QWidget;

class ShellPrinting {
public:
    // The services and the shell's message table must outlive the part.
    ShellPrinting(ShellServices& services, const std::vector<std::string>& texts);

    // The printing device of the program run (the default printer at first).
    PrintingDevice& device() { return device_; }

    // Print window: asks first, checks the printer (into a PDF file: the
    // print dialog, cancelled prints nothing), raises the window and prints
    // it; a failure is reported. owner owns the boxes and dialogs.
    void printWindow(QWidget* owner, QWidget& window);
    // Printer setup: the print dialog with the device's choices; true when
    // confirmed. A cancelled dialog keeps the device (with a hint when asked
    // for); an unusable printer is reported.
    bool setup(QWidget* owner, bool hint);
    // Prints the window on the device; false (with the reason) when nothing
    // was printed.
    bool print(const PrintingDevice& device, QWidget& window, std::string& error);

private:
    std::string msg(ShellMessage n) const;

    ShellServices& services_;
    const std::vector<std::string>& texts_;
    PrintingDevice device_;
};
