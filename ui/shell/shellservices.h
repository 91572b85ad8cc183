// What the shell window needs of the world outside: the program's services
// (ui/uiservices.h) and the printer. The program passes QtShellServices;
// tests pass the recorder of tests/ui/fakeui.h with the printer answered
// from a script.
#pragma once

#include "graphics/devices/gprinter.h"
#include "ui/calcwindow/calcservices.h"
#include "ui/uiservices.h"

class ShellServices : public virtual UiServices {
public:
    // Whether the device can print: a real printer or a chosen PDF file.
    virtual bool printerUsable(const PrintingDevice& device) = 0;
    // The printer set-up dialog; true when confirmed (the device then holds
    // the new choice).
    virtual bool printerSetup(QWidget* owner, PrintingDevice& device) = 0;
};

class QtShellServices : public ShellServices, public QtUiServices {
public:
    bool printerUsable(const PrintingDevice& device) override;
    bool printerSetup(QWidget* owner, PrintingDevice& device) override;
};

// The main data window's services inside the shell: those of Qt, and the
// calls into the shell (about box, exit, the menu while busy, status-bar
// texts, help topics) reach goShell.
class ShellCalcServices : public QtCalcServices {
public:
    void showHelp(const std::string& topic) override;
    void aboutBox() override;
    void endProgram() override;
    void setMenuEnabled(bool on) override;
    void statusText(const std::string& text) override;
};
