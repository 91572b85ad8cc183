// WINSHELL: the program's top-level window.
//
// It carries the menu bar and the status bar, keeps the program-wide user
// settings (INI section "Config"), finds the installed language files and
// switches the language, shows help and web pages, prints the main data
// window, saves pictures of itself, greets the user at the start and runs
// the exit sequence with the offer of a dated copy of the protocol. The
// main data window (goCalcPar) fills its central area once it exists.
//
// The window keeps what needs it (the menu, the status bar, the forwarding
// to the data window, the teardown) and hands the rest to plain parts, each
// usable without the window:
// - placement.h: the stored placement, kept on the screen;
// - ShellProfile: the "Config" section read into and written from the
//   program's globals;
// - shellmenu.h: the menu table and the option check marks (the window
//   binds the table's command names to its methods: shellCommands());
// - languagefiles.h: the table of installed languages;
// - ShellPrinting and ShellPictures: printing the data window, the printer
//   set-up, pictures of the window;
// - greeting.h and ShellExit: the greeting picture and its wait, the exit
//   questions and the protocol copy.
// The window includes its parts and dialogs, never the other way round: the
// dialogs reach help and web pages through the services they are given,
// and the data window reaches the window through ShellCalcServices below.
// The methods below stay the entry points of the menu, the data window and
// the tests.
//
// Closing: the close box, the menu's exit and the data window's end button
// run QUERYCLOSE (exit question, protocol copy) and then CLOSE; while the
// data window is busy the close is refused.
#pragma once

#include "graphics/devices/gprinter.h"
#include "graphics/windows/gtopappwindow.h"
#include "ui/calcwindow/qtcalcservices.h"
#include "ui/menuextra.h"
#include "ui/shell/exitsequence.h"
#include "ui/shell/pictures.h"
#include "ui/shell/printing.h"
#include "ui/shell/shellprofile.h"
#include "ui/shell/shellservices.h"
#include "ui/uimessages.h"

#include <memory>
#include <string>
#include <vector>

class QDateTime;
class QHelpEvent;
class STATUSBAR2;

class WINSHELL : public GTOPAPPWINDOW {
public:
    // INIT: creates the shell with the application (nullptr) as owner.
    WINSHELL(QWidget* owner, ShellServices& services);
    ~WINSHELL() override;

    // ---- window (shell) ---------------------------------------------------
    // Shows the shell and holds the greeting (4000 ms, or 500 ms with the
    // greeting option off) with the window disabled. What the settings
    // could not give at the start is said then, in front of the window, as
    // soon as the pending events have run (so the start is not held up by a
    // message's minimum display time).
    void SHOW();
    void PAINT() override;
    bool QUERYCLOSE();
    // Tears down and quits; run after a close request answered yes.
    void CLOSE();
    void PROBEENDEN();
    // Fits the data window to the canvas.
    void RESIZE();
    // Puts the data window into a scroll area over the canvas: a shell
    // smaller than the form shows scroll bars instead of cutting it off.
    void hostForm(QWidget* form);
    void ACTIVATE();

    // ---- settings -----------------------------------------------------------
    WINSHELL& PROFILLADEN();
    void PROFILSICHERN();
    void MENUESHELL();
    void PROTOOLTIPEINSTELLEN();
    void PROBEGRUESSUNG();
    void PROENDENACHFRAGE();
    void PROPROTOSICHERN();

    // ---- menu and commands --------------------------------------------------
    void SETMENUEITEMS();
    void HILHANDBUCHINDEX();
    void HILSCHLAGWORT();
    void HILNTV2CREATE();
    // The topics of the data window's groups of fields ("?" buttons).
    void HILMODELLE();
    void HILFORMATE();
    void HILBEGRENZUNG();
    void HILQUALITAET();
    void HILPROTOKOLL();
    void HILMAPSERVICEHILFE();
    // Shows a help topic by its A-keyword (the dialogs' help buttons).
    void showHelpTopic(const std::string& keyword);
    void HILURHEBERHINWEIS();
    void PROFARBENEINSTELLEN();
    void PROEDITOREINSTELLEN();
    void PROMAPSERVICEGE();
    void PRODATEIBEARBPROTO();
    void PROMAPSERVICEINFO();
    void WWWONLINEINFO();
    void WWWFAQ();
    void WWWREFERENZ1();
    void WWWREFERENZ2();
    void WWWREFERENZ3();
    void WWWHISTORIE();
    // Opens the address; without one the maker's home page of the language.
    void OPENURL(const std::string& url = {});

    // ---- languages ------------------------------------------------------------
    WINSHELL& SPRACHENLADEN();
    std::string SPRACHEZUWEISEN() const;
    WINSHELL& SPRACHE();
    void PROSPRACHE();

    // ---- printing and pictures ------------------------------------------------
    void PRODRUCKENF();
    bool PRODRUCKEREINSTELLEN(bool hint = false);
    void PROSPEICHERNBMP();
    void PROSPEICHERNGIF();
    // The chosen folder (letter case kept) with a trailing "/"; "" when
    // cancelled.
    std::string GETFOLDER();

    // ---- state for the other windows and tests ----------------------------------
    MenuTable MenueTable;
    std::vector<std::string> aTexte;
    unsigned nBreiteStd = 1107;
    unsigned nHoeheStd = 574;
    MENUEXTRA* menu() const { return menu_; }
    STATUSBAR2* statusBar2() const { return statusBar_; }
    ShellServices& services() { return services_; }
    PrintingDevice& printingDevice() { return printing_.device(); }
    // Message n of the shell's table ("" when there is none).
    std::string msg(ShellMessage n) const;
    // Enables or disables every menu item (the data window while busy).
    void setMenuEnabled(bool on);
    // Status-bar message text.
    void statusText(const std::string& text);
    // Shows the date and the time of `now` in the status bar (every second).
    void clockTick(const QDateTime& now);
    bool greetingPainted() const { return greetingPainted_; }
    bool closed() const { return closed_; }
    // Greeting wait in ms (4000 or 500); the benchmark switches it off with
    // the greeting option.
    int greetingWait() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void help(const std::string& topic);
    void webPage(const char* german, const char* english);
    void savePicture(const char* extension);

    ShellServices& services_;
    MENUEXTRA* menu_ = nullptr;
    STATUSBAR2* statusBar_ = nullptr;
    ShellProfile profile_;
    ShellPrinting printing_;
    ShellPictures pictures_;
    ShellExit exit_;
    bool greetingPainted_ = false;
    bool closed_ = false;
    bool closing_ = false;
    // Refusals of the settings read at the start, said once the window is up.
    std::vector<std::string> startRefusals_;
};

// A command the shell registers: the name of its method and the call.
struct ShellCommand {
    const char* name;
    void (*run)(WINSHELL&);
};

// Every command of the menu table bound to the method of its name, and
// PROMAPSERVICEINFO, which no row shows.
std::vector<ShellCommand> shellCommands();

// The main data window's services inside the shell: those of Qt, and the
// calls into the shell (about box, exit, the menu while busy, status-bar
// texts, help topics, the groups' help methods) reach goShell.
class ShellCalcServices : public QtCalcServices {
public:
    void showHelp(const std::string& topic) override;
    void aboutBox() override;
    void groupHelp(HelpGroup group) override;
    void endProgram() override;
    void setMenuEnabled(bool on) override;
    void statusText(const std::string& text) override;
};
