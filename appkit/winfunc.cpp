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

void FENAUFFENPOSITIONIEREN(QWidget* window, int x, int y, std::optional<int> width,
                            std::optional<int> height, bool flip)
{
    if (!window)
        return;
    const QSize current = fw::outerSize(window);
    int w = width.value_or(current.width());
    int h = height.value_or(current.height());

    int maxWidth = 0;
    int maxHeight = 0;
    if (const QWidget* owner = window->parentWidget()) {
        maxWidth = owner->width();
        maxHeight = owner->height();
    } else {
        maxWidth = GETMONITORWIDTH();
        maxHeight = GETMONITORHEIGHT();
    }

    if (flip)
        y = maxHeight - h - y;
    w = std::min(std::max(w, kMinWindowSize), maxWidth);
    h = std::min(std::max(h, kMinWindowSize), maxHeight);
    x = std::min(std::max(x, 0), maxWidth - w);
    y = std::min(std::max(y, 0), maxHeight - h);

    fw::setOuterSize(window, QSize(w, h));
    if (window->parentWidget())
        setOrigin(window, x, y);
    else
        window->move(x, y);
}
