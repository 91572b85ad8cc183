// The shell under test: recording services that answer questions and
// dialogs from a script, a private data folder, the installed language
// files.
#pragma once

#include "settings/globals.h"
#include "tests/ui/calcwindow/windowtest.h"
#include "tests/ui/fakeui.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/shellservices.h"
#include "ui/shell/winshell.h"

namespace shelltest {

// The shell's services: the recorder of every GUI test, with the printer
// answered from the script; its pump also runs Qt's pending events.
struct RecordingShellServices : ShellServices, RecordingUi {
    RecordingShellServices() { processQtEvents = true; }

    bool printerExists = false;
    bool setupConfirms = false;

    bool printerUsable(const PrintingDevice& device) override
    {
        return printerExists || !device.pdfFile.isEmpty();
    }
    bool printerSetup(QWidget*, PrintingDevice&) override
    {
        calls.push_back({"printersetup", "", {}});
        return setupConfirms;
    }
};

} // namespace shelltest
