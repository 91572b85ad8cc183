// The one recorder of the program's services (ui/uiservices.h) for every
// GUI test: no real waits, nothing shown modally, nothing started.
//
// Clock and pump: every pump advances the clock by a quarter second and, at
// each whole second, delivers one countdown tick to the message service's
// popups (what their one-second timers would do); a test may hook extra
// work into the pump (a nested message, the end of the service), or let it
// also run Qt's pending events (processQtEvents).
// Questions and dialogs are answered from the scripts below (Yes, cancel,
// the start colour, result 0 when a script is empty); every call a window
// makes is recorded as {kind, text, arguments}.
//
// A window test derives the door of its window from it (tests/calcwindow/
// windowtest.h, tests/shell/shellhelpers.h, tests/app/startup_test.cpp);
// FakeUi installs it as the services of the GUI utility classes.
#pragma once

#include "appkit/beep.h"
#include "settings/globals.h"
#include "ui/dlgmsg.h"
#include "ui/uiservices.h"
#include "ui/waitbox.h"

#include <QApplication>
#include <QColor>
#include <QDialog>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class RecordingUi : public virtual UiServices {
public:
    struct Call {
        std::string kind;
        std::string text;
        std::vector<std::string> args;
    };

    // ---- what was called ------------------------------------------------------
    std::vector<Call> calls;
    std::vector<std::string> questions; // texts of the Yes/No questions
    std::vector<std::string> boxes;     // "info|title|text", "error|title|text"
    std::vector<std::string> sounds;
    std::vector<FileDialog> fileDialogs; // what each file dialog was given
    std::int64_t now = 0;
    int pumps = 0;
    int beeps = 0;
    int quits = 0;
    int pausedMs = 0; // sleeps without events

    // ---- the script -------------------------------------------------------------
    std::deque<bool> yesNo;                // Yes when empty
    std::deque<int> choices;               // answers of the eight-button box; 0 when empty
    std::deque<std::string> files;         // names the file dialog returns; "" when empty
    std::deque<std::string> folders;       // folders the folder dialog returns; "" when empty
    std::deque<QColor> colours;            // the start colour when empty
    std::function<int(QDialog&)> onDialog; // a modal dialog's part; result 0 without
    std::function<void()> onPump;          // one-shot work inside the next pump
    bool startSucceeds = true;
    bool processQtEvents = false;

    std::vector<std::string> of(const std::string& kind) const
    {
        std::vector<std::string> out;
        for (const Call& c : calls)
            if (c.kind == kind)
                out.push_back(c.text);
        return out;
    }
    std::vector<std::string> errors() const { return of("error"); }
    // Whether a call "kind" or "kind:text" was made.
    bool has(const std::string& call) const
    {
        return std::any_of(calls.begin(), calls.end(), [&](const Call& c) {
            return c.kind == call || c.kind + ":" + c.text == call;
        });
    }

    // One second of the popups' timers.
    void tickPopups()
    {
        if (!goMsg)
            return;
        for (WAITBOX* box : {goMsg->errorPopup(), goMsg->successPopup(), goMsg->hintPopup()})
            if (box)
                box->countdownTick();
    }
    // Lets whole seconds pass without anything else happening.
    void passSeconds(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            now += 1000;
            tickPopups();
        }
    }

    // ---- clock and event pump ---------------------------------------------------
    std::int64_t nowMs() override { return now; }
    void runPendingEventsUnthrottled() override
    {
        ++pumps;
        now += 250;
        if (now % 1000 == 0)
            tickPopups();
        if (processQtEvents)
            QApplication::processEvents();
        if (onPump) {
            // One-shot: the hook may call back into code that pumps again.
            auto hook = std::move(onPump);
            onPump = nullptr;
            hook();
        }
    }
    void waitForEvents(int) override { runPendingEventsUnthrottled(); }
    void pause(int milliseconds) override { pausedMs += milliseconds; }
    bool liveTimers() override { return false; }
    void quit() override { ++quits; }

    // ---- sounds -------------------------------------------------------------------
    void beep() override { ++beeps; }
    void sound(const std::string& name) override { sounds.push_back(name); }

    // ---- message service ------------------------------------------------------------
    void error(const std::string& t) override { calls.push_back({"error", t, {}}); }
    void hint(const std::string& t, const std::string&) override
    {
        calls.push_back({"hint", t, {}});
    }
    void success(const std::string& t, const std::string&) override
    {
        calls.push_back({"success", t, {}});
    }
    void hideError() override {}
    void hideSuccess() override {}
    void hideHint() override {}

    // ---- questions and message boxes ----------------------------------------------------
    bool askYesNo(QWidget*, const std::string&, const std::string& t) override
    {
        questions.push_back(t);
        calls.push_back({"question", t, {}});
        return next(yesNo, true);
    }
    int choose(QWidget*, const std::string&, const std::string& t,
               const std::vector<Button>& buttons) override
    {
        std::vector<std::string> shown;
        for (const Button& b : buttons)
            shown.push_back(std::holds_alternative<int>(b) ? "#" + std::to_string(std::get<int>(b))
                                                           : std::get<std::string>(b));
        calls.push_back({"choose", t, shown});
        return next(choices, 0);
    }
    void informationBox(const std::string& title, const std::string& text) override
    {
        boxes.push_back("info|" + title + "|" + text);
    }
    void errorBox(const std::string& title, const std::string& text) override
    {
        boxes.push_back("error|" + title + "|" + text);
    }

    // ---- standard dialogs -------------------------------------------------------------
    std::string chooseFile(QWidget*, const FileDialog& d) override
    {
        calls.push_back({"file", d.caption, {d.name}});
        fileDialogs.push_back(d);
        return next(files, std::string());
    }
    std::string chooseFolder(QWidget*, const std::string& title, const std::string& start) override
    {
        calls.push_back({"folder", title + "|" + start, {}});
        return next(folders, std::string());
    }
    QColor chooseColour(QWidget*, const QColor& start) override
    {
        calls.push_back({"colour", "", {}});
        return next(colours, start);
    }
    int runDialog(QDialog& dialog) override
    {
        calls.push_back({"dialog", dialog.objectName().toStdString(), {}});
        return onDialog ? onDialog(dialog) : 0;
    }

    // ---- programs, files, pages, help -----------------------------------------------------
    bool browserStarts = true; // what openUrl answers
    bool startProgram(const std::string& program, const std::vector<std::string>& args) override
    {
        calls.push_back({"start", program, args});
        return startSucceeds;
    }
    bool openUrl(const std::string& url) override
    {
        calls.push_back({"url", url, {}});
        return browserStarts;
    }
    void showHelp(const std::string& topic) override { calls.push_back({"help", topic, {}}); }

private:
    template <class T>
    static T next(std::deque<T>& script, T otherwise)
    {
        if (script.empty())
            return otherwise;
        T answer = std::move(script.front());
        script.pop_front();
        return answer;
    }
};

// The recorder as the services of the GUI utility classes (popups, message
// box, status bar), with the sounds they play recorded too.
class FakeUi : public RecordingUi {
public:
    FakeUi()
    {
        setUiServices(this);
        previousPlayer_ = setSoundPlayer([this](const std::string& alias) {
            sounds.push_back(alias);
            return true;
        });
    }
    ~FakeUi() override
    {
        setUiServices(nullptr);
        setSoundPlayer(previousPlayer_);
    }

private:
    SoundPlayer previousPlayer_;
};
