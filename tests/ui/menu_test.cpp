// Menu table, menu construction, language texts and mnemonics; status bar.
#include "platform/fw/fw_windows.h"
#include "tests/ui/fakeui.h"
#include "ui/menuextra.h"
#include "ui/statusbar2.h"

#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace {

// A shell-like owner whose commands record their calls.
class Owner : public fw::TopAppWindow {
public:
    // Registers a named command whose handler appends the name to calls. This shows which command
    // a menu action dispatched to.
    void addCommand(const std::string& name)
    {
        registerCommand(name, [this, name] { calls.push_back(name); });
    }
    std::vector<std::string> calls;
};

// Lookups compare cells by type as well as value, so a text cell with the same name finds nothing.
MenuCell key(const std::string& name)
{
    return MenuCell::symbol(name);
}

// Two popups as the shell builds them: exit with Ctrl+B, help with F1.
MenuTable smallTable()
{
    // Ids follow row positions. Counting from 24501, the exit row at index 3 gets 24504, help
    // contents gets 24506 and the checked keyword row gets 24507. The separator's slot, 24503,
    // stays unused.
    return {
        menuPopup("MENUE1_1", "PROGRAMM", 0),
        menuCommand("MENUE1_1_1", "PROSPRACHE"),
        menuSeparator(),
        menuCommand("MENUE1_1_9", "PROBEENDEN", false, false, 0x42, 8, "Ctrl+B"),
        menuPopup("MENUE1_2", "HILFE", 1),
        menuCommand("MENUE1_2_1", "HILHANDBUCHINDEX", false, false, 0x70, -1, "F1"),
        menuCommand("MENUE1_2_2", "HILSCHLAGWORT", true),
    };
}

// Shorter rows are padded in place to nine cells. The separator row is filled with the DUMMY
// symbol and false flags. An id is 24501 plus the row index, and -1 for a separator. A true fourth
// cell makes the item checked.
TEST(MenuExtra, RowsAreCompletedInPlaceWithIds)
{
    Owner owner;
    MenuTable table = {
        {key("P"), key("POP"), MenuCell(0)},
        {key("A"), key("CMDA"), MenuCell(), MenuCell(true), MenuCell(false)},
        {MenuCell(-1)},
        {key("B"), key("CMDB"), MenuCell()},
    };
    MENUEXTRA menu(&owner, table, 0, {}, {}, {}, 2);
    for (const MenuRow& row : table)
        EXPECT_EQ(row.size(), 9u);
    const MenuRow separator = {MenuCell(-1),    MenuCell::symbol("DUMMY"),
                               MenuCell(),      MenuCell(false),
                               MenuCell(false), MenuCell(),
                               MenuCell(),      MenuCell(),
                               MenuCell()};
    EXPECT_EQ(table[2], separator);
    EXPECT_EQ(menu.ids(), (std::vector<int>{24501, 24502, -1, 24504}));
    EXPECT_EQ(menu.SUCHEITEM(key("B")), 24504);
    EXPECT_EQ(menu.SUCHEITEM(MenuCell::textCell("B")), -1); // same type only
    EXPECT_TRUE(menu.ISCHECKED(key("A")));
    EXPECT_FALSE(menu.ISCHECKED(key("nope")));
    EXPECT_EQ(owner.menuBar(), &menu);
    EXPECT_EQ(menu.toolBar(), nullptr);
    // No language applied at construction: the labels carry only names.
    EXPECT_EQ(menu.HYPERLABEL(24502).name, "CMDA");
    EXPECT_EQ(menu.action(24502)->text(), "");
}

// Accelerators are listed in row order. The shortcut of each action comes from the key text of its
// row. Triggering an action calls the owner command named in the row's second cell.
TEST(MenuExtra, AcceleratorsAndCommands)
{
    Owner owner;
    owner.addCommand("PROBEENDEN");
    owner.addCommand("HILHANDBUCHINDEX");
    MenuTable table = smallTable();
    MENUEXTRA menu(&owner, table, 0, {}, {}, {}, 2);
    ASSERT_EQ(menu.accelerators().size(), 2u);
    EXPECT_EQ(menu.accelerators()[0], (MenuAccel{9, 0x42, 24504}));
    EXPECT_EQ(menu.accelerators()[1], (MenuAccel{1, 0x70, 24506}));
    EXPECT_EQ(menu.action(24504)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
    EXPECT_EQ(menu.action(24506)->shortcut(), QKeySequence(Qt::Key_F1));
    menu.action(24504)->trigger();
    menu.action(24506)->trigger();
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"PROBEENDEN", "HILHANDBUCHINDEX"}));
}

// K19 has the key code 0x41+19 = 0x54, which the test matches to Key_T. K20, the twenty-first,
// gets neither an accelerator nor a shortcut.
TEST(MenuExtra, AtMostTwentyAccelerators)
{
    Owner owner;
    MenuTable table = {menuPopup("P", "POP", 0)};
    for (int i = 0; i < 21; ++i)
        table.push_back(menuCommand("K" + std::to_string(i), "CMD" + std::to_string(i), false,
                                    false, 0x41 + i));
    MENUEXTRA menu(&owner, table);
    EXPECT_EQ(menu.accelerators().size(), 20u);
    EXPECT_TRUE(menu.action(menu.SUCHEITEM(key("K19")))->shortcut() == QKeySequence(Qt::Key_T));
    EXPECT_TRUE(menu.action(menu.SUCHEITEM(key("K20")))->shortcut().isEmpty());
}

// stateCalls counts only real state changes. Checking an item twice adds one, and unknown names or
// unchecking an unchecked item add none.
TEST(MenuExtra, ItemStatesChangeOnlyOnce)
{
    Owner owner;
    MenuTable table = smallTable();
    MENUEXTRA menu(&owner, table, 0, {}, {}, {}, 2);
    const int id = menu.SUCHEITEM(key("MENUE1_1_1"));
    const int before = menu.stateCalls();
    menu.CHECKITEM(key("MENUE1_1_1")).CHECKITEM(key("MENUE1_1_1"));
    EXPECT_EQ(menu.stateCalls(), before + 1);
    EXPECT_TRUE(menu.action(id)->isChecked());
    EXPECT_TRUE(menu.ISCHECKED(key("MENUE1_1_1")));
    menu.CHECKITEM(key("UNKNOWN"));
    menu.UNCHECKITEM(key("MENUE1_1_9")); // not checked: nothing
    EXPECT_EQ(menu.stateCalls(), before + 1);

    // Disabled alone, then all, then all enabled: everything is enabled.
    menu.DISABLEITEM(key("MENUE1_1_1"));
    // This reaches popup entries as well as commands.
    menu.DISABLEALLITEMS();
    EXPECT_FALSE(menu.action(menu.SUCHEITEM(key("MENUE1_2")))->isEnabled()); // a popup
    EXPECT_FALSE(menu.action(menu.SUCHEITEM(key("MENUE1_1_9")))->isEnabled());
    EXPECT_TRUE(menu.ISDISABLED(key("MENUE1_2_2")));
    menu.ENABLEALLITEMS();
    // After enabling all items, the fifth cell, the disabled flag, is false in every row, and
    // every non-separator action is enabled.
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_FALSE(table[i][4].isTrue()) << i;
        if (menu.ids()[i] != -1) {
            EXPECT_TRUE(menu.action(menu.ids()[i])->isEnabled()) << i;
        }
    }
}

// A toolbar is built only when a bitmap resource name is given. Without one, the button cell of
// the row is reset to nil.
TEST(MenuExtra, ToolBarButtons)
{
    Owner owner;
    // A 64 by 16 strip, registered under the name the second menu passes at construction.
    QImage strip(64, 16, QImage::Format_RGB32);
    strip.fill(Qt::blue);
    fw::registerBitmapResource("TESTBUTTONS", strip);
    MenuTable withoutName = {menuPopup("P", "POP", 0),
                             menuCommand("A", "CMDA", false, false, -1, -1, {}, -3)};
    MENUEXTRA plain(&owner, withoutName);
    EXPECT_TRUE(withoutName[1][8].isNil());
    EXPECT_EQ(plain.toolBar(), nullptr);

    Owner owner2;
    MenuTable table = {menuPopup("P", "POP", 0),
                       menuCommand("A", "CMDA", false, false, -1, -1, {}, -3),
                       menuPopup("Q", "POP2", 1),
                       menuCommand("B", "CMDB", false, false, -1, -1, {}, 1),
                       {MenuCell::symbol("C"), MenuCell::symbol("CMDC"), MenuCell(),
                        MenuCell(false), MenuCell(false), MenuCell(), MenuCell(), MenuCell(),
                        MenuCell::textCell("x")}};
    MENUEXTRA menu(&owner2, table, 0, {}, {}, std::string("TESTBUTTONS"));
    ASSERT_NE(menu.toolBar(), nullptr);
    // Row C's text cell is not a number, so C gets no button and its cell is cleared.
    EXPECT_TRUE(table[4][8].isNil()); // not a number
    QAction* custom = menu.toolBar()->button(menu.SUCHEITEM(key("A")));
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->property("buttonId").toInt(), 133);
    // A separator before the second popup's first button.
    const QList<QAction*> actions = menu.toolBar()->actions();
    // The three actions are button A, a separator because B belongs to the second popup, and
    // button B.
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[1]->isSeparator());
    menu.DISABLEITEM(key("B"));
    EXPECT_FALSE(menu.toolBar()->button(menu.SUCHEITEM(key("B")))->isEnabled());
}

// The first string of a text list is the caption and the second is the status tip. When applied, a
// mnemonic is added, and the accelerator text follows a tab.
TEST(MenuExtra, LanguageTextsList)
{
    Owner owner;
    MenuTable table = smallTable();
    const MenuTexts english = {{"Program"}, {"Language", "Choose"}, {},          {"Exit"},
                               {"Help"},    {"Contents"},           {"Keywords"}};
    MENUEXTRA menu(&owner, table, std::nullopt, {english, {}}, {}, {}, 2);
    // Two lists were passed, the second empty, yet only one is kept.
    ASSERT_EQ(menu.texts().size(), 1u);
    EXPECT_EQ(menu.action(24504)->text(), "&Exit\tCtrl+B");
    EXPECT_EQ(menu.action(24502)->text(), "&Language");
    EXPECT_EQ(menu.action(24502)->statusTip(), "Choose");
    EXPECT_EQ(menu.texts()[0][1], (std::vector<std::string>{"&Language", "Choose"}));
    // Rows given a caption alone are padded with an empty status tip.
    EXPECT_EQ(menu.texts()[0][3], (std::vector<std::string>{"&Exit", ""}));
    // The checked row shows its mark after the language was applied.
    EXPECT_TRUE(menu.action(24507)->isChecked());

    // A language change keeps the marks; out-of-range numbers change nothing.
    MenuTexts german = {{"Programm"}, {"Sprache"},   {}, {"Beenden"}, {"Hilfe"},
                        {"Inhalt"},   {"Schlagwort"}};
    // Applies a new text array directly, keeping marks.
    menu.SPRACHEARRAY(german);
    EXPECT_EQ(menu.action(24504)->text(), "&Beenden\tCtrl+B");
    EXPECT_EQ(menu.action(24505)->text(), "&Hilfe");
    EXPECT_TRUE(menu.action(24507)->isChecked());
    menu.SPRACHE(0).SPRACHE(2);
    EXPECT_EQ(menu.action(24504)->text(), "&Beenden\tCtrl+B");
}

// A named case of input captions, the mode, and the captions expected after applyMenuMnemonics.
struct MnemonicCase {
    const char* what;
    int mode;
    std::vector<std::string> bar;   // popup captions
    std::vector<std::string> items; // items of the first popup
    std::vector<std::string> barOut;
    std::vector<std::string> itemsOut;
};

// Bar captions and the items of a popup are separate groups, so "&P" and "&Print" can share a
// letter. Mode 2 drops written marks and marks the first unused letter. Mode 1 keeps free marks,
// moves a clashing one to the next free letter ("D&rucken"), and moves a mark off a non-letter
// ("#&1"). Mode 0 strips marks. Words without a usable letter stay unmarked, as "---" or the
// second "a".
TEST(MenuMnemonics, Modes)
{
    const MnemonicCase cases[] = {
        {"mode 2 bar", 2, {"File", "Edit", "Format"}, {}, {"&File", "&Edit", "F&ormat"}, {}},
        {"mode 2 items", 2, {"P"}, {"Print", "Preview"}, {"&P"}, {"&Print", "P&review"}},
        {"mode 2 ignores written marks", 2, {"P"}, {"Ope&n"}, {"&P"}, {"&Open"}},
        {"mode 1 clash", 1, {"&Datei", "&Drucken"}, {}, {"&Datei", "D&rucken"}, {}},
        {"mode 1 keeps free marks", 1, {"X"}, {"Sa&ve", "Send"}, {"&X"}, {"Sa&ve", "&Send"}},
        {"mode 1 mark on a sign", 1, {"X"}, {"&#1"}, {"&X"}, {"#&1"}},
        {"mode 0", 0, {"&File"}, {"&Open", "Close"}, {"File"}, {"Open", "Close"}},
        {"nothing acceptable", 2, {"X"}, {"---", "x"}, {"&X"}, {"---", "&x"}},
        {"all letters used", 2, {"X"}, {"a", "a"}, {"&X"}, {"&a", "a"}},
        {"accented letters",
         2,
         {"X"},
         {"\u00c9t\u00e9", "Ende"},
         {"&X"},
         {"&\u00c9t\u00e9", "&Ende"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MenuTable table;
        MenuTexts texts;
        // Each bar caption becomes a popup row, and the first popup is followed by its item rows.
        // texts stays parallel to table.
        for (std::size_t i = 0; i < c.bar.size(); ++i) {
            table.push_back(menuPopup("P" + std::to_string(i), "POP", int(i)));
            texts.push_back({c.bar[i]});
            if (i == 0)
                for (std::size_t j = 0; j < c.items.size(); ++j) {
                    table.push_back(menuCommand("I" + std::to_string(j), "CMD"));
                    texts.push_back({c.items[j]});
                }
        }
        applyMenuMnemonics(table, texts, c.mode);
        std::vector<std::string> bar;
        std::vector<std::string> items;
        for (std::size_t i = 0; i < table.size(); ++i) {
            // Every text list comes back as caption plus status tip. Popup rows are told apart by
            // a number in their third cell.
            EXPECT_EQ(texts[i].size(), 2u);
            (table[i][2].isNumber() ? bar : items).push_back(texts[i][0]);
        }
        EXPECT_EQ(bar, c.barOut);
        EXPECT_EQ(items, c.itemsOut);
    }
}

// ---------------------------------------------------------------------------
// Status bar

TEST(StatusBar2, ModesByPriority)
{
    // FakeUi counts beeps instead of playing them.
    FakeUi ui;
    fw::TopAppWindow shell;
    auto* bar = new STATUSBAR2(&shell);
    shell.setStatusBar(bar);
    bar->ERRORMESSAGEBEEP = false;
    // Mode 4 outranks mode 2. The lower message is stored, as lastText shows, but not displayed.
    bar->SETMESSAGE("err", 4);
    bar->SETMESSAGE("menu", 2);
    EXPECT_EQ(bar->itemText(), "err");
    EXPECT_EQ(bar->lastText(2), "menu");
    bar->SETMESSAGE("err2", 4);
    EXPECT_EQ(bar->itemText(), "err2");
    EXPECT_EQ(bar->shownMode(), 4);
    // An empty error clears the area; a plain message shows again then.
    bar->SETMESSAGE("", 4);
    EXPECT_EQ(bar->itemText(), "");
    EXPECT_EQ(bar->shownMode(), 0);
    // Clearing mode 1 still makes it the shown mode, so a later plain message (no mode) appears.
    bar->SETMESSAGE("", 1);
    EXPECT_EQ(bar->shownMode(), 1);
    bar->SETMESSAGE("plain", std::nullopt);
    EXPECT_EQ(bar->itemText(), "plain");
    // Out of range and missing texts change nothing.
    bar->SETMESSAGE("x", 0);
    bar->SETMESSAGE("x", 5);
    bar->SETMESSAGE(std::nullopt, 1);
    EXPECT_EQ(bar->itemText(), "plain");
    EXPECT_EQ(bar->shownMode(), 1);
    EXPECT_EQ(ui.beeps, 0);
}

// Without a time-out, expire leaves the text. With TIMEOUT set, an error raises timeoutFlag, and
// expire then falls back to the stored mode-1 message and clears the flag.
TEST(StatusBar2, HigherModesExpire)
{
    FakeUi ui;
    fw::TopAppWindow shell;
    auto* bar = new STATUSBAR2(&shell);
    shell.setStatusBar(bar);
    bar->ERRORMESSAGEBEEP = false;
    bar->SETMESSAGE("menu", 2);
    bar->expire(); // no time-out set: stays
    EXPECT_EQ(bar->itemText(), "menu");
    bar->TIMEOUT = 7;
    bar->SETMESSAGE("plain", 1);
    bar->SETMESSAGE("error", 4);
    EXPECT_TRUE(bar->timeoutFlag());
    bar->expire();
    EXPECT_EQ(bar->itemText(), "plain");
    EXPECT_EQ(bar->shownMode(), 1);
    EXPECT_FALSE(bar->timeoutFlag());
}

// QMainWindow::statusBar() creates a bar when none exists. currentStatusBar must answer null
// instead, leaving only the bar the test made.
TEST(StatusBar2, AWindowWithoutABarGetsNoThrowAwayOne)
{
    FakeUi ui;
    QMainWindow window;
    EXPECT_EQ(fw::currentStatusBar(&window), nullptr);
    auto* bar = new STATUSBAR2(&window);
    // Only the new bar; asking for the window's bar made none.
    EXPECT_EQ(window.findChildren<QStatusBar*>().size(), 1);
    EXPECT_EQ(fw::currentStatusBar(&window), nullptr);
    window.setStatusBar(bar);
    EXPECT_EQ(fw::currentStatusBar(&window), bar);
    EXPECT_EQ(window.findChildren<QStatusBar*>().size(), 1);
}

TEST(StatusBar2, ErrorBeepAndReplacedBar)
{
    FakeUi ui;
    fw::TopAppWindow shell;
    auto* first = new STATUSBAR2(&shell);
    shell.setStatusBar(first);
    // Text of blanks only does not beep. A non-blank error beeps once through FakeUi unless
    // ERRORMESSAGEBEEP is off.
    first->SETMESSAGE("   ", 4);
    EXPECT_EQ(ui.beeps, 0);
    first->SETMESSAGE("E", 4);
    EXPECT_EQ(ui.beeps, 1);
    first->ERRORMESSAGEBEEP = false;
    first->SETMESSAGE("E", 4);
    EXPECT_EQ(ui.beeps, 1);

    // The QPointer turns null when its object is deleted. Creating a second bar on the shell
    // deletes the first.
    QPointer<STATUSBAR2> old(first);
    auto* second = new STATUSBAR2(&shell);
    EXPECT_FALSE(old);
    shell.setStatusBar(second);
    EXPECT_EQ(shell.statusBar(), second);
}

} // namespace
