#include "ui/shell/shellmenu.h"

#include "settings/globals.h"
#include "ui/shell/winshell.h"

#include <utility>

namespace {

// One row: a popup (key, name, position), a separator or a command (key,
// the name of the method it runs, the method, and its accelerator). A
// command without a menu row is registered only.
struct ShellMenuEntry {
    enum Kind { Separator, Popup, Command, Unlisted } kind = Separator;
    const char* key = nullptr;
    const char* name = nullptr;
    void (*run)(WINSHELL&) = nullptr;
    int position = 0;
    int virtualKey = -1;
    int modifiers = -1;
    const char* keyText = "";
};

template <void (WINSHELL::*method)()>
void call(WINSHELL& shell)
{
    (shell.*method)();
}

constexpr int kCtrl = 8;
constexpr int kKeyB = 0x42;
constexpr int kKeyF1 = 0x70;

ShellMenuEntry popup(const char* key, const char* name, int position)
{
    return {ShellMenuEntry::Popup, key, name, nullptr, position};
}
ShellMenuEntry command(const char* key, const char* name, void (*run)(WINSHELL&),
                       int virtualKey = -1, int modifiers = -1, const char* keyText = "")
{
    return {ShellMenuEntry::Command, key, name, run, 0, virtualKey, modifiers, keyText};
}
ShellMenuEntry unlisted(const char* name, void (*run)(WINSHELL&))
{
    return {ShellMenuEntry::Unlisted, nullptr, name, run};
}
constexpr ShellMenuEntry kSeparator{};

const ShellMenuEntry kShellMenu[] = {
    popup("MENUE1_1", "PROGRAMM", 0),
    command("MENUE1_1_1", "PROSPRACHE", call<&WINSHELL::PROSPRACHE>),
    kSeparator,
    command("MENUE1_1_3", "PROFARBENEINSTELLEN", call<&WINSHELL::PROFARBENEINSTELLEN>),
    command("MENUE1_1_4", "PROEDITOREINSTELLEN", call<&WINSHELL::PROEDITOREINSTELLEN>),
    command("MENUE1_1_2", "PRODRUCKEREINSTELLEN",
            [](WINSHELL& shell) { shell.PRODRUCKEREINSTELLEN(); }),
    command("MENUE1_1_5", "PROTOOLTIPEINSTELLEN", call<&WINSHELL::PROTOOLTIPEINSTELLEN>),
    kSeparator,
    command("MENUE1_1_6", "PROBEGRUESSUNG", call<&WINSHELL::PROBEGRUESSUNG>),
    command("MENUE1_1_7", "PROENDENACHFRAGE", call<&WINSHELL::PROENDENACHFRAGE>),
    kSeparator,
    command("MENUE1_1_10", "PROPROTOSICHERN", call<&WINSHELL::PROPROTOSICHERN>),
    command("MENUE1_1_9", "PROBEENDEN", call<&WINSHELL::PROBEENDEN>, kKeyB, kCtrl, "Ctrl+B"),
    popup("MENUE1_2", "AKTIONEN", 1),
    command("MENUE1_2_2", "PRODRUCKENF", call<&WINSHELL::PRODRUCKENF>),
    command("MENUE1_2_3", "PROSPEICHERNGIF", call<&WINSHELL::PROSPEICHERNGIF>),
    command("MENUE1_2_4", "PROSPEICHERNBMP", call<&WINSHELL::PROSPEICHERNBMP>),
    command("MENUE1_2_5", "PROMAPSERVICEGE", call<&WINSHELL::PROMAPSERVICEGE>),
    command("MENUE1_2_6", "PRODATEIBEARBPROTO", call<&WINSHELL::PRODATEIBEARBPROTO>),
    popup("MENUE1_3", "HILFE", 2),
    command("MENUE1_3_1", "HILNTV2CREATE", call<&WINSHELL::HILNTV2CREATE>),
    command("MENUE1_3_6", "HILMODELLE", call<&WINSHELL::HILMODELLE>),
    command("MENUE1_3_2", "HILMAPSERVICEHILFE", call<&WINSHELL::HILMAPSERVICEHILFE>),
    kSeparator,
    command("MENUE1_3_3", "HILHANDBUCHINDEX", call<&WINSHELL::HILHANDBUCHINDEX>, kKeyF1, 0, "F1"),
    command("MENUE1_3_4", "HILSCHLAGWORT", call<&WINSHELL::HILSCHLAGWORT>, kKeyF1, kCtrl,
            "Ctrl+F1"),
    kSeparator,
    command("MENUE1_3_5", "HILURHEBERHINWEIS", call<&WINSHELL::HILURHEBERHINWEIS>),
    popup("MENUE1_4", "WWW", 3),
    command("MENUE1_4_1", "WWWONLINEINFO", call<&WINSHELL::WWWONLINEINFO>),
    command("MENUE1_4_2", "WWWFAQ", call<&WINSHELL::WWWFAQ>),
    command("MENUE1_4_3", "WWWREFERENZ1", call<&WINSHELL::WWWREFERENZ1>),
    command("MENUE1_4_4", "WWWREFERENZ2", call<&WINSHELL::WWWREFERENZ2>),
    command("MENUE1_4_7", "WWWREFERENZ3", call<&WINSHELL::WWWREFERENZ3>),
    kSeparator,
    command("MENUE1_4_5", "WWWHISTORIE", call<&WINSHELL::WWWHISTORIE>),
    unlisted("PROMAPSERVICEINFO", call<&WINSHELL::PROMAPSERVICEINFO>),
};

} // namespace

MenuTable shellMenuTable()
{
    MenuTable table;
    for (const ShellMenuEntry& entry : kShellMenu) {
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

std::vector<ShellCommand> shellCommands()
{
    std::vector<ShellCommand> commands;
    for (const ShellMenuEntry& entry : kShellMenu)
        if (entry.run)
            commands.push_back({entry.name, entry.run});
    return commands;
}

void checkShellOptions(MENUEXTRA& menu)
{
    const std::pair<bool, const char*> items[] = {{glTooltip, "MENUE1_1_5"},
                                                  {glBegruessung, "MENUE1_1_6"},
                                                  {glEndeNachfrage, "MENUE1_1_7"},
                                                  {glProtoSichern, "MENUE1_1_10"}};
    for (const auto& [on, key] : items)
        if (on)
            menu.CHECKITEM(MenuCell::symbol(key));
}

void toggleShellOption(MENUEXTRA& menu, bool& option, const char* key)
{
    if (option)
        menu.UNCHECKITEM(MenuCell::symbol(key));
    else
        menu.CHECKITEM(MenuCell::symbol(key));
    option = !option;
}
