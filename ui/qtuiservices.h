// The program's services (ui/uiservices.h) on Qt.
//
// GUI thread only.
#pragma once

#include "ui/uiservices.h"

#include <QElapsedTimer>

#include <cstdint>
#include <string>
#include <vector>

// The services on Qt. The message service is goMsg once the shell has made
// it, before that a box that does not take the focus. A button's or menu
// item's command that fails (a failed allocation, an exception) is said as
// an error message (commandFailureText). Needs a QApplication.
class QtUiServices : public virtual UiServices {
public:
    QtUiServices();
    std::int64_t nowMs() override;
    void runPendingEventsUnthrottled() override;
    void waitForEvents(int maxMs) override;
    void pause(int milliseconds) override;
    void quit() override;
    void beep() override;
    void sound(const std::string& name) override;
    void error(const std::string& text) override;
    void hint(const std::string& text, const std::string& sound) override;
    void success(const std::string& text, const std::string& sound) override;
    void hideError() override;
    void hideSuccess() override;
    void hideHint() override;
    bool askYesNo(QWidget* owner, const std::string& title, const std::string& text) override;
    int choose(QWidget* owner, const std::string& title, const std::string& text,
               const std::vector<Button>& buttons) override;
    void informationBox(const std::string& title, const std::string& text) override;
    void errorBox(const std::string& title, const std::string& text) override;
    std::string chooseFile(QWidget* owner, const FileDialog& dialog) override;
    std::string chooseFolder(QWidget* owner, const std::string& title,
                             const std::string& start) override;
    QColor chooseColour(QWidget* owner, const QColor& start) override;
    int runDialog(QDialog& dialog) override;
    bool startProgram(const std::string& program,
                      const std::vector<std::string>& arguments) override;
    bool openUrl(const std::string& url) override;
    void showHelp(const std::string& topic) override;

private:
    QElapsedTimer clock_;
};

namespace fw {
struct CommandFailure;
}
// The error message for a command that failed: the text for memory that
// ran out, else the command's name and the failure's text.
std::string commandFailureText(const fw::CommandFailure& failure);
