// The shell under test: recording services that answer questions and
// dialogs from a script, a private data folder, the installed language
// files.
#pragma once

#include "settings/globals.h"
#include "tests/ui/calcwindow/windowtest.h"
#include "tests/ui/fakeui.h"
#include "ui/shell/aboutbox.h"
#include "ui/shell/coloursdialog.h"
#include "ui/shell/editordialog.h"
#include "ui/shell/languagedialog.h"
#include "ui/shell/shellservices.h"
#include "ui/shell/winshell.h"

namespace shelltest {

// The shell's services: the recorder of every GUI test, with the printer
// answered from the script; its pump also runs Qt's pending events.
struct RecordingShellServices : ShellServices, RecordingUi {
    RecordingShellServices() { processQtEvents = true; }

    // Whether the system has printer queues (a chosen one then exists,
    // and the default device prints on the default queue).
    bool printerExists = false;
    bool setupConfirms = false;
    // Set: the print dialog is Qt's own (answered by the test).
    bool realPrintDialog = false;

    bool printerUsable(const PrintingDevice& device) override
    {
        return device.printerName.isEmpty() || printerExists;
    }
    bool printsToPdf(const PrintingDevice& device) override
    {
        return !device.pdfFile.isEmpty() || (device.printerName.isEmpty() && !printerExists);
    }
    bool printerSetup(QWidget* owner, PrintingDevice& device) override
    {
        calls.push_back({"printersetup", "", {}});
        if (realPrintDialog)
            return QtShellServices().printerSetup(owner, device);
        return setupConfirms;
    }
};

} // namespace shelltest
