#include "graphics/windows/graphicwindow.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <climits>

namespace {

int gResizeSettleMs = 150;

} // namespace

void GraphicWindow::setResizeSettleMs(int ms)
{
    gResizeSettleMs = std::max(0, ms);
}

int GraphicWindow::resizeSettleMs()
{
    return gResizeSettleMs;
}

GraphicWindow::~GraphicWindow()
{
    detachCanvas();
}

void GraphicWindow::detachCanvas()
{
    DESTROY();
    // The timers belong to the canvas widget, which may outlive this part of
    // the object by a moment; they must not call back into it.
    delete timer_;
    timer_ = nullptr;
    delete settleTimer_;
    settleTimer_ = nullptr;
}

void GraphicWindow::attachCanvas(QWidget* canvas)
{
    canvas_ = canvas;
    timer_ = new QTimer(canvas);
    QObject::connect(timer_, &QTimer::timeout, canvas, [this] {
        if (NTIMERINTERVAL_ > 0)
            TIMEREVENT(NTIMERINTERVAL_);
    });
    settleTimer_ = new QTimer(canvas);
    settleTimer_->setSingleShot(true);
    QObject::connect(settleTimer_, &QTimer::timeout, canvas, [this] { settle(); });
    NDEVICETYP_ = DEVICE_WINDOW;
    OGRAPHICS_ = std::make_unique<GRAPHICS>(this);
    NLASTWIDTH_ = -1;
    NLASTHEIGHT_ = -1;
    LSIZING_ = false;
}

QSize GraphicWindow::canvasSize() const
{
    return canvas_ ? canvas_->size() : QSize();
}

void GraphicWindow::setBackground(fw::COLORREF colour)
{
    background_ = colour;
}

fw::DC* GraphicWindow::drawDC()
{
    if (!canvas_)
        return nullptr;
    const QSize size = canvasSize();
    if (!windowDC_ || windowDC_->size() != size) {
        // Qt lets a widget paint only in its paint event: the window's DC
        // draws nothing and marks what each drawing touched for a repaint,
        // which copies it from the refresh image.
        windowDC_ = std::make_unique<fw::DC>(
            [this](const QRect& deviceRect) {
                if (!inExpose_ && canvas_)
                    canvas_->update(deviceRect);
            },
            size);
        windowDC_->setYBase(size.height() - 1);
    }
    return windowDC_.get();
}

void GraphicWindow::PAINTNEW()
{
    if (!OGRAPHICS_ || !canvas_)
        return;
    // Checked before the device parameters are re-read, so that a window
    // shrunk to a sliver keeps its last picture instead of an empty one.
    const QSize canvas = canvasSize();
    if (canvas.width() <= GRAPHICS::kMinCanvas ||
        canvas.height() - ownToolBarHeight() <= GRAPHICS::kMinCanvas)
        return;
    if (!OGRAPHICS_->prepareRepaint())
        return;
    if (!canvas_->window()->isMinimized() && canvas_->isVisible())
        PAINT();
    if (!inExpose_)
        canvas_->update();
}

void GraphicWindow::EXPOSE(QPaintEvent* event)
{
    if (!canvas_)
        return;
    bool rebuilt = false;
    if (!LSIZING_ && OGRAPHICS_) {
        const QSize size = canvasSize();
        if (!OGRAPHICS_->state().PREFRESHMEMDC_ || size.width() != NLASTWIDTH_ ||
            size.height() != NLASTHEIGHT_) {
            inExpose_ = true;
            PAINTNEW();
            inExpose_ = false;
            NLASTWIDTH_ = size.width();
            NLASTHEIGHT_ = size.height();
            rebuilt = true;
        }
    }

    // Copy the exposed area from the refresh image; what the image does not
    // cover (while sizing, or before the first rebuild) gets the background.
    QPainter painter(canvas_);
    const QImage* image = OGRAPHICS_ ? OGRAPHICS_->refreshImage() : nullptr;
    const QColor background = fw::toQColor(background_);
    for (const QRect& rect : event->region()) {
        QRegion rest(rect);
        if (image) {
            const QRect part = rect & image->rect();
            if (!part.isEmpty()) {
                painter.drawImage(part.topLeft(), *image, part);
                rest -= part;
            }
        }
        for (const QRect& r : rest)
            painter.fillRect(r, background);
    }
    // A rebuild changed the whole canvas, not only the exposed part.
    if (rebuilt && !event->region().contains(canvas_->rect()))
        canvas_->update();
}

void GraphicWindow::canvasResized()
{
    if (!canvas_ || !settleTimer_)
        return;
    // Only a window that is shown and was painted is being resized by the
    // user; the first showing paints at once.
    if (!canvas_->isVisible() || NLASTWIDTH_ < 0)
        return;
    LSIZING_ = true;
    settleTimer_->start(gResizeSettleMs);
}

void GraphicWindow::canvasMoved()
{
    if (!canvas_ || !settleTimer_ || !canvas_->isVisible() || NLASTWIDTH_ < 0)
        return;
    moved_ = true;
    settleTimer_->start(gResizeSettleMs);
}

void GraphicWindow::settle()
{
    if ((LSIZING_ || moved_) && canvas_)
        canvas_->update();
    LSIZING_ = false;
    moved_ = false;
}

void GraphicWindow::canvasNeedsRepaint()
{
    if (canvas_)
        canvas_->update();
}

std::optional<QCursor> GraphicWindow::pointer() const
{
    if (!canvas_)
        return std::nullopt;
    return canvas_->cursor();
}

void GraphicWindow::setPointer(const QCursor& pointer)
{
    if (canvas_)
        canvas_->setCursor(pointer);
}

std::uint32_t GraphicWindow::restartTimer(QTimer* timer, std::int64_t milliseconds)
{
    // Zero or less stops the timer; a negative value must not turn into a
    // huge unsigned interval.
    if (milliseconds <= 0) {
        if (timer)
            timer->stop();
        return 0;
    }
    const std::int64_t ms = std::min<std::int64_t>(milliseconds, INT_MAX);
    if (timer)
        timer->start(static_cast<int>(ms));
    return static_cast<std::uint32_t>(ms);
}

void GraphicWindow::SETTIMER(std::int64_t milliseconds)
{
    NTIMERINTERVAL_ = restartTimer(timer_, milliseconds);
}

void GraphicWindow::DESTROY()
{
    if (OGRAPHICS_) {
        OGRAPHICS_->DESTROY();
        OGRAPHICS_.reset();
    }
    SETTIMER(0);
}

GraphicCanvasWidget::GraphicCanvasWidget(QWidget* parent, std::function<void(QPaintEvent*)> onPaint,
                                         std::function<void()> onResize)
    : QWidget(parent), onPaint_(std::move(onPaint)), onResize_(std::move(onResize))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GraphicCanvasWidget::paintEvent(QPaintEvent* event)
{
    if (onPaint_)
        onPaint_(event);
}

void GraphicCanvasWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (onResize_)
        onResize_();
}
