/*
 * Holds the shell's menu as a static row table and turns it into a MenuTable. The four option
 * items are listed again in kShellOptions, each paired with the global flag it shows. The window
 * builds the menu from shellMenuTable, then calls makeShellOptionsCheckable and checkShellOptions
 * for the first marks. After that, toggleShellOption keeps each flag and its mark in step, because
 * checkShellOptions only sets marks and never clears them.
 */
#include "ui/shell/shellmenu.h"

#include "settings/globals.h"

#include <utility>

namespace {

// One row: a popup (key, name, position), a separator or a command (key,
// the name of the method it runs and its accelerator).
struct ShellMenuEntry {
    // The default members make a value-initialised entry a separator, which kSeparator relies on.
    enum Kind { Separator, Popup, Command } kind = Separator;
    const char* key = nullptr;
    const char* name = nullptr;
    int position = 0;
    // Commands without an accelerator keep -1 in both key fields; F1 alone has modifiers 0 rather
    // than -1.
    int virtualKey = -1;
    int modifiers = -1;
    const char* keyText = "";
};

constexpr int kCtrl = 8;
constexpr int kKeyB = 0x42;
constexpr int kKeyF1 = 0x70;

ShellMenuEntry popup(const char* key, const char* name, int position)
{
    // Aggregate initialisation fills kind, key, name and position; the accelerator fields keep
    // their defaults.
    return {ShellMenuEntry::Popup, key, name, position};
}
ShellMenuEntry command(const char* key, const char* name, int virtualKey = -1, int modifiers = -1,
                       const char* keyText = "")
{
    return {ShellMenuEntry::Command, key, name, 0, virtualKey, modifiers, keyText};
}
constexpr ShellMenuEntry kSeparator{};

// Row order is the menu's order; the keys only tie rows to their language texts, so "MENUE1_1_3"
// before "MENUE1_1_2" and "MENUE1_1_10" before "MENUE1_1_9" are deliberate.
const ShellMenuEntry kShellMenu[] = {
    popup("MENUE1_1", "PROGRAMM", 0),
    command("MENUE1_1_1", "PROSPRACHE"),
    kSeparator,
    command("MENUE1_1_3", "PROFARBENEINSTELLEN"),
    command("MENUE1_1_4", "PROEDITOREINSTELLEN"),
    command("MENUE1_1_2", "PRODRUCKEREINSTELLEN"),
    command("MENUE1_1_5", "PROTOOLTIPEINSTELLEN"),
    kSeparator,
    command("MENUE1_1_6", "PROBEGRUESSUNG"),
    command("MENUE1_1_7", "PROENDENACHFRAGE"),
    kSeparator,
    command("MENUE1_1_10", "PROPROTOSICHERN"),
    command("MENUE1_1_9", "PROBEENDEN", kKeyB, kCtrl, "Ctrl+B"),
    popup("MENUE1_2", "AKTIONEN", 1),
    command("MENUE1_2_2", "PRODRUCKENF"),
    command("MENUE1_2_3", "PROSPEICHERNGIF"),
    command("MENUE1_2_4", "PROSPEICHERNBMP"),
    command("MENUE1_2_5", "PROMAPSERVICEGE"),
    command("MENUE1_2_6", "PRODATEIBEARBPROTO"),
    popup("MENUE1_3", "HILFE", 2),
    command("MENUE1_3_1", "HILNTV2CREATE"),
    command("MENUE1_3_6", "HILMODELLE"),
    command("MENUE1_3_2", "HILMAPSERVICEHILFE"),
    kSeparator,
    command("MENUE1_3_3", "HILHANDBUCHINDEX", kKeyF1, 0, "F1"),
    command("MENUE1_3_4", "HILSCHLAGWORT", kKeyF1, kCtrl, "Ctrl+F1"),
    kSeparator,
    command("MENUE1_3_5", "HILURHEBERHINWEIS"),
    popup("MENUE1_4", "WWW", 3),
    command("MENUE1_4_1", "WWWONLINEINFO"),
    command("MENUE1_4_2", "WWWFAQ"),
    command("MENUE1_4_3", "WWWREFERENZ1"),
    command("MENUE1_4_4", "WWWREFERENZ2"),
    command("MENUE1_4_7", "WWWREFERENZ3"),
    kSeparator,
    command("MENUE1_4_5", "WWWHISTORIE"),
};

// The four options and their menu items.
const std::pair<const bool*, const char*> kShellOptions[] = {{&glTooltip, "MENUE1_1_5"},
                                                             {&glBegruessung, "MENUE1_1_6"},
                                                             {&glEndeNachfrage, "MENUE1_1_7"},
                                                             {&glProtoSichern, "MENUE1_1_10"}};

} // namespace

MenuTable shellMenuTable()
{
    MenuTable table;
    for (const ShellMenuEntry& entry : kShellMenu) {
        // Each kind maps to one builder; both command flags are passed as false for every command.
        if (entry.kind == ShellMenuEntry::Separator)
            table.push_back(menuSeparator());
        else if (entry.kind == ShellMenuEntry::Popup)
            table.push_back(menuPopup(entry.key, entry.name, entry.position));
        else if (entry.kind == ShellMenuEntry::Command)
            table.push_back(menuCommand(entry.key, entry.name, false, false, entry.virtualKey,
                                        entry.modifiers, entry.keyText));
    }
    return table;
}

void makeShellOptionsCheckable(MENUEXTRA& menu)
{
    // The flag pointer is not used here; only the key finds the item through SUCHEITEM.
    for (const auto& [option, key] : kShellOptions)
        menu.makeCheckable(menu.SUCHEITEM(MenuCell::symbol(key)));
}

void checkShellOptions(MENUEXTRA& menu)
{
    for (const auto& [option, key] : kShellOptions)
        if (*option)
            menu.CHECKITEM(MenuCell::symbol(key));
}

void toggleShellOption(MENUEXTRA& menu, bool& option, const char* key)
{
    // The mark follows the flipped value before the flag flips: an option that was on loses its
    // mark and becomes false.
    if (option)
        menu.UNCHECKITEM(MenuCell::symbol(key));
    else
        menu.CHECKITEM(MenuCell::symbol(key));
    option = !option;
}
