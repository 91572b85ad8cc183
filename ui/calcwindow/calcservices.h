// What the main data window needs of the world outside its form: the
// program's services (ui/uiservices.h) and its few calls into the shell
// window. The program passes ShellCalcServices (ui/shell/winshell.h),
// a window without a shell QtCalcServices (qtcalcservices.h); tests pass the
// recorder of tests/ui/fakeui.h with these calls recorded.
#pragma once

#include "ui/uiservices.h"

#include <string>

class CalcServices : public virtual UiServices {
public:
    // ---- the shell window ---------------------------------------------------
    virtual void aboutBox() = 0;                          // the program information
    virtual void endProgram() = 0;                        // the shell's exit with its confirmation
    virtual void setMenuEnabled(bool on) = 0;             // every item of the shell's menu
    virtual void statusText(const std::string& text) = 0; // status-bar control text
};
