/*
 * Builds two canvases for the fake and counts background and draw calls; drawDC hands out the
 * window or printer canvas by type, null otherwise.
 */
#include "testing/fake_device.h"

FakeDevice::FakeDevice(int type, QSize canvas, int dpi) : type_(type), dpi_(dpi)
{
    setCanvasSize(canvas);
}

void FakeDevice::setBackground(fw::COLORREF colour)
{
    background_ = colour;
    ++backgroundSets_;
}

void FakeDevice::Draw(fw::DrawObject& object)
{
    ++drawCalls_;
    fw::Device::Draw(object);
}

void FakeDevice::setCanvasSize(QSize canvas)
{
    canvas_ = canvas;
    // Each reported area widens dirty_ to the bounding rectangle.
    window_ = std::make_unique<fw::DC>([this](const QRect& r) { dirty_ |= r; }, canvas, dpi_, dpi_);
    surface_ = std::make_unique<fw::DC>(canvas);
    surface_->setDpi(dpi_, dpi_);
}

fw::DC* FakeDevice::drawDC()
{
    switch (type_) {
    case fw::DEVICE_WINDOW: return window_.get();
    case fw::DEVICE_PRINTER: return surface_.get();
    default: return nullptr;
    }
}
