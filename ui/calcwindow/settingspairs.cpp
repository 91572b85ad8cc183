#include "ui/calcwindow/settingspairs.h"

#include "lib/codepage.h"
#include "lib/numbers.h"
#include "lib/text.h"

std::optional<std::string> pairValue(const SettingsPairs& pairs, std::string_view key)
{
    for (const auto& [k, v] : pairs)
        if (k == key) {
            if (lsx::isBlank(v, lsx::kBlanksAndLineEnds))
                return std::nullopt;
            return v;
        }
    return std::nullopt;
}

std::string fixedNumber(double value, int width, int decimals, char pad)
{
    std::string text = lsx::fixedText(value, decimals);
    if (static_cast<int>(text.size()) < width) {
        const std::size_t fill = static_cast<std::size_t>(width) - text.size();
        if (pad == '0' && text[0] == '-')
            text.insert(1, fill, '0');
        else
            text.insert(0, fill, pad);
    }
    return text;
}

std::string axesValue(double a, double b)
{
    return fixedNumber(a, 15, 7, '0') + fixedNumber(b, 15, 7, '0');
}

bool configurationCanHold(std::string_view value)
{
    return lsx::isValidUtf8(value) && lsx::withoutControlCharacters(value) == value &&
           lsx::trimmed(value) == value;
}

std::string vlxText(const SettingsPairs& pairs)
{
    std::string out = std::string(kVlxHeader) + "\r\n";
    // One line per pair: a line end or another control character inside a
    // value (a file name may hold one) would start a line of its own.
    for (const auto& [k, v] : pairs) {
        std::string key = lsx::withoutControlCharacters(k);
        if (key.size() < 20)
            key.append(20 - key.size(), ' ');
        out += key + lsx::withoutControlCharacters(v) + "\r\n";
    }
    return out;
}

std::optional<SettingsPairs> parseVlx(std::string_view bytes)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const std::size_t e = bytes.find('\n');
        std::string_view line = bytes.substr(0, e);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (e == std::string_view::npos)
            break;
        bytes.remove_prefix(e + 1);
    }
    if (lines.empty() || lines[0] != kVlxHeader)
        return std::nullopt;
    // The key field is 20 bytes, as the Windows program wrote it in its
    // code page.
    SettingsPairs pairs;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string key = lsx::textFromStoredBytes(lines[i].substr(0, 20));
        key.erase(key.find_last_not_of(' ') + 1);
        pairs.emplace_back(key, lines[i].size() > 20 ? lsx::textFromStoredBytes(lines[i].substr(20))
                                                     : "");
    }
    return pairs;
}
