/*
 * Paints the shell's greeting picture and gives how long it is held. The picture is drawn in two
 * passes with two world origins. The first origin is the canvas centre, for the title and the
 * three message lines. The second lies toward the lower right, for the company line. Every
 * position is a fraction of the canvas size, so the layout scales with the device.
 */
#include "ui/shell/greeting.h"

#include "graphics/context/graphics.h"
#include "settings/globals.h"
#include "ui/maker.h"
#include "ui/shell/shelltexts.h"

#include <cstdint>

int greetingWait(bool greetingOn)
{
    return greetingOn ? 4000 : 500;
}

void paintGreeting(GRAPHICS& g, const std::vector<std::string>& texts)
{
    // Entry 3 of the standard colour table sets the background; when that entry is empty, a fixed
    // green is used instead.
    const auto& background = gaFarbenStd[3];
    g.SETBACKGROUNDCOLOR(background ? QColor(background->red, background->green, background->blue)
                                    : QColor(153, 204, 153));
    g.SETGRADIENTCOLOR(16);
    g.PAINTSPOTCANVAS(10.0, 7);
    const double w = static_cast<std::uint16_t>(g.GETDEVICEWIDTH());
    const double h = static_cast<std::uint16_t>(g.GETDEVICEHEIGHT());
    // Offsets below are fractions of the height from the centre: on a 480-pixel canvas the title
    // sits 144 above centre and the three lines at 48, 0 and -48.
    g.SETWORLDORIGIN(static_cast<int>(w) / 2, static_cast<int>(h) / 2);
    g.SETSTRINGFONT("Arial", 30.0, 90.0, 2, 0, 0.0);
    g.SETSTRINGCOLOR(15);
    g.SETSTRINGSHADOW(6, 16, 7);
    g.PAINTSTRINGSHADOW(0, 0.3 * h, "Lattisculpt", 10);
    g.SETSTRINGFONT("Arial", 15.0, 45.0, 0, 0, 0.0);
    g.SETSTRINGSHADOW(4, 16, 7);
    g.PAINTSTRINGSHADOW(0, 0.1 * h, shellMessage(texts, ShellMessage::GreetingLine1), 10);
    g.PAINTSTRINGSHADOW(0, 0.0 * h, shellMessage(texts, ShellMessage::GreetingLine2), 10);
    g.PAINTSTRINGSHADOW(0, -0.1 * h, shellMessage(texts, ShellMessage::GreetingLine3), 10);
    // The origin moves to 95% across and 10% of the height, e.g. (608, 48) on 640 x 480, and the
    // company line is drawn at that point.
    g.SETWORLDORIGIN(0.95 * w, 0.1 * h);
    g.SETSTRINGCOLOR(15);
    g.SETSTRINGSHADOW(3, 16, 7);
    g.SETSTRINGFONT("Arial", 10.0, 30.0, 0, 0, 0.0);
    g.PAINTSTRINGSHADOW(0, 0, maker::kCompanyLine, 6);
}
