/*
 * Tokenizes text at sets of delimiter bytes, wraps words into lines and filters bytes by character
 * class. Both tokenizers scan the same way: skip a run of delimiters, collect bytes up to the next
 * delimiter, and give up at a token of kFastTokenMax bytes that the text continues past.
 * FASTMAKELINES builds on the text tokenizer. FASTANSISELECT brings UTF-8 (or OEM bytes) to
 * Windows-1252 and lets fastAnsiSelectBytes keep, drop, recase and transliterate each byte through
 * the class order and the tables. It then turns the result back into UTF-8.
 */
#include "lib/faststring.h"

#include <array>
#include <bitset>

#include "lib/codepage.h"
#include "lib/numbers.h"

namespace {

// The delimiter set as a 256-bit table.
std::bitset<256> delimiterSet(std::string_view delimiters)
{
    // Byte values index the bits directly, so each delimiter test is one lookup; an empty set
    // makes the whole text a single token.
    std::bitset<256> set;
    for (char c : delimiters)
        set.set(static_cast<unsigned char>(c));
    return set;
}

// Only the first comma becomes a point, so "3,5" is handed to lsx::readNumber as "3.5" while
// "1,000,5" keeps its second comma.
FastToken makeToken(std::string token, bool numbers)
{
    if (!numbers)
        return token;
    if (const auto comma = token.find(','); comma != std::string::npos)
        token[comma] = '.';
    return lsx::readNumber(token);
}

// Code points of a UTF-8 text (continuation bytes are not counted).
std::size_t characters(std::string_view s)
{
    std::size_t n = 0;
    // Every byte except a continuation byte (10xxxxxx) starts a character: "Größe" has 7 bytes and
    // counts 5.
    for (char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Two characters per byte 192..255; a one-character entry is followed by a blank.
constexpr std::string_view kTranslit =
    "A A A A AeA AeC E E E E I I I I DhN O O O O Oe\xD7 OeU U U UeY Thss"
    "a a a a aea aec e e e e i i i i dhn o o o o oe\xF7 oeu u u uey thy ";

// 64 entries of two bytes, one per byte 192..255: byte w reads offset 2 * (w - 192), so 223 reads
// offset 62.
static_assert(kTranslit.size() == 128);

// Parallel to kSpecialLetters: the i-th byte here is transliterated to the i-th letter there, and
// isSpecial reports that i.
constexpr std::array<unsigned char, 8> kSpecial = {0x8A, 0x8C, 0x8E, 0x9A, 0x9C, 0x9E, 0x9F, 0xA2};
constexpr std::string_view kSpecialLetters = "SCZsozyc";

bool isSpecial(unsigned c, std::size_t& index)
{
    for (std::size_t i = 0; i < kSpecial.size(); ++i) {
        if (kSpecial[i] == c) {
            index = i;
            return true;
        }
    }
    return false;
}

// The ranges cover 0..255 once each, except that 95 is in both kSelPunct and kSelUnderscore and
// the kSelSpecial bytes lie inside kSelHighControl or kSelHighSymbol; an unknown class bit holds
// nothing.
bool inClass(std::uint32_t cls, unsigned c)
{
    std::size_t ignored = 0;
    switch (cls) {
    case kSelNul: return c == 0;
    case kSelControl: return c >= 1 && c <= 31;
    case kSelBlank: return c == 32;
    case kSelPunct:
        return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
               (c >= 123 && c <= 127);
    case kSelDigit: return c >= 48 && c <= 57;
    case kSelUpper: return c >= 65 && c <= 90;
    case kSelLower: return c >= 97 && c <= 122;
    case kSelHighControl: return c >= 128 && c <= 159;
    case kSelHighSymbol: return c >= 160 && c <= 191;
    case kSelAccentUpper: return c >= 192 && c <= 222;
    case kSelAccentLower: return c >= 223;
    case kSelSpecial: return isSpecial(c, ignored);
    case kSelUnderscore: return c == 95;
    default: return false;
    }
}

// The order decides which class keeps a byte held by two selected classes: with kSelPunct and
// kSelUnderscore both set, 95 is kept by kSelPunct, and 0x9A goes to kSelHighControl before
// kSelSpecial. The keeping class matters only to the case conversion below.
constexpr std::array<std::uint32_t, 13> kClassOrder = {
    kSelNul,         kSelControl, kSelBlank,       kSelPunct,      kSelDigit,
    kSelUpper,       kSelLower,   kSelHighControl, kSelHighSymbol, kSelAccentUpper,
    kSelAccentLower, kSelSpecial, kSelUnderscore};

char upperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

} // namespace

std::vector<FastToken> FASTTOKENWHITEARRAY(std::string_view text, std::string_view delimiters,
                                           std::uint16_t maxTokens, bool numbers)
{
    const auto delim = delimiterSet(delimiters);
    auto isDelim = [&](char c) { return delim.test(static_cast<unsigned char>(c)); };
    std::vector<FastToken> tokens;
    std::string token;
    token.reserve(kFastTokenMax);
    std::size_t pos = 0;
    // A maxTokens of 0 gives no tokens; once maxTokens are found, the rest of the text is ignored.
    while (pos < text.size() && tokens.size() < maxTokens) {
        while (pos < text.size() && isDelim(text[pos]))
            ++pos;
        if (pos >= text.size())
            break;
        token.clear();
        for (;;) {
            if (pos >= text.size()) { // ended by the end of the text
                tokens.push_back(makeToken(token, numbers));
                return tokens;
            }
            // The length is checked before the next byte is looked at, so a token of exactly 2048
            // bytes survives only at the very end of the text; followed by a delimiter it ends the
            // scan like a longer one, the same rule FASTTOKENWHITECOUNT3 keeps.
            if (token.size() == kFastTokenMax)
                return tokens; // overlong: the unfinished token is dropped
            if (isDelim(text[pos]))
                break;
            token += text[pos++];
        }
        tokens.push_back(makeToken(token, numbers));
        ++pos; // past the delimiter that ended the token
    }
    return tokens;
}

std::vector<std::string> FASTTOKENWHITEARRAY(std::string_view text, std::string_view delimiters,
                                             std::uint16_t maxTokens)
{
    std::vector<std::string> texts;
    for (auto& t : FASTTOKENWHITEARRAY(text, delimiters, maxTokens, false))
        texts.push_back(std::get<std::string>(std::move(t)));
    return texts;
}

std::string FASTTOKENWHITECOUNT3(std::string_view text, std::string_view delimiters,
                                 std::uint16_t n)
{
    // Tokens are counted from 1, so an n of 0 names none.
    if (n == 0)
        return {};
    const auto delim = delimiterSet(delimiters);
    auto isDelim = [&](char c) { return delim.test(static_cast<unsigned char>(c)); };
    std::size_t pos = 0;
    // Each round skips a run of delimiters and walks one token; running out of text before the
    // n-th token gives "". Example: with delimiter " ", "a  bb c" and n 2 give "bb".
    for (unsigned index = 1;; ++index) {
        while (pos < text.size() && isDelim(text[pos]))
            ++pos;
        if (pos >= text.size())
            return {};
        const std::size_t start = pos;
        while (pos < text.size() && !isDelim(text[pos]))
            ++pos;
        if (index == n) {
            const std::size_t length = pos - start;
            // 2048 bytes followed by any further byte is too long.
            if (length > kFastTokenMax || (length == kFastTokenMax && pos < text.size()))
                return {};
            return std::string(text.substr(start, length));
        }
    }
}

std::string FASTMAKELINES(std::string_view text, std::uint16_t width, std::string_view indent)
{
    // Blanks, CR and LF all separate words, so the text's own line breaks are not kept; words past
    // the 1000th are dropped.
    const auto words = FASTTOKENWHITEARRAY(text, " \r\n", 1000);
    std::string result;
    std::string line; // the current line, every word followed by a blank
    // lineChars counts the line's code points with its trailing blank, so the test below amounts
    // to visible + 1 + word <= width - 1. Example, width 10: "abc defg" fits (4 + 1 + 4 = 9), and
    // adding "hi" would give 12, so "hi" starts a new line.
    std::size_t lineChars = 0;
    for (const auto& word : words) {
        const std::size_t wordChars = characters(word);
        if (line.empty()) { // the first word stands on the first line, however long
            line = word + " ";
            lineChars = wordChars + 1;
        } else if (lineChars + 1 + wordChars <= width) {
            line += word + " ";
            lineChars += wordChars + 1;
        } else {
            // The trailing blank goes before the line is emitted; the new line's count includes
            // the indent's code points.
            line.pop_back();
            result += line + "\r\n";
            line = std::string(indent) + word + " ";
            lineChars = characters(indent) + wordChars + 1;
        }
    }
    if (!line.empty())
        line.pop_back();
    // An empty text gives ""; the last line ends without CR LF.
    return result + line;
}

std::string FASTANSISELECT(std::string_view text, std::uint32_t flags)
{
    if (text.empty())
        return {};
    if (flags == 0)
        return std::string(text);
    const std::uint32_t options = flags >> 16;
    // OEM bytes go in unconverted with the OEM option still set, so fastAnsiSelectBytes converts
    // them. Otherwise the UTF-8 text is brought to 1252 here and kSelFromUtf8 is cleared, so the
    // bytes are not converted a second time.
    if (options & 0x0001)
        return lsx::cp1252ToUtf8(lsx::fastAnsiSelectBytes(text, flags)); // OEM bytes in
    return lsx::cp1252ToUtf8(
        lsx::fastAnsiSelectBytes(lsx::utf8ToCp1252(text), flags & ~kSelFromUtf8));
}

namespace lsx {

std::string fastAnsiSelectBytes(std::string_view bytes, std::uint32_t flags)
{
    if (bytes.empty())
        return {};
    if (flags == 0)
        return std::string(bytes);
    const std::uint32_t classes = flags & 0xFFFF;
    const std::uint32_t options = flags >> 16;

    std::string text(bytes);
    // When both code page options are set, the OEM conversion wins.
    if (options & 0x0001) {
        CONVMULTIBYTE2MULTIBYTE(text, 1, 1252);
    } else if (options & 0x0002) {
        CONVMULTIBYTE2MULTIBYTE(text, 2, 1252);
    }
    // Case and transliteration options act only when a class they could touch is selected; a blank
    // for a dropped byte wins over a question mark.
    const bool toUpper = (options & 0x0004) && (classes & (kSelLower | kSelAccentLower));
    const bool toLower = (options & 0x0008) && (classes & (kSelUpper | kSelAccentUpper));
    const bool translit =
        (options & 0x0010) && (classes & (kSelAccentUpper | kSelAccentLower | kSelSpecial));
    const bool blankForDropped = options & 0x0020;
    const bool questionForDropped = (options & 0x0040) && !blankForDropped;

    std::string out;
    // Transliteration writes at most two bytes for each byte.
    out.reserve(2 * text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        std::uint32_t keptBy = 0;
        // The first class in kClassOrder that is selected and holds the byte keeps it; 0 means
        // dropped.
        for (std::uint32_t cls : kClassOrder) {
            if ((classes & cls) && inClass(cls, c)) {
                keptBy = cls;
                break;
            }
        }
        if (keptBy == 0) {
            if (blankForDropped)
                out += ' ';
            else if (questionForDropped)
                out += '?';
            continue;
        }
        unsigned w = c;
        // Lowering adds 32 to bytes kept as upper case (A..Z and 192..222). Raising subtracts 32
        // from a..z and from 224..254, so a raised byte then reads the upper-case half of
        // kTranslit.
        if (toLower && (keptBy == kSelUpper || keptBy == kSelAccentUpper)) {
            w = c + 32;
        } else if (toUpper && (keptBy == kSelLower || (c >= 224 && c <= 254))) {
            w = c - 32;
        }
        std::size_t special = 0;
        if (translit && w >= 192) {
            const std::string_view entry = kTranslit.substr(2 * (w - 192), 2);
            const bool two = entry[1] != ' ';
            char first = entry[0];
            // 223 and 255 are not moved by the raising above, so under toUpper their first letter
            // is raised here; the second letter of any two-letter entry is raised under toUpper as
            // well.
            if (toUpper && (w == 223 || w == 255))
                first = upperAscii(first);
            out += first;
            if (two)
                out += toUpper ? upperAscii(entry[1]) : entry[1];
        } else if (translit && (classes & kSelSpecial) && isSpecial(w, special)) {
            out += kSpecialLetters[special];
        } else {
            out += static_cast<char>(w);
        }
    }
    return out;
}

} // namespace lsx
