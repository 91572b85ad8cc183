#include "graphics/gmath.h"

#include <QGuiApplication>
#include <QScreen>

#include <numbers>

double GATAN2(double y, double x)
{
    if (x > 0.0)
        return std::atan(y / x);
    if (x < 0.0) {
        if (y > 0.0)
            return std::atan(y / x) + std::numbers::pi;
        return std::atan(y / x) - std::numbers::pi;
    }
    if (y > 0.0)
        return std::numbers::pi / 2.0;
    if (y < 0.0)
        return -std::numbers::pi / 2.0;
    return 0.0;
}

double GASIN(double x)
{
    if (std::isnan(x))
        return x;
    if (x >= 1.0)
        return std::numbers::pi / 2.0;
    if (x <= -1.0)
        return -std::numbers::pi / 2.0;
    return std::atan(x / std::sqrt(1.0 - x * x));
}

namespace {

QRect desktopRect()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    const auto screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return {};
    if (screens.size() > 1)
        return screens.front()->virtualGeometry();
    return screens.front()->geometry();
}

} // namespace

int GETMONITORWIDTH()
{
    return desktopRect().width();
}
int GETMONITORHEIGHT()
{
    return desktopRect().height();
}
