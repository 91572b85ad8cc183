// The owner side of a drawing context: what a window, printer, memory bitmap
// or metafile offers the drawing core, and the object it draws.
//
// A drawing context (GRAPHICS) is bound to one Device. Every paint operation
// makes a short-lived DrawObject (a shape) and hands it to the device's
// Draw(), which lends the object the device's drawing context for pass 1 and
// calls its DRAW().
//
// Windows: Qt lets a widget paint only inside its paint event. A window
// device therefore lends, outside its paint event, a DC that draws nothing
// and only reports the areas it would have changed; the pixels go into the
// drawing context's refresh image (pass 2), and the window's paint event
// copies the exposed area from there. Inside its paint event the window may
// lend a DC on the event's painter instead.
#pragma once

#include "platform/fw/fw_dc.h"

#include <QCursor>
#include <QSize>

#include <optional>

namespace fw {

// Device types (NDEVICETYP_).
enum : int {
    DEVICE_WINDOW = 0,
    DEVICE_PRINTER = 1,
    DEVICE_MEMORY = 2,
    DEVICE_METAFILE = 3,
};

class Device;

// An object a device draws. Handle() is the DC the device lends it for the
// duration of Draw() (nullptr outside it).
class DrawObject {
public:
    DrawObject() = default;
    virtual ~DrawObject() = default;
    DrawObject(const DrawObject&) = delete;
    DrawObject& operator=(const DrawObject&) = delete;

    virtual void DRAW() = 0;
    DC* Handle() const { return handle_; }

private:
    friend class Device;
    DC* handle_ = nullptr;
};

class Device {
public:
    virtual ~Device() = default;

    // NDEVICETYP_: DEVICE_WINDOW .. DEVICE_METAFILE; other values draw nothing.
    virtual int deviceType() const = 0;
    // CanvasArea:Size: the drawable canvas in device pixels.
    virtual QSize canvasSize() const = 0;
    // Height of a tool bar that belongs to this window and lies inside its
    // canvas (0 when there is none).
    virtual int ownToolBarHeight() const { return 0; }
    // Shell windows and scroll windows never give up canvas to a tool bar.
    virtual bool isShellOrScrollWindow() const { return false; }
    // Background (assign): the colour the window erases its canvas with.
    virtual void setBackground(COLORREF colour) { (void)colour; }
    // PBITMAPDC_ of a memory-bitmap device, PMETAFILEDC_ of a metafile device.
    virtual DC* bitmapDC() { return nullptr; }
    virtual DC* metafileDC() { return nullptr; }

    // Draw: lends the object the DC of drawDC() and calls its DRAW().
    virtual void Draw(DrawObject& object);

    // POINTER: the mouse pointer shown over the canvas. Devices without a
    // pointer (printers, bitmaps, metafiles) have none and ignore a new one.
    virtual std::optional<QCursor> pointer() const { return std::nullopt; }
    virtual void setPointer(const QCursor& pointer) { (void)pointer; }

protected:
    // The DC a window or printer lends a drawn object during Draw().
    virtual DC* drawDC() { return nullptr; }
    static void lend(DrawObject& object, DC* dc) { object.handle_ = dc; }
};

// The busy pointer over the device's canvas for the guard's lifetime. The
// guard remembers the pointer it found and puts that one back when it ends,
// on every path: a guard inside another's busy time leaves the busy pointer
// shown.
class BusyPointer {
public:
    explicit BusyPointer(Device* device) : device_(device)
    {
        if (device_)
            found_ = device_->pointer();
        if (found_)
            device_->setPointer(QCursor(Qt::WaitCursor));
    }
    ~BusyPointer()
    {
        if (found_)
            device_->setPointer(*found_);
    }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    Device* device_;
    std::optional<QCursor> found_;
};

} // namespace fw
