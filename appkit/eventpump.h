// The GUI side of the event pump VOEVENTLOOP (eventloop.h): installs the
// hook that lets Qt's pending events run.
#pragma once

#include <chrono>

// Installs the hook: a pump runs QCoreApplication::processEvents() when a
// PumpThrottle of minInterval says it is due (eventloop.h; zero: every
// pump). The program passes kEventPumpInterval.
//
// It also watches the application's quit requests: a quit the application
// accepts (QCoreApplication::quit(), the last window closed) sets
// programQuitting(), so a computation that pumps events ends at once
// instead of running to its end before the program can quit.
void installQtEventPump(std::chrono::milliseconds minInterval = std::chrono::milliseconds(0));
