// What the shell's dialogs share: help and pages through their services.
#include "tests/ui/shell/shellhelpers.h"

#include <QPushButton>

#include <functional>
#include <memory>

namespace {

using shelltest::ShellTest;

// The dialogs need no shell above them: their help buttons and the about
// box's pages go through the services they are given.
TEST_F(ShellTest, DialogsReachHelpAndPagesThroughTheirServicesWithoutAShell)
{
    ASSERT_EQ(goShell, nullptr);
    configureMaker();
    const struct {
        std::function<std::unique_ptr<ShellDialog>()> make;
        const char* command;
        const char* expected;
    } cases[] = {
        {[&] { return std::make_unique<DLGSPRACHE>(nullptr, services); }, "CHOOSEHILFE",
         "help:a_spracheauswahl"},
        {[&] { return std::make_unique<DLGEDITOR>(nullptr, services); }, "EDITHILFE",
         "help:a_editoreinstellung"},
        {[&] { return std::make_unique<DLGFARBEN>(nullptr, services); }, "FARBHILFE",
         "help:a_farbeinstellung"},
        {[&] { return std::make_unique<DLGURHEBER>(nullptr, services); }, "URHEBERINTERNET",
         "url:https://maker.invalid/lattisculpt/home.en.htm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        services.calls.clear();
        const std::unique_ptr<ShellDialog> dialog = c.make();
        ASSERT_NE(dialog->control(c.command), nullptr);
        static_cast<QPushButton*>(dialog->control(c.command))->click();
        EXPECT_TRUE(services.has(c.expected));
    }
}

} // namespace
