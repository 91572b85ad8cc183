#pragma once

#include "platform/fw/fw_dc.h"
#include "platform/fw/fw_device.h"

#include <QCursor>
#include <QImage>
#include <QRect>
#include <QSize>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// FakeDevice: a device for tests, a canvas of a given size of any
// device type. A window-type fake lends a fw::DC that draws nothing and records
// the reported areas (like a real window outside its paint event); printer,
// memory and metafile types draw into an image of the canvas size.
class FakeDevice : public fw::Device {
public:
    FakeDevice(int type, QSize canvas, int dpi = 96);

    int deviceType() const override { return type_; }
    QSize canvasSize() const override { return canvas_; }
    int ownToolBarHeight() const override { return toolBar_; }
    bool isShellOrScrollWindow() const override { return shellOrScroll_; }
    void setBackground(fw::COLORREF colour) override;
    fw::DC* bitmapDC() override { return type_ == fw::DEVICE_MEMORY ? surface_.get() : nullptr; }
    fw::DC* metafileDC() override
    {
        return type_ == fw::DEVICE_METAFILE ? surface_.get() : nullptr;
    }
    void Draw(fw::DrawObject& object) override;

    // Test controls. A new canvas size also gives a new, white surface.
    void setCanvasSize(QSize canvas);
    void setToolBarHeight(int h) { toolBar_ = h; }
    void setShellOrScroll(bool on) { shellOrScroll_ = on; }

    // What happened.
    fw::COLORREF background() const { return background_; }
    int backgroundSets() const { return backgroundSets_; }
    int drawCalls() const { return drawCalls_; }
    // The union of the areas a window-type device was told to repaint.
    QRect dirty() const { return dirty_; }
    void clearDirty() { dirty_ = {}; }
    // The printer, memory or metafile surface (unused for windows).
    fw::DC& surface() { return *surface_; }
    const QImage& image() const { return *surface_->image(); }

protected:
    fw::DC* drawDC() override;

private:
    int type_;
    QSize canvas_;
    int toolBar_ = 0;
    bool shellOrScroll_ = false;
    fw::COLORREF background_ = 0xFFFFFF;
    int backgroundSets_ = 0;
    int drawCalls_ = 0;
    int dpi_;
    QRect dirty_;
    std::unique_ptr<fw::DC> window_;
    std::unique_ptr<fw::DC> surface_;
};

// A memory device with a pointer that notes the pointers set around the
// drawing: "busy" for the wait pointer, "normal" for any other, "draw" for
// each object the device draws.
struct PointerDevice : FakeDevice {
    PointerDevice() : FakeDevice(fw::DEVICE_MEMORY, QSize(50, 50)) {}
    std::optional<QCursor> pointer() const override { return current; }
    void setPointer(const QCursor& pointer) override
    {
        calls.push_back(pointer.shape() == Qt::WaitCursor ? "busy" : "normal");
        current = pointer;
    }
    void Draw(fw::DrawObject& object) override
    {
        calls.push_back("draw");
        FakeDevice::Draw(object);
    }
    std::vector<std::string> calls;
    QCursor current{Qt::ArrowCursor};
};
