// Tokens, word wrapping and character-class selection. Byte values are those
// of the Windows-1252 table.
#include "lib/faststring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// Rows show that leading, trailing and repeated delimiters never yield empty tokens, and that max
// caps how many tokens come back, with 0 giving none. Empty or all-delimiter text gives an empty
// list, and an empty delimiter set keeps the whole text as one token.
TEST(FastTokens, RunsOfDelimitersSeparateOnce)
{
    struct Row {
        const char* text;
        const char* delims;
        std::uint16_t max;
        Texts tokens;
    };
    const Row rows[] = {
        {",,a,,b,", ",", 65535, {"a", "b"}},
        {",,a,,b,", ",", 1, {"a"}},
        {",,a,,b,", ",", 0, {}},
        {"a b\tc", " \t", 65535, {"a", "b", "c"}},
        {"", ",", 10, {}},
        {",,,", ",", 10, {}},
        {"abc", "", 10, {"abc"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(FASTTOKENWHITEARRAY(r.text, r.delims, r.max), r.tokens);
    }
}

TEST(FastTokens, NumbersReadTheFirstCommaAsPoint)
{
    // With the final true the tokens come back as doubles: "12,5" reads as 12.5, "abc" as 0.0 and
    // "1,2,3" as 1.2, so only the first comma acts as decimal point and reading stops at the
    // second.
    const auto tokens = FASTTOKENWHITEARRAY("12,5 abc -3.25 1,2,3", " ", 10, true);
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(std::get<double>(tokens[0]), 12.5);
    EXPECT_EQ(std::get<double>(tokens[1]), 0.0);
    EXPECT_EQ(std::get<double>(tokens[2]), -3.25);
    EXPECT_EQ(std::get<double>(tokens[3]), 1.2);
}

TEST(FastTokens, TheLongestTokenIs2048Bytes)
{
    const std::string t2048(2048, 'x'), t3000(3000, 'y');
    // An over-long token ends the list instead of being skipped, so the "b" after the 3000 y's is
    // lost as well.
    EXPECT_EQ(FASTTOKENWHITEARRAY("a " + t3000 + " b", " "), (Texts{"a"}));
    EXPECT_EQ(FASTTOKENWHITEARRAY("a " + t3000, " "), (Texts{"a"}));
    EXPECT_EQ(FASTTOKENWHITEARRAY("a " + t2048, " "), (Texts{"a", t2048}));
    EXPECT_EQ(FASTTOKENWHITEARRAY("a " + t2048 + " b", " "),
              (Texts{"a"})); // the 2049th byte is looked at
    EXPECT_EQ(FASTTOKENWHITECOUNT3("a " + t2048, " ", 2), t2048);
    // With more text after the 2048 x's, the wanted token fails the limit, so an empty string
    // comes back rather than a shortened token.
    EXPECT_EQ(FASTTOKENWHITECOUNT3("a " + t2048 + " b", " ", 2), "");
    EXPECT_EQ(FASTTOKENWHITECOUNT3(t3000 + " b", " ", 2), "b"); // only the wanted token is limited
}

TEST(FastTokens, NthToken)
{
    struct Row {
        std::uint16_t n;
        const char* token;
    };
    // Counting starts at 1 and leading or doubled blanks make no empty tokens, so " a b  c " holds
    // three; both 0 and 4 fall outside and give an empty string.
    const Row rows[] = {{1, "a"}, {2, "b"}, {3, "c"}, {4, ""}, {0, ""}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.n);
        EXPECT_EQ(FASTTOKENWHITECOUNT3(" a b  c ", " ", r.n), r.token);
    }
}

TEST(MakeLines, WrapsWordsBelowTheWidth)
{
    struct Row {
        std::string text;
        std::uint16_t width;
        const char* indent;
        std::string out;
    };
    // Breaks are written as CRLF and the indent goes before continuation lines only. "aaaa bbbb"
    // is 9 characters and fits width 10, while adding " cccc" would make 14. A word longer than
    // the width gets its own line unbroken, and text of blanks gives an empty result.
    const Row rows[] = {
        {"aaaa bbbb cccc", 10, "", "aaaa bbbb\r\ncccc"},
        {"aaaa bbbb cccc", 10, "  ", "aaaa bbbb\r\n  cccc"},
        {"aaaa\r\nbbbb  cccc", 9, "", "aaaa\r\nbbbb\r\ncccc"},
        {"averyveryverylongword x", 10, "", "averyveryverylongword\r\nx"},
        {"x averyveryverylongword", 10, "", "x\r\naveryveryverylongword"},
        {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4 \xC3\xB6\xC3\xB6\xC3\xB6\xC3\xB6", 10,
         "", // characters, not bytes
         "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4 \xC3\xB6\xC3\xB6\xC3\xB6\xC3\xB6"},
        {"", 10, "", ""},
        {"   ", 10, "", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(FASTMAKELINES(r.text, r.width, r.indent), r.out);
    }
}

TEST(MakeLines, KeepsTheFirstThousandWords)
{
    std::string text;
    for (int i = 0; i < 1200; ++i)
        text += "w" + std::to_string(i) + " ";
    // Of the 1200 words w0 to w1199, only w0 to w999 are kept, and the output ends on the last
    // kept word with no trailing blank or break.
    const std::string lines = FASTMAKELINES(text, 50);
    EXPECT_NE(lines.find("w999"), std::string::npos);
    EXPECT_EQ(lines.find("w1000"), std::string::npos);
    EXPECT_TRUE(lines.ends_with("w999"));
}

// Rows run the byte-level selector on single-byte text. Dropped bytes vanish unless a blank or "?"
// flag stands in for them, and the blank wins when both are set. Transliteration can turn one byte
// into two letters. Case flags swap 215 and 247 but leave 223 and 255 alone unless transliterated.
// Zero flags return the input unchanged.
TEST(AnsiSelect, ClassesAndOptionsOnWindows1252Bytes)
{
    struct Row {
        const char* what;
        std::string in;
        std::uint32_t flags;
        std::string out;
    };
    // The four letter classes together; bytes outside them, such as "-", are dropped in the rows
    // that use this mask.
    const std::uint32_t letters = kSelUpper | kSelLower | kSelAccentUpper | kSelAccentLower;
    const Row rows[] = {
        {"mnemonic classes",
         "az09\xE4\xE9\xDF\xFF"
         "A -",
         0x450, "az09\xE4\xE9\xDF\xFF"},
        {"transliteration",
         "M\xFCller-Stra\xDF"
         "e",
         letters | kSelTranslit, "MuellerStrasse"},
        {"upper case",
         "M\xFCller-Stra\xDF"
         "e",
         letters | kSelTranslit | kSelToUpper, "MUELLERSTRASSE"},
        {"blank for dropped",
         "M\xFCller-Stra\xDF"
         "e",
         letters | kSelTranslit | kSelBlankForDropped, "Mueller Strasse"},
        {"? for dropped", "a-b", kSelLower | kSelQuestionForDropped, "a?b"},
        {"blank wins over ?", "a-b", kSelLower | kSelQuestionForDropped | kSelBlankForDropped,
         "a b"},
        {"special letters", "\x8A\xE1rka", kSelSpecial | kSelLower | kSelTranslit, "Srka"},
        {"special table", "\x8A\x8C\x8E\x9A\x9C\x9E\x9F\xA2", kSelSpecial | kSelTranslit,
         "SCZsozyc"},
        {"215 lower-cased is 247", "\xD7", kSelAccentUpper | kSelAccentLower | kSelToLower, "\xF7"},
        {"247 upper-cased is 215", "\xF7", kSelAccentLower | kSelToUpper, "\xD7"},
        {"223 and 255 keep their case", "\xDF\xFF", kSelAccentLower | kSelToUpper, "\xDF\xFF"},
        {"but transliterate to capitals", "\xDF\xFF", kSelAccentLower | kSelToUpper | kSelTranslit,
         "SSY"},
        {"lower-casing", "ABC\xC4", kSelUpper | kSelAccentUpper | kSelToLower, "abc\xE4"},
        {"underscore after punctuation", "a_b", kSelUnderscore, "_"},
        {"controls and NUL", std::string("a\0\t", 3), kSelNul | kSelControl,
         std::string("\0\t", 2)},
        {"no flags", "anything", 0, "anything"},
        {"OEM 850 in", "\x84", kSelAccentLower | kSelFromOem, "\xE4"},
        {"UTF-8 in", "\xC3\xA4", kSelAccentLower | kSelFromUtf8, "\xE4"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(lsx::fastAnsiSelectBytes(r.in, r.flags), r.out);
    }
}

TEST(AnsiSelect, WorksOnUtf8Texts)
{
    const std::uint32_t letters = kSelUpper | kSelLower | kSelAccentUpper | kSelAccentLower;
    // FASTANSISELECT takes and returns UTF-8 while selecting by the same classes, so each
    // multi-byte sequence in the input counts as a single character.
    EXPECT_EQ(FASTANSISELECT("M\xC3\xBCller-Stra\xC3\x9F"
                             "e",
                             letters | kSelTranslit),
              "MuellerStrasse");
    EXPECT_EQ(FASTANSISELECT("\xC3\xA4", 0x450), "\xC3\xA4"); // a mnemonic candidate
    EXPECT_EQ(FASTANSISELECT("A", 0x450), "");
    EXPECT_EQ(FASTANSISELECT("\xC3\x97", kSelAccentUpper | kSelToLower), "\xC3\xB7"); // × becomes ÷
    // The three-byte character between the letters is dropped and stands as one blank, not three.
    EXPECT_EQ(FASTANSISELECT("a\xE2\x82\xAC"
                             "b",
                             kSelLower | kSelBlankForDropped),
              "a b");
    EXPECT_EQ(FASTANSISELECT("\xD0\x96", kSelPunct), "?"); // a character 1252 lacks is "?"
    // Input read as OEM 850 comes back encoded as UTF-8: two bytes for the one input byte.
    EXPECT_EQ(FASTANSISELECT("\x84", kSelAccentLower | kSelFromOem), "\xC3\xA4");
    EXPECT_EQ(FASTANSISELECT("", 0x450), "");
}

} // namespace
