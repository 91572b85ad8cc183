/*
 * Draws a shaped push button with no background of its own. The base button supplies form, corner,
 * style flags, state and pictures. This class paints only clipped frame lines, a dotted focus
 * outline, pictures and the caption over what the owner painted beneath. region() and part()
 * follow the form through the outline helpers.
 */
#include "graphics/windows/gtranspushbutton.h"

#include "graphics/windows/button_image.h"
#include "graphics/windows/graphicwindow.h"
#include "platform/fw/fw_controls.h"

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>

#include <cmath>

using gwin::OutlineBox;
using gwin::OutlineKind;

GTRANSPUSHBUTTON::GTRANSPUSHBUTTON(QWidget* owner, const QRect& geometry, const QString& text,
                                   const std::string& symMethod, std::optional<int> form)
    : GFORMPUSHBUTTON(owner, geometry, text, symMethod, form)
{
    // No background of its own: the owner is painted beneath the button.
    setAttribute(Qt::WA_NoSystemBackground, false);
    setAutoFillBackground(false);
    // Only a GraphicWindow owner whose device type is the on-screen window sets the flag; any
    // other owner leaves it false.
    auto* graphic = dynamic_cast<GraphicWindow*>(owner);
    LOWNERGRAPHIC_ = graphic && graphic->deviceType() == fw::DEVICE_WINDOW;
    PTEXTFONT_ = QApplication::font();
    GFORMPUSHBUTTON::SETSTRETCH(true, true, true);
}

GTRANSPUSHBUTTON& GTRANSPUSHBUTTON::SETSHADOW(std::optional<bool> lShadow)
{
    // An absent value switches the shadow off, as false does.
    LSHADOW_ = lShadow.value_or(false);
    update();
    return *this;
}

GTRANSPUSHBUTTON& GTRANSPUSHBUTTON::SETSTRETCH(std::optional<bool> stretch,
                                               std::optional<bool> formMargin,
                                               std::optional<bool> insideFrame)
{
    // A flag passed explicitly as std::nullopt becomes false; only arguments left out take the
    // declared defaults.
    GFORMPUSHBUTTON::SETSTRETCH(stretch.value_or(false), formMargin.value_or(false),
                                insideFrame.value_or(false));
    return *this;
}

GTRANSPUSHBUTTON& GTRANSPUSHBUTTON::PAINTCLEAR()
{
    // For example, a button at (10, 10) sized 40 x 20 makes the owner repaint from (8, 8) to (50,
    // 30), a little beyond the widget.
    if (QWidget* owner = parentWidget())
        owner->update(geometry().adjusted(-2, -2, 1, 1));
    return *this;
}

void GTRANSPUSHBUTTON::changeEvent(QEvent* event)
{
    GFORMPUSHBUTTON::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The caption font: a copy of the control's font without antialiasing.
        PTEXTFONT_ = font();
        PTEXTFONT_.setStyleStrategy(QFont::NoAntialias);
        update();
    }
}

QRegion GTRANSPUSHBUTTON::region(int inset, int cornerReduction, int grow) const
{
    const auto kind = static_cast<OutlineKind>(form());
    const int w = width(), h = height();
    if (kind == OutlineKind::Rectangle)
        return gwin::outlineRegion(kind, OutlineBox{inset, inset, w - inset, h - inset}, 0);
    // Curved regions cover one column and row less, so the box is made one larger on the right and
    // bottom, then widened by grow. For example, inset 3, reduction 6 and grow 0 on a 40 x 20
    // button with corner 10 give box (3, 3, 38, 18) and corner 4.
    return gwin::outlineRegion(
        kind, OutlineBox{inset - grow, inset - grow, w - inset + 1 + grow, h - inset + 1 + grow},
        corner() - cornerReduction + grow);
}

void GTRANSPUSHBUTTON::part(QPainter& painter, int colorIndex, bool dotted, int inset) const
{
    const QColor colour = fw::sysColor(colorIndex);
    painter.setPen(dotted ? gwin::alternatePen(colour) : QPen(colour, 1));
    painter.setBrush(Qt::NoBrush);
    const OutlineBox box{inset, inset, width() - inset, height() - inset};
    // The corner shrinks by twice the inset, clamped at 0. For example, corner 10 becomes 2 at
    // inset 4 and 0 at inset 6.
    gwin::drawOutline(painter, static_cast<OutlineKind>(form()), box,
                      std::max(0, corner() - 2 * inset));
}

void GTRANSPUSHBUTTON::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const unsigned style = buttonStyle();
    const bool flat = style & BS_FLAT;
    const bool pressed = pressedLook(), focused = focusedLook();

    // Nothing fills the inside: the owner's canvas stays.
    painter.setClipRegion(region(0, 0, 1));
    // A picture kept outside the frame is drawn first, at margin 2, so the frame lines are drawn
    // over it.
    if ((style & BS_BITMAP) && !insideFrame())
        PAINTBMP(painter, 2);
    struct Part {
        int colour, inset;
    };
    std::vector<Part> frame;
    // Lines are listed outer first (inset 0), then inner (inset 1). Pressing or focusing swaps
    // light and dark, and a flat button keeps only the outer line.
    if (flat)
        frame = {{(pressed || focused) ? fw::COLOR_3DDKSHADOW : fw::COLOR_BTNHIGHLIGHT, 0}};
    else if (pressed || focused)
        frame = {{fw::COLOR_3DDKSHADOW, 0}, {fw::COLOR_BTNHIGHLIGHT, 1}};
    else
        frame = {{fw::COLOR_BTNHIGHLIGHT, 0}, {fw::COLOR_3DDKSHADOW, 1}};
    for (const Part& p : frame)
        part(painter, p.colour, false, p.inset);
    // The dotted focus outline sits at inset 3 on a flat button and at inset 4 on a raised one.
    if (focused)
        part(painter, fw::COLOR_3DDKSHADOW, true, flat ? 3 : 4);
    painter.setClipping(false);

    if ((style & BS_BITMAP) && insideFrame()) {
        painter.setClipRegion(region(4, 8, 0));
        PAINTBMP(painter, 6);
        painter.setClipping(false);
    } else if (style & BS_ICON) {
        painter.setClipRegion(region(4, 8, 0));
        PAINTICON(painter, 6);
        painter.setClipping(false);
    }

    const QString caption = text();
    if (caption.trimmed().isEmpty())
        return;
    painter.setClipRegion(region(3, 6, 0));
    painter.setFont(PTEXTFONT_);
    const bool multiLine = style & BS_MULTILINE;
    const auto [rect, flags] =
        gwin::placeCaption(QFontMetrics(PTEXTFONT_), caption, static_cast<OutlineKind>(form()),
                           corner(), size(), multiLine, pressed);
    QRect textRect = rect;
    const QColor colour = textColor();
    // A disabled button, or an invalid text colour, draws the caption once in the grey-text colour
    // with no shadow.
    if (isEnabled() && colour.isValid()) {
        if (LSHADOW_) {
            // The shadow in the complementary colour, then the text one
            // pixel right and down of it.
            painter.setPen(QColor(255 - colour.red(), 255 - colour.green(), 255 - colour.blue()));
            painter.drawText(textRect, flags, caption);
            textRect.translate(1, 1);
        }
        painter.setPen(colour);
    } else {
        painter.setPen(fw::sysColor(fw::COLOR_GRAYTEXT));
    }
    painter.drawText(textRect, flags, caption);
}
