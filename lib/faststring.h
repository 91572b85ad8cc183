// Fast string functions: tokens, word wrapping, character-class selection.
//
// The functions walk the bytes of their text in one pass. Delimiter sets are
// sets of bytes. FASTANSISELECT works on the Windows-1252 view of a UTF-8 text
// (its classes and tables are laid out for that code page) and returns UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Longest token the tokenizers return, in bytes.
inline constexpr std::size_t kFastTokenMax = 2048;

// A token: a text, or a number when the tokenizer reads tokens as numbers.
using FastToken = std::variant<std::string, double>;

// Splits the text at any byte of `delimiters` into at most `maxTokens` tokens
// (runs of delimiters count as one separator; leading and trailing ones give no
// empty tokens). With `numbers`, each token has its first "," read as "." and
// is read as a number (no digits give 0). A token longer than kFastTokenMax
// bytes ends the scan: the tokens before it are returned.
std::vector<FastToken> FASTTOKENWHITEARRAY(std::string_view text, std::string_view delimiters,
                                           std::uint16_t maxTokens, bool numbers);

// The same, tokens as texts only.
std::vector<std::string> FASTTOKENWHITEARRAY(std::string_view text, std::string_view delimiters,
                                             std::uint16_t maxTokens = 65535);

// The n-th token (n from 1), or "" when there are fewer tokens, n is 0 or the
// token is longer than kFastTokenMax bytes.
std::string FASTTOKENWHITECOUNT3(std::string_view text, std::string_view delimiters,
                                 std::uint16_t n);

// Wraps the words of the text (separated by blanks, CR and LF; at most 1000
// words) into lines of at most width - 1 characters, joined by CR LF; a single
// word longer than that stands alone on its line. Every line but the first
// starts with `indent`. Characters are counted as UTF-8 code points.
std::string FASTMAKELINES(std::string_view text, std::uint16_t width, std::string_view indent = "");

// Character classes of FASTANSISELECT (low 16 bits of the flags), tested in
// this order; the first selected class holding a byte keeps it.
inline constexpr std::uint32_t kSelNul = 0x0001;         // 0
inline constexpr std::uint32_t kSelControl = 0x0002;     // 1..31
inline constexpr std::uint32_t kSelBlank = 0x0004;       // 32
inline constexpr std::uint32_t kSelPunct = 0x0008;       // 33..47, 58..64, 91..96, 123..127
inline constexpr std::uint32_t kSelDigit = 0x0010;       // 48..57
inline constexpr std::uint32_t kSelUpper = 0x0020;       // 65..90
inline constexpr std::uint32_t kSelLower = 0x0040;       // 97..122
inline constexpr std::uint32_t kSelHighControl = 0x0080; // 128..159
inline constexpr std::uint32_t kSelHighSymbol = 0x0100;  // 160..191
inline constexpr std::uint32_t kSelAccentUpper = 0x0200; // 192..222
inline constexpr std::uint32_t kSelAccentLower = 0x0400; // 223..255
inline constexpr std::uint32_t kSelSpecial = 0x0800;     // 0x8A 0x8C 0x8E 0x9A 0x9C 0x9E 0x9F 0xA2
inline constexpr std::uint32_t kSelUnderscore = 0x1000;  // 95
// Options (high 16 bits of the flags).
inline constexpr std::uint32_t kSelFromOem = 0x0001u << 16;  // convert from the OEM code page first
inline constexpr std::uint32_t kSelFromUtf8 = 0x0002u << 16; // convert from UTF-8 first
inline constexpr std::uint32_t kSelToUpper = 0x0004u << 16;
inline constexpr std::uint32_t kSelToLower = 0x0008u << 16;
inline constexpr std::uint32_t kSelTranslit = 0x0010u << 16; // Ä -> Ae, ß -> ss, Š -> S ...
inline constexpr std::uint32_t kSelBlankForDropped = 0x0020u << 16;
inline constexpr std::uint32_t kSelQuestionForDropped = 0x0040u << 16;

// Keeps the characters of the selected classes, converted as the options say.
// Text and result are UTF-8 (with the OEM option the text holds bytes of the
// OEM code page); the classes apply to the Windows-1252 view of the text
// (characters 1252 lacks count as "?"). Flags of 0 return the text as it is.
std::string FASTANSISELECT(std::string_view text, std::uint32_t flags);

namespace lsx {

// FASTANSISELECT on Windows-1252 bytes, result in Windows-1252 bytes. The code
// page options (OEM, UTF-8) convert the input to 1252 first.
std::string fastAnsiSelectBytes(std::string_view bytes, std::uint32_t flags);

} // namespace lsx
