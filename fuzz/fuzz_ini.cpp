// INI files: reads any bytes as an INI file, then writes one value and
// checks that it reads back, then writes it under two keys in one
// replacement: both read back, or the file stays as it was. The names and
// the value come from the input's last line when it reads
// "section|key|value", otherwise they are fixed and the value is that last
// line.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "lib/codepage.h"
#include "lib/ini.h"
#include "lib/text.h"

namespace {

// What GETINISTRING must give back for a value written by WRITEINISTRING:
// bytes that are not UTF-8 are read as Windows-1252, line ends become
// blanks, the blanks around it go, one pair of equal quotes goes, then the
// blanks inside the quotes go.
std::string expectedReadBack(std::string value)
{
    value = lsx::textFromStoredBytes(value);
    for (char& c : value)
        if (c == '\r' || c == '\n')
            c = ' ';
    std::string_view v = lsx::trimmed(value);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(lsx::trimmed(v));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string file = fuzzsupport::scratchFolder() + "fuzz.ini";
    fuzzsupport::writeFile(file, bytes);

    std::string_view last = bytes;
    while (!last.empty() && (last.back() == '\n' || last.back() == '\r'))
        last.remove_suffix(1);
    if (const auto end = last.find_last_of("\r\n"); end != std::string_view::npos)
        last.remove_prefix(end + 1);
    std::string section = "Config", key = "Sprache", value(last);
    if (const auto bar = last.find('|'); bar != std::string_view::npos) {
        const auto bar2 = last.find('|', bar + 1);
        if (bar2 != std::string_view::npos) {
            section = std::string(last.substr(0, bar));
            key = std::string(last.substr(bar + 1, bar2 - bar - 1));
            value = std::string(last.substr(bar2 + 1));
        }
    }
    (void)GETINISTRING(section, key, file);
    (void)GETINISTRING(section, key, file, static_cast<int>(size % 64));

    // Values longer than the read buffer come back cut; keep to whole ones.
    if (value.size() >= kIniReadBuffer - 1)
        return 0;
    if (WRITEINISTRING(section, key, value, file)) {
        const std::string back = GETINISTRING(section, key, file);
        fuzzsupport::require(back == expectedReadBack(value), "a written INI value reads back",
                             "[" + section + "] " + key + " = \"" + value + "\" read \"" + back +
                                 "\"");
    }

    // Several keys in one replacement: each reads back, or nothing of the
    // file changed.
    const std::string before = fuzzsupport::readFile(file);
    if (lsx::writeIniValues(section, {{key, value}, {"Second", value}}, file)) {
        for (const std::string& k : {key, std::string("Second")}) {
            const std::string back = GETINISTRING(section, k, file);
            fuzzsupport::require(
                back == expectedReadBack(value), "values written together read back",
                "[" + section + "] " + k + " = \"" + value + "\" read \"" + back + "\"");
        }
    } else {
        fuzzsupport::require(fuzzsupport::readFile(file) == before,
                             "a refused write leaves the file as it was", section + "|" + key);
    }
    return 0;
}
