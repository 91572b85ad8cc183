/*
 * Converts text between UTF-8, UTF-16LE held in byte strings, and code pages, and maps language
 * codes and locale settings to Windows language identifiers and default code pages. Each public
 * conversion resolves a code-page argument to a number, with a language code going through
 * LANG2CODEPAGE, and maps that number with lsx::effectiveCodePage. It then picks a path: UTF-8 is
 * encoded and decoded by hand, the pages isMultiByte lists go through cached iconv descriptors,
 * and every other page goes through a 256-entry byte table built once from iconv. One process-wide
 * Converters object holds all descriptors and tables under a single mutex, while the last language
 * lookup is cached per thread.
 */
#include "lib/codepage.h"
#include "lib/filedir.h"
#include "lib/text.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace {

// The code page number that every conversion path treats as UTF-8 without going through iconv.
constexpr unsigned kUtf8 = 65001;
// Stands in for each malformed input sequence and each unpaired surrogate.
constexpr char16_t kReplacement = 0xFFFD;

struct LangRow {
    const char* code;
    std::uint16_t primary;
};

// Language codes and the primary language numbers of Windows language
// identifiers ("bs", "hr" and "sr" share 0x1A; "kt" is Japanese).
constexpr std::array<LangRow, 49> kLanguages{{
    {"af", 0x36}, {"ar", 0x01}, {"az", 0x2C}, {"be", 0x23}, {"bs", 0x1A}, {"bg", 0x02},
    {"ca", 0x03}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07}, {"el", 0x08}, {"en", 0x09},
    {"es", 0x0A}, {"et", 0x25}, {"fr", 0x0C}, {"fi", 0x0B}, {"he", 0x0D}, {"hr", 0x1A},
    {"hu", 0x0E}, {"hy", 0x2B}, {"id", 0x21}, {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11},
    {"ka", 0x37}, {"ko", 0x12}, {"kt", 0x11}, {"lv", 0x26}, {"lt", 0x27}, {"mk", 0x2F},
    {"mn", 0x50}, {"ms", 0x3E}, {"mt", 0x3A}, {"nl", 0x13}, {"no", 0x14}, {"pl", 0x15},
    {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"sk", 0x1B}, {"sl", 0x24}, {"sq", 0x1C},
    {"sr", 0x1A}, {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F}, {"uk", 0x22}, {"vi", 0x2A},
    {"zh", 0x04},
}};

// Default ANSI code page per primary language (0: the language has none).
unsigned ansiCodePageOfPrimary(unsigned primary)
{
    // The page follows the primary number alone, so the three languages sharing 0x1A (bs, hr, sr)
    // all get 1250. Primaries missing here, such as 0x37 (ka), 0x2B (hy) and 0x3A (mt), give 0,
    // which LANG2CODEPAGE replaces with the ANSI page.
    switch (primary) {
    case 0x05:
    case 0x0E:
    case 0x15:
    case 0x18:
    case 0x1A:
    case 0x1B:
    case 0x1C:
    case 0x24: return 1250;
    case 0x02:
    case 0x19:
    case 0x22:
    case 0x23:
    case 0x2F:
    case 0x50: return 1251;
    case 0x03:
    case 0x06:
    case 0x07:
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0F:
    case 0x10:
    case 0x13:
    case 0x14:
    case 0x16:
    case 0x1D:
    case 0x21:
    case 0x36:
    case 0x3E: return 1252;
    case 0x08: return 1253;
    case 0x1F:
    case 0x2C: return 1254;
    case 0x0D: return 1255;
    case 0x01: return 1256;
    case 0x25:
    case 0x26:
    case 0x27: return 1257;
    case 0x2A: return 1258;
    case 0x1E: return 874;
    case 0x11: return 932;
    case 0x12: return 949;
    case 0x04: return 950; // Chinese (Traditional), the default sub-language
    default: return 0;
    }
}

// Matches case-insensitively by lower-casing the code and scanning the table in order, so the
// first row with that code wins. Adding 0x400 puts sub-language 1 above the ten primary-language
// bits: "DE" gives 0x07 + 0x400 = 0x407. An unknown code gives 0x400, primary 0, which callers
// treat as not found.
std::uint16_t langIdOf(const std::string& code)
{
    const std::string lower = lsx::asciiLower(code);
    for (const auto& row : kLanguages) {
        if (lower == row.code)
            return static_cast<std::uint16_t>(row.primary + 0x400);
    }
    return 0x400;
}

// Language identifier of a POSIX locale name such as "de_DE.UTF-8".
std::optional<std::uint16_t> langIdOfLocale(std::string name)
{
    // Keeps only the language part before the first "_", "." or "@": "sr@latin" gives "sr" and
    // 0x41A, while "C.UTF-8" gives "C" and no identifier. A language the table lacks also gives
    // none.
    name = name.substr(0, name.find_first_of("_.@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return std::nullopt;
    const std::uint16_t id = langIdOf(name);
    if (id == 0x400)
        return std::nullopt;
    return id;
}

// The iconv name of a code page.
std::string iconvName(long long cp)
{
    // Only these pages have names that differ from the "CP" pattern. Numbers 28591 to 28605 become
    // ISO-8859-1 to ISO-8859-15 by subtracting 28590, and any other number, such as 1252, becomes
    // "CP1252".
    if (cp == kUtf8)
        return "UTF-8";
    if (cp == 54936)
        return "GB18030";
    if (cp == 20866)
        return "KOI8-R";
    if (cp == 21866)
        return "KOI8-U";
    if (cp >= 28591 && cp <= 28605)
        return "ISO-8859-" + std::to_string(cp - 28590);
    return "CP" + std::to_string(cp);
}

// Pages listed here go through the UTF-8 code or the iconv stream converters. Every other page is
// read and written one byte per character through byteTable.
bool isMultiByte(unsigned cp)
{
    switch (cp) {
    case kUtf8:
    case 932:
    case 936:
    case 949:
    case 950:
    case 1361:
    case 54936: return true;
    default: return false;
    }
}

// Code points as UTF-16LE bytes.
void appendUnit(std::string& out, char16_t u)
{
    // Low byte first, as UTF-16LE requires.
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
}

// Splits code points above the Basic Multilingual Plane into a surrogate pair. U+1F600 minus
// 0x10000 is 0xF600, whose top ten bits 0x3D give 0xD83D and whose low ten bits 0x200 give 0xDE00.
// Callers pass only code points up to U+10FFFF, as the decoders produce.
void appendCodePoint16(std::string& out, char32_t cp)
{
    if (cp >= 0x10000) {
        cp -= 0x10000;
        appendUnit(out, static_cast<char16_t>(0xD800 + (cp >> 10)));
        appendUnit(out, static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        appendUnit(out, static_cast<char16_t>(cp));
    }
}

// Writes the shortest UTF-8 form: U+20AC falls in the three-byte range and gives 0xE2, 0x82, 0xAC.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes UTF-8; every byte that does not start a well-formed sequence
// (overlong forms, surrogates and values above U+10FFFF included) becomes
// U+FFFD.
// One well-formed UTF-8 character at s[i]: its code point and length, or
// length 0 when the bytes there are not one (a stray or overlong form, a
// surrogate, a code point above U+10FFFF, a cut sequence).
std::size_t utf8Character(std::string_view s, std::size_t i, char32_t& cp)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len = 0;
    char32_t min = 0;
    cp = 0;
    // Lead bytes 0xC0, 0xC1 and 0xF5 to 0xFF never start a sequence, since their forms are always
    // overlong or above U+10FFFF. A continuation byte 0x80 to 0xBF in lead position also leaves
    // len at 0.
    if (b0 >= 0xC2 && b0 <= 0xDF)
        len = 2, cp = b0 & 0x1F, min = 0x80;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
        len = 3, cp = b0 & 0x0F, min = 0x800;
    else if (b0 >= 0xF0 && b0 <= 0xF4)
        len = 4, cp = b0 & 0x07, min = 0x10000;
    // A sequence cut off by the end of the text fails here, before any byte past the end is read.
    if (len == 0 || i + len > s.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        // For 0xE2 0x82 0xAC the value grows from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // min rejects overlong forms: 0xE0 0x80 0x80 decodes to 0, below the three-byte minimum of
    // 0x800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

std::vector<char32_t> decodeUtf8(std::string_view s)
{
    std::vector<char32_t> cps;
    // There is at most one code point per input byte, so the reservation is never exceeded.
    cps.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t cp = 0;
        if (const std::size_t len = utf8Character(s, i, cp)) {
            cps.push_back(cp);
            i += len;
        } else {
            cps.push_back(kReplacement);
            ++i;
        }
    }
    return cps;
}

// Decodes UTF-16LE code units; an unpaired surrogate becomes U+FFFD.
std::vector<char32_t> decodeUtf16(std::string_view wide, std::size_t units)
{
    std::vector<char32_t> cps;
    cps.reserve(units);
    // Assembles a code unit from two bytes, low byte first; callers guarantee that 2 * units bytes
    // exist.
    auto unit = [&](std::size_t i) {
        return static_cast<char16_t>(static_cast<unsigned char>(wide[2 * i]) |
                                     (static_cast<unsigned char>(wide[2 * i + 1]) << 8));
    };
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t u = unit(i);
        // A high surrogate combines with a following low one: 0xD83D 0xDE00 gives 0x10000 + (0x3D
        // << 10) + 0x200 = U+1F600. A high surrogate at the end, or before anything else, is
        // replaced, and the next unit is read on its own.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char16_t v = unit(i + 1);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                cps.push_back(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (v - 0xDC00));
                ++i;
                continue;
            }
        }
        cps.push_back((u >= 0xD800 && u <= 0xDFFF) ? kReplacement : u);
    }
    return cps;
}

// iconv descriptors are opened once per code page and direction and used
// under one lock (a descriptor is not safe for concurrent use).
class Converters {
public:
    // Single-byte page: byte -> code unit. Bytes the page leaves undefined map
    // to the code point of the same number.
    const std::array<char16_t, 256>* byteTable(unsigned cp)
    {
        // The lock covers both the lookup and the build, so two threads asking for a new page
        // build its tables only once.
        std::lock_guard lock(mutex_);
        auto it = tables_.find(cp);
        if (it != tables_.end())
            return it->second.get();
        iconv_t cd = ::iconv_open("UTF-16LE", iconvName(cp).c_str());
        // A page that iconv cannot open is not remembered, so each later call tries again and
        // returns null again.
        if (cd == reinterpret_cast<iconv_t>(-1))
            return nullptr;
        auto table = std::make_unique<std::array<char16_t, 256>>();
        auto reverse = std::make_unique<std::unordered_map<char32_t, unsigned char>>();
        for (unsigned b = 0; b < 256; ++b) {
            char in = static_cast<char>(b);
            char outBuf[8];
            char* ip = &in;
            char* op = outBuf;
            std::size_t il = 1, ol = sizeof outBuf;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // A page with combining marks (1255, 1258) holds back a letter
            // that may take one until it sees what follows: the flush
            // writes it out.
            const bool ok =
                ::iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) &&
                ::iconv(cd, nullptr, nullptr, &op, &ol) != static_cast<std::size_t>(-1) &&
                ol == sizeof outBuf - 2;
            // Each byte is converted alone from a reset state. It counts only when exactly one
            // UTF-16 code unit (two bytes) comes out; a byte that fails, or yields two units,
            // keeps its own number as its code point.
            const char16_t u =
                ok ? static_cast<char16_t>(static_cast<unsigned char>(outBuf[0]) |
                                           (static_cast<unsigned char>(outBuf[1]) << 8))
                   : static_cast<char16_t>(b);
            (*table)[b] = u;
            // emplace keeps the first entry, so when two bytes give the same code unit, encoding
            // uses the lower byte. Undefined bytes map to themselves here as well, so U+0081
            // encodes back to byte 0x81.
            reverse->emplace(u, static_cast<unsigned char>(b));
        }
        ::iconv_close(cd);
        // Both tables are stored under the same lock and never erased. Pointers handed out
        // therefore stay valid, and reverse_ holds an entry for every page in tables_.
        reverse_[cp] = std::move(reverse);
        return (tables_[cp] = std::move(table)).get();
    }

    const std::unordered_map<char32_t, unsigned char>* reverseTable(unsigned cp)
    {
        // byteTable takes and releases the lock itself, so it must run before the lock here. Once
        // it has succeeded, reverse_ holds the page.
        if (!byteTable(cp))
            return nullptr;
        std::lock_guard lock(mutex_);
        return reverse_[cp].get();
    }

    // Multi-byte page to UTF-16LE; invalid or incomplete sequences give U+FFFD.
    std::optional<std::string> decode(unsigned cp, std::string_view in)
    {
        std::lock_guard lock(mutex_);
        // The descriptor is cached and shared across calls, so it is used only under the lock
        // above. Its state is reset before use, because an earlier call may have left it
        // mid-sequence.
        iconv_t cd = open("UTF-16LE", iconvName(cp));
        if (!cd)
            return std::nullopt;
        std::string out;
        std::vector<char> buf(4 * in.size() + 16);
        char* ip = const_cast<char*>(in.data());
        std::size_t il = in.size();
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        while (il > 0) {
            char* op = buf.data();
            std::size_t ol = buf.size();
            const std::size_t r = ::iconv(cd, &ip, &il, &op, &ol);
            out.append(buf.data(), static_cast<std::size_t>(op - buf.data()));
            // A return other than -1 means all the input was consumed. On E2BIG, what was written
            // so far is kept, and the loop continues from where iconv stopped.
            if (r != static_cast<std::size_t>(-1))
                break;
            if (errno == E2BIG)
                continue;
            // EILSEQ (a bad sequence) and EINVAL (a sequence cut off by the end) each cost one
            // input byte, which is replaced by U+FFFD. The state is then reset, and conversion
            // resumes at the next byte. Any other error fails the whole conversion.
            if (errno != EILSEQ && errno != EINVAL)
                return std::nullopt;
            appendUnit(out, kReplacement);
            ++ip;
            --il;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

    // Code points to a multi-byte page; characters the page lacks give "?".
    std::optional<std::string> encode(unsigned cp, const std::vector<char32_t>& cps)
    {
        std::lock_guard lock(mutex_);
        // The source is UTF-32LE, so each code point can be fed alone as four bytes, low byte
        // first, and a character the page lacks fails on its own.
        iconv_t cd = open(iconvName(cp), "UTF-32LE");
        if (!cd)
            return std::nullopt;
        std::string out;
        char buf[16];
        for (char32_t c : cps) {
            char in[4] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                          static_cast<char>((c >> 16) & 0xFF), static_cast<char>((c >> 24) & 0xFF)};
            char* ip = in;
            char* op = buf;
            std::size_t il = 4, ol = sizeof buf;
            // On failure the shift state is reset before "?" is written, so the next character
            // starts clean.
            if (::iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1)) {
                ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
                out += '?';
            } else {
                out.append(buf, static_cast<std::size_t>(op - buf));
            }
        }
        char* op = buf;
        std::size_t ol = sizeof buf;
        ::iconv(cd, nullptr, nullptr, &op, &ol); // the closing shift sequence of a stateful page
        out.append(buf, static_cast<std::size_t>(op - buf));
        return out;
    }

    bool valid(long long cp)
    {
        // Only numbers from 1 to 65535 can be code pages; anything else is rejected without
        // calling iconv and without entering the cache.
        if (cp <= 0 || cp > 65535)
            return false;
        std::lock_guard lock(mutex_);
        if (auto it = valid_.find(cp); it != valid_.end())
            return it->second;
        const std::string name = iconvName(cp);
        bool ok = true;
        // A page is valid only when iconv can open both directions against UTF-16LE. The result,
        // true or false, is cached per number, and the probe descriptors are closed at once.
        for (const auto& [to, from] :
             {std::pair{std::string("UTF-16LE"), name}, std::pair{name, std::string("UTF-16LE")}}) {
            iconv_t cd = ::iconv_open(to.c_str(), from.c_str());
            if (cd == reinterpret_cast<iconv_t>(-1)) {
                ok = false;
            } else {
                ::iconv_close(cd);
            }
        }
        return valid_[cp] = ok;
    }

private:
    iconv_t open(const std::string& to, const std::string& from)
    {
        // Descriptors are keyed by direction, so decoding and encoding one page use two of them.
        // Cached descriptors are never closed, and a failed open is not cached.
        const std::string key = to + "<" + from;
        if (auto it = open_.find(key); it != open_.end())
            return it->second;
        iconv_t cd = ::iconv_open(to.c_str(), from.c_str());
        if (cd == reinterpret_cast<iconv_t>(-1))
            return nullptr;
        return open_[key] = cd;
    }

    std::mutex mutex_;
    std::map<unsigned, std::unique_ptr<std::array<char16_t, 256>>> tables_;
    std::map<unsigned, std::unique_ptr<std::unordered_map<char32_t, unsigned char>>> reverse_;
    std::map<std::string, iconv_t> open_;
    std::map<long long, bool> valid_;
};

Converters& converters()
{
    static Converters* c = new Converters; // lives to the end of the program
    return *c;
}

// Text in a code page (already mapped) to UTF-16LE.
std::optional<std::string> toWide(std::string_view text, unsigned cp)
{
    // UTF-8 source is decoded by hand, so malformed bytes become U+FFFD without iconv.
    if (cp == kUtf8) {
        std::string out;
        out.reserve(2 * text.size());
        for (char32_t c : decodeUtf8(text))
            appendCodePoint16(out, c);
        return out;
    }
    if (isMultiByte(cp))
        return converters().decode(cp, text);
    // Single-byte pages give one code unit per byte. The result is null when iconv cannot open the
    // page.
    const auto* table = converters().byteTable(cp);
    if (!table)
        return std::nullopt;
    std::string out;
    out.reserve(2 * text.size());
    for (char c : text)
        appendUnit(out, (*table)[static_cast<unsigned char>(c)]);
    return out;
}

// Code points to a code page (already mapped); characters it lacks give "?".
std::optional<std::string> fromCodePoints(const std::vector<char32_t>& cps, unsigned cp)
{
    // The code points are not checked, since callers pass only decoder output, which has no
    // surrogates and nothing above U+10FFFF.
    if (cp == kUtf8) {
        std::string out;
        out.reserve(cps.size());
        for (char32_t c : cps)
            appendUtf8(out, c);
        return out;
    }
    if (isMultiByte(cp))
        return converters().encode(cp, cps);
    const auto* reverse = converters().reverseTable(cp);
    if (!reverse)
        return std::nullopt;
    std::string out;
    out.reserve(cps.size());
    for (char32_t c : cps) {
        // Characters missing from the reverse table become "?", so the result has exactly one byte
        // per code point.
        const auto it = reverse->find(c);
        out += it != reverse->end() ? static_cast<char>(it->second) : '?';
    }
    return out;
}

// The number of a code-page argument before the mapping of 0, 1 and 2.
bool resolveNumber(const CodePageArg& arg, long long& number)
{
    // A text argument resolves through the language's default code page, and a 0 from there counts
    // as unresolved. An argument of neither kind fails.
    if (arg.isNumber()) {
        number = arg.number();
        return true;
    }
    if (arg.isText()) {
        number = LANG2CODEPAGE(arg.code());
        return number != 0;
    }
    return false;
}

// Each thread keeps one cached code and result for each lookup, so the cache is never shared and
// needs no lock. The Set flags tell an empty cached code apart from no cache at all.
thread_local std::string tLangIdCode;
thread_local std::uint16_t tLangId = 0;
thread_local bool tLangIdSet = false;
thread_local std::string tCodePageCode;
thread_local unsigned tCodePage = 0;
thread_local bool tCodePageSet = false;

} // namespace

std::uint16_t LANG2LANGID(const std::string& code)
{
    // Returns the remembered result when the same code is asked for twice in a row on this thread;
    // any other code replaces the cache.
    if (tLangIdSet && code == tLangIdCode)
        return tLangId;
    tLangId = langIdOf(code);
    tLangIdCode = code;
    tLangIdSet = true;
    return tLangId;
}

unsigned LANG2CODEPAGE(const std::string& code)
{
    if (tCodePageSet && code == tCodePageCode)
        return tCodePage;
    // The language's primary number picks the page. "ru" gives 0x419, primary 0x19, page 1251;
    // "ka" gives 0x437, primary 0x37, no page, so the ANSI page is used.
    unsigned cp = lsx::localeDefaultAnsiCodePage(LANG2LANGID(code));
    if (cp == 0)
        cp = lsx::ansiCodePage();
    tCodePage = cp;
    tCodePageCode = code;
    tCodePageSet = true;
    return cp;
}

bool CONVMULTIBYTE2UNICODE(const std::string& source, const CodePageArg& from, std::string& wide,
                           std::size_t& bytes)
{
    long long number = 0;
    if (!resolveNumber(from, number))
        return false;
    // Mapping turns 0, 1, 2 and invalid numbers into real pages; for example, 2 becomes 65001.
    const unsigned cp = lsx::effectiveCodePage(number);
    const std::string src = source; // source and wide may be one variable
    // From here on, wide and bytes are overwritten, so only an unresolved code page leaves them as
    // they were.
    wide.clear();
    bytes = 0;
    if (src.empty())
        return true;
    auto converted = toWide(src, cp);
    // A non-empty source that converts to nothing counts as a failure, and wide stays empty.
    if (!converted || converted->empty())
        return false;
    wide = std::move(*converted);
    // bytes counts bytes, two per UTF-16 code unit, not characters.
    bytes = wide.size();
    return true;
}

bool CONVUNICODE2MULTIBYTE(const std::string& wide, std::size_t bytes, const CodePageArg& to,
                           std::string& result, std::size_t& length)
{
    long long number = 0;
    if (!resolveNumber(to, number))
        return false;
    const unsigned cp = lsx::effectiveCodePage(number);
    const std::string w = wide; // wide and result may be one variable
    result.clear();
    length = 0;
    // Never read past the text: a byte length of 0 means "up to the first zero
    // code unit", and a length beyond the text is cut to it.
    std::size_t units = std::min(bytes, w.size()) / 2;
    // A nonzero bytes value is halved after capping it at the text's size, so 5 bytes of an 8-byte
    // text give 2 units and drop the odd byte. With bytes 0, the text is scanned up to a 0x0000
    // unit or the last full unit: "A\0B\0\0\0" counts 'A' and 'B' and stops at 2.
    if (bytes == 0) {
        units = 0;
        while (2 * units + 1 < w.size() && (w[2 * units] != 0 || w[2 * units + 1] != 0))
            ++units;
    }
    // No units, as with an empty wide text or one that starts with a zero unit, means success with
    // an empty result.
    if (units == 0)
        return true;
    auto converted = fromCodePoints(decodeUtf16(w, units), cp);
    // An empty result for non-empty input counts as a failure, and result stays cleared.
    if (!converted || converted->empty())
        return false;
    result = std::move(*converted);
    length = result.size();
    return true;
}

bool CONVMULTIBYTE2MULTIBYTE(const std::string& source, const CodePageArg& from,
                             std::string& result, std::size_t& length, const CodePageArg& to)
{
    long long fromNumber = 0, toNumber = 0;
    if (!resolveNumber(from, fromNumber) || !resolveNumber(to, toNumber))
        return false;
    const std::string src = source; // source and result may be one variable
    // Numbers are compared before mapping, so 0 and 65001 both mean UTF-8 but still make a full
    // round trip through UTF-16.
    if (fromNumber == toNumber) {
        result = src;
        length = src.size();
        return true;
    }
    std::string wide;
    std::size_t bytes = 0;
    // The resolved numbers are passed on, so a language code is not looked up a second time. src
    // is used rather than source, because result may alias source and CONVUNICODE2MULTIBYTE clears
    // result.
    const bool ok = CONVMULTIBYTE2UNICODE(src, CodePageArg(fromNumber), wide, bytes) &&
                    CONVUNICODE2MULTIBYTE(wide, bytes, CodePageArg(toNumber), result, length);
    if (!ok) {
        // result may already have been cleared by the failed step, so the source is written back.
        result = src;
        length = src.size();
    }
    return ok;
}

bool CONVMULTIBYTE2MULTIBYTE(std::string& text, const CodePageArg& from, const CodePageArg& to)
{
    std::size_t length = 0;
    // Passing text as both source and result works because the five-argument form copies source
    // before it writes result.
    return CONVMULTIBYTE2MULTIBYTE(text, from, text, length, to);
}

namespace lsx {

unsigned ansiCodePage()
{
    // The value is fixed, so every code-page argument of 0 maps to UTF-8.
    return kUtf8;
}

unsigned oemCodePage()
{
    // With the ANSI page fixed at UTF-8, this always reaches the default, 850. The other cases
    // pair each Windows ANSI page with its OEM page, and the CJK and Thai pages serve as both.
    switch (ansiCodePage()) {
    case 1250: return 852;
    case 1251: return 866;
    case 1253: return 737;
    case 1254: return 857;
    case 1255: return 862;
    case 1257: return 775;
    case 874:
    case 932:
    case 936:
    case 949:
    case 950: return ansiCodePage();
    default: return 850;
    }
}

bool isValidCodePage(long long codePage)
{
    return converters().valid(codePage);
}

std::uint16_t userDefaultLangId()
{
    // Only the first of these variables that is set and non-empty counts: LC_ALL=C gives 0x400
    // even when LANG names a language, since the lookup stops there.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (value == nullptr || *value == '\0')
            continue;
        return langIdOfLocale(value).value_or(0x400);
    }
    return 0x400;
}

std::uint16_t systemDefaultLangId()
{
    return systemDefaultLangId({"/etc/default/locale", "/etc/locale.conf"});
}

std::uint16_t systemDefaultLangId(const std::vector<std::string>& localeFiles)
{
    for (const std::string& file : localeFiles) {
        // Read whole (a pipe in a locale file's place is not waited on).
        std::string text;
        // A file that cannot be read is skipped.
        if (!readWholeFile(file, text))
            continue;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            // Only lines that start exactly with LANG= count, and quotes are stripped, so
            // LANG="de_DE.UTF-8" gives 0x407. Lines naming C, POSIX or an unknown language are
            // passed over, and the search goes on in this file and the next.
            if (!line.starts_with("LANG="))
                continue;
            std::string value = line.substr(5);
            value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
            if (auto id = langIdOfLocale(value))
                return *id;
        }
    }
    // Primary 0x09 with sub-language 1, the same value langIdOf gives for "en".
    return 0x409;
}

unsigned localeDefaultAnsiCodePage(std::uint16_t langId)
{
    // The primary language is the low ten bits: 0x419 & 0x3FF = 0x19, which gives 1251.
    return ansiCodePageOfPrimary(langId & 0x3FF);
}

unsigned effectiveCodePage(long long number)
{
    // Examples: 1 gives the OEM page 850, 1252 gives 1252 when iconv can convert it, and 99999
    // fails validation and falls back to 65001.
    if (number == 0)
        return ansiCodePage();
    if (number == 1)
        return oemCodePage();
    if (number == 2)
        return kUtf8;
    if (isValidCodePage(number))
        return static_cast<unsigned>(number);
    return ansiCodePage();
}

std::string utf8ToCp1252(std::string_view utf8)
{
    // Characters that 1252 lacks become "?"; when iconv cannot open 1252, the result is empty.
    return fromCodePoints(decodeUtf8(utf8), 1252).value_or(std::string());
}

std::string cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    // Each byte goes through the 1252 table, so undefined bytes such as 0x81 become U+0081. If the
    // table cannot be built, the result is empty.
    if (const auto* table = converters().byteTable(1252)) {
        out.reserve(bytes.size());
        for (char c : bytes)
            appendUtf8(out, (*table)[static_cast<unsigned char>(c)]);
    }
    return out;
}

bool isValidUtf8(std::string_view bytes)
{
    char32_t cp = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        // Uses the same decoder as the converters, so text that passes here converts without any
        // U+FFFD. An empty string counts as valid.
        const std::size_t len = utf8Character(bytes, i, cp);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

std::string textFromStoredBytes(std::string_view bytes)
{
    // A single invalid byte sends the whole text through the 1252 reading, not just the bad parts.
    return isValidUtf8(bytes) ? std::string(bytes) : cp1252ToUtf8(bytes);
}

} // namespace lsx
