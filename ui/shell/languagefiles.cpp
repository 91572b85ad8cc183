/*
 * Collects the matching file names in the folder, sorts them, then reads each file's LANGUAGE keys
 * into one row. Files without LANG_TEXT are dropped. An empty result gets a single placeholder
 * row, so callers never receive an empty table.
 */
#include "ui/shell/languagefiles.h"

#include "lib/codepage.h"
#include "lib/ini.h"
#include "lib/text.h"
#include "ui/shell/shellprofile.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <vector>

namespace fs = std::filesystem;

LanguageTable findLanguageFiles(const std::string& folder, unsigned ansiCodePage)
{
    // The whole name must match: "lsx_", exactly three characters, ".lng"; lsx_ger.lng matches,
    // lsx_ger2.lng does not.
    static const std::regex pattern("lsx_...\\.lng");
    std::vector<std::string> names;
    // With the error-code overload, a missing or unreadable folder does not throw; the loop sees
    // no entries and the placeholder row follows.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, pattern) && entry.is_regular_file(ec))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());

    LanguageTable table;
    for (const std::string& name : names) {
        LanguageRow row;
        row.path = folder + name;
        const auto value = [&](const char* key) { return GETINISTRING("LANGUAGE", key, row.path); };
        const std::string code = value("LANG_ISO");
        // Without LANG_ISO the code comes from the file name: substr(4, 3) of "lsx_ita.lng" is
        // "ita".
        row.code = lsx::asciiLower(code.empty() ? name.substr(4, 3) : code);
        row.helpVariant = row.code == "ger" ? 1 : 2;
        row.name = value("LANG_TEXT");
        if (row.name.empty())
            continue;
        const int file = profileNumber(value("LANG_CODEPAGE_FILE"), 0, 9);
        // Zero, an invalid code page or one equal to ansiCodePage sets no codepage for the row.
        if (file > 0 && lsx::isValidCodePage(file) && static_cast<unsigned>(file) != ansiCodePage)
            row.codepage = static_cast<unsigned>(file);
        const int comp = profileNumber(value("LANG_CODEPAGE_COMP"), 0, 9);
        // E.g. with ANSI code page 1252, COMP 1252 turns the warning off; COMP 0 or 1250 leaves it
        // on.
        row.codePageWarning = !(comp > 0 && static_cast<unsigned>(comp) == ansiCodePage);
        table.push_back(row);
    }
    if (table.empty())
        table.push_back({"???", 2, folder + "lsx_???.lng", "No language files found", 0, false});
    return table;
}
