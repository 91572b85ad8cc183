#include "ui/shell/placement.h"

#include "appkit/winfunc.h"
#include "ui/shell/shellprofile.h"

#include <algorithm>

QRect availableDesktop()
{
    return currentDesktopArea(true);
}

QRect keepFramedInside(const QRect& window, QSize frame, const QRect& area)
{
    constexpr int kSmallest = 100; // the least client width and height
    const QSize client(std::max(window.width(), kSmallest), std::max(window.height(), kSmallest));
    const QRect outer = keepInside(QRect(window.topLeft(), client + frame), area);
    return QRect(outer.topLeft(), (outer.size() - frame).expandedTo(QSize(0, 0)));
}

QRect placementFromText(const std::string& text, QSize defaultSize, const QRect& area, QSize frame)
{
    int x = 50, y = 50, width = defaultSize.width(), height = defaultSize.height();
    if (!text.empty()) {
        x = profileNumber(text, 0, 5);
        y = profileNumber(text, 5, 5);
        width = profileNumber(text, 10, 5);
        height = profileNumber(text, 15, 5);
    }
    return keepFramedInside(QRect(x, y, width, height), frame, area);
}

std::string placementText(QPoint origin, QSize size)
{
    return profileDigits(origin.x(), 5) + profileDigits(origin.y(), 5) +
           profileDigits(size.width(), 5) + profileDigits(size.height(), 5);
}
