// Code pages and language identifiers. Byte values come from the published
// code-page tables (Windows-1252, -1251, 850, Shift-JIS) and the UTF-8 and
// UTF-16 encoding rules.
#include "lib/codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

TEST(LanguageIds, TableLookupIgnoresCase)
{
    struct Row {
        const char* code;
        std::uint16_t id;
    };
    const Row rows[] = {{"de", 0x407}, {"DE", 0x407}, {"en", 0x409}, {"kt", 0x411}, {"ja", 0x411},
                        {"sr", 0x41A}, {"hr", 0x41A}, {"bs", 0x41A}, {"mn", 0x450}, {"zh", 0x404},
                        {"xx", 0x400}, {"", 0x400},   {"deu", 0x400}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(LANG2LANGID(r.code), r.id);
        EXPECT_EQ(LANG2LANGID(r.code), r.id); // again, from the one-entry cache
    }
}

TEST(LanguageIds, DefaultAnsiCodePages)
{
    struct Row {
        const char* code;
        unsigned cp;
    };
    const Row rows[] = {
        {"de", 1252},  {"En", 1252},  {"ru", 1251},  {"sr", 1250}, {"pl", 1250},
        {"el", 1253},  {"tr", 1254},  {"he", 1255},  {"ar", 1256}, {"lt", 1257},
        {"vi", 1258},  {"th", 874},   {"ja", 932},   {"ko", 949},  {"zh", 950},
        {"ka", 65001}, {"hy", 65001}, {"mt", 65001}, {"xx", 65001}}; // no ANSI page: the computer's
    for (const auto& r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(LANG2CODEPAGE(r.code), r.cp);
    }
    EXPECT_EQ(lsx::ansiCodePage(), 65001u);
    EXPECT_EQ(lsx::oemCodePage(), 850u);
}

TEST(CodePageNumbers, ValidityAndMapping)
{
    for (long long cp :
         {1250, 1251, 1252, 1258, 874, 932, 936, 949, 950, 437, 850, 866, 65001, 28591, 28605}) {
        SCOPED_TRACE(cp);
        EXPECT_TRUE(lsx::isValidCodePage(cp));
        EXPECT_EQ(lsx::effectiveCodePage(cp), static_cast<unsigned>(cp));
    }
    for (long long cp : {-5, 3, 12345, 70000}) {
        SCOPED_TRACE(cp);
        EXPECT_FALSE(lsx::isValidCodePage(cp));
        EXPECT_EQ(lsx::effectiveCodePage(cp), 65001u);
    }
    EXPECT_EQ(lsx::effectiveCodePage(0), 65001u);
    EXPECT_EQ(lsx::effectiveCodePage(1), 850u);
    EXPECT_EQ(lsx::effectiveCodePage(2), 65001u);
}

TEST(CodePageConversion, BetweenCodePages)
{
    struct Row {
        const char* what;
        std::string in;
        CodePageArg from, to;
        std::string out;
    };
    const Row rows[] = {
        {"UTF-8 to 1252", "\xC3\xA4", 2, 1252, "\xE4"},
        {"1252 to ANSI",
         "Stra\xDF"
         "e \x80",
         1252, 0,
         "Stra\xC3\x9F"
         "e \xE2\x82\xAC"},
        {"language code", "\xE4", "de", 0, "\xC3\xA4"},
        {"Cyrillic by language", "\xC4\xE0", "ru", 2, "\xD0\x94\xD0\xB0"},
        {"1252's undefined bytes keep their numbers", "\x81\x8D\x8F\x90\x9D", 1252, 0,
         "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {"and come back", "\xC2\x81\xC2\x9D", 0, 1252, "\x81\x9D"},
        {"OEM 850", "\x84\x94\x81", 1, 0, "\xC3\xA4\xC3\xB6\xC3\xBC"},
        {"unmappable becomes ?",
         "a\xC4\x81"
         "b\xE2\x82\xAC",
         0, 850, "a?b?"},
        {"beyond the BMP to 1252", "\xF0\x9F\x98\x80", 0, 1252, "?"},
        {"invalid UTF-8 becomes U+FFFD",
         "a\xFF"
         "b\xC3",
         2, 0,
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"},
        {"overlong form is invalid", "\xC0\xAF", 2, 0, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"Shift-JIS", "\x93\xFA\x96\x7B", 932, 0, "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"to Shift-JIS", "\xE6\x97\xA5\xC3\xA4", 0, 932, "\x93\xFA?"},
        {"invalid code page means ANSI", "\xC3\xA4", 12345, 1252, "\xE4"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        std::string result = "untouched";
        std::size_t length = 99;
        EXPECT_TRUE(CONVMULTIBYTE2MULTIBYTE(r.in, r.from, result, length, r.to));
        EXPECT_EQ(result, r.out);
        EXPECT_EQ(length, r.out.size());
    }
}

// Every byte of a one-byte page reads as its own letter, also where the
// page's letters can take a combining mark (Hebrew points in 1255, tone marks
// in 1258), and the letter goes back to its byte. Values from the published
// Windows-1255 and -1258 tables.
TEST(CodePageConversion, LettersThatCanTakeAMarkInOneBytePages)
{
    struct Row {
        unsigned cp;
        unsigned char byte;
        char16_t unit;
    };
    const Row rows[] = {
        {1255, 0xE0, 0x05D0}, // alef
        {1255, 0xE5, 0x05D5}, // vav
        {1255, 0xF0, 0x05E0}, // nun
        {1255, 0xF9, 0x05E9}, // shin
        {1255, 0xFA, 0x05EA}, // tav
        {1255, 0xD4, 0x05F0}, // double vav
        {1255, 0xD6, 0x05F2}, // double yod
        {1255, 0xC0, 0x05B0}, // sheva, a mark itself
        {1255, 0xA4, 0x20AA}, // new sheqel sign
        {1258, 0xC3, 0x0102}, // A with breve
        {1258, 0xE3, 0x0103}, // a with breve
        {1258, 0xD5, 0x01A0}, // O with horn
        {1258, 0xF5, 0x01A1}, // o with horn
        {1258, 0xDD, 0x01AF}, // U with horn
        {1258, 0xFD, 0x01B0}, // u with horn
        {1258, 0xD0, 0x0110}, // D with stroke
        {1258, 0xF0, 0x0111}, // d with stroke
        {1258, 0xE2, 0x00E2}, // a with circumflex
        {1258, 0x61, 0x0061}, // a
        {1258, 0xCC, 0x0300}, // combining grave, a mark itself
        {1258, 0xF2, 0x0323}, // combining dot below
        {1258, 0xFE, 0x20AB}, // dong sign
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.cp) + " byte " + std::to_string(r.byte));
        const std::string byte(1, static_cast<char>(r.byte));
        std::string wide;
        std::size_t bytes = 0;
        ASSERT_TRUE(CONVMULTIBYTE2UNICODE(byte, r.cp, wide, bytes));
        EXPECT_EQ(wide,
                  std::string({static_cast<char>(r.unit & 0xFF), static_cast<char>(r.unit >> 8)}));
        std::string back;
        std::size_t length = 0;
        ASSERT_TRUE(CONVUNICODE2MULTIBYTE(wide, bytes, r.cp, back, length));
        EXPECT_EQ(back, byte);
    }
    // A word: shin, lamed, vav, final mem.
    std::string utf8;
    std::size_t length = 0;
    ASSERT_TRUE(CONVMULTIBYTE2MULTIBYTE("\xF9\xEC\xE5\xED", 1255, utf8, length, 0));
    EXPECT_EQ(utf8, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
}

TEST(CodePageConversion, RoundTripsThroughUtf16)
{
    const std::string texts[] = {"plain", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", "\xE2\x82\xAC 5",
                                 "\xF0\x9F\x98\x80 outside the BMP",
                                 std::string("nul\0inside", 10)};
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        std::string wide;
        std::size_t bytes = 0;
        ASSERT_TRUE(CONVMULTIBYTE2UNICODE(text, 2, wide, bytes));
        EXPECT_EQ(bytes, wide.size());
        std::string back;
        std::size_t length = 0;
        ASSERT_TRUE(CONVUNICODE2MULTIBYTE(wide, bytes, 0, back, length));
        EXPECT_EQ(back, text);
    }
    std::string wide;
    std::size_t bytes = 0;
    ASSERT_TRUE(CONVMULTIBYTE2UNICODE("A\xC3\xA4", 0, wide, bytes));
    EXPECT_EQ(wide, std::string("A\0\xE4\0", 4));
    // A byte length of 0 converts up to the first zero code unit.
    std::string out;
    std::size_t length = 0;
    ASSERT_TRUE(CONVUNICODE2MULTIBYTE(std::string("A\0B\0\0\0C\0", 8), 0, 1252, out, length));
    EXPECT_EQ(out, "AB");
    // A byte length beyond the text is cut to it.
    ASSERT_TRUE(CONVUNICODE2MULTIBYTE(std::string("A\0", 2), 200, 1252, out, length));
    EXPECT_EQ(out, "A");
    // An unpaired surrogate.
    ASSERT_TRUE(CONVUNICODE2MULTIBYTE(std::string("\x00\xD8x\0", 4), 4, 0, out, length));
    EXPECT_EQ(out, "\xEF\xBF\xBDx");
}

TEST(CodePageConversion, EmptyTextsSucceedWithoutReadingPastThem)
{
    std::string result = "x";
    std::size_t length = 9;
    EXPECT_TRUE(CONVMULTIBYTE2MULTIBYTE("", 1252, result, length, 0));
    EXPECT_EQ(result, "");
    EXPECT_EQ(length, 0u);
    std::string wide = "x";
    std::size_t bytes = 9;
    EXPECT_TRUE(CONVMULTIBYTE2UNICODE("", 1252, wide, bytes));
    EXPECT_EQ(wide, "");
    EXPECT_EQ(bytes, 0u);
    EXPECT_TRUE(CONVUNICODE2MULTIBYTE("", 0, 1252, result, length));
    EXPECT_EQ(result, "");
    EXPECT_EQ(length, 0u);
}

TEST(CodePageConversion, FailuresLeaveTheSourceOrTheResultAlone)
{
    std::string result = "untouched";
    std::size_t length = 99;
    // An argument that is neither number nor text fails at once, result untouched.
    EXPECT_FALSE(CONVMULTIBYTE2MULTIBYTE("abc", CodePageArg(), result, length, 0));
    EXPECT_FALSE(CONVMULTIBYTE2MULTIBYTE("abc", 0, result, length, CodePageArg()));
    EXPECT_EQ(result, "untouched");
    EXPECT_EQ(length, 99u);
    std::string wide = "untouched";
    std::size_t bytes = 99;
    EXPECT_FALSE(CONVMULTIBYTE2UNICODE("abc", CodePageArg(), wide, bytes));
    EXPECT_EQ(wide, "untouched");
    // Equal numbers copy without conversion, even invalid bytes.
    EXPECT_TRUE(CONVMULTIBYTE2MULTIBYTE("\xFF", 1252, result, length, 1252));
    EXPECT_EQ(result, "\xFF");
    // 1252 and 0 differ as numbers, so the text goes through UTF-16.
    EXPECT_TRUE(CONVMULTIBYTE2MULTIBYTE("\xE4", 1252, result, length, 0));
    EXPECT_EQ(result, "\xC3\xA4");
}

TEST(CodePageConversion, InPlaceAsTheLanguageLayerCallsIt)
{
    std::string text = "M\xFC"
                       "ller";
    EXPECT_TRUE(CONVMULTIBYTE2MULTIBYTE(text, 1252, text, *std::make_unique<std::size_t>(), 0));
    EXPECT_EQ(text, "M\xC3\xBC"
                    "ller");
    std::string t2 = "\xC4\xE0";
    EXPECT_TRUE(CONVMULTIBYTE2MULTIBYTE(t2, 1251, 0));
    EXPECT_EQ(t2, "\xD0\x94\xD0\xB0");
    std::string t3 = "kept";
    EXPECT_FALSE(CONVMULTIBYTE2MULTIBYTE(t3, CodePageArg(), 0));
    EXPECT_EQ(t3, "kept");
}

TEST(CodePageConversion, SingleByteViewOf1252)
{
    EXPECT_EQ(lsx::utf8ToCp1252("M\xC3\xBCller \xC5\xA0\xE2\x82\xAC\xC4\x81"),
              "M\xFCller \x8A\x80?");
    EXPECT_EQ(lsx::cp1252ToUtf8("M\xFCller \x8A\x80"), "M\xC3\xBCller \xC5\xA0\xE2\x82\xAC");
}

TEST(LanguageIds, UserLanguageFromTheEnvironment)
{
    const char* keep = std::getenv("LC_ALL");
    const std::string saved = keep ? keep : "";
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(lsx::userDefaultLangId(), 0x407);
    ::setenv("LC_ALL", "sr_RS@latin", 1);
    EXPECT_EQ(lsx::userDefaultLangId(), 0x41A);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_EQ(lsx::userDefaultLangId() & 0x3FF, 0);
    if (keep)
        ::setenv("LC_ALL", saved.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
    EXPECT_NE(lsx::systemDefaultLangId() & 0x3FF, 0);
}

} // namespace
