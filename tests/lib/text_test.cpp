// Trimming, blank tests and comparing without regard to case.
#include "lib/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Text, BlankMeansOnlyBlanksTabsAndLineEnds)
{
    struct Row {
        std::string_view text;
        bool blank;
    };
    const Row rows[] = {
        {"", true},     {" ", true},         {"\t\r\n ", true},
        {" x ", false}, {"\xC2\xA0", false}, // a no-break space is a character, not a blank
        {"0", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.text));
        EXPECT_EQ(lsx::isBlank(r.text, lsx::kBlanksAndLineEnds), r.blank);
    }
    EXPECT_FALSE(lsx::isBlank("\r\n", " ")); // line ends count only where asked for
}

TEST(Text, TrimmingTakesOnlyTheGivenCharacters)
{
    EXPECT_EQ(lsx::trimmed("  a b\t"), "a b");
    EXPECT_EQ(lsx::trimmed(" a\r\n"), "a\r\n");
    EXPECT_EQ(lsx::trimmed(" a\r\n", lsx::kBlanksAndLineEnds), "a");
    EXPECT_EQ(lsx::trimmed("\t a \t", " "), "\t a \t");
    EXPECT_EQ(lsx::trimmed(" \t "), "");
}

// The named sets: white space adds vertical tab and form feed to the blanks
// and line ends, and no set holds a byte above 127.
TEST(Text, NamedBlankSets)
{
    struct Row {
        std::string_view text;
        bool blanks, blanksAndLineEnds, whiteSpace;
    };
    const Row rows[] = {
        {" \t", true, true, true},         {"\r\n", false, true, true},
        {"\v\f \t", false, false, true},   {"\xA0", false, false, false},
        {"\xC2\xA0", false, false, false}, {"\x85", false, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.text));
        EXPECT_EQ(lsx::isBlank(r.text, lsx::kBlanks), r.blanks);
        EXPECT_EQ(lsx::isBlank(r.text, lsx::kBlanksAndLineEnds), r.blanksAndLineEnds);
        EXPECT_EQ(lsx::isBlank(r.text, lsx::kWhiteSpace), r.whiteSpace);
        EXPECT_EQ(lsx::isBlank(r.text), lsx::trimmed(r.text).empty()); // one default for both
        EXPECT_EQ(lsx::trimmed(r.text).empty(), r.blanks);             // trimming's default
    }
}

TEST(Text, CaseFoldingIsAsciiOnly)
{
    EXPECT_EQ(lsx::asciiUpper("com1 \xC3\xA4x"), "COM1 \xC3\xA4X"); // UTF-8 bytes stay
    EXPECT_EQ(lsx::asciiLower("GER \xC3\x84"), "ger \xC3\x84");
    EXPECT_TRUE(lsx::sameIgnoringCase("Lsx_ENG", "lsx_eng"));
    EXPECT_FALSE(lsx::sameIgnoringCase("\xC3\x84", "\xC3\xA4"));
}

TEST(Text, EndsWithIgnoringCase)
{
    struct Row {
        std::string_view text, tail;
        bool ends;
    };
    const Row rows[] = {{"/a/GRID.GSA", ".gsa", true},
                        {"/a/grid.gsa", ".GSA", true},
                        {"/a/grid.gsb", ".gsa", false},
                        {"gsa", ".gsa", false},
                        {".gsa", ".gsa", true},
                        {"x", "", true},
                        {"/a/grid.gsa.txt", ".gsa", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " / " + std::string(r.tail));
        EXPECT_EQ(lsx::endsWithIgnoringCase(r.text, r.tail), r.ends);
    }
}

} // namespace

TEST(Text, ControlCharactersAreRemovedAndNothingElse)
{
    using namespace std::string_literals;
    struct Row {
        std::string text, clean;
    };
    const Row rows[] = {
        {"desc\r\nParaBezZ INJECTED", "descParaBezZ INJECTED"},
        {"a\tb\x01\x1F\x7F"s + "c\0d"s, "abcd"},
        {"\xC2\x85next line \xC2\x9F", "next line "}, // C1: NEL and the last C1 control
        {"a\xE2\x80\xA8"
         "b\xE2\x80\xA9",
         "ab"}, // line and paragraph separators
        // What only looks alike stays: the no-break space, U+00A0, U+2027,
        // U+202A, umlauts and bytes that are not UTF-8.
        {"\xC2\xA0\xE2\x80\xA7\xE2\x80\xAA M\xC3\xBCnchen \xFC\x85",
         "\xC2\xA0\xE2\x80\xA7\xE2\x80\xAA M\xC3\xBCnchen \xFC\x85"},
        {"", ""},
        {"\xC2", "\xC2"}, // a cut sequence at the end
        {"\xE2\x80", "\xE2\x80"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(lsx::withoutControlCharacters(r.text), r.clean);
    }
}
