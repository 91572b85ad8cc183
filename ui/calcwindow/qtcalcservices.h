// The main data window's services on Qt, for a window without a shell.
#pragma once

#include "ui/calcwindow/calcservices.h"
#include "ui/qtuiservices.h"

#include <string>

// The program's services on Qt; the calls into the shell do nothing.
class QtCalcServices : public CalcServices, public QtUiServices {
public:
    void aboutBox() override {}
    void groupHelp(HelpGroup) override {}
    void endProgram() override {}
    void setMenuEnabled(bool) override {}
    void statusText(const std::string&) override {}
};
