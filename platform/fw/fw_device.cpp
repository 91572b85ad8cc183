#include "platform/fw/fw_device.h"

namespace fw {

void Device::Draw(DrawObject& object)
{
    lend(object, drawDC());
    object.DRAW();
    lend(object, nullptr);
}

FakeDevice::FakeDevice(int type, QSize canvas, int dpi) : type_(type), dpi_(dpi)
{
    setCanvasSize(canvas);
}

void FakeDevice::setBackground(COLORREF colour)
{
    background_ = colour;
    ++backgroundSets_;
}

void FakeDevice::Draw(DrawObject& object)
{
    ++drawCalls_;
    Device::Draw(object);
}

void FakeDevice::setCanvasSize(QSize canvas)
{
    canvas_ = canvas;
    window_ = std::make_unique<DC>([this](const QRect& r) { dirty_ |= r; }, canvas, dpi_, dpi_);
    surface_ = std::make_unique<DC>(canvas);
    surface_->setDpi(dpi_, dpi_);
}

DC* FakeDevice::drawDC()
{
    switch (type_) {
    case DEVICE_WINDOW: return window_.get();
    case DEVICE_PRINTER: return surface_.get();
    default: return nullptr;
    }
}

} // namespace fw
