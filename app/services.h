// The start-up's window services: the seam between the start-up and the
// screen. The program uses QtAppServices; tests pass a recorder, so nothing
// waits for a click.
#pragma once

#include <string>

class AppServices {
public:
    virtual ~AppServices() = default;
    // A modal information box without owner.
    virtual void informationBox(const std::string& title, const std::string& text) = 0;
    // A modal error box without owner.
    virtual void errorBox(const std::string& title, const std::string& text) = 0;
    // Lets the window events that are pending run once, then returns.
    virtual void runPendingEvents() = 0;
    // Opens the program's windows: the shell (with its greeting), then the
    // main data window inside it. True when the event loop is to run.
    virtual bool openWindows() = 0;
    // Releases the windows after the event loop has ended.
    virtual void closeWindows() = 0;
};

class WINSHELL;
class ShellServices;
class CalcServices;

// Message boxes of Qt and the real windows; needs a QApplication.
class QtAppServices final : public AppServices {
public:
    QtAppServices();
    ~QtAppServices() override;
    bool openWindows() override;
    void closeWindows() override;
    void informationBox(const std::string& title, const std::string& text) override;
    void errorBox(const std::string& title, const std::string& text) override;
    void runPendingEvents() override;

private:
    ShellServices* shellServices_ = nullptr;
    CalcServices* calcServices_ = nullptr;
    WINSHELL* shell_ = nullptr;
};
