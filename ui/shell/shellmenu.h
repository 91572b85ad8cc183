// The shell's menu: the menu table (four popups: program, actions, help,
// web), each command row naming the window's method it runs, and the check
// marks of the four option items. The window binds the names to its
// methods (shellCommands() in winshell.h).
//
// The item keys stand as the language files key their texts (caption under
// key + "_C", description under key + "_D", section WINSHELL_MENUE), gaps
// and order included.
#pragma once

#include "ui/menuextra.h"

// The menu table, row by row: popups, separators and commands (the three
// accelerators Ctrl+B, F1 and Ctrl+F1 with theirs).
MenuTable shellMenuTable();

// Makes the four option items check boxes, so that an option that is off
// shows its empty box; called once the menu is built.
void makeShellOptionsCheckable(MENUEXTRA& menu);
// Puts the check marks of the options that are on (MENUESHELL).
void checkShellOptions(MENUEXTRA& menu);
// Switches an option and its check mark over.
void toggleShellOption(MENUEXTRA& menu, bool& option, const char* key);
