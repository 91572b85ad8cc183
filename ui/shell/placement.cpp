#include "ui/shell/placement.h"

#include "ui/shell/shellprofile.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

QRect availableScreen()
{
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        return primary->availableGeometry();
    return QRect(0, 0, 1920, 1080);
}

QRect placementFromText(const std::string& text, QSize defaultSize, const QRect& screen)
{
    int x = 50, y = 50, width = defaultSize.width(), height = defaultSize.height();
    if (!text.empty()) {
        x = profileNumber(text, 0, 5);
        y = profileNumber(text, 5, 5);
        width = profileNumber(text, 10, 5);
        height = profileNumber(text, 15, 5);
    }
    width = std::clamp(width, 100, std::max(100, screen.width()));
    height = std::clamp(height, 100, std::max(100, screen.height()));
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - width));
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - height));
    return QRect(x, y, width, height);
}

std::string placementText(QPoint origin, QSize size)
{
    return profileDigits(origin.x(), 5) + profileDigits(origin.y(), 5) +
           profileDigits(size.width(), 5) + profileDigits(size.height(), 5);
}
