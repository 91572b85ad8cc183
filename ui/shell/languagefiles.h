// The installed languages: one row per language file "lsx_<code>.lng" of a
// folder (the program's data folder) that names its language (LANG_TEXT of
// section LANGUAGE), in the order of the file names.
//
// The code is LANG_ISO in lower case, or the three letters after "lsx_";
// German ("ger") has help variant 1, every other language 2. The file's
// code page (LANG_CODEPAGE_FILE) counts only when it is valid on this system
// and not its ANSI code page (else the texts need no conversion); the
// code-page warning is off only when LANG_CODEPAGE_COMP names the ANSI code
// page.
#pragma once

#include "lib/language.h"

#include <string>

// The rows of the language files in `folder` (ending in "/"), read against
// the system's ANSI code page. Without a usable file the table holds the
// single row "???" "No language files found".
LanguageTable findLanguageFiles(const std::string& folder, unsigned ansiCodePage);
