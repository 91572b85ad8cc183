// The command table: a click reaches the owner's method by name, and no
// exception of a method leaves the command.
#include "platform/fw/fw_controls.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class Owner : public fw::CommandTarget {
public:
    Owner()
    {
        registerCommand("RUN", [this] { ++runs; });
        registerCommand("BIG", [] { throw std::bad_alloc(); });
        registerCommand("FAULT", [] { throw std::runtime_error("broken"); });
        registerCommand("ODD", [] { throw 42; });
    }
    int runs = 0;
};

TEST(Commands, AThrowingMethodIsToldAndTheProgramGoesOn)
{
    std::vector<std::string> told;
    fw::setCommandFailureHandler([&](const fw::CommandFailure& f) {
        told.push_back(std::string(f.command) + (f.outOfMemory ? "|memory|" : "|") +
                       std::string(f.what));
    });
    Owner owner;
    for (const char* name : {"BIG", "FAULT", "ODD", "RUN"})
        EXPECT_TRUE(owner.invokeCommand(name)) << name;
    EXPECT_FALSE(owner.invokeCommand("NONE"));
    EXPECT_EQ(owner.runs, 1);
    EXPECT_EQ(told, (std::vector<std::string>{"BIG|memory|", "FAULT|broken", "ODD|"}));

    // A handler that throws itself, and none at all: still nothing escapes.
    fw::setCommandFailureHandler([](const fw::CommandFailure&) { throw std::bad_alloc(); });
    EXPECT_TRUE(owner.invokeCommand("BIG"));
    fw::setCommandFailureHandler({});
    EXPECT_TRUE(owner.invokeCommand("FAULT"));
}

} // namespace
