// The shell under test: recording services that answer questions and
// dialogs from a script, a private data folder, the installed language
// files.
#pragma once

#include "settings/globals.h"
#include "tests/ui/calcwindow/windowtest.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/shellservices.h"
#include "ui/shell/winshell.h"

#include <QDialog>

#include <deque>
#include <functional>

namespace shelltest {

struct RecordingShellServices : ShellServices {
    std::vector<std::string> calls;
    std::deque<bool> answers; // Yes when empty
    std::deque<std::string> files, folders;
    std::deque<QColor> colours;
    std::vector<std::string> questions;
    // Runs a dialog's part of a test; the dialog's result.
    std::function<int(QDialog&)> onDialog;
    bool printerExists = false;
    bool setupConfirms = false;
    int quits = 0;

    bool askYesNo(QWidget*, const std::string&, const std::string& text) override
    {
        questions.push_back(text);
        calls.push_back("question");
        if (answers.empty())
            return true;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    std::string chooseFile(QWidget*, const CalcServices::FileDialog&,
                           const std::string& proposal) override
    {
        calls.push_back("file:" + proposal);
        if (files.empty())
            return {};
        std::string f = files.front();
        files.pop_front();
        return f;
    }
    std::string chooseFolder(QWidget*, const std::string& title, const std::string& start) override
    {
        calls.push_back("folder:" + title + "|" + start);
        if (folders.empty())
            return {};
        std::string f = folders.front();
        folders.pop_front();
        return f;
    }
    QColor chooseColour(QWidget*, const QColor& start) override
    {
        calls.push_back("colour");
        if (colours.empty())
            return start;
        QColor c = colours.front();
        colours.pop_front();
        return c;
    }
    bool openUrl(const std::string& url) override
    {
        calls.push_back("url:" + url);
        return true;
    }
    void showHelp(const std::string& topic) override { calls.push_back("help:" + topic); }
    int runDialog(QDialog& dialog) override
    {
        calls.push_back("dialog:" + dialog.objectName().toStdString());
        if (onDialog)
            return onDialog(dialog);
        return 0;
    }
    bool printerUsable(const PrintingDevice& device) override
    {
        return printerExists || !device.pdfFile.isEmpty();
    }
    bool printerSetup(QWidget*, PrintingDevice&) override
    {
        calls.push_back("printersetup");
        return setupConfirms;
    }
    void error(const std::string& text) override { calls.push_back("error:" + text); }
    void hint(const std::string& text) override { calls.push_back("hint:" + text); }
    void runPendingEvents() override { QApplication::processEvents(); }
    void pause(int) override {}
    void quit() override { ++quits; }

    bool has(const std::string& call) const
    {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
};

} // namespace shelltest
