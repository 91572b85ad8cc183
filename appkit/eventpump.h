// The GUI side of the event pump VOEVENTLOOP (eventloop.h): installs the
// hook that lets Qt's pending events run.
#pragma once

#include <chrono>

// Installs the hook: every pump runs QCoreApplication::processEvents(),
// unless the previous one ran less than minInterval ago (a long loop that
// runs very fast then spends its time on its work; a click still arrives
// within that interval).
void installQtEventPump(std::chrono::milliseconds minInterval = std::chrono::milliseconds(0));
