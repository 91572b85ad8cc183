// What the shell's four dialogs share: language choice (DLGSPRACHE,
// languagedialog.h), text editor and folders (DLGEDITOR, editordialog.h),
// colours and gradient (DLGFARBEN, coloursdialog.h) and the about box
// (DLGURHEBER, aboutbox.h). Each is a dialog modal to its owner window (other
// windows, the help among them, stay usable) with its controls at fixed
// places, named as in the language files, with texts of the current language
// ("<CLASS>_CONTROL" captions and descriptions, "<CLASS>_STRING" messages)
// over the German defaults of the form. Push buttons call the
// dialog's method of their name. Help topics and web pages go through the
// services the dialog is given (the shell's own), so the dialogs need no
// window above them.
#pragma once

#include "graphics/windows/gdatawindow.h"
#include "ui/uiservices.h"

#include <QFont>
#include <QString>

#include <string>
#include <vector>

class QLineEdit;
class QPushButton;

// Shared pieces of the four dialogs.
class ShellDialog : public GDIALOGWINDOW {
public:
    ShellDialog(QWidget* owner, UiServices& services, const char* className, int widthUnits,
                int heightUnits);

    // The control of this name; nullptr when there is none.
    QWidget* control(const std::string& name) const;
    const std::vector<std::string>& texts() const { return aTexte; }
    std::string text(int n) const;
    // Loads the texts of the current language.
    void SPRACHE();

protected:
    // Dialog units to pixels.
    static QRect units(int x, int y, int w, int h);
    QPushButton* button(const char* name, const char* caption, QRect rect, bool bold = true);
    QLineEdit* edit(const char* name, QRect rect);
    void label(const char* name, const char* caption, QRect rect);
    // Shows the help topic of the A-keyword.
    void helpTopic(const std::string& keyword);
    // The push buttons take the focus only when clicked: Tab passes them by.
    void buttonsFocusOnClick();
    static QFont arial(int points, bool bold, bool underline = false);
    static QString q(const std::string& s);

    UiServices& services_;
    std::string className_;
    std::vector<std::string> aTexte;
    std::vector<QWidget*> controls_;
};
