// Writing the program's settings file (programIniFile()), the one way for
// every window that writes it: the shell's settings and its text editor,
// the data window's settings, the map terms' answer.
//
// Each write follows the INI writer's rules (lsx::writeIniValuesError):
// one replacement of the file, never one the next read refuses, never into
// a file the start could not read. A refused write is said here, in the
// same words for every writer: "Cannot write <file>: <the system's
// reason>" (the data window's message 197). A file the start could not
// read is refused without a word: the start said which file and why.
#pragma once

#include "lib/ini.h"
#include "ui/uiservices.h"

#include <string>

// Where a refused write is said: in the message service's error popup
// while the program runs; in a box that waits for the user while it ends
// (its popups go with it), once for the whole end where both sections are
// refused for the same reason (EndOfRun, ui/uiservices.h).
enum class SettingsRefusal { Popup, Box };

// Writes the keys into `section` of the settings file: 0, or the reason it
// was refused (an errno; for a file the start could not read, the reason
// it gave), which is then said as `saidIn` tells.
int writeSettings(UiServices& services, SettingsRefusal saidIn, const std::string& section,
                  const lsx::IniValues& values);

// The words of a refused write of `file` for `error` (an errno).
std::string settingsNotWritten(const std::string& file, int error);
