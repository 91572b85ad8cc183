// CalcHost: what the engine needs of the main data window.
//
// The engine (CalcEngine) holds no window. Everything it reads from or
// writes to the window's form, the message service, questions, the busy
// state of the controls, the status timer, the event pump and the run's
// files and folders goes through this interface. The real window implements
// it over its Qt form and the program's settings; tests implement it with a
// fake that records every call.
//
// Controls are addressed by their form name without type prefix, exactly as
// the window's form names them ("DATEINAMEQ", "COMFORMQ", "CHECKKOMMA",
// "BUTBERECHNEN", ...). A name the host does not know reads as empty / false
// / 0 and ignores writes.
//
// This header includes no Qt.
#pragma once

#include <string>
#include <string_view>

// The files and folders of a run, as the host holds them. Folder names end
// with "/" (an empty folder name is the current folder).
struct CalcFiles {
    std::string source;         // source identical-point file
    std::string target;         // target identical-point file
    std::string ntv2;           // NTv2 ASCII output file
    std::string protocolFolder; // folder of the protocol log "protocol_lsx.log"
    std::string listFolder;     // folder of the coordinate lists
};

// Local date and time as the engine writes it into protocols and file names.
struct CalcTime {
    int year = 1970; // four digits
    int month = 1;   // 1..12
    int day = 1;     // 1..31
    int hour = 0;    // 0..23
    int minute = 0;
    int second = 0;
};

class CalcHost {
public:
    virtual ~CalcHost() = default;

    // ---- form controls --------------------------------------------------
    // Text of an edit or fixed text (UTF-8).
    virtual std::string text(std::string_view control) const = 0;
    virtual void setText(std::string_view control, const std::string& text) = 0;
    // Checked state of a check box or pressed state of a radio button.
    virtual bool checked(std::string_view control) const = 0;
    virtual void setChecked(std::string_view control, bool on) = 0;
    // Selected item of a list or combo box, counted from 1 (0: none).
    virtual int selected(std::string_view control) const = 0;
    // Text of the selected item ("" when none).
    virtual std::string selectedText(std::string_view control) const = 0;
    virtual bool enabled(std::string_view control) const = 0;
    virtual void setEnabled(std::string_view control, bool on) = 0;
    // Caption of a push button, check box or radio button.
    virtual std::string caption(std::string_view control) const = 0;
    virtual void setCaption(std::string_view control, const std::string& caption) = 0;

    // ---- message service ------------------------------------------------
    // Error popup with its default sound ("SystemHand").
    virtual void MELDUNGFEHLER(const std::string& text) = 0;
    // Hint popup; the one-argument form plays the default "SystemExclamation",
    // the two-argument form plays the given sound name (an empty name is
    // handed on unchanged: the service's business how it sounds).
    virtual void MELDUNGHINWEIS(const std::string& text) = 0;
    virtual void MELDUNGHINWEIS(const std::string& text, const std::string& sound) = 0;
    // Success popup with the given sound (the engine passes "SystemAsterisk").
    virtual void MELDUNGERFOLG(const std::string& text, const std::string& sound) = 0;
    virtual void HIDEFEHLER() = 0;
    virtual void HIDEERFOLG() = 0;
    virtual void HIDEHINWEIS() = 0;

    // Plays a system sound by its name ("SystemHand", "SystemAsterisk")
    // without a popup. The default plays nothing.
    virtual void TON(const std::string& sound) { (void)sound; }

    // ---- questions ------------------------------------------------------
    // Yes/No question with question icon and beep; true for Yes.
    virtual bool askYesNo(const std::string& text) = 0;

    // ---- busy state, timers, event pump ---------------------------------
    // Disables the window's input controls and the shell's menu; the task
    // icons and the help buttons stay enabled. The shell refuses to close
    // while disabled.
    virtual void CONTROLSAUSSCHALTEN() = 0;
    virtual void CONTROLSEINSCHALTEN() = 0;
    // Starts (or restarts) the window's timer 2 with a period of 20 s, whose
    // tick sets the engine's lStatusTakt. The engine clears lStatusTakt
    // itself before calling this (CalcEngine::INITSTATUSTIMER).
    virtual void INITSTATUSTIMER() = 0;
    // The program's event pump, called from long loops. The real window
    // lets pending window events run (throttled); through them the cancel
    // request reaches CalcEngine::lAbbruch and the timer reaches lStatusTakt.
    virtual void VOEVENTLOOP() = 0;

    // ---- run files and protocol -----------------------------------------
    // The run's files and folders as they are now; the engine asks for
    // them whenever it opens one of them.
    virtual CalcFiles runFiles() const = 0;
    // The engine created the protocol log (its first entry in this run of
    // the program).
    virtual void protocolCreated() = 0;

    // ---- clock ----------------------------------------------------------
    // The current local date and time (tests fix it).
    virtual CalcTime now() const = 0;
};
