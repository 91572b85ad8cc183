/*
 * Implements Device::Draw, which lends the object drawDC() only while its DRAW() runs.
 */
#include "platform/fw/fw_device.h"

namespace fw {

void Device::Draw(DrawObject& object)
{
    lend(object, drawDC());
    object.DRAW();
    // Resetting the handle leaves Handle() nullptr once Draw() returns.
    lend(object, nullptr);
}

} // namespace fw
