/*
 * Shows a part of a canvas that can be larger than the window, scrolled by bars whose positions
 * run from 0 to 100. Resizes toggle the bars and, once the window has painted, start the settle
 * timer. Viewport paint events go to EXPOSE, which rebuilds through PAINTNEW on the first
 * exposure, or else pulls the offsets and thumbs back into range, and then copies the exposed
 * region from the context's refresh image. Bar signals reach HORIZONTALSCROLL and VERTICALSCROLL,
 * which turn a position into a pixel offset in the context's state and move the shown pixels. The
 * DC from drawDC turns each drawing into a viewport update, except while EXPOSE rebuilds.
 */
#include "graphics/windows/gscrollwindow.h"

#include "graphics/gmath.h"
#include "graphics/windows/graphicwindow.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace {

// A visible area narrower or lower than this is not rebuilt.
constexpr int kMinArea = 10;

} // namespace

GSCROLLWINDOW::GSCROLLWINDOW(QWidget* owner, std::optional<int> nCanvasWidth,
                             std::optional<int> nCanvasHeight)
    : QAbstractScrollArea(owner)
{
    // Both bars stay off until TOGGLESCROLLBARS finds the canvas larger than the viewport; their
    // range of 0 to 100 makes each value a percentage.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // EXPOSE paints every exposed pixel, from the image or with the background, so Qt need not
    // erase the viewport first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setRange(0, 100);
    verticalScrollBar()->setRange(0, 100);
    // The guard drops value changes of a bar that TOGGLESCROLLBARS has not taken on, or has
    // dropped again.
    QObject::connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (OHSCROLLBAR_)
            HORIZONTALSCROLL(value);
    });
    QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (OVSCROLLBAR_)
            VERTICALSCROLL(value);
    });
    // Calls TIMEREVENT only while an interval is set; SETTIMER(0) stores 0 in it.
    timer_ = new QTimer(this);
    QObject::connect(timer_, &QTimer::timeout, this, [this] {
        if (NTIMERINTERVAL_ > 0)
            TIMEREVENT(NTIMERINTERVAL_);
    });
    settleTimer_ = new QTimer(this);
    settleTimer_->setSingleShot(true);
    QObject::connect(settleTimer_, &QTimer::timeout, this, [this] { settle(); });

    const QSize visible = visibleSize();
    // A missing size takes the viewport's size at construction; a negative one becomes 0.
    NCANVASWIDTH_ = std::max(0, nCanvasWidth.value_or(visible.width()));
    NCANVASHEIGHT_ = std::max(0, nCanvasHeight.value_or(visible.height()));
    NDEVICETYP_ = fw::DEVICE_WINDOW;
    OGRAPHICS_ = std::make_unique<GRAPHICS>(this, NCANVASWIDTH_, NCANVASHEIGHT_);
}

GSCROLLWINDOW::~GSCROLLWINDOW()
{
    // DESTROY releases the context and stops the timer before the timers are deleted.
    DESTROY();
    delete timer_;
    timer_ = nullptr;
    delete settleTimer_;
    settleTimer_ = nullptr;
}

QSize GSCROLLWINDOW::visibleSize() const
{
    return viewport()->size();
}

int GSCROLLWINDOW::rowShift() const
{
    // Canvas row r (from the canvas's top) is shown in viewport row
    // r - (canvas height - visible height - y offset).
    const int offY = OGRAPHICS_ ? OGRAPHICS_->state().NSCROLLOFFSY_ : 0;
    // Example: canvas height 500, visible height 200 and y offset 0 give 300, so canvas rows 300
    // to 499 (the bottom) fill the viewport; a y offset of 300 gives 0 and shows the top.
    return NCANVASHEIGHT_ - visibleSize().height() - offY;
}

fw::DC* GSCROLLWINDOW::drawDC()
{
    const QSize size(NCANVASWIDTH_, NCANVASHEIGHT_);
    // A new DC is made only when the canvas size changed; each drawn canvas rectangle is shifted
    // by the x offset and by rowShift into viewport coordinates.
    if (!windowDC_ || windowDC_->size() != size) {
        // Qt paints a widget only in its paint event: the window's DC draws
        // nothing and schedules the viewport area that shows each drawing.
        windowDC_ = std::make_unique<fw::DC>(
            [this](const QRect& canvasRect) {
                // While EXPOSE rebuilds, drawings schedule nothing, so painting inside a paint
                // event queues no further paint.
                if (inExpose_ || !OGRAPHICS_)
                    return;
                const int offX = OGRAPHICS_->state().NSCROLLOFFSX_;
                viewport()->update(canvasRect.translated(-offX, -rowShift()));
            },
            size);
    }
    return windowDC_.get();
}

void GSCROLLWINDOW::setThumb(QScrollBar* bar, int position)
{
    if (!bar)
        return;
    // The blocker keeps these programmatic moves from reaching HORIZONTALSCROLL or VERTICALSCROLL
    // through valueChanged; a null bar is ignored, since PAINTNEW may pass one.
    const QSignalBlocker block(bar);
    bar->setValue(position);
}

void GSCROLLWINDOW::TOGGLESCROLLBARS()
{
    if (!OGRAPHICS_)
        return;
    const QSize visible = visibleSize();
    int offX = OGRAPHICS_->state().NSCROLLOFFSX_, offY = OGRAPHICS_->state().NSCROLLOFFSY_;
    // Example: a canvas 800 wide in a viewport 300 wide gets a horizontal bar starting at 0; a bar
    // no longer needed is dropped and its offset is reset to 0, while the other offset is kept.
    if (NCANVASWIDTH_ > visible.width()) {
        if (!OHSCROLLBAR_) {
            setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            OHSCROLLBAR_ = horizontalScrollBar();
            setThumb(OHSCROLLBAR_, 0);
        }
        OHSCROLLBAR_->show();
    } else if (OHSCROLLBAR_) {
        OHSCROLLBAR_ = nullptr;
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        offX = 0;
    }
    if (NCANVASHEIGHT_ > visible.height()) {
        if (!OVSCROLLBAR_) {
            setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            OVSCROLLBAR_ = verticalScrollBar();
            setThumb(OVSCROLLBAR_, 100);
        }
        OVSCROLLBAR_->show();
    } else if (OVSCROLLBAR_) {
        OVSCROLLBAR_ = nullptr;
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        offY = 0;
    }
    OGRAPHICS_->setScrollOffset(offX, offY);
}

void GSCROLLWINDOW::HORIZONTALSCROLL(int position)
{
    // Every position change scrolls, the arrows' steps included.
    if (!OGRAPHICS_ || position == NLASTHPOS_)
        return;
    const QSize visible = visibleSize();
    const int oldX = OGRAPHICS_->state().NSCROLLOFFSX_;
    // Example: canvas width 800, visible width 300 and position 40 give an x offset of whole(500 *
    // 40 / 100) = 200.
    const int newX = std::max(0, whole((NCANVASWIDTH_ - visible.width()) * position / 100.0));
    OGRAPHICS_->setScrollOffset(newX, OGRAPHICS_->state().NSCROLLOFFSY_);
    // The last position is kept, so a signal for the position already shown does nothing.
    NLASTHPOS_ = position;
    // The shown pixels move; only the uncovered strip is copied anew.
    viewport()->scroll(oldX - newX, 0);
}

void GSCROLLWINDOW::VERTICALSCROLL(int position)
{
    // The vertical bar counts from the top: p is the percentage from the bottom, and NLASTVPOS_
    // holds p, not the bar position.
    const int p = whole(100.0 - position);
    if (!OGRAPHICS_ || p == NLASTVPOS_)
        return;
    const QSize visible = visibleSize();
    const int oldY = OGRAPHICS_->state().NSCROLLOFFSY_;
    // Example: canvas height 500, visible height 200 and position 25 give p 75 and a y offset of
    // whole(300 * 75 / 100) = 225.
    const int newY = std::max(0, whole((NCANVASHEIGHT_ - visible.height()) * p / 100.0));
    OGRAPHICS_->setScrollOffset(OGRAPHICS_->state().NSCROLLOFFSX_, newY);
    NLASTVPOS_ = p;
    // A larger y offset shows higher canvas rows, so the pixels move down by the difference; going
    // from 0 to 225 moves them 225 rows down.
    viewport()->scroll(0, newY - oldY);
}

void GSCROLLWINDOW::scrollContentsBy(int dx, int dy)
{
    // The bars' positions are percentages, not pixels: HORIZONTALSCROLL
    // and VERTICALSCROLL move the view.
    (void)dx;
    (void)dy;
}

bool GSCROLLWINDOW::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        // Paint events of the viewport are served entirely by EXPOSE; returning true keeps the
        // base class from handling them as well.
        EXPOSE(static_cast<QPaintEvent*>(event));
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void GSCROLLWINDOW::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The bars follow the new size at once; only the repaint waits. Before the first painting
    // LPAINTED_ is false, so early resizes set no sizing state and the first exposure still
    // rebuilds.
    TOGGLESCROLLBARS();
    // A resize of the shown window is a border drag until it settles.
    if (isVisible() && LPAINTED_ && settleTimer_) {
        LSIZING_ = true;
        // Each resize restarts the single-shot timer, so settle runs once, the delay after the
        // last resize.
        settleTimer_->start(GraphicWindow::resizeSettleMs());
    }
}

void GSCROLLWINDOW::settle()
{
    // The update is only scheduled, and the paint runs after LSIZING_ has been cleared below, so
    // EXPOSE then syncs the thumbs and offsets and copies the whole view.
    if (LSIZING_)
        viewport()->update();
    LSIZING_ = false;
}

void GSCROLLWINDOW::EXPOSE(QPaintEvent* event)
{
    // While sizing, there is neither a rebuild nor a thumb sync; the old image is copied as it is.
    if (!LSIZING_ && OGRAPHICS_) {
        // inExpose_ marks the rebuild, so the DC schedules nothing and PAINTNEW skips its own
        // update; the copy below shows the result.
        if (!OGRAPHICS_->state().PREFRESHMEMDC_ || !LPAINTED_) {
            inExpose_ = true;
            PAINTNEW();
            inExpose_ = false;
            LPAINTED_ = true;
        } else {
            // The thumbs follow the offsets after the visible area changed;
            // an offset beyond the scrollable length is pulled back to it.
            const QSize visible = visibleSize();
            int offX = OGRAPHICS_->state().NSCROLLOFFSX_, offY = OGRAPHICS_->state().NSCROLLOFFSY_;
            if (OHSCROLLBAR_) {
                const int range = NCANVASWIDTH_ - visible.width();
                int p = 0;
                if (range <= 0) {
                    offX = 0;
                } else {
                    // Example: range 200 and x offset 250 give p 125, which is cut to 100 with the
                    // offset pulled back to 200.
                    p = whole(offX * 100.0 / range);
                    if (p > 100) {
                        p = 100;
                        offX = range;
                    }
                }
                setThumb(OHSCROLLBAR_, p);
                NLASTHPOS_ = p;
            }
            if (OVSCROLLBAR_) {
                const int range = NCANVASHEIGHT_ - visible.height();
                int p = 100;
                if (range <= 0) {
                    offY = 0;
                } else {
                    // Example: range 300 and y offset 400 give p = whole(100 - 133.3) = -33, which
                    // is cut to 0 with the offset pulled back to 300; NLASTVPOS_ then holds 100.
                    p = whole(100.0 - offY * 100.0 / range);
                    if (p <= 0) {
                        p = 0;
                        offY = range;
                    }
                }
                setThumb(OVSCROLLBAR_, p);
                NLASTVPOS_ = 100 - p;
            }
            OGRAPHICS_->setScrollOffset(offX, offY);
        }
    }

    // Copy the exposed part of the view from the refresh image; what the
    // canvas does not cover gets the background.
    QPainter painter(viewport());
    const QImage* image = OGRAPHICS_ ? OGRAPHICS_->refreshImage() : nullptr;
    const QColor background = fw::toQColor(background_);
    const int offX = OGRAPHICS_ ? OGRAPHICS_->state().NSCROLLOFFSX_ : 0;
    const QPoint shift(offX, rowShift());
    // Image pixel (x, y) shows at viewport point (x - x offset, y - rowShift); part is the piece
    // of each exposed rectangle that the image covers, and the rest of the rectangle is filled
    // with the background.
    for (const QRect& rect : event->region()) {
        QRegion rest(rect);
        if (image) {
            const QRect part = rect & image->rect().translated(-shift);
            if (!part.isEmpty()) {
                painter.drawImage(part.topLeft(), *image, part.translated(shift));
                rest -= part;
            }
        }
        for (const QRect& r : rest)
            painter.fillRect(r, background);
    }
}

void GSCROLLWINDOW::PAINTNEW(std::optional<int> nCanvasWidth, std::optional<int> nCanvasHeight)
{
    if (!OGRAPHICS_)
        return;
    const QSize visible = visibleSize();
    // A viewport of 10 pixels or less in either direction returns before anything else, a
    // requested canvas size included, so the window keeps its picture.
    if (visible.width() <= kMinArea || visible.height() <= kMinArea)
        return;
    bool changed = false;
    // A size that is missing, 0 or less, or equal to the current one changes nothing.
    if (nCanvasWidth && *nCanvasWidth > 0 && *nCanvasWidth != NCANVASWIDTH_) {
        NCANVASWIDTH_ = *nCanvasWidth;
        changed = true;
    }
    if (nCanvasHeight && *nCanvasHeight > 0 && *nCanvasHeight != NCANVASHEIGHT_) {
        NCANVASHEIGHT_ = *nCanvasHeight;
        changed = true;
    }
    if (changed) {
        OGRAPHICS_->setAreaSize(NCANVASWIDTH_, NCANVASHEIGHT_);
        TOGGLESCROLLBARS();
        setThumb(OHSCROLLBAR_, 0);
        setThumb(OVSCROLLBAR_, 100);
        OGRAPHICS_->setScrollOffset(0, 0);
        NLASTHPOS_ = 0;
        NLASTVPOS_ = 0;
        const QSize now = visibleSize();
        // The clip covers the larger of canvas and viewport in each direction: a canvas of 400 by
        // 300 in a viewport of 600 by 200 gives 600 by 300.
        OGRAPHICS_->SETCLIPREGION(0, 0, std::max(NCANVASWIDTH_, now.width()),
                                  std::max(NCANVASHEIGHT_, now.height()), 0);
    }
    // With a new size this makes a new refresh image.
    OGRAPHICS_->INTERNSETDEVPAR();
    // PAINT draws into the refresh image; the whole view, scrolled or not,
    // is then copied from it, and what the canvas does not cover is erased.
    if (!window()->isMinimized() && isVisible())
        PAINT();
    // Outside EXPOSE the whole view is scheduled for a copy; inside EXPOSE the copy follows
    // anyway.
    if (!inExpose_)
        viewport()->update();
}

void GSCROLLWINDOW::SETTIMER(std::int64_t milliseconds)
{
    // The stored interval is the one the timer actually runs at, or 0 when stopped, which also
    // silences the timeout handler.
    NTIMERINTERVAL_ = GraphicWindow::restartTimer(timer_, milliseconds);
}

void GSCROLLWINDOW::DESTROY()
{
    // A second call finds no context and only clears the bars and the timer again.
    if (OGRAPHICS_) {
        OGRAPHICS_->DESTROY();
        OGRAPHICS_.reset();
    }
    // With the bars forgotten, their valueChanged handlers ignore later moves.
    OHSCROLLBAR_ = nullptr;
    OVSCROLLBAR_ = nullptr;
    SETTIMER(0);
}
