/*
 * Converts the main data window's settings between key/value pairs and the text forms in which
 * they are stored and shown. Numbers are padded to fixed widths, and names are checked and quoted
 * for messages. A pair list is written as, or read back from, the configuration file's line
 * layout, where a 20-byte key field is followed by the value. The functions share no state.
 */
#include "ui/calcwindow/settingspairs.h"

#include "lib/codepage.h"
#include "lib/numbers.h"
#include "lib/text.h"

#include <algorithm>
#include <cstdio>

std::optional<std::string> pairValue(const SettingsPairs& pairs, std::string_view key)
{
    // The first pair with the key decides; later duplicates are never looked at.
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
    // A text already as wide as width or wider is returned unchanged, never cut.
    if (static_cast<int>(text.size()) < width) {
        const std::size_t fill = static_cast<std::size_t>(width) - text.size();
        // Zeros go after a minus sign. Example: -1.5 with width 8, 2 decimals and pad '0' gives
        // "-1.50", then 3 zeros after the sign, so "-0001.50".
        if (pad == '0' && text[0] == '-')
            text.insert(1, fill, '0');
        else
            text.insert(0, fill, pad);
    }
    return text;
}

std::string axesValue(double a, double b)
{
    // Example: 6378137.0 becomes "6378137.0000000", exactly 15 characters, so it needs no padding;
    // the two axes together always give at least 30 characters.
    return fixedNumber(a, 15, 7, '0') + fixedNumber(b, 15, 7, '0');
}

bool configurationCanHold(std::string_view value)
{
    // Each check compares the value with a changed copy: any byte removed as a control character
    // or any blank trimmed from an end makes them differ.
    return lsx::isValidUtf8(value) && lsx::withoutControlCharacters(value) == value &&
           lsx::trimmed(value) == value;
}

std::string shownName(std::string_view name)
{
    std::string out = "\"";
    const auto escape = [&](char c) {
        char text[8];
        std::snprintf(text, sizeof text, "\\x%02X", static_cast<unsigned char>(c));
        out += text;
    };
    for (std::size_t i = 0; i < name.size();) {
        const char c = name[i];
        const auto lead = static_cast<unsigned char>(c);
        if (lead >= 0x80) {
            // A whole UTF-8 character stays as it is; a stray byte is
            // escaped alone.
            const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            const std::string_view character = name.substr(i, length);
            if (length > 1 && character.size() == length && lsx::isValidUtf8(character)) {
                out += character;
                i += length;
            } else {
                escape(c);
                ++i;
            }
            continue;
        }
        // Three control characters get their short escapes; any other control byte gets the hex
        // form.
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (lsx::isControlByte(c))
            escape(c);
        else
            out += c;
        ++i;
    }
    return out + "\"";
}

std::string vlxText(const SettingsPairs& pairs)
{
    std::string out = std::string(kVlxHeader) + "\r\n";
    // One line per pair: a line end or another control character inside a
    // value (a file name may hold one) would start a line of its own.
    for (const auto& [k, v] : pairs) {
        std::string key = lsx::withoutControlCharacters(k);
        // Keys are padded to 20 bytes; a key of 20 or more bytes is written without padding.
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
        // Lines are split at LF, and a CR before it is dropped. A final LF adds no empty line,
        // because the loop stops once the bytes are used up.
        std::string_view line = bytes.substr(0, e);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (e == std::string_view::npos)
            break;
        bytes.remove_prefix(e + 1);
    }
    // The header must match exactly, after the byte-order mark and the CR are removed.
    if (lines.empty() || lines[0] != kVlxHeader)
        return std::nullopt;
    // The key field is 20 bytes, as the Windows program wrote it in its
    // code page.
    SettingsPairs pairs;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string key = lsx::textFromStoredBytes(lines[i].substr(0, 20));
        // For a key of only blanks, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // whole key is erased and becomes empty.
        key.erase(key.find_last_not_of(' ') + 1);
        // A line of 20 bytes or fewer has an empty value.
        const std::string_view value = lines[i].size() > 20 ? lines[i].substr(20) : "";
        const bool name = std::find(kNameKeys.begin(), kNameKeys.end(), key) != kNameKeys.end();
        pairs.emplace_back(key, name ? std::string(value) : lsx::textFromStoredBytes(value));
    }
    return pairs;
}
