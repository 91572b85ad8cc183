// Code pages and language identifiers.
//
// Texts inside the program are UTF-8, and the computer's "ANSI" code page is
// 65001 (UTF-8). Other code pages (874, 932, 936, 949, 950, 1250-1258, the
// OEM pages 437, 737, 775, 850, 852, 855, 857, 862, 866, 869, ISO 8859-x as
// 28591-28605) are converted through glibc iconv with the conventions of the
// classic Windows conversion calls:
//  - a character the target code page lacks becomes "?";
//  - an invalid byte sequence of a multi-byte source (UTF-8, the CJK pages)
//    becomes U+FFFD;
//  - the five bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which Windows-1252 leaves
//    undefined, map to the code points of the same number (U+0081 ...), as do
//    the undefined bytes of the other single-byte pages.
//
// Wide text is UTF-16 little-endian held in a byte string, two bytes per code
// unit, together with its length in bytes.
//
// Code-page arguments are either a number or a language code. A language code
// becomes that language's default ANSI code page (LANG2CODEPAGE). A number is
// then mapped: 0 the computer's ANSI code page, 1 its OEM code page, 2 UTF-8
// (65001), a valid code page itself, any other number the ANSI code page.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A code-page argument: a number, a language code, or neither (an argument of
// the wrong kind, which makes a conversion fail at once).
class CodePageArg {
public:
    CodePageArg() = default; // neither
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) CodePageArg(T number)
        : kind_(Kind::Number), number_(static_cast<long long>(number))
    {}
    CodePageArg(const char* code) : kind_(Kind::Text), code_(code ? code : "") {}
    CodePageArg(std::string code) : kind_(Kind::Text), code_(std::move(code)) {}
    CodePageArg(std::string_view code) : kind_(Kind::Text), code_(code) {}

    bool isNumber() const { return kind_ == Kind::Number; }
    bool isText() const { return kind_ == Kind::Text; }
    long long number() const { return number_; }
    const std::string& code() const { return code_; }

private:
    enum class Kind { None, Number, Text };
    Kind kind_ = Kind::None;
    long long number_ = 0;
    std::string code_;
};

// Windows language identifier of a language code ("de" gives 0x407, "en"
// 0x409; the code is matched in lower case); 0x400 for an unknown code.
// Keeps the last code and its result.
std::uint16_t LANG2LANGID(const std::string& code);

// Default ANSI code page of a language ("de" 1252, "ru" 1251, "ja" 932); the
// computer's ANSI code page for languages without one ("ka", "hy", "mt") and
// for unknown codes. Keeps the last code and its result.
unsigned LANG2CODEPAGE(const std::string& code);

// Source text in code page `from` to wide text. On success `wide` holds the
// UTF-16LE bytes and `bytes` their count; an empty source succeeds with an
// empty wide text. False when the code page cannot be resolved (then `wide`
// and `bytes` are untouched) or the conversion fails.
bool CONVMULTIBYTE2UNICODE(const std::string& source, const CodePageArg& from, std::string& wide,
                           std::size_t& bytes);

// The first `bytes` bytes of the wide text (UTF-16LE) to code page `to`. A
// byte length of 0 converts the wide text up to its first zero code unit (an
// empty wide text gives an empty result). `length` receives the result's
// length in bytes. False when the code page cannot be resolved (result
// untouched) or the conversion fails (result empty); never true with a
// result that silently lost a non-empty text.
bool CONVUNICODE2MULTIBYTE(const std::string& wide, std::size_t bytes, const CodePageArg& to,
                           std::string& result, std::size_t& length);

// Source text from code page `from` to code page `to`. Equal code-page numbers
// (before the mapping of 0, 1, 2) copy the text. On a failed conversion the
// result holds the unchanged source and the function returns false; when a
// code page cannot be resolved, result and length stay untouched. `source`
// and `result` may be the same variable.
bool CONVMULTIBYTE2MULTIBYTE(const std::string& source, const CodePageArg& from,
                             std::string& result, std::size_t& length, const CodePageArg& to);

// The same, converting `text` in place: a failure leaves it unchanged.
bool CONVMULTIBYTE2MULTIBYTE(std::string& text, const CodePageArg& from, const CodePageArg& to);

namespace lsx {

// Stand-ins for the computer's code-page and language queries.
unsigned ansiCodePage(); // 65001 on a UTF-8 system
unsigned oemCodePage();  // the OEM page that goes with the ANSI page (850 for UTF-8)
bool isValidCodePage(long long codePage); // iconv can convert it to and from UTF-16
std::uint16_t userDefaultLangId();        // from LC_ALL / LC_MESSAGES / LANG, through LANG2LANGID
// The system's default language: LANG of the system's locale settings
// (/etc/default/locale, /etc/locale.conf); 0x409 (English) when they name
// none or only "C" / "POSIX".
std::uint16_t systemDefaultLangId();
// The same from the given files, the first that names a language.
std::uint16_t systemDefaultLangId(const std::vector<std::string>& localeFiles);

// Default ANSI code page of a language identifier (primary language in its low
// 10 bits); 0 for languages without one (Armenian, Georgian, Maltese) and for
// unknown identifiers.
unsigned localeDefaultAnsiCodePage(std::uint16_t langId);

// The code page used for a number (0, 1, 2 and invalid numbers mapped).
unsigned effectiveCodePage(long long number);

// UTF-8 text to Windows-1252 bytes and back ("?" for characters 1252 lacks).
// The single-byte view in which the byte tables of the string functions work.
std::string utf8ToCp1252(std::string_view utf8);
std::string cp1252ToUtf8(std::string_view bytes);

// Whether the bytes are well-formed UTF-8 (no stray or overlong forms, no
// surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// Text of a settings or configuration file, which the Windows program wrote
// in its ANSI code page: valid UTF-8 is taken as it stands, anything else is
// read as Windows-1252 and returned as UTF-8.
std::string textFromStoredBytes(std::string_view bytes);

} // namespace lsx
