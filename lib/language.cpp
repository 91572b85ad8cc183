/*
 * Resolves window texts from per-language INI files. The table helpers find a row's path and code
 * page by its exact code. Each GETSPRACHFILE function builds one Lookup for its section and reads
 * every key through it. Lookup tries the current language's file first, falls back to the English
 * file key by key, and converts found bytes with the current language's code page.
 * defaultLanguageCode derives a code from language identifiers and then falls back through the
 * table.
 */
#include "lib/language.h"

#include "lib/codepage.h"
#include "lib/ini.h"
#include "lib/text.h"

#include <cstdio>
#include <utility>

namespace {

// Linear scan that returns the first row with an exactly matching code, so any later duplicate
// rows are never seen.
const LanguageRow* findRow(const LanguageTable& table, const std::string& code)
{
    for (const LanguageRow& row : table)
        if (row.code == code)
            return &row;
    return nullptr;
}

// The files and the code page of one lookup.
class Lookup {
public:
    // Paths and code page are fixed at construction. A language absent from the table gives an
    // empty current path and code page 0, so every key comes from English and nothing is
    // converted.
    Lookup(const LanguageTable& table, const std::string& language, std::string section)
        : current_(GETSPRACHPFAD(table, language)),
          english_(GETSPRACHPFAD(table, kEnglishLanguage)),
          codepage_(GETSPRACHCODEPAGE(table, language)), section_(std::move(section))
    {}

    // The key's value from the current file, else from the English file,
    // converted to the program's code page; false when both are empty.
    bool read(const std::string& key, std::string& text) const
    {
        text = readFile(current_, key);
        if (text.empty())
            text = readFile(english_, key);
        if (text.empty())
            return false;
        // Only the current language's code page is kept, so English fallback text is converted
        // with it too.
        if (codepage_ > 0)
            CONVMULTIBYTE2MULTIBYTE(text, CodePageArg(codepage_), CodePageArg(0));
        return true;
    }

private:
    std::string readFile(const std::string& file, const std::string& key) const
    {
        // An empty path reads as an empty value, which sends the key on to the English file or
        // makes read() fail.
        if (file.empty())
            return {};
        // Bytes as stored: read() converts them from the file's code page.
        return iniValueBytes(section_, key, file, kLanguageBufferBytes);
    }

    std::string current_;
    std::string english_;
    unsigned codepage_;
    std::string section_;
};

} // namespace

std::string defaultLanguageCode(const LanguageTable& table, std::uint16_t userLangId,
                                std::uint16_t systemLangId)
{
    // Example: user id 0x0407 masks to 0x07, giving "ger"; 0x041A masks to 0x1A, giving "bos";
    // 0x0409 masks to 0x09, giving "eng".
    unsigned primary = userLangId & 0x3FFu;
    if (primary == 0)
        primary = systemLangId & 0x3FFu;
    std::string code = primary == 0x07 ? "ger" : primary == 0x1A ? "bos" : "eng";
    if (!ISSPRACHE(table, code)) {
        code = kEnglishLanguage;
        // With an empty table the code stays "eng" even though no row holds it.
        if (!ISSPRACHE(table, code) && !table.empty())
            code = table.front().code;
    }
    return code;
}

std::string GETSPRACHPFAD(const LanguageTable& table, const std::string& code)
{
    const LanguageRow* row = findRow(table, code);
    return row ? row->path : std::string();
}

unsigned GETSPRACHCODEPAGE(const LanguageTable& table, const std::string& code)
{
    const LanguageRow* row = findRow(table, code);
    return row ? row->codepage : 0;
}

bool ISSPRACHE(const LanguageTable& table, const std::string& code)
{
    return !code.empty() && findRow(table, code) != nullptr;
}

std::vector<std::string> GETSPRACHFILETEXT(const LanguageTable& table, const std::string& language,
                                           const std::string& windowClass,
                                           const std::string& suffix)
{
    // Prefilled with "-" so the entry where reading stops, and every later one, stays "-".
    std::vector<std::string> texts(kMessageTableSize, "-");
    const Lookup lookup(table, language, windowClass + suffix);
    // n runs from 1 to 200, so the longest key, "STRING_200", fits easily in key[16].
    for (int n = 1; n <= kMessageTableSize; ++n) {
        char key[16];
        std::snprintf(key, sizeof key, "STRING_%03d", n);
        std::string text;
        if (!lookup.read(key, text))
            break;
        text = lsx::replaceAll(std::move(text), "<LF>", "\r\n");
        text = lsx::replaceAll(std::move(text), "<#>", "#");
        texts[static_cast<std::size_t>(n - 1)] = std::move(text);
    }
    return texts;
}

std::vector<ControlText> GETSPRACHFILECONTROL(const LanguageTable& table,
                                              const std::string& language,
                                              const std::string& windowClass,
                                              const std::vector<std::string>& controls)
{
    // Value-initialised pairs stay empty for unnamed controls and for keys found in neither file.
    std::vector<ControlText> texts(controls.size());
    const Lookup lookup(table, language, windowClass + "_CONTROL");
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const std::string& name = controls[i];
        if (name.empty())
            continue;
        std::string text;
        if (lookup.read(name + "_C", text)) {
            text = lsx::replaceAll(std::move(text), "<LF>", "\r\n");
            texts[i].caption = std::move(text);
        }
        // read() reassigns text on every call, so a missing description never inherits the
        // caption's bytes.
        if (lookup.read(name + "_D", text)) {
            text = lsx::replaceAll(std::move(text), "<LF>", "\n");
            texts[i].description = std::move(text);
        }
    }
    return texts;
}

std::vector<std::vector<std::string>> GETSPRACHFILEMENUE(const LanguageTable& table,
                                                         const std::string& language,
                                                         const std::string& windowClass,
                                                         const std::vector<std::string>& rows)
{
    std::vector<std::vector<std::string>> entries;
    entries.reserve(rows.size());
    const Lookup lookup(table, language, windowClass + "_MENUE");
    for (const std::string& name : rows) {
        std::string caption;
        // A separator row and a row whose caption is missing both give {"-"}; the description key
        // is then never read.
        if (name.empty() || !lookup.read(name + "_C", caption)) {
            entries.push_back({"-"});
            continue;
        }
        std::string description;
        if (lookup.read(name + "_D", description))
            entries.push_back({std::move(caption), std::move(description)});
        else
            entries.push_back({std::move(caption)});
    }
    return entries;
}
