// What the shell window needs of the world outside: the program's services
// (ui/uiservices.h) and the printer. The program passes QtShellServices;
// tests pass the recorder of tests/ui/fakeui.h with the printer answered
// from a script.
#pragma once

#include "graphics/devices/gprinter.h"
#include "ui/qtuiservices.h"

// The printer: a printer queue of the system, or printing into a PDF file,
// which the print dialog always offers (Qt's print-to-PDF stands for the
// PDF printer every machine of the original platform has).
class ShellServices : public virtual UiServices {
public:
    // Whether the device can print: false only for a chosen printer queue
    // that does not exist (any more); the default device prints on the
    // default queue or, without one, into a PDF file.
    virtual bool printerUsable(const PrintingDevice& device) = 0;
    // Whether the device prints into a PDF file: a file was chosen, or no
    // queue was chosen and the system has no default queue. Such a print
    // asks for its file through the print dialog.
    virtual bool printsToPdf(const PrintingDevice& device) = 0;
    // The print dialog (queues and printing into a PDF file; copies, paper
    // size and orientation), started with the device's choices; true when
    // confirmed (the device then holds the new choices).
    virtual bool printerSetup(QWidget* owner, PrintingDevice& device) = 0;
};

class QtShellServices : public ShellServices, public QtUiServices {
public:
    bool printerUsable(const PrintingDevice& device) override;
    bool printsToPdf(const PrintingDevice& device) override;
    bool printerSetup(QWidget* owner, PrintingDevice& device) override;
};
