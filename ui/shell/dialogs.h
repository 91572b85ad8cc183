// The shell's four dialogs: language choice (DLGSPRACHE), text editor and
// folders (DLGEDITOR), colours and gradient (DLGFARBEN) and the about box
// (DLGURHEBER). Each is a modal dialog with its controls at fixed places,
// named as in the language files, with texts of the current language
// ("<CLASS>_CONTROL" captions and descriptions, "<CLASS>_STRING" messages)
// over the German defaults of the form. Push buttons call the dialog's
// method of their name.
#pragma once

#include "graphics/windows/gdatawindow.h"
#include "settings/globals.h"
#include "ui/uiservices.h"

#include <QColor>

#include <array>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSlider;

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
    void helpTopic(const std::string& keyword);

    UiServices& services_;
    std::string className_;
    std::vector<std::string> aTexte;
    std::vector<QWidget*> controls_;
};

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

class DLGFARBEN : public ShellDialog {
public:
    DLGFARBEN(QWidget* owner, UiServices& services);
    void PAINT() override;
    void FARBWEITER();
    void FARBABBRECHEN() { done(0); }
    void FARBHILFE() { helpTopic("a_farbeinstellung"); }
    void FARBSTANDARD();
    void FARBRICHTUNG();
    // A click into colour field i (1 to 5): the palette, then the field.
    void chooseColour(int i);
    // The slider released at a position.
    void HORIZONTALSLIDE(int position);

    WindowColours aFarbenNeu;
    int nGradientNeu = 15;
    int nGradDirNeu = 7;
    bool lGeaendert = false;
    QSlider* slider() const { return slider_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void colourField(int i);
    QSlider* slider_ = nullptr;
    std::array<bool, 5> isDefault_{};
};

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
