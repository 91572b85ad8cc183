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
// An interval of zero (or less) pumps after every step and never reads the
// clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

class PumpThrottle {
public:
    using Clock = std::chrono::steady_clock;
    // A clock to read instead of Clock::now() (tests); empty: Clock::now().
    using ClockFunction = std::function<Clock::time_point()>;
    static constexpr int32_t kMaxStride = 32;

    explicit PumpThrottle(Clock::duration interval, ClockFunction clock = {})
        : interval_(interval), clock_(std::move(clock))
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
    bool check()
    {
        const Clock::time_point now = clock_ ? clock_() : Clock::now();
        if (started_) {
            const Clock::duration sinceRead = now - lastRead_;
            if (sinceRead > interval_ / 4)
                stride_ = 1;
            else if (sinceRead < interval_ / 16 && stride_ < kMaxStride)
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

    Clock::duration interval_;
    ClockFunction clock_;
    bool started_ = false;
    int32_t stride_ = 1;
    int32_t countdown_ = 1;
    Clock::time_point lastRead_{};
    Clock::time_point lastPump_{};
};
