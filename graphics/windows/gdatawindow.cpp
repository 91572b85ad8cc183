/*
 * Applies the form window's transparency rule to its child controls and follows the form's Qt
 * events. attachForm binds the form widget as its own canvas and sets the three switches.
 * SETTRANSPARENT stores the switches and reruns POSTINIT, which walks the form's direct child
 * widgets; formEvent reaches controls polished later. partOf sorts each control into keeping its
 * colours, a text part or an image part, and applyTransparency turns that part and the switches
 * into an auto-filled background colour or none.
 */
#include "graphics/windows/gdatawindow.h"

#include "platform/fw/fw_controls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextEdit>

namespace {

// How a control takes part in the transparency of its form window.
enum class Part { Keeps, Text, Image };

// Scroll bars are checked first; a label counts as an image only when it holds a non-null pixmap.
Part partOf(const QWidget* control)
{
    if (qobject_cast<const QScrollBar*>(control))
        return Part::Image;
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->pixmap().isNull() ? Part::Text : Part::Image;
    if (qobject_cast<const QCheckBox*>(control) || qobject_cast<const QRadioButton*>(control) ||
        qobject_cast<const QGroupBox*>(control))
        return Part::Text;
    // Edits, combo boxes, lists, push buttons and the drawn controls keep
    // their own colours.
    return Part::Keeps;
}

// Auto-fill paints the palette's Window role over the control's rectangle before the control
// draws, so both steps are needed for the colour to show.
void setOwnBackground(QWidget* control, const QColor& colour)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::Window, colour);
    control->setPalette(palette);
    control->setAutoFillBackground(true);
}

} // namespace

void GraphicFormWindow::attachForm(QWidget* window, int backgroundNumber)
{
    form_ = window;
    // The form paints its whole area itself in EXPOSE, so Qt need not clear it first.
    window->setAttribute(Qt::WA_OpaquePaintEvent);
    attachCanvas(window);
    // The graphics object is created by attachCanvas; the background number is passed on
    // unchanged.
    if (OGRAPHICS_)
        OGRAPHICS_->SETBACKGROUNDCOLOR(backgroundNumber);
    LTRANSPARENT_ = true;
    LBACKGROUNDCOLOR_ = true;
    LHASFOCUS_ = true;
}

void GraphicFormWindow::SETTRANSPARENT(std::optional<bool> transparent,
                                       std::optional<bool> backgroundColour)
{
    // An omitted switch counts as true, so SETTRANSPARENT() with no arguments restores the full
    // transparent look.
    LTRANSPARENT_ = transparent.value_or(true);
    LBACKGROUNDCOLOR_ = backgroundColour.value_or(true);
    POSTINIT();
    if (form_ && form_->isVisible())
        form_->update();
}

void GraphicFormWindow::POSTINIT()
{
    if (!form_)
        return;
    // Only direct children are visited; controls nested inside a group box or another container
    // are not reached here.
    for (QObject* child : form_->children()) {
        if (auto* control = qobject_cast<QWidget*>(child); control && !control->isWindow())
            applyTransparency(control);
    }
}

void GraphicFormWindow::applyTransparency(QWidget* control) const
{
    // The system colour is read on every call, so a changed system setting reaches each control
    // handled afterwards.
    const QColor system = fw::sysColor(fw::COLOR_BTNFACE);
    switch (partOf(control)) {
    case Part::Keeps: break;
    case Part::Text:
        // Without auto-fill, a text control shows the canvas behind it.
        if (LTRANSPARENT_)
            control->setAutoFillBackground(false);
        else
            setOwnBackground(control, system);
        break;
    case Part::Image:
        // The context colour is used only when both switches are on and the graphics object
        // exists; otherwise the system colour.
        if (LTRANSPARENT_ && LBACKGROUNDCOLOR_ && OGRAPHICS_)
            setOwnBackground(control, fw::toQColor(OGRAPHICS_->state().NBACKGRCOLOR_));
        else
            setOwnBackground(control, system);
        break;
    }
}

void GraphicFormWindow::formEvent(QEvent* event)
{
    switch (event->type()) {
    // Controls added after POSTINIT get the rule when Qt polishes them.
    case QEvent::ChildPolished: {
        auto* child = static_cast<QChildEvent*>(event)->child();
        if (auto* control = qobject_cast<QWidget*>(child); control && !control->isWindow())
            applyTransparency(control);
        break;
    }
    case QEvent::ActivationChange:
        // Gaining activation repaints the canvas; losing it only clears the flag.
        if (form_ && form_->isActiveWindow()) {
            LHASFOCUS_ = true;
            canvasNeedsRepaint();
        } else {
            LHASFOCUS_ = false;
        }
        break;
    case QEvent::WindowStateChange:
        // Leaving the minimised state repaints; entering it does not.
        if (form_ && !form_->isMinimized())
            canvasNeedsRepaint();
        break;
    default: break;
    }
}
