// The protocol every graphic window follows: a drawing context behind a
// canvas widget, a paint hook that runs only when the canvas must be
// rebuilt, exposures served from the refresh image, one rebuild after a
// resize has settled, and a one-timer facility.
//
// Painting. The window's content is drawn by PAINT, which a subclass
// overrides and which draws everything through OGRAPHICS_. Every drawing
// operation of the context lands in its refresh image and marks the area for
// repainting; Qt's paint event then copies the exposed area from the refresh
// image onto the canvas. PAINT runs only from PAINTNEW:
//   - on the first exposure,
//   - on an exposure after the canvas size changed since the last rebuild,
//   - when the application calls PAINTNEW (after a change of colours, fonts
//     or texts).
// Every other exposure copies from the refresh image without calling PAINT.
// A canvas of 10 pixels or less in either direction is not rebuilt: the
// window keeps the picture it had.
//
// Children. Qt paints the canvas first and every child widget over it, so
// controls without a background of their own (texts, check boxes, the drawn
// controls) show the canvas behind them after every rebuild and exposure;
// no message to the children is needed.
//
// Resizing. Qt reports no end of a border drag. A resize of a shown window
// starts a short single-shot timer (restarted by every further resize);
// while it runs the window only copies its old picture, and its timeout
// stands for the end of the drag: one repaint, which rebuilds because the
// size changed. setResizeSettleMs(0) makes the timeout come with the next
// turn of the event loop (tests).
//
// Timer. SETTIMER(ms) with ms above 0 starts (or restarts) the window's
// timer; TIMEREVENT(ms) then runs about every ms milliseconds. 0 or a
// negative value stops it (it never becomes a huge unsigned interval);
// intervals beyond the largest a Qt timer takes (about 24.8 days) are cut
// to it.
#pragma once

#include "platform/fw/fw_device.h"
#include "graphics/context/graphics.h"

#include <QCursor>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QPaintEvent;

class GraphicWindow : public fw::Device {
public:
    GraphicWindow(const GraphicWindow&) = delete;
    GraphicWindow& operator=(const GraphicWindow&) = delete;
    ~GraphicWindow() override;

    // The drawing hook: draws the whole canvas through OGRAPHICS_; runs with
    // the clip set to the whole area. Empty here.
    virtual void PAINT() {}
    // The timer hook; receives the interval given to SETTIMER. Empty here.
    virtual void TIMEREVENT(std::uint32_t interval) { (void)interval; }

    // Rebuilds the whole canvas: device parameters, clip, PAINT (unless the
    // window is minimised or hidden), then shows the new picture.
    void PAINTNEW();
    // Starts (ms > 0) or stops (ms <= 0) the window timer.
    void SETTIMER(std::int64_t milliseconds);
    // Releases the drawing context and stops the timer. Safe to call twice;
    // the destructor calls it.
    void DESTROY();

    // The canvas widget the context draws on.
    QWidget* canvasWidget() const { return canvas_; }
    // The pointer over the canvas (none before the canvas exists).
    std::optional<QCursor> pointer() const override;
    void setPointer(const QCursor& pointer) override;
    // Whether a border drag is in progress (see Resizing above).
    bool isSizing() const { return LSIZING_; }
    std::uint32_t timerInterval() const { return NTIMERINTERVAL_; }

    // Delay after the last resize that stands for the end of a border drag;
    // program-wide, 150 ms by default.
    static void setResizeSettleMs(int ms);
    static int resizeSettleMs();

    // Starts (or restarts) `timer` at the interval and returns the interval
    // it runs at (at most INT_MAX); zero or less stops it and returns 0. A
    // null timer is left alone. Shared with the scroll window.
    static std::uint32_t restartTimer(QTimer* timer, std::int64_t milliseconds);

    // fw::Device
    int deviceType() const override { return NDEVICETYP_; }
    QSize canvasSize() const override;
    void setBackground(fw::COLORREF colour) override;

    // The drawing context; nullptr after DESTROY.
    std::unique_ptr<GRAPHICS> OGRAPHICS_;
    int NDEVICETYP_ = DEVICE_WINDOW;

protected:
    GraphicWindow() = default;

    // Binds the protocol to its canvas and makes the drawing context; called
    // once by the window's constructor when the canvas widget exists.
    void attachCanvas(QWidget* canvas);

    // Qt's events of the canvas, forwarded by the widget classes.
    // EXPOSE: rebuild when needed, else copy the exposed area.
    void EXPOSE(QPaintEvent* event);
    void canvasResized();
    // The end of a move of the window: repaints once, after the same delay
    // (form windows only; moving other windows repaints nothing).
    void canvasMoved();
    // Restore, maximise and activation: repaint the whole canvas.
    void canvasNeedsRepaint();

    // Ends the protocol: releases the context and deletes the timers. The
    // timers are children of the canvas widget, and deleting a child sends
    // the widget an event: a window class that is its own canvas and
    // overrides the widget's event() calls this in its destructor, while
    // every part of the object still lives, so that no override runs on a
    // part already destroyed. The destructor calls it too; safe twice.
    void detachCanvas();

    // The colour uncovered canvas pixels get (the window's background).
    fw::COLORREF backgroundColour() const { return background_; }

    fw::DC* drawDC() override;

private:
    void settle();

    QPointer<QWidget> canvas_;
    int NLASTWIDTH_ = -1;
    int NLASTHEIGHT_ = -1;
    std::uint32_t NTIMERINTERVAL_ = 0;
    bool LSIZING_ = false;
    bool moved_ = false;
    bool inExpose_ = false;
    fw::COLORREF background_ = 0x00FFFFFF;
    QTimer* timer_ = nullptr;
    QTimer* settleTimer_ = nullptr;
    std::unique_ptr<fw::DC> windowDC_;
};

// A plain canvas widget that forwards its paint and resize events to a
// graphic window (the central widget of a top-level window).
class GraphicCanvasWidget : public QWidget {
public:
    GraphicCanvasWidget(QWidget* parent, std::function<void(QPaintEvent*)> onPaint,
                        std::function<void()> onResize);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<void(QPaintEvent*)> onPaint_;
    std::function<void()> onResize_;
};
