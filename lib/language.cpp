#include "lib/language.h"

#include "lib/codepage.h"
#include "lib/ini.h"

#include <cstdio>

namespace {

const SprachZeile* findRow(const SprachTabelle& tabelle, const std::string& code)
{
    for (const SprachZeile& row : tabelle)
        if (row.code == code)
            return &row;
    return nullptr;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The files and the code page of one lookup.
class Lookup {
public:
    Lookup(const SprachTabelle& tabelle, const std::string& sprache, std::string section)
        : current_(GETSPRACHPFAD(tabelle, sprache)),
          english_(GETSPRACHPFAD(tabelle, kSpracheEnglisch)),
          codepage_(GETSPRACHCODEPAGE(tabelle, sprache)), section_(std::move(section))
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
        if (codepage_ > 0)
            CONVMULTIBYTE2MULTIBYTE(text, CodePageArg(codepage_), CodePageArg(0));
        return true;
    }

private:
    std::string readFile(const std::string& file, const std::string& key) const
    {
        if (file.empty())
            return {};
        // Bytes as stored: read() converts them from the file's code page.
        return iniValueBytes(section_, key, file, kSprachPuffer);
    }

    std::string current_;
    std::string english_;
    unsigned codepage_;
    std::string section_;
};

} // namespace

std::string defaultLanguageCode(const SprachTabelle& tabelle, std::uint16_t userLangId,
                                std::uint16_t systemLangId)
{
    unsigned primary = userLangId & 0x3FFu;
    if (primary == 0)
        primary = systemLangId & 0x3FFu;
    std::string code = primary == 0x07 ? "ger" : primary == 0x1A ? "bos" : "eng";
    if (!ISSPRACHE(tabelle, code)) {
        code = kSpracheEnglisch;
        if (!ISSPRACHE(tabelle, code) && !tabelle.empty())
            code = tabelle.front().code;
    }
    return code;
}

std::string GETSPRACHPFAD(const SprachTabelle& tabelle, const std::string& code)
{
    const SprachZeile* row = findRow(tabelle, code);
    return row ? row->pfad : std::string();
}

unsigned GETSPRACHCODEPAGE(const SprachTabelle& tabelle, const std::string& code)
{
    const SprachZeile* row = findRow(tabelle, code);
    return row ? row->codepage : 0;
}

bool ISSPRACHE(const SprachTabelle& tabelle, const std::string& code)
{
    return !code.empty() && findRow(tabelle, code) != nullptr;
}

std::vector<std::string> GETSPRACHFILETEXT(const SprachTabelle& tabelle, const std::string& sprache,
                                           const std::string& klasse, const std::string& suffix)
{
    std::vector<std::string> texts(kSprachTexte, "-");
    const Lookup lookup(tabelle, sprache, klasse + suffix);
    for (int n = 1; n <= kSprachTexte; ++n) {
        char key[16];
        std::snprintf(key, sizeof key, "STRING_%03d", n);
        std::string text;
        if (!lookup.read(key, text))
            break;
        replaceAll(text, "<LF>", "\r\n");
        replaceAll(text, "<#>", "#");
        texts[static_cast<std::size_t>(n - 1)] = std::move(text);
    }
    return texts;
}

std::vector<ControlText> GETSPRACHFILECONTROL(const SprachTabelle& tabelle,
                                              const std::string& sprache, const std::string& klasse,
                                              const std::vector<std::string>& controls)
{
    std::vector<ControlText> texts(controls.size());
    const Lookup lookup(tabelle, sprache, klasse + "_CONTROL");
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const std::string& name = controls[i];
        if (name.empty())
            continue;
        std::string text;
        if (lookup.read(name + "_C", text)) {
            replaceAll(text, "<LF>", "\r\n");
            texts[i].caption = std::move(text);
        }
        if (lookup.read(name + "_D", text)) {
            replaceAll(text, "<LF>", "\n");
            texts[i].description = std::move(text);
        }
    }
    return texts;
}

std::vector<std::vector<std::string>> GETSPRACHFILEMENUE(const SprachTabelle& tabelle,
                                                         const std::string& sprache,
                                                         const std::string& klasse,
                                                         const std::vector<std::string>& zeilen)
{
    std::vector<std::vector<std::string>> entries;
    entries.reserve(zeilen.size());
    const Lookup lookup(tabelle, sprache, klasse + "_MENUE");
    for (const std::string& name : zeilen) {
        std::string caption;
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
