// Graphic form windows: the main data window and dialog windows, whose
// form controls sit on a canvas drawn through a drawing context.
//
// Both follow the graphic window protocol (graphicwindow.h) and add
// transparent controls: while LTRANSPARENT_ is set, fixed texts, check
// boxes, radio buttons and group boxes have no background of their own and
// show the canvas behind them; Qt paints the canvas under a control first
// whenever the control repaints (a new text, a new check state, enabling or
// disabling), so no rest of its old look remains. Fixed images and scroll
// bars get the context's background colour when LBACKGROUNDCOLOR_ is set as
// well, else the system colour. Edits, combo boxes, lists and push buttons
// always keep their own colours. Opaque (LTRANSPARENT_ false), texts, check
// boxes and radio buttons get the system colour too.
//
// The rule applies to the window's own child widgets, also to those added
// after SETTRANSPARENT.
//
// GDATAWINDOW starts with the background colour 7 (grey 192), GDIALOGWINDOW
// with 15 (white). Activating the window repaints it; so does the end of a
// move of a top-level form window (unlike the windows of gtopappwindow.h).
#pragma once

#include "graphics/windows/graphicwindow.h"
#include "platform/fw/fw_windows.h"

#include <QEvent>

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

    bool LTRANSPARENT_ = true;
    bool LBACKGROUNDCOLOR_ = true;
    bool LHASFOCUS_ = true;

protected:
    GraphicFormWindow() = default;
    void attachForm(QWidget* window, int backgroundNumber);
    // Follows the window's Qt events: activation, restoring, controls added
    // later.
    void formEvent(QEvent* event);
    void applyTransparency(QWidget* control) const;

private:
    QWidget* form_ = nullptr;
};

// The Qt side of a form window made of the framework window Base: the
// window's events drive the graphic window protocol and the transparency
// rule.
template <class Base>
class GraphicForm : public Base, public GraphicFormWindow {
protected:
    GraphicForm(QWidget* owner, int backgroundNumber) : Base(owner)
    {
        attachForm(this, backgroundNumber);
    }
    // The form is its own canvas: its timers go while the whole form still
    // lives, so that the events their deletion sends do not reach event()
    // below after the form's parts are destroyed.
    ~GraphicForm() override { this->detachCanvas(); }

    bool event(QEvent* event) override
    {
        // A deferred delete ends the form inside Base::event: nothing of it
        // may be touched afterwards.
        if (event->type() == QEvent::DeferredDelete)
            return Base::event(event);
        const bool result = Base::event(event);
        formEvent(event);
        return result;
    }
    void paintEvent(QPaintEvent* event) override { EXPOSE(event); }
    void resizeEvent(QResizeEvent* event) override
    {
        Base::resizeEvent(event);
        canvasResized();
    }
    // Only a top-level form is moved by the user.
    void moveEvent(QMoveEvent* event) override
    {
        Base::moveEvent(event);
        if (this->isWindow())
            canvasMoved();
    }
};

class GDATAWINDOW : public GraphicForm<fw::DataWindow> {
public:
    explicit GDATAWINDOW(QWidget* owner = nullptr) : GraphicForm(owner, 7) {}
};

class GDIALOGWINDOW : public GraphicForm<fw::DialogWindow> {
public:
    explicit GDIALOGWINDOW(QWidget* owner = nullptr) : GraphicForm(owner, 15) {}
};
