// DLGEDITOR: the text editor and the two folders (protocol, external
// files). The editor is a program, or a program with its arguments; a folder
// must exist and take files, and the settings must hold its name
// (configurationCanHold: else it is refused with its name, the field
// emptied); an emptied field means "not set".
#pragma once

#include "ui/shell/shelldialog.h"

#include <string>

class DLGEDITOR : public ShellDialog {
public:
    DLGEDITOR(QWidget* owner, UiServices& services);
    void EDITWEITER();
    void EDITABBRECHEN() { done(0); }
    void EDITHILFE() { helpTopic("a_editoreinstellung"); }
    void BUTSUCHTEXTED();
    void BUTSUCHPROTOPATH();
    void BUTSUCHEXTERNPATH();

private:
    void browseFolder(const char* field, int title);
};
