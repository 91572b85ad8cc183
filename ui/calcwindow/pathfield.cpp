/*
 * Shows a read-only line edit whose text, when the field lacks focus and the text does not fit, is
 * painted elided on the left instead of by the base class. Tooltip events get the full text plus
 * toolTip() unless tipShown_ is off. textRect() rebuilds the rectangle the line edit uses for its
 * text, so that shownText() elides to exactly the width that paintEvent() draws into.
 */
#include "ui/calcwindow/pathfield.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>

namespace {

// The line edit's own margins between its contents rectangle and the text.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

} // namespace

PathField::PathField(QWidget* parent) : QLineEdit(parent)
{
    setReadOnly(true);
}

QRect PathField::textRect() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // Start from the style's contents rectangle, then take off textMargins() and the fixed inner
    // margins, so the width matches the space the base class gives the text.
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    r = r.marginsRemoved(textMargins());
    return r.adjusted(kHorizontalMargin, kVerticalMargin, -kHorizontalMargin, -kVerticalMargin);
}

QString PathField::shownText() const
{
    // When the whole text fits, the result equals text(), and paintEvent() compares against that
    // to decide whether to draw the text itself.
    return fontMetrics().elidedText(text(), Qt::ElideLeft, textRect().width());
}

QString PathField::tipText() const
{
    QString tip = text();
    if (!toolTip().isEmpty())
        tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + toolTip();
    return tip;
}

void PathField::paintEvent(QPaintEvent* event)
{
    const QString shown = shownText();
    // With focus the base class draws, so the caret, selection and scrolling work. A text that
    // fits needs no elision either.
    if (hasFocus() || shown == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // Draw the same frame the base class would, then the elided text over it.
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect r = textRect();
    // Pick the palette group from the widget's state so the text colour matches a normal line edit
    // that is disabled or in an inactive window.
    const QPalette::ColorGroup group = !isEnabled()       ? QPalette::Disabled
                                       : isActiveWindow() ? QPalette::Active
                                                          : QPalette::Inactive;
    painter.setPen(palette().color(group, QPalette::Text));
    painter.setClipRect(r);
    painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

bool PathField::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        // Returning true with the event ignored consumes it without showing anything. hideText()
        // removes a tooltip that is still open, for example after setTipShown(false).
        const QString tip = tipShown_ ? tipText() : QString();
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
        }
        return true;
    }
    return QLineEdit::event(event);
}
