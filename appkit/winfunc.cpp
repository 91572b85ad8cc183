#include "appkit/winfunc.h"

#include "platform/fw/fw_windows.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {

// Minimum width and height that placement leaves a window.
constexpr int kMinWindowSize = 100;

QRect primaryGeometry()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

int captionHeight()
{
    return QApplication::style() ? QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight)
                                 : 0;
}

// Sets the origin; (x, y) relative to the owner's canvas for an owned window,
// to the parent for a child, to the desktop for a window without owner.
void setOrigin(QWidget* window, int x, int y)
{
    QPoint origin(x, y);
    if (window->isWindow() && window->parentWidget())
        origin = window->parentWidget()->mapToGlobal(origin);
    window->move(origin);
}

} // namespace

int GETFIRSTMONITORWIDTH()
{
    return primaryGeometry().width();
}

int GETFIRSTMONITORHEIGHT()
{
    return primaryGeometry().height();
}

int GETMONITORWIDTH()
{
    if (QGuiApplication::screens().size() > 1)
        return QGuiApplication::primaryScreen()->virtualSize().width();
    return GETFIRSTMONITORWIDTH();
}

int GETMONITORHEIGHT()
{
    if (QGuiApplication::screens().size() > 1)
        return QGuiApplication::primaryScreen()->virtualSize().height();
    return GETFIRSTMONITORHEIGHT();
}

void FENAUFFENZENTRIEREN(QWidget* window)
{
    if (!window)
        return;
    const QSize size = fw::outerSize(window);
    const int halfWidth = size.width() / 2;
    const int halfHeight = size.height() / 2;
    const QWidget* owner = window->parentWidget();
    if (!owner) {
        const QRect screen = primaryGeometry();
        const int centreX = screen.width() / 2;
        const int centreY = (screen.height() - captionHeight()) / 2;
        window->move(screen.topLeft() + QPoint(centreX - halfWidth, centreY - halfHeight));
        return;
    }
    const QSize ownerSize = fw::outerSize(owner);
    const int centreX = ownerSize.width() / 2;
    const int centreY = (ownerSize.height() - captionHeight()) / 2;
    setOrigin(window, centreX - halfWidth, centreY - halfHeight);
}

void FENZENTRIEREN(QWidget* window)
{
    if (!window)
        return;
    const QSize size = fw::outerSize(window);
    const QRect screen = primaryGeometry();
    const int x = screen.width() / 2 - (size.width() >> 1);
    const int y = screen.height() / 2 - (size.height() >> 1);
    window->move(screen.topLeft() + QPoint(x, y));
}

QRect desktopArea(const QRect& primary, const std::vector<QRect>& screens)
{
    QRect all = primary;
    for (const QRect& screen : screens)
        all |= screen;
    all.setLeft(std::max(all.left(), primary.left()));
    all.setTop(std::max(all.top(), primary.top()));
    return all;
}

QRect currentDesktopArea(bool available)
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return QRect(0, 0, 1920, 1080);
    const auto area = [available](const QScreen* screen) {
        return available ? screen->availableGeometry() : screen->geometry();
    };
    std::vector<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back(area(screen));
    return desktopArea(area(primary), screens);
}

QRect keepInside(const QRect& window, const QRect& area)
{
    const int w = std::min(std::max(window.width(), kMinWindowSize), area.width());
    const int h = std::min(std::max(window.height(), kMinWindowSize), area.height());
    const int x = std::min(std::max(window.x(), area.left()), area.right() + 1 - w);
    const int y = std::min(std::max(window.y(), area.top()), area.bottom() + 1 - h);
    return QRect(x, y, w, h);
}

void FENAUFFENPOSITIONIEREN(QWidget* window, int x, int y, std::optional<int> width,
                            std::optional<int> height, bool flip)
{
    if (!window)
        return;
    const QSize current = fw::outerSize(window);
    const int w = width.value_or(current.width());
    const int h = height.value_or(current.height());

    const QWidget* owner = window->parentWidget();
    const QRect area = owner ? QRect(0, 0, owner->width(), owner->height()) : currentDesktopArea();
    if (flip)
        y = area.height() - h - y;
    const QRect placed = keepInside(QRect(x, y, w, h), area);

    fw::setOuterSize(window, placed.size());
    if (owner)
        setOrigin(window, placed.x(), placed.y());
    else
        window->move(placed.topLeft());
}
