// Reading and writing single values of INI files.
//
// The format is the classic private-profile text: "[name]" lines open a
// section, "key=value" lines inside it hold values, lines end in CR LF.
// Section and key names match without regard to (ASCII) case and without
// the blanks and tabs around them (in the file and in the calls alike), and the first
// matching section and, inside it, the first matching key win.
//
// Encoding: the program's texts are UTF-8. Files written by the Windows
// program are in its ANSI code page, so a line that is not valid UTF-8 is
// read as Windows-1252 (GETINISTRING returns UTF-8 either way); values are
// written as UTF-8, so a value read and saved again comes back unchanged. The texts of language files
// are read as bytes (iniValueBytes) and converted from the file's own code
// page by the caller.
//
// Reading rules:
//  - a missing or unreadable file, section or key reads as "";
//  - lines end at CR LF, LF or CR; a UTF-8 byte-order mark at the start of
//    the file is skipped;
//  - a line whose first non-blank character is "[" opens a section named by
//    the text up to the next "]", blanks and tabs around it removed;
//  - the key is the text before the first "=", the value the text after it,
//    each with surrounding blanks and tabs removed; there is no comment syntax;
//  - a value of at least two characters that starts and ends with the same
//    quote (' or ") loses both quotes.
//
// Writing rules (the file is rewritten through a temporary file in the same
// folder and renamed over the old one, so a crash never leaves half a file):
//  - a missing file is created; a missing folder is not (the write fails);
//  - an existing key keeps its line and its spelling; only the text after
//    "=" changes, and every other byte of the file stays as it was;
//  - a new key of an existing section goes after that section's last
//    non-blank line;
//  - a new section goes to the end of the file, after one empty line when the
//    file already holds a section; a last line without a line end gets one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The largest INI or language file read, in bytes: a settings file holds a
// few kilobytes, a language file a few dozen. A larger file reads as
// missing, and writing into it is refused (EFBIG), before any of it is
// read; so is a write whose result would be larger (the file is kept), so
// that no write makes a file the next read refuses.
inline constexpr std::uint64_t kIniFileLimit = std::uint64_t{4} << 20;

// Default read buffer of GETINISTRING in bytes: large enough for any Linux
// path (PATH_MAX), so stored folders and programs are never cut.
inline constexpr int kIniReadBuffer = 4096;

// The value of `key` in `section` of the INI file `file` (a full path), with
// leading and trailing blanks removed; "" when the file, the section or the
// key is missing. At most bufferSize - 1 bytes of the stored value are read
// (cut before the blanks are removed; a cut never splits a UTF-8 character).
// A bufferSize below 1 reads nothing.
std::string GETINISTRING(const std::string& section, const std::string& key,
                         const std::string& file, int bufferSize = kIniReadBuffer);

// The same value as stored, bytes undecoded (the cut at bufferSize - 1
// bytes keeps whole UTF-8 characters only when the value is UTF-8).
std::string iniValueBytes(const std::string& section, const std::string& key,
                          const std::string& file, int bufferSize = kIniReadBuffer);

// Writes key=value into `section` of `file`. The value is written verbatim
// as UTF-8 (a line end inside it is replaced by a blank, so it cannot forge
// lines; bytes that are not UTF-8 are taken as Windows-1252).
// True when the file was written; false, the file unchanged, by the rules
// of lsx::writeIniValuesError.
bool WRITEINISTRING(const std::string& section, const std::string& key, const std::string& value,
                    const std::string& file);

namespace lsx {

using IniValues = std::vector<std::pair<std::string, std::string>>;

// Writes several keys of one section, in their order and each by the rules
// of WRITEINISTRING, in one replacement of the file: the file then holds
// either all new values or, after a failure or a kill, all old ones. False
// (and the file unchanged) when the file cannot be read or written, or when
// a name cannot be written as one line.
bool writeIniValues(const std::string& section, const IniValues& values, const std::string& file);
// The same, telling why it failed: 0 when the file was written, else the
// errno of the failing step (EINVAL for a name that cannot be written as one
// line or a path that is no regular file, EISDIR for a folder, EFBIG for a
// file larger than kIniFileLimit or one the write would make larger), or,
// for a file held unread (holdUnreadIni), the reason it was not read.
int writeIniValuesError(const std::string& section, const IniValues& values,
                        const std::string& file);

// Settings files the program could not read when it started: what they
// hold is unknown, so no write may replace them while the program runs.
// The start-up holds each such file with the reason (an errno, not 0) and
// says it once; every write into a held file (writeIniValuesError,
// WRITEINISTRING) is then refused with that reason, whoever writes it. A
// file is the same file under another name (lsx::sameFile).
void holdUnreadIni(const std::string& file, int error);
// The reason a held file was not read; 0 when the file is not held.
int unreadIniError(const std::string& file);
// Holds no file any more (a new start).
void releaseUnreadInis();

// Why an existing INI file cannot be read: 0 when it is missing or can be
// read whole, else the system's reason (EFBIG for a file larger than
// kIniFileLimit, EACCES, EIO, EISDIR for a folder, EINVAL for anything else
// that is no plain file; a pipe or a device is never waited on). Such a file
// reads as empty, and what it holds is unknown: a caller must not take it
// for a file without settings.
int iniFileReadError(const std::string& file);

} // namespace lsx
