// Language files and the lookup of window texts.
//
// Every visible text of the windows comes from language files: one INI file
// per language, "lsx_" + three-letter code + ".lng", in the installation's
// data folder. Sections and keys:
//
//   [LANGUAGE]          LANG_ISO, LANG_TEXT, LANG_CODEPAGE_FILE, LANG_CODEPAGE_COMP
//   [<CLASS>_STRING]    STRING_001 .. STRING_200: a window's numbered messages
//   [<CLASS>_CONTROL]   <CONTROL>_C, <CONTROL>_D: caption and description
//   [<CLASS>_MENUE]     <NAME>_C, <NAME>_D: caption and description of a menu
//                       row, NAME being the row's second element (the popup
//                       name or the command's method name)
//
// <CLASS> is the upper-case class name of the window ("DTACALCPAR",
// "WINSHELL", "DLGMSG", ...). Values may hold "<LF>" for a line break and,
// in messages, "<#>" for a literal "#" (a bare "#" is the place-holder that
// the window fills with a number or a name).
//
// Lookup rules, shared by the three text functions:
//  - the current language's file is read first; a key whose value is empty
//    there is read from the English file ("eng"), key by key;
//  - values are read with a buffer of 1000 bytes (at most 999 bytes, without
//    surrounding blanks);
//  - a found text is converted from the current language's code page
//    (column 5 of its table row) to the program's code page (UTF-8) when
//    that code page is not 0; the English fallback texts as well. A failed
//    conversion keeps the text as read;
//  - a language missing from the table, or an unreadable file, reads as
//    empty, so every text comes from the English file.
//
// The functions read the language table and never change it; they may be
// called again at any time (after a change of language). No function reports
// an error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One row of the table of installed languages, one per usable language file.
struct LanguageRow {
    std::string code;             // three-letter code, lower case ("eng", "ger")
    int helpVariant = 2;          // help variant: 1 German, 2 English
    std::string path;             // full path of the language file
    std::string name;             // display name (LANG_TEXT)
    unsigned codepage = 0;        // code page of the file's texts; 0: no conversion
    bool codePageWarning = false; // the computer may lack the language's code page
};
using LanguageTable = std::vector<LanguageRow>;

// The English language: the per-key fallback of every lookup.
inline constexpr const char* kEnglishLanguage = "eng";
// Buffer of every language-file read, in bytes.
inline constexpr int kLanguageBufferBytes = 1000;
// Number of entries of a message table.
inline constexpr int kMessageTableSize = 200;

// The default language, for settings that name none: the primary language
// (low 10 bits) of the user's language identifier, or, when the user has
// none (primary 0: no user language, "C", "POSIX"), of the system's default
// one. German gives "ger", the primary language of Croatian, Serbian and
// Bosnian gives "bos", every other one "eng". A code the table lacks becomes
// "eng", and without an English row the code of the table's first row.
std::string defaultLanguageCode(const LanguageTable& table, std::uint16_t userLangId,
                                std::uint16_t systemLangId);

// Path of the language file of the first row with this code (exact case);
// "" when the table has no such row.
std::string GETSPRACHPFAD(const LanguageTable& table, const std::string& code);
// Code page of the first row with this code; 0 when there is none.
unsigned GETSPRACHCODEPAGE(const LanguageTable& table, const std::string& code);
// True when the code is not empty and some row holds it (exact case).
bool ISSPRACHE(const LanguageTable& table, const std::string& code);

// The message table of a window: exactly 200 texts, entry n-1 from key
// "STRING_" + n (three digits) of section windowClass + suffix. Reading stops at
// the first key that both files lack: that entry and all later ones are "-",
// even when later keys exist. "<LF>" becomes CR LF, then "<#>" becomes "#".
std::vector<std::string> GETSPRACHFILETEXT(const LanguageTable& table, const std::string& language,
                                           const std::string& windowClass,
                                           const std::string& suffix = "_STRING");

// Caption and description of one control.
struct ControlText {
    std::string caption;
    std::string description;
};

// Texts of a window's controls, one pair per entry of controls (the window's
// child controls in the window's order, each given by its name; an empty
// name stands for a control without a name, which gets an empty pair).
// Keys name + "_C" and name + "_D" of section windowClass + "_CONTROL". A text
// missing in both files is empty. "<LF>" becomes CR LF in a caption and a
// single LF in a description; "<#>" stays as it is.
std::vector<ControlText> GETSPRACHFILECONTROL(const LanguageTable& table,
                                              const std::string& language,
                                              const std::string& windowClass,
                                              const std::vector<std::string>& controls);

// Menu texts, one entry per row of the menu table, each row given by its
// second element (the key stem; "" for a separator row). Section windowClass +
// "_MENUE". Entry: {caption, description} when both were found, {caption}
// when only the caption was found, {"-"} when there is no caption (the
// description is only looked for when a caption was found). No escapes are
// replaced in menu texts.
std::vector<std::vector<std::string>> GETSPRACHFILEMENUE(const LanguageTable& table,
                                                         const std::string& language,
                                                         const std::string& windowClass,
                                                         const std::vector<std::string>& rows);
