// DLGURHEBER: the about box: program, version, folders, library versions,
// system and memory, the disclaimer, and the maker's web page and mail
// address.
#pragma once

#include "ui/shell/shelldialog.h"

#include <string>

class DLGURHEBER : public ShellDialog {
public:
    DLGURHEBER(QWidget* owner, UiServices& services);
    void URHEBEROK() { done(0); }
    void URHEBERINTERNET();
    void URHEBEREMAIL();
    // The information text of the box.
    std::string information() const;
    static std::string homePage(const std::string& language);
    static std::string mailAddress();
};
