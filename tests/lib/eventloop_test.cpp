#include "lib/eventloop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

class EventPumpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetEventPumpCounter();
        previous_ = setEventPumpHook([this] { pumpedAt_.push_back(calls_); });
    }
    void TearDown() override { setEventPumpHook(previous_); }

    void call(int times)
    {
        for (int i = 0; i < times; ++i) {
            ++calls_;
            VOEVENTLOOP();
        }
    }

    int calls_ = 0;
    std::vector<int> pumpedAt_;
    std::function<void()> previous_;
};

TEST_F(EventPumpTest, RunsPendingEventsOnEveryTwentySixthCallOnly)
{
    call(25);
    EXPECT_TRUE(pumpedAt_.empty());
    call(1);
    EXPECT_EQ(pumpedAt_, std::vector<int>({26}));
    call(26 * 3);
    EXPECT_EQ(pumpedAt_, std::vector<int>({26, 52, 78, 104}));
}

TEST_F(EventPumpTest, CounterRunsOnAcrossComputations)
{
    call(20); // one loop ends early ...
    call(6);  // ... and the next one pumps after its sixth call
    EXPECT_EQ(pumpedAt_, std::vector<int>({26}));
    EXPECT_EQ(eventPumpCounter(), 0);
}

TEST_F(EventPumpTest, NestedLoopInsideAHandlerCountsFromZero)
{
    // A handler that runs a loop of its own (as a button click during a run
    // may do) must not pump again at once.
    int nestedPumps = 0;
    setEventPumpHook([&] {
        setEventPumpHook([&] { ++nestedPumps; });
        for (int i = 0; i < 25; ++i)
            VOEVENTLOOP();
    });
    call(26);
    EXPECT_EQ(nestedPumps, 0);
    call(1);
    EXPECT_EQ(nestedPumps, 1);
}

TEST(EventPump, WithoutHookOnlyCounts)
{
    const auto previous = setEventPumpHook({});
    resetEventPumpCounter();
    for (int i = 0; i < 30; ++i)
        VOEVENTLOOP();
    EXPECT_EQ(eventPumpCounter(), 4);
    setEventPumpHook(previous);
}

// The hook installed is the one that runs, not a copy of it: a hook with
// state (the application's throttle) keeps it from one run to the next.
TEST(EventPump, HookKeepsItsStateFromRunToRun)
{
    std::vector<int> runs;
    const auto previous = setEventPumpHook([&runs, n = 0]() mutable { runs.push_back(++n); });
    runPendingEvents();
    runPendingEvents();
    resetEventPumpCounter();
    for (int i = 0; i < 26; ++i)
        VOEVENTLOOP();
    EXPECT_EQ(runs, (std::vector<int>{1, 2, 3}));
    setEventPumpHook(previous);
}

// The throttle on a simulated clock, with the program's pump interval: nodes of
// every pace get the pump at their first node and then again within 0.2 s
// (a cancel pressed at any moment is taken that soon), also when fast nodes
// suddenly turn slow; steady nodes faster than the interval are served at
// least every second interval, and fast nodes read the clock only now and
// then; a throttle that reads the clock at every step serves a slow step
// after fast ones at once. An interval of zero pumps after every node
// without any clock.
TEST(PumpThrottle, ServesNodesOfEveryPaceWithinTheCancelTime)
{
    using namespace std::chrono;
    using Clock = PumpThrottle::Clock;
    const nanoseconds interval = kEventPumpInterval;
    struct Pace {
        const char* name;
        nanoseconds first;
        long firstNodes;
        nanoseconds then; // pace of the nodes that follow
        long thenNodes;
        nanoseconds longestGap;
        int32_t maxStride = PumpThrottle::kMaxStride;
    };
    const Pace paces[] = {
        {"fast nodes", 20ns, 5'000'000, 20ns, 0, 2 * interval},
        {"forced values", 4us, 100'000, 4us, 0, 2 * interval},
        {"a third of the interval", 3ms, 200, 3ms, 0, 2 * interval},
        {"slower than the interval", 40ms, 20, 40ms, 0, 2 * 40ms},
        {"fast, then suddenly slow", 20ns, 1'000'000, 5ms, 100, 200ms},
        {"slow, then fast", 4ms, 100, 20ns, 1'000'000, 2 * interval},
        // A pump of loops of changing pace: a slow step after fast ones
        // waits for no stride.
        {"clock at every step: fast, then slow", 20ns, 1'000'000, 5ms, 100, interval + 5ms,
         PumpThrottle::kEveryStep},
        {"clock at every step: fast, then very slow", 20ns, 1'000'000, 100ms, 5, 100ms,
         PumpThrottle::kEveryStep},
    };
    for (const Pace& pace : paces) {
        SCOPED_TRACE(pace.name);
        Clock::time_point t{};
        long reads = 0;
        PumpThrottle throttle(
            interval,
            [&] {
                ++reads;
                return t;
            },
            pace.maxStride);
        Clock::time_point lastPump{};
        nanoseconds longest{};
        long pumps = 0;
        const long nodes = pace.firstNodes + pace.thenNodes;
        for (long k = 0; k < nodes; ++k) {
            // The pump comes before the node's work, as in the node loop.
            if (throttle.due()) {
                if (k == 0) {
                    EXPECT_EQ(t, Clock::time_point{});
                }
                longest = std::max(longest, duration_cast<nanoseconds>(t - lastPump));
                lastPump = t;
                ++pumps;
            } else if (k == 0) {
                ADD_FAILURE() << "no pump at the first node";
            }
            t += k < pace.firstNodes ? pace.first : pace.then;
        }
        // Until the end of the last node.
        longest = std::max(longest, duration_cast<nanoseconds>(t - lastPump));
        EXPECT_LE(longest, pace.longestGap);
        EXPECT_LE(longest, nanoseconds(200ms));
        EXPECT_GT(pumps, 1);
        if (pace.maxStride == PumpThrottle::kEveryStep) {
            EXPECT_EQ(reads, nodes);
        } else if (pace.first == 20ns && pace.then == 20ns) {
            EXPECT_LT(reads * 16, nodes);
        }
    }

    long reads = 0;
    PumpThrottle everyNode(nanoseconds::zero(), [&] {
        ++reads;
        return Clock::time_point{};
    });
    for (int k = 0; k < 1000; ++k)
        ASSERT_TRUE(everyNode.due()) << k;
    EXPECT_EQ(reads, 0);
}

} // namespace
