#include "lib/eventloop.h"

#include <memory>
#include <utility>

namespace {

// Calls 1 to 25 only count; the call that finds 25 runs the events.
constexpr int kCallsBetweenPumps = 25;

int gnEventPumpCounter = 0;
bool gQuitting = false;
// Held by a shared pointer: a run of the hook keeps it alive although a
// handler replaces it meanwhile, and a hook with state (a throttle) keeps
// that state from one run to the next.
std::shared_ptr<std::function<void()>>& pumpHook()
{
    static std::shared_ptr<std::function<void()>> hook;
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
    auto previous = std::exchange(
        pumpHook(), hook ? std::make_shared<std::function<void()>>(std::move(hook)) : nullptr);
    return previous ? *previous : std::function<void()>();
}

void runPendingEvents()
{
    if (const auto hook = pumpHook())
        (*hook)();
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

bool PumpThrottle::check()
{
    const Clock::time_point now = clock_ ? clock_() : Clock::now();
    if (started_) {
        const Clock::duration sinceRead = now - lastRead_;
        if (sinceRead > interval_ / 4)
            stride_ = 1;
        else if (sinceRead < interval_ / 16 && stride_ < maxStride_)
            stride_ *= 2;
    }
    lastRead_ = now;
    countdown_ = stride_;
    if (started_ && now - lastPump_ < interval_)
        return false;
    started_ = true;
    lastPump_ = now;
    return true;
}
