#include "appkit/eventpump.h"

#include "lib/eventloop.h"

#include <QCoreApplication>

void installQtEventPump(std::chrono::milliseconds minInterval)
{
    using Clock = std::chrono::steady_clock;
    setEventPumpHook([minInterval, last = Clock::time_point{}]() mutable {
        const Clock::time_point now = Clock::now();
        if (minInterval.count() > 0 && last != Clock::time_point{} && now - last < minInterval)
            return;
        last = now;
        QCoreApplication::processEvents();
    });
}
