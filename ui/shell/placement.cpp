/*
 * Converts the stored placement text to a window rectangle kept on the screens, and back. Both
 * directions use four fixed five-character fields, read and written by the profile helpers.
 */
#include "ui/shell/placement.h"

#include "appkit/winfunc.h"
#include "ui/shell/shellprofile.h"

std::vector<QRect> availableScreens()
{
    return currentScreens(true);
}

QRect placementFromText(const std::string& text, QSize defaultSize,
                        const std::vector<QRect>& screens, QSize frame)
{
    int x = 50, y = 50, width = defaultSize.width(), height = defaultSize.height();
    if (!text.empty()) {
        // Fields start at offsets 0, 5, 10 and 15: "00100000200080000600" gives x 100, y 20, width
        // 800, height 600.
        x = profileNumber(text, 0, 5);
        y = profileNumber(text, 5, 5);
        width = profileNumber(text, 10, 5);
        height = profileNumber(text, 15, 5);
    }
    return keepFramedOnScreen(QRect(x, y, width, height), frame, screens);
}

std::string placementText(QPoint origin, QSize size)
{
    return profileDigits(origin.x(), 5) + profileDigits(origin.y(), 5) +
           profileDigits(size.width(), 5) + profileDigits(size.height(), 5);
}
