// OwnerDevice: what the devices that own their drawing context (the memory
// bitmap, the metafile, the printer) share: the context over the device and
// the paint hook that PAINT runs.
//
// Life cycle: the device builds its surface, then opens the context over
// itself (openContext); PAINTNEW asks the context to prepare a repaint
// (re-reads the device, clips to the canvas, refuses a canvas of 10 pixels
// or less) and then calls PAINT; DESTROY closes the context (closeContext)
// in the order the device needs: the memory bitmap and the printer before
// they let go of their surface, the metafile after its recording is
// written. closeContext is safe twice.
#pragma once

#include "graphics/context/graphics.h"
#include "platform/fw/fw_device.h"

#include <functional>
#include <memory>

class OwnerDevice : public fw::Device {
public:
    using PaintHook = std::function<void(GRAPHICS&)>;

    ~OwnerDevice() override;
    // Devices are not copied (nor are the devices built on this).
    OwnerDevice(const OwnerDevice&) = delete;
    OwnerDevice& operator=(const OwnerDevice&) = delete;

    // The drawing hook: runs the paint hook given to the constructor. A
    // subclass may override it instead.
    virtual void PAINT();

    // The drawing context (nullptr before it is opened and after it is
    // closed).
    GRAPHICS* graphics() const { return context_.get(); }

protected:
    explicit OwnerDevice(PaintHook paint);

    // Opens the context over this device: its drawing area's lower-left
    // corner (x, y) and size in device pixels; paintNow then repaints at
    // once (the constructors' lPaintNew). Called by the device's constructor
    // once its surface is ready.
    void openContext(int x, int y, int width, int height, bool paintNow = false);
    // The context prepares a repaint, then PAINT runs. False, and nothing
    // drawn, without a context or when the context refuses the repaint.
    bool repaint();
    // Closes and drops the context; nothing happens without one.
    void closeContext();

private:
    std::unique_ptr<GRAPHICS> context_;
    PaintHook paint_;
};
