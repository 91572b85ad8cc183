// The seam between the GUI utility classes and the passing of time.
//
// The notification popups count down once a second and hold a new text
// back until the previous one has stood its minimum time; meanwhile they
// let pending window events run. Both go through this interface, so tests
// drive the clock and the event pump themselves and never sleep. The
// program uses the Qt implementation, which is also the default.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>

class UiServices {
public:
    virtual ~UiServices() = default;
    // Milliseconds of a monotonic clock (never jumps, also not at midnight).
    virtual std::int64_t nowMs() = 0;
    // Lets the window events that are pending run once, then returns.
    virtual void runPendingEvents() = 0;
    // Runs window events as they come, for at most maxMs milliseconds,
    // without using the processor while nothing happens (a wait that must
    // keep the windows alive).
    virtual void waitForEvents(int maxMs) = 0;
    // Sounds the default beep of the windowing system.
    virtual void beep() = 0;
    // Whether windows run their own one-second timers. Tests answer false
    // and deliver the ticks themselves.
    virtual bool liveTimers() { return true; }
};

// The services in use; never null. setUiServices(nullptr) restores the Qt
// implementation. The object passed in must outlive its use.
UiServices& uiServices();
void setUiServices(UiServices* services);
