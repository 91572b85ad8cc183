#include "graphics/windows/gtransgroupbox.h"

#include "graphics/windows/overcanvas.h"
#include "platform/fw/fw_controls.h"

#include <QEvent>
#include <QPainter>

namespace {

// A horizontal or vertical line from (x0, y0) towards (x1, y1) that leaves
// out its end pixel, as the classic line drawing does.
void lineExcludingEnd(QPainter& p, int x0, int y0, int x1, int y1)
{
    if (y0 == y1 && x0 != x1) {
        const int step = x1 > x0 ? 1 : -1;
        const int last = x1 - step;
        p.fillRect(QRect(QPoint(std::min(x0, last), y0), QPoint(std::max(x0, last), y0)),
                   p.pen().color());
    } else if (x0 == x1 && y0 != y1) {
        const int step = y1 > y0 ? 1 : -1;
        const int last = y1 - step;
        p.fillRect(QRect(QPoint(x0, std::min(y0, last)), QPoint(x0, std::max(y0, last))),
                   p.pen().color());
    }
}

// The frame as one pen path: current point start, an optional gap over the
// caption, then round the box.
struct FramePath {
    QPainter& p;
    QPoint at;
    void moveTo(int x, int y) { at = {x, y}; }
    void lineTo(int x, int y)
    {
        lineExcludingEnd(p, at.x(), at.y(), x, y);
        at = {x, y};
    }
};

} // namespace

GTRANSGROUPBOX::GTRANSGROUPBOX(QWidget* owner, const QRect& geometry, const QString& caption)
    : QWidget(owner), boxWidth_(geometry.width()), boxHeight_(geometry.height()), caption_(caption),
      textColor_(fw::sysColor(fw::COLOR_WINDOWTEXT)), captionFont_(fw::defaultGuiFont())
{
    setGeometry(geometry.x(), geometry.y(), boxWidth_ + 2, boxHeight_ + 2);
    gwin::drawOverCanvas(*this);
}

GTRANSGROUPBOX& GTRANSGROUPBOX::PAINTNEW()
{
    update();
    return *this;
}

GTRANSGROUPBOX& GTRANSGROUPBOX::PAINTCLEAR()
{
    if (QWidget* owner = parentWidget())
        owner->update(QRect(pos(), QSize(boxWidth_, 30)));
    return *this;
}

void GTRANSGROUPBOX::setText(const QString& caption)
{
    caption_ = caption;
    // The widget is transparent: Qt repaints the owner's canvas under the
    // whole box before the box draws again, which wipes the old caption.
    update();
}

void GTRANSGROUPBOX::setTextColor(const QColor& colour)
{
    textColor_ = colour;
    update();
}

void GTRANSGROUPBOX::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        // The caption font is the control's font without font smoothing.
        QFont f = font();
        f.setStyleStrategy(QFont::NoAntialias);
        captionFont_ = f;
        update();
    }
    QWidget::changeEvent(event);
}

void GTRANSGROUPBOX::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(captionFont_);
    const QFontMetrics fm(captionFont_);
    const int cx = caption_.isEmpty() ? 0 : fm.horizontalAdvance(caption_);
    const int cy = fm.height();
    const int m = cy >> 1;
    const int w = boxWidth_;
    const int h = boxHeight_;
    const bool gap = !caption_.isEmpty();
    constexpr int kCaptionX = 10;
    constexpr int kGap = 4;

    FramePath path{p, {}};
    p.setPen(fw::sysColor(fw::COLOR_BTNHIGHLIGHT));
    path.moveTo(1, m + 1);
    if (gap) {
        path.lineTo(kCaptionX - kGap, m + 1);
        path.moveTo(kCaptionX + cx + kGap, m + 1);
    }
    path.lineTo(w, m + 1);
    path.lineTo(w, h + 1);
    path.lineTo(1, h + 1);
    path.lineTo(1, m + 1);

    p.setPen(fw::sysColor(fw::COLOR_BTNSHADOW));
    path.moveTo(0, m);
    if (gap) {
        path.lineTo(kCaptionX - kGap, m);
        path.moveTo(kCaptionX + cx + kGap, m);
    }
    path.lineTo(w - 1, m);
    path.lineTo(w - 1, h);
    path.lineTo(0, h);
    path.lineTo(0, m);

    if (gap) {
        p.setPen(textColor_);
        p.drawText(QPoint(kCaptionX, fm.ascent()), caption_);
    }
}
