// The shell's menu: its option items look like options from the start.
#include "tests/ui/shell/shellhelpers.h"

#include "lib/ini.h"

#include <QAction>

namespace {

using ShellMenuOptions = shelltest::ShellFixture;

QAction* optionItem(const WINSHELL& shell, const char* key)
{
    return shell.menu()->action(shell.menu()->SUCHEITEM(MenuCell::symbol(key)));
}

// Options stored as off show an empty box after a start, options on a
// checked one; toggling keeps the box.
TEST_F(ShellMenuOptions, OptionItemsAreCheckBoxesFromTheStart)
{
    WRITEINISTRING("Config", "Tooltip", "F", ini());
    WRITEINISTRING("Config", "EndeNachfrage", "F", ini());
    makeShell(false);
    const struct {
        const char* key;
        const char* command;
        bool on;
    } options[] = {
        {"MENUE1_1_5", "PROTOOLTIPEINSTELLEN", false},
        {"MENUE1_1_6", "PROBEGRUESSUNG", true},
        {"MENUE1_1_7", "PROENDENACHFRAGE", false},
        {"MENUE1_1_10", "PROPROTOSICHERN", true},
    };
    for (const auto& o : options) {
        SCOPED_TRACE(o.key);
        QAction* item = optionItem(*shell, o.key);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isCheckable());
        EXPECT_EQ(item->isChecked(), o.on);
        for (const bool after : {!o.on, o.on}) {
            shell->invokeCommand(o.command);
            EXPECT_TRUE(item->isCheckable());
            EXPECT_EQ(item->isChecked(), after);
        }
    }
    // Plain commands stay plain.
    EXPECT_FALSE(optionItem(*shell, "MENUE1_1_3")->isCheckable());
}

} // namespace
