/*
 * Builds each built-in picture from the path resourcePath gives for its name; an empty path yields
 * a null icon or image instead of a load.
 */
#include "appkit/resources.h"

#include "platform/fw/fw_controls.h"

using fw::resourcePath;

namespace {

QImage loadImage(const char* name)
{
    const QString path = resourcePath(name);
    return path.isEmpty() ? QImage() : QImage(path);
}

} // namespace

ICOAPP_VO::ICOAPP_VO() : QIcon(resourcePath("ICOAPP_VO")) {}

BMPPISPIRALE::BMPPISPIRALE() : QImage(loadImage("BMPPISPIRALE")) {}

BMPSCULPT::BMPSCULPT() : QImage(loadImage("BMPSCULPT")) {}

BMPHONE::BMPHONE() : QImage(loadImage("BMPHONE")) {}
