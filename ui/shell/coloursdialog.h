// DLGFARBEN: the five window colours and the background gradient
// (intensity and direction), with the background painted as it will look.
// Accepted, the choices become the program's colours at once.
#pragma once

#include "settings/globals.h"
#include "ui/shell/shelldialog.h"

#include <array>
#include <string>

class QSlider;

class DLGFARBEN : public ShellDialog {
public:
    DLGFARBEN(QWidget* owner, UiServices& services);
    void PAINT() override;
    void FARBWEITER();
    void FARBABBRECHEN() { done(0); }
    void FARBHILFE() { helpTopic("a_farbeinstellung"); }
    void FARBSTANDARD();
    void FARBRICHTUNG();
    // A click into colour field i (1 to 5): the palette, then the field;
    // true when a new colour was chosen. The focus then rests on the
    // accept button, so that Return accepts the colours chosen.
    bool chooseColour(int i);
    // The slider released at a position.
    void HORIZONTALSLIDE(int position);

    WindowColours aFarbenNeu;
    int nGradientNeu = 15;
    int nGradDirNeu = 7;
    bool lGeaendert = false;
    QSlider* slider() const { return slider_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void colourField(int i);
    QSlider* slider_ = nullptr;
    std::array<bool, 5> isDefault_{};
    // The field (1 to 5) whose palette handed the focus to the accept button
    // (0: none): Tab from there goes on from that field, as if the focus
    // had stayed on it.
    int paletteField_ = 0;
};
