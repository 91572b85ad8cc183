/*
 * Keeps the context an owning device opens over itself, together with its paint hook. repaint lets
 * the context prepare first and runs PAINT only when it agrees. closeContext runs DESTROY before
 * dropping the context.
 */
#include "graphics/devices/ownerdevice.h"

OwnerDevice::OwnerDevice(PaintHook paint) : paint_(std::move(paint)) {}

OwnerDevice::~OwnerDevice() = default;

void OwnerDevice::PAINT()
{
    if (paint_ && context_)
        paint_(*context_);
}

void OwnerDevice::openContext(int x, int y, int width, int height, bool paintNow)
{
    // Any earlier context is dropped here, and its destructor runs DESTROY.
    context_ = std::make_unique<GRAPHICS>(this, x, y, width, height);
    if (paintNow)
        repaint();
}

bool OwnerDevice::repaint()
{
    if (!context_ || !context_->prepareRepaint())
        return false;
    PAINT();
    return true;
}

void OwnerDevice::closeContext()
{
    if (context_) {
        context_->DESTROY();
        context_.reset();
    }
}
