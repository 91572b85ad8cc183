// The language lookup: any bytes as a language file of a language with a
// code page (chosen by the input's length), the English file being the same
// file. The window class is the first "[<CLASS>_STRING]" section of the
// input, the controls and menu rows the names of its "<NAME>_C" keys.
// Checks the shape of every result: 200 messages, one text pair per control,
// one entry per menu row.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "lib/language.h"
#include "lib/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string file = fuzzsupport::scratchFolder() + "lsx_fuz.lng";
    fuzzsupport::writeFile(file, bytes);
    const unsigned codepages[] = {0, 1252, 850, 65001};
    const LanguageTable table = {
        {"eng", 2, file, "English", 0, false},
        {"fuz", 1, file, "Fuzz", codepages[size % 4], false},
    };

    std::string className = "DTACALCPAR";
    std::vector<std::string> names;
    std::size_t pos = 0;
    while (pos < bytes.size() && names.size() < 32) {
        std::size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = bytes.size();
        const std::string_view line = lsx::trimmed(bytes.substr(pos, end - pos));
        pos = end + 1;
        if (line.starts_with('[') && line.ends_with("_STRING]") && className == "DTACALCPAR")
            className = std::string(line.substr(1, line.size() - 9));
        const auto eq = line.find("_C=");
        if (eq != std::string_view::npos && line.front() != '[')
            names.emplace_back(line.substr(0, eq));
    }
    names.emplace_back(); // a control without a name

    for (const char* language : {"fuz", "eng", "xyz"}) {
        const auto messages = GETSPRACHFILETEXT(table, language, className);
        fuzzsupport::require(messages.size() == kMessageTableSize, "200 messages");
        const auto controls = GETSPRACHFILECONTROL(table, language, className, names);
        fuzzsupport::require(controls.size() == names.size(), "one text pair per control");
        const auto menus = GETSPRACHFILEMENUE(table, language, className, names);
        fuzzsupport::require(menus.size() == names.size(), "one entry per menu row");
        for (const auto& entry : menus)
            fuzzsupport::require(entry.size() == 1 || entry.size() == 2, "menu entry of 1 or 2");
    }
    return 0;
}
