// The start-up's services: the program's services (ui/uiservices.h; the
// start-up uses the message boxes and the event pump) and the opening and
// closing of the windows. The program uses QtAppServices; tests pass the
// recorder of tests/ui/fakeui.h, so nothing waits for a click.
#pragma once

#include "ui/qtuiservices.h"

class AppServices : public virtual UiServices {
public:
    // Opens the program's windows: the shell (with its greeting), then the
    // main data window inside it. True when the event loop is to run.
    virtual bool openWindows() = 0;
    // Releases the windows after the event loop has ended.
    virtual void closeWindows() = 0;
};

class WINSHELL;
class ShellServices;
class CalcServices;

// The services of Qt and the real windows; needs a QApplication.
class QtAppServices final : public AppServices, public QtUiServices {
public:
    QtAppServices();
    ~QtAppServices() override;
    bool openWindows() override;
    void closeWindows() override;

private:
    ShellServices* shellServices_ = nullptr;
    CalcServices* calcServices_ = nullptr;
    WINSHELL* shell_ = nullptr;
};
