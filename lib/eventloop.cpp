#include "lib/eventloop.h"

#include <utility>

namespace {

// Calls 1 to 25 only count; the call that finds 25 runs the events.
constexpr int kCallsBetweenPumps = 25;

int gnEventPumpCounter = 0;
bool gQuitting = false;
std::function<void()>& pumpHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

void VOEVENTLOOP()
{
    if (gnEventPumpCounter == kCallsBetweenPumps) {
        // Reset before the events run: a handler may itself start a loop
        // that pumps, and that loop must count from zero.
        gnEventPumpCounter = 0;
        runPendingEvents();
    } else {
        ++gnEventPumpCounter;
    }
}

std::function<void()> setEventPumpHook(std::function<void()> hook)
{
    return std::exchange(pumpHook(), std::move(hook));
}

void runPendingEvents()
{
    // A copy, so a handler that replaces the hook does not destroy the
    // function that is running.
    if (auto hook = pumpHook())
        hook();
}

bool programQuitting()
{
    return gQuitting;
}

void setProgramQuitting(bool on)
{
    gQuitting = on;
}

int eventPumpCounter()
{
    return gnEventPumpCounter;
}

void resetEventPumpCounter()
{
    gnEventPumpCounter = 0;
}
