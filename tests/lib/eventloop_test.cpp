#include "lib/eventloop.h"

#include <gtest/gtest.h>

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

} // namespace
