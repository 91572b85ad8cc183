// Graphic form windows: the main data window and dialog windows, whose
// form controls sit on a canvas drawn through a drawing context.
//
// Both follow the graphic window protocol (graphicwindow.h) and add
// transparent controls: while _LTRANSPARENT is set, fixed texts, check
// boxes, radio buttons and group boxes have no background of their own and
// show the canvas behind them; Qt paints the canvas under a control first
// whenever the control repaints (a new text, a new check state, enabling or
// disabling), so no rest of its old look remains. Fixed images and scroll
// bars get the context's background colour when _LBACKGROUNDCOLOR is set as
// well, else the system colour. Edits, combo boxes, lists and push buttons
// always keep their own colours. Opaque (_LTRANSPARENT false), texts, check
// boxes and radio buttons get the system colour too.
//
// The rule applies to the window's own child widgets, also to those added
// after SETTRANSPARENT.
//
// GDATAWINDOW starts with the background colour 7 (grey 192), GDIALOGWINDOW
// with 15 (white). Activating the window repaints it; so does the end of a
// move of a top-level form window (unlike the windows of gtopappwindow.h).
#pragma once

#include "fw_windows.h"
#include "graphicwindow.h"

#include <optional>

// The rule shared by both form windows.
class GraphicFormWindow : public GraphicWindow {
public:
    // Two switches, each true when not given.
    void SETTRANSPARENT(std::optional<bool> transparent = std::nullopt,
                        std::optional<bool> backgroundColour = std::nullopt);
    // Called once the form's controls exist: applies the transparency rule
    // to them.
    void POSTINIT();

    bool _LTRANSPARENT = true;
    bool _LBACKGROUNDCOLOR = true;
    bool _LHASFOCUS = true;

protected:
    GraphicFormWindow() = default;
    void attachForm(QWidget* window, int backgroundNumber);
    // Qt events of the window shared by both classes; true when handled.
    void formEvent(QEvent* event);
    void applyTransparency(QWidget* control) const;

private:
    QWidget* form_ = nullptr;
};

class GDATAWINDOW : public fw::DataWindow, public GraphicFormWindow {
public:
    explicit GDATAWINDOW(QWidget* owner = nullptr);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
};

class GDIALOGWINDOW : public fw::DialogWindow, public GraphicFormWindow {
public:
    explicit GDIALOGWINDOW(QWidget* owner = nullptr);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
};
