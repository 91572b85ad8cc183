// The shell's menu: the menu table (four popups: program, actions, help,
// web) and the commands it reaches, kept as one list of rows, so a row and
// the method it runs cannot drift apart; and the check marks of the four
// option items.
//
// The item keys stand as the language files key their texts (caption under
// key + "_C", description under key + "_D", section WINSHELL_MENUE), gaps
// and order included.
#pragma once

#include "ui/menuextra.h"

#include <vector>

class WINSHELL;

// A command the shell registers: the name of its method and the call.
struct ShellCommand {
    const char* name;
    void (*run)(WINSHELL&);
};

// The menu table, row by row: popups, separators and commands (the three
// accelerators Ctrl+B, F1 and Ctrl+F1 with theirs).
MenuTable shellMenuTable();
// Every command of the menu table, and PROMAPSERVICEINFO, which no row
// shows.
std::vector<ShellCommand> shellCommands();

// Puts the check marks of the options that are on (MENUESHELL).
void checkShellOptions(MENUEXTRA& menu);
// Switches an option and its check mark over.
void toggleShellOption(MENUEXTRA& menu, bool& option, const char* key);
