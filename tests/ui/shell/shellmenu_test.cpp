// The shell's menu: every command reaches its handler; off while the data
// window is busy.
// The shell's menu: its option items look like options from the start.
#include "lib/ini.h"
#include "tests/ui/shell/shellhelpers.h"

#include <QAction>

namespace {

using shelltest::ShellTest;

TEST_F(ShellTest, EveryMenuCommandReachesItsHandler)
{
    makeShell();
    glEndeNachfrage = true;
    const std::vector<std::pair<std::string, std::string>> table = {
        {"PROSPRACHE", "dialog:DLGSPRACHE"},
        {"PROFARBENEINSTELLEN", "dialog:DLGFARBEN"},
        {"PROEDITOREINSTELLEN", "dialog:DLGEDITOR"},
        {"PRODRUCKEREINSTELLEN", "printersetup"}, // the print dialog, also without a queue
        {"PRODRUCKENF", "question"},
        {"PROSPEICHERNGIF", "question"},
        {"PROSPEICHERNBMP", "question"},
        {"HILNTV2CREATE", "help:a_ntv2erzeugen"},
        {"HILMODELLE", "help:a_modelle"},
        {"HILMAPSERVICEHILFE", "help:a_kartendienst"},
        {"HILHANDBUCHINDEX", "help:contents"},
        {"HILSCHLAGWORT", "help:index"},
        {"HILURHEBERHINWEIS", "dialog:DLGURHEBER"},
        {"WWWONLINEINFO", "url:https://maker.invalid/lattisculpt/lattisculpt_e.html"},
        {"WWWFAQ", "url:https://maker.invalid/lattisculpt/faq_e.html#lattisculpt"},
        {"WWWREFERENZ1", "url:https://maker.invalid/lattisculpt/referenz1_e.html"},
        {"WWWREFERENZ2", "url:https://papers.invalid/local-grids.pdf"},
        {"WWWREFERENZ3", "url:https://maker.invalid/lattisculpt/referenz3_e.html"},
        {"WWWHISTORIE", "url:https://maker.invalid/lattisculpt/history_e.pdf"},
    };
    configureMaker();
    for (const auto& [method, expected] : table) {
        services.calls.clear();
        services.yesNo = {false};
        QAction* action = actionOf(method);
        ASSERT_NE(action, nullptr) << method;
        action->trigger();
        EXPECT_TRUE(services.has(expected)) << method;
    }
    // The forwarded commands reach the data window.
    calc.calls.clear();
    actionOf("PRODATEIBEARBPROTO")->trigger();
    EXPECT_FALSE(calc.calls.empty());
    // The toggles switch flag and check mark; twice restores both.
    for (const char* method :
         {"PROTOOLTIPEINSTELLEN", "PROBEGRUESSUNG", "PROENDENACHFRAGE", "PROPROTOSICHERN"}) {
        QAction* action = actionOf(method);
        ASSERT_TRUE(action->isChecked()) << method;
        action->trigger();
        EXPECT_FALSE(action->isChecked()) << method;
        action->trigger();
        EXPECT_TRUE(action->isChecked()) << method;
    }
    // Exit: the close request with its question.
    services.calls.clear();
    services.yesNo = {false};
    actionOf("PROBEENDEN")->trigger();
    EXPECT_TRUE(services.has("question"));
    EXPECT_FALSE(shell->closed());
    // The menu shows four popups with their accelerators.
    EXPECT_EQ(shell->menu()->accelerators().size(), 3u);
    EXPECT_EQ(actionOf("PROBEENDEN")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
}

TEST_F(ShellTest, MenuIsDisabledWhileTheDataWindowIsBusy)
{
    makeShell();
    data->CONTROLSAUSSCHALTEN();
    EXPECT_FALSE(actionOf("PROSPRACHE")->isEnabled());
    EXPECT_FALSE(actionOf("PROBEENDEN")->isEnabled());
    data->CONTROLSEINSCHALTEN();
    EXPECT_TRUE(actionOf("PROSPRACHE")->isEnabled());
}

} // namespace

namespace {

using ShellMenuOptions = shelltest::ShellTest;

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
