// What the main data window needs of the world outside its form: the
// program's services (ui/uiservices.h) and its few calls into the shell
// window. The program passes ShellCalcServices (ui/shell/winshell.h),
// a window without a shell QtCalcServices (qtcalcservices.h); tests pass the
// recorder of tests/ui/fakeui.h with these calls recorded.
#pragma once

#include "ui/uiservices.h"

#include <string>

// The groups of fields whose "?" buttons show a help topic of their own.
enum class HelpGroup { Models, Formats, Limits, Quality, Protocol };

class CalcServices : public virtual UiServices {
public:
    // ---- the shell window ---------------------------------------------------
    virtual void aboutBox() = 0;                          // the program information
    virtual void groupHelp(HelpGroup group) = 0;          // the shell's help topic of the group
    virtual void endProgram() = 0;                        // the shell's exit with its confirmation
    virtual void setMenuEnabled(bool on) = 0;             // every item of the shell's menu
    virtual void statusText(const std::string& text) = 0; // status-bar control text
};
