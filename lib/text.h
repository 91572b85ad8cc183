// Small text helpers the library, the engine and the windows share: trimming,
// blank tests and comparing names without regard to (ASCII) case.
// Byte-oriented: bytes above 127 are never changed or folded.
#pragma once

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace lsx {

// What counts as blank is one of these named sets. Trimming and the
// emptiness test take kBlanks unless told otherwise; a caller that needs any
// other set names it at the call (an empty field, for one, is tested with
// kBlanksAndLineEnds).

// Blanks and tabs: what surrounds a value on a line (a number text, an INI
// name or value, a table entry), the default of trimming and of isBlank.
inline constexpr std::string_view kBlanks = " \t";

// Blanks, tabs and line ends: what a text typed into a field or read from a
// settings line may carry around its value, and what a field may hold and
// still count as empty.
inline constexpr std::string_view kBlanksAndLineEnds = " \t\r\n";

// White space as the C library counts it in its "C" locale: blank, tab, line
// feed, vertical tab, form feed and carriage return; never a byte above 127,
// whatever locale the program runs in. A point-file line or a wait popup's
// text of nothing else counts as empty.
inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

// The text without the given characters on either side.
constexpr std::string_view trimmed(std::string_view s, std::string_view blanks = kBlanks)
{
    const std::size_t a = s.find_first_not_of(blanks);
    if (a == std::string_view::npos)
        return {};
    return s.substr(a, s.find_last_not_of(blanks) - a + 1);
}

// The text without the given characters at its start.
constexpr std::string_view trimmedLeft(std::string_view s, std::string_view blanks = kBlanks)
{
    const std::size_t a = s.find_first_not_of(blanks);
    return a == std::string_view::npos ? std::string_view() : s.substr(a);
}

// True when the text holds only the given characters (by default blanks and
// tabs) or nothing.
constexpr bool isBlank(std::string_view s, std::string_view blanks = kBlanks)
{
    // Compared in place rather than through find_first_not_of, which looks
    // up each byte with a library call: the point-file reader asks this of
    // every line.
    for (const char c : s)
        if (std::find(blanks.begin(), blanks.end(), c) == blanks.end())
            return false;
    return true;
}

// 'A'..'Z' to 'a'..'z'; every other byte as it is.
constexpr char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string asciiLower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](char c) { return asciiLower(c); });
    return s;
}

// 'a'..'z' to 'A'..'Z'; every other byte as it is.
constexpr char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string asciiUpper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](char c) { return asciiUpper(c); });
    return s;
}

// True when both texts are equal without regard to ASCII case.
constexpr bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

// True when the text ends with `tail` without regard to ASCII case (file
// extensions: "GRID.GSA" ends with ".gsa").
constexpr bool endsWithIgnoringCase(std::string_view s, std::string_view tail)
{
    return s.size() >= tail.size() && sameIgnoringCase(s.substr(s.size() - tail.size()), tail);
}

// True for the byte of a one-byte control character: C0 (line ends and tabs
// among them) and DEL.
constexpr bool isControlByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

// The text without its control characters, for a one-line field or a value
// stored one per line: C0 (line ends, tabs), DEL, the C1 controls U+0080 to
// U+009F and the line and paragraph separators U+2028 and U+2029, as UTF-8.
// Every other byte stays as it is.
inline std::string withoutControlCharacters(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    const auto byte = [&](std::size_t i) {
        return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (isControlByte(s[i]))
            continue;
        if (byte(i) == 0xC2 && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9F) {
            ++i; // U+0080..U+009F
            continue;
        }
        if (byte(i) == 0xE2 && byte(i + 1) == 0x80 &&
            (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9)) {
            i += 2; // U+2028, U+2029
            continue;
        }
        out += s[i];
    }
    return out;
}

// text with every what replaced by with, from the left (what must not be
// empty; a replacement is not searched again).
inline std::string replaceAll(std::string text, std::string_view what, std::string_view with)
{
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// Each "#" of a message replaced by the next value, from the left (a "#"
// inside a value stays; values beyond the last "#" are left out).
inline std::string fillIn(std::string text, std::initializer_list<std::string> values)
{
    std::size_t from = 0;
    for (const std::string& value : values) {
        const std::size_t at = text.find('#', from);
        if (at == std::string::npos)
            break;
        text.replace(at, 1, value);
        from = at + value.size();
    }
    return text;
}

// "<file>: <text without its final full stop>: <reason>": a message about
// a file followed by why (the system's words for an errno value, or a
// reason made already, such as lsx::writeRefusal's).
inline std::string fileFailure(const std::string& file, std::string text, const std::string& reason)
{
    if (text.ends_with('.'))
        text.pop_back();
    return file + ": " + text + ": " + reason;
}
inline std::string fileFailure(const std::string& file, std::string text, int error)
{
    return fileFailure(file, std::move(text), std::string(std::strerror(error)));
}

} // namespace lsx
