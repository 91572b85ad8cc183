// The event pump of long computations, and how often it lets the pending
// window events run. Every pump of the program decides by the rules here:
//
// - VOEVENTLOOP(), the pump the geodesy layer is given, counts its calls:
//   every 26th call (the 26th after program start, then the 52nd, ...)
//   runs the installed hook, the other 25 only count. The counter is
//   program-wide and is not reset between computations.
// - The pending events run at most once per kEventPumpInterval: the
//   application's hook (appkit/eventpump.h), the main data window's pump
//   (the engine's loops call it once per item) and the grid run's node
//   loop each ask a PumpThrottle of that interval whether a pump is due;
//   the grid run's wait for a chunk computed by another thread pumps after
//   five intervals.
//
// Window events, among them a click that asks a run to stop, are handled
// nested inside the computation.
//
// Two calls let the pending events run, and each caller uses the one that
// fits it:
// - runPendingEvents() below runs the installed hook, which the application
//   throttles (at most once per kEventPumpInterval): VOEVENTLOOP's 26th call
//   and the fractal drawing's per-pixel pump (graphics/charts/fractal.cpp),
//   loops that call it far more often than the windows need.
// - UiServices::runPendingEventsUnthrottled() (ui/uiservices.h) runs Qt's
//   pending events at once, with no throttle: the windows that must be drawn
//   or react before they go on (the greeting's wait, the wait box and the
//   message box as they show or close, a window raised before it is printed
//   or saved as a picture, the start-up's failure), and the main data
//   window's pump (ui/calcwindow/formhost.cpp), which asks its own
//   PumpThrottle first.
//
// This file includes no GUI code: the application installs the hook (it
// runs the GUI's pending events), tests install a fake. Without a hook the
// 26th call does nothing but reset the counter. GUI thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

// The shortest time between two runs of the pending events during a
// computation. A cancel pressed at any moment is taken about this promptly.
inline constexpr std::chrono::milliseconds kEventPumpInterval{10};

// Counts one call; on the 26th runs the hook and starts counting anew.
void VOEVENTLOOP();

// Installs the hook that runs the pending events; an empty function removes
// it. Returns the hook installed before.
std::function<void()> setEventPumpHook(std::function<void()> hook);

// Runs the hook once now, if one is installed, without touching the
// counter ("let the pending events run once").
void runPendingEvents();

// The program is quitting: set by the application's event pump when a quit
// request was accepted while the pending events ran. A computation that
// yields to the events (a fractal drawing) ends at once when it sees it,
// so that the quit does not wait for the computation. Tests set it back.
bool programQuitting();
void setProgramQuitting(bool on);

// The counter: 0 at program start, 0..25. For tests and diagnostics.
int eventPumpCounter();
// Sets the counter back to 0. Tests only.
void resetEventPumpCounter();

// PumpThrottle: lets a loop of many short steps serve the event pump by
// time rather than after every step.
//
// due() is called once per step and says whether the pump is to run now:
// at the first step, then at the first clock read at which at least the
// interval has passed since the last pump. The clock is read only every
// stride steps: the stride doubles (up to kMaxStride) while the steps
// between two reads took less than a sixteenth of the interval, and falls
// back to 1 as soon as they took more than a quarter of it. Steps of a few
// nanoseconds thus cost one clock read per kMaxStride steps, and slow steps
// are still served about once per interval: the pump runs at most
// interval + interval / 8 after the previous one while the steps keep their
// pace, and at most interval + kMaxStride steps later when they suddenly
// slow down.
//
// A pump called from loops of changing pace (the data window's, the
// application's hook) gives kEveryStep as the largest stride: it reads the
// clock at every step, so a loop of slow steps after a fast one is not kept waiting
// for the stride to fall. An interval of zero (or less) pumps after every
// step and never reads the clock.
class PumpThrottle {
public:
    using Clock = std::chrono::steady_clock;
    // A clock to read instead of Clock::now() (tests); empty: Clock::now().
    using ClockFunction = std::function<Clock::time_point()>;
    static constexpr int32_t kMaxStride = 32;
    // The largest stride of a pump called from loops of changing pace.
    static constexpr int32_t kEveryStep = 1;

    explicit PumpThrottle(Clock::duration interval = kEventPumpInterval, ClockFunction clock = {},
                          int32_t maxStride = kMaxStride)
        : interval_(interval), clock_(std::move(clock)), maxStride_(maxStride)
    {}

    bool due()
    {
        if (interval_ <= Clock::duration::zero())
            return true;
        if (--countdown_ > 0)
            return false;
        return check();
    }

private:
    bool check();

    Clock::duration interval_;
    ClockFunction clock_;
    int32_t maxStride_;
    bool started_ = false;
    int32_t stride_ = 1;
    int32_t countdown_ = 1;
    Clock::time_point lastRead_{};
    Clock::time_point lastPump_{};
};
