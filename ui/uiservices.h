// The one door between the program's windows and the world outside them:
// the clock and the event pump, sounds, the message service, questions and
// message boxes, the standard dialogs, and the desktop (programs, files and
// pages, help). Each service is declared here once; a window takes the door
// it is given (the shell ShellServices, the main data window CalcServices,
// the start-up AppServices, each this door plus its own few calls), and the
// GUI utility classes, which are created without one, use uiServices().
//
// The program uses the Qt implementation (QtUiServices, ui/qtuiservices.h),
// which is also what uiServices() gives until another is set. Tests pass one
// recorder (tests/ui/fakeui.h) that drives the clock and the event pump
// itself, answers questions and dialogs from a script and starts nothing,
// so no test waits or shows a modal box.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class QColor;
class QDialog;
class QWidget;

class UiServices {
public:
    virtual ~UiServices() = default;

    // ---- clock and event pump ---------------------------------------------
    // Milliseconds of a monotonic clock (never jumps, also not at midnight).
    virtual std::int64_t nowMs() = 0;
    // Lets the window events that are pending run once, now, then returns:
    // no throttle asks whether a pump is due (unlike the free
    // runPendingEvents() of lib/eventloop.h, which runs the throttled hook).
    // For a window that must be drawn or react before the next step; a loop
    // that pumps per step asks a PumpThrottle first.
    virtual void runPendingEventsUnthrottled() = 0;
    // Runs window events as they come, for at most maxMs milliseconds,
    // without using the processor while nothing happens (a wait that must
    // keep the windows alive).
    virtual void waitForEvents(int maxMs) = 0;
    // Sleeps without running window events (the greeting's pause).
    virtual void pause(int milliseconds) = 0;
    // Whether windows run their own one-second timers. Tests answer false
    // and deliver the ticks themselves.
    virtual bool liveTimers() { return true; }
    // Ends the application's event loop.
    virtual void quit() = 0;

    // ---- sounds -------------------------------------------------------------
    // The default beep of the windowing system.
    virtual void beep() = 0;
    // A system sound by its name ("SystemHand", "SystemAsterisk", ...).
    virtual void sound(const std::string& name) = 0;

    // ---- message service (error, success and hint popups) -----------------
    virtual void error(const std::string& text) = 0;
    virtual void hint(const std::string& text, const std::string& sound) = 0;
    virtual void success(const std::string& text, const std::string& sound) = 0;
    virtual void hideError() = 0;
    virtual void hideSuccess() = 0;
    virtual void hideHint() = 0;

    // ---- questions and message boxes ----------------------------------------
    // Yes/No with a question icon, titled `title`; true for Yes.
    virtual bool askYesNo(QWidget* owner, const std::string& title, const std::string& text) = 0;
    // A box with up to eight buttons, each a caption or the number of a
    // standard button (6 Yes, 7 No, 9 Help); the position (from 1) of the
    // button pressed, 0 when it was closed otherwise.
    using Button = std::variant<std::string, int>;
    virtual int choose(QWidget* owner, const std::string& title, const std::string& text,
                       const std::vector<Button>& buttons) = 0;
    // Modal information and error boxes without owner.
    virtual void informationBox(const std::string& title, const std::string& text) = 0;
    virtual void errorBox(const std::string& title, const std::string& text) = 0;

    // ---- standard dialogs -----------------------------------------------------
    struct FileDialog {
        bool save = false;
        bool overwritePrompt = false;
        std::string caption;
        std::string folder; // initial folder
        // The initial name: a proposed file or a pattern; empty for the
        // folder and the first filter's pattern.
        std::string name;
        std::vector<std::pair<std::string, std::string>> filters; // {pattern, description}
    };
    // The chosen file's full name, letter case kept; "" when the user
    // cancelled.
    virtual std::string chooseFile(QWidget* owner, const FileDialog& dialog) = 0;
    // The chosen folder, letter case kept, without a trailing "/"; "" when
    // cancelled.
    virtual std::string chooseFolder(QWidget* owner, const std::string& title,
                                     const std::string& start) = 0;
    // The colour palette; the start colour when cancelled.
    virtual QColor chooseColour(QWidget* owner, const QColor& start) = 0;
    // Runs a dialog modally; its result code.
    virtual int runDialog(QDialog& dialog) = 0;

    // ---- programs, files, pages, help -----------------------------------------
    // Starts the program with these arguments, never through a shell; true
    // when it was started.
    virtual bool startProgram(const std::string& program,
                              const std::vector<std::string>& arguments) = 0;
    // Opens a page in the default browser (a "mailto:" link in the mail
    // program).
    virtual bool openUrl(const std::string& url) = 0;
    // openUrl, and when no program could be started for the address (a
    // computer may have no browser at all), an error that says so and names
    // the address.
    bool openUrlOrSay(const std::string& url);
    // Shows the help of the current language at a keyword's anchor
    // ("contents", "index", "a_formate", ...).
    virtual void showHelp(const std::string& topic) = 0;
    // After a change of the program's language: an open help window shows
    // the same place in the help of the new language.
    virtual void helpFollowsLanguage();
};

// The end of the program writes the settings file more than once (the
// shell's section, then the data window's): a file that refuses the first
// write refuses the next for the same reason. While an EndOfRun lives (the
// shell's close), each failure text is said in a waiting error box once;
// the first EndOfRun on the stack holds the texts said.
class EndOfRun {
public:
    EndOfRun();
    ~EndOfRun();
    EndOfRun(const EndOfRun&) = delete;
    EndOfRun& operator=(const EndOfRun&) = delete;

    // services.errorBox(title, text), unless an EndOfRun lives and the same
    // title and text were said in a box during it already.
    static void errorBoxOnce(UiServices& services, const std::string& title,
                             const std::string& text);

private:
    bool outermost_ = false;
};

// The services the GUI utility classes use; never null. setUiServices(nullptr)
// restores the Qt implementation. The object passed in must outlive its use.
// (Both live beside the Qt implementation, ui/qtuiservices.cpp.)
UiServices& uiServices();
void setUiServices(UiServices* services);
