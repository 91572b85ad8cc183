// What the shell window needs of the world outside: questions, file and
// folder dialogs, the printer set-up, pages and help, modal dialogs, the
// message service, the greeting's pause and the end of the event loop. The
// program passes QtShellServices; tests pass a recorder that answers from a
// script, runs dialogs without a modal loop and waits for nothing.
#pragma once

#include "graphics/devices/gprinter.h"
#include "ui/calcwindow/calcservices.h"

#include <QColor>

#include <string>

class QDialog;
class QWidget;

class ShellServices {
public:
    virtual ~ShellServices() = default;

    // Yes/No with a question icon, titled `title`; true for Yes.
    virtual bool askYesNo(QWidget* owner, const std::string& title, const std::string& text) = 0;
    // A save dialog starting with the proposed full name; the chosen file's
    // full name, letter case kept; "" when cancelled.
    virtual std::string chooseFile(QWidget* owner, const CalcServices::FileDialog& dialog,
                                   const std::string& proposal) = 0;
    // The chosen folder, letter case kept, without a trailing "/"; "" when
    // cancelled.
    virtual std::string chooseFolder(QWidget* owner, const std::string& title,
                                     const std::string& start) = 0;
    // The colour palette; the start colour when cancelled.
    virtual QColor chooseColour(QWidget* owner, const QColor& start) = 0;
    // Opens a page in the default browser (a "mailto:" link in the mail
    // program).
    virtual bool openUrl(const std::string& url) = 0;
    // Shows the help of the current language at a keyword's anchor
    // ("contents", "index", "a_modelle", ...).
    virtual void showHelp(const std::string& topic) = 0;
    // Runs a dialog modally; its result code.
    virtual int runDialog(QDialog& dialog) = 0;
    // Whether the device can print: a real printer or a chosen PDF file.
    virtual bool printerUsable(const PrintingDevice& device) = 0;
    // The printer set-up dialog; true when confirmed (the device then holds
    // the new choice).
    virtual bool printerSetup(QWidget* owner, PrintingDevice& device) = 0;
    // Message service (goMsg).
    virtual void error(const std::string& text) = 0;
    virtual void hint(const std::string& text) = 0;
    // Lets pending window events run once.
    virtual void runPendingEvents() = 0;
    // Sleeps during the greeting.
    virtual void pause(int milliseconds) = 0;
    // Ends the application's event loop.
    virtual void quit() = 0;
};

class QtShellServices : public ShellServices {
public:
    bool askYesNo(QWidget* owner, const std::string& title, const std::string& text) override;
    std::string chooseFile(QWidget* owner, const CalcServices::FileDialog& dialog,
                           const std::string& proposal) override;
    std::string chooseFolder(QWidget* owner, const std::string& title,
                             const std::string& start) override;
    QColor chooseColour(QWidget* owner, const QColor& start) override;
    bool openUrl(const std::string& url) override;
    void showHelp(const std::string& topic) override;
    int runDialog(QDialog& dialog) override;
    bool printerUsable(const PrintingDevice& device) override;
    bool printerSetup(QWidget* owner, PrintingDevice& device) override;
    void error(const std::string& text) override;
    void hint(const std::string& text) override;
    void runPendingEvents() override;
    void pause(int milliseconds) override;
    void quit() override;

private:
    QtCalcServices calc_;
};

// The main data window's services inside the shell: those of Qt, and the
// calls into the shell (about box, exit, the menu while busy, status-bar
// texts, help) reach goShell.
class ShellCalcServices : public QtCalcServices {
public:
    void showHelp(const std::string& topic) override;
    void aboutBox() override;
    void endProgram() override;
    void setMenuEnabled(bool on) override;
    void statusText(const std::string& text) override;
};
