// DLGSPRACHE: the language choice. Lists the installed languages with the
// current one selected; a language whose code page this computer may lack
// is asked about first. Ends with 1 when another language was chosen, else
// 0 (the caller then switches).
#pragma once

#include "ui/shell/shelldialog.h"

#include <string>

class QListWidget;

class DLGSPRACHE : public ShellDialog {
public:
    DLGSPRACHE(QWidget* owner, UiServices& services);
    // The code of the selected row.
    std::string CSPRACHE() const;
    int nSpracheAlt() const { return nSpracheAlt_; }
    void CHOOSEWEITER();
    void CHOOSEABBRECHEN() { done(0); }
    void CHOOSEHILFE() { helpTopic("a_spracheauswahl"); }
    QListWidget* list() const { return list_; }

private:
    void EINTRAGSPRACHEN();
    QListWidget* list_ = nullptr;
    int nSpracheAlt_ = 1;
};
