// GSCROLLWINDOW: a child window whose canvas may be larger than the window.
//
// The drawing context covers a canvas of its own size (NCANVASWIDTH_ x
// NCANVASHEIGHT_), held whole in the context's refresh image. The window
// shows one part of it; in each direction in which the canvas is larger
// than the visible area (the viewport) a scroll bar with positions 0 to 100
// is shown, and moving it chooses the part shown. PAINT draws the whole
// canvas in canvas coordinates, as on any graphic window.
//
// Offsets: the context's scroll offsets (NSCROLLOFFSX_, NSCROLLOFFSY_) are
// the canvas coordinates of the visible area's lower left corner. The
// horizontal position p gives x offset whole((canvas width - visible width)
// * p / 100); the vertical bar counts from the top, so position q gives
// y offset whole((canvas height - visible height) * (100 - q) / 100): the
// thumb at the top shows the top of the canvas. A new bar starts at the
// lower left (horizontal 0, vertical 100).
//
// Painting follows the graphic window protocol: the first exposure
// rebuilds the canvas through PAINTNEW, every later exposure and every
// scroll copies from the refresh image (scrolling moves the shown pixels
// and copies only the uncovered strip); nothing is copied while the window
// is being resized, and a settled resize repaints once. PAINTNEW with a new
// size changes the canvas and shows its lower left part again.
//
// Drawing while the view is scrolled lands at its scrolled place at once.
#pragma once

#include "graphics/context/graphics.h"
#include "platform/fw/fw_device.h"

#include <QAbstractScrollArea>

#include <cstdint>
#include <memory>
#include <optional>

class QScrollBar;
class QTimer;

class GSCROLLWINDOW : public QAbstractScrollArea, public fw::Device {
public:
    // The canvas sizes in pixels; each defaults to the visible size.
    explicit GSCROLLWINDOW(QWidget* owner = nullptr, std::optional<int> nCanvasWidth = {},
                           std::optional<int> nCanvasHeight = {});
    ~GSCROLLWINDOW() override;

    // The drawing hook: draws the whole canvas. Empty here.
    virtual void PAINT() {}
    // The timer hook (see SETTIMER). Empty here.
    virtual void TIMEREVENT(std::uint32_t interval) { (void)interval; }

    // Rebuilds the whole canvas; a size above 0 that differs from the
    // canvas's changes it first (and resets bars and offsets).
    void PAINTNEW(std::optional<int> nCanvasWidth = {}, std::optional<int> nCanvasHeight = {});
    // Shows or removes each scroll bar by canvas and visible size.
    void TOGGLESCROLLBARS();
    // The bars' positions (0 .. 100; vertical counted from the top).
    void HORIZONTALSCROLL(int position);
    void VERTICALSCROLL(int position);
    // Starts (ms > 0) or stops the window timer.
    void SETTIMER(std::int64_t milliseconds);
    // Releases the context and stops the timer; safe twice.
    void DESTROY();

    // The visible area (the viewport) in pixels.
    QSize visibleSize() const;
    QScrollBar* OHSCROLLBAR_ = nullptr;
    QScrollBar* OVSCROLLBAR_ = nullptr;
    std::unique_ptr<GRAPHICS> OGRAPHICS_;
    int NDEVICETYP_ = fw::DEVICE_WINDOW;
    int canvasWidth() const { return NCANVASWIDTH_; }
    int canvasHeight() const { return NCANVASHEIGHT_; }
    bool isSizing() const { return LSIZING_; }

    // fw::Device
    int deviceType() const override { return NDEVICETYP_; }
    QSize canvasSize() const override { return visibleSize(); }
    bool isShellOrScrollWindow() const override { return true; }
    void setBackground(fw::COLORREF colour) override { background_ = colour; }

protected:
    fw::DC* drawDC() override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void EXPOSE(QPaintEvent* event);
    void settle();
    void setThumb(QScrollBar* bar, int position);
    // The viewport row that shows canvas row 0 (top) is -rowShift().
    int rowShift() const;

    int NCANVASWIDTH_ = 0;
    int NCANVASHEIGHT_ = 0;
    int NLASTHPOS_ = 0;
    int NLASTVPOS_ = 0;
    std::uint32_t NTIMERINTERVAL_ = 0;
    bool LSIZING_ = false;
    bool LPAINTED_ = false;
    bool inExpose_ = false;
    fw::COLORREF background_ = 0x00FFFFFF;
    QTimer* timer_ = nullptr;
    QTimer* settleTimer_ = nullptr;
    std::unique_ptr<fw::DC> windowDC_;
};
