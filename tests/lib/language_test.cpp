#include "lib/codepage.h"
#include "lib/language.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string kLangDir = std::string(LSX_TEST_DATA_DIR) + "/app/lang/";

// English (UTF-8) and German (Windows-1252) test files; German texts are
// converted from code page 1252.
LanguageTable testTable()
{
    return {
        {"ger", 1, kLangDir + "lsx_ger.lng", "Deutsch", 1252, false},
        {"eng", 2, kLangDir + "lsx_eng.lng", "English", 0, false},
    };
}

TEST(LanguageTable, Queries)
{
    const LanguageTable table = testTable();
    EXPECT_TRUE(ISSPRACHE(table, "eng"));
    EXPECT_FALSE(ISSPRACHE(table, "ENG"));
    EXPECT_FALSE(ISSPRACHE(table, ""));
    EXPECT_EQ(GETSPRACHPFAD(table, "ger"), kLangDir + "lsx_ger.lng");
    EXPECT_EQ(GETSPRACHPFAD(table, "xyz"), "");
    EXPECT_EQ(GETSPRACHCODEPAGE(table, "ger"), 1252u);
    EXPECT_EQ(GETSPRACHCODEPAGE(table, "xyz"), 0u);
}

// The default language: the user's language, else the system's default,
// else English; a language without its file falls back to English, and
// without an English file to the first installed language.
TEST(LanguageTable, DefaultLanguageFallsBackFromUserToSystemToEnglish)
{
    const auto row = [](const char* code) { return LanguageRow{code, 2, code, code, 0, false}; };
    const LanguageTable gerEng = {row("ger"), row("eng")};
    const LanguageTable withBos = {row("ger"), row("eng"), row("bos")};
    const LanguageTable noEnglish = {row("fra"), row("ger")};
    constexpr std::uint16_t kNone = 0x400, kGerman = 0x407, kEnglish = 0x409, kFrench = 0x40C,
                            kCroatian = 0x41A, kSwissGerman = 0x807;
    struct Case {
        const char* name;
        const LanguageTable& table;
        std::uint16_t user, system;
        const char* expected;
    };
    const Case cases[] = {
        {"German user", gerEng, kGerman, kEnglish, "ger"},
        {"German sub-language", gerEng, kSwissGerman, kEnglish, "ger"},
        {"the user's language wins over the system's", gerEng, kFrench, kGerman, "eng"},
        {"a language without its file", gerEng, kCroatian, kGerman, "eng"},
        {"a language with its file", withBos, kCroatian, kEnglish, "bos"},
        {"no user language: the system's", gerEng, kNone, kGerman, "ger"},
        {"no user language, English system", gerEng, kNone, kEnglish, "eng"},
        {"no English file: the first language", noEnglish, kFrench, kEnglish, "fra"},
        {"no English file, German user", noEnglish, kGerman, kEnglish, "ger"},
        {"no language at all", {}, kNone, kNone, "eng"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(defaultLanguageCode(c.table, c.user, c.system), c.expected) << c.name;
}

TEST(LanguageTable, SystemDefaultLanguageFromTheLocaleSettings)
{
    // Names of this process's own: another run of the tests may be writing
    // its files beside them.
    const std::string dir = ::testing::TempDir() + "lsx-" + std::to_string(::getpid()) + "-";
    std::vector<std::string> written;
    const auto file = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir + name) << text;
        written.push_back(dir + name);
        return dir + name;
    };
    const std::string german = file("locale-de", "# generated\nLANG=\"de_DE.UTF-8\"\n");
    const std::string plain = file("locale-c", "LANG=C.UTF-8\n");
    const std::string croatian = file("locale-hr", "LC_TIME=en_GB.UTF-8\nLANG=hr_HR.UTF-8\n");
    EXPECT_EQ(lsx::systemDefaultLangId({german}), 0x407);
    EXPECT_EQ(lsx::systemDefaultLangId({croatian}), 0x41A);
    EXPECT_EQ(lsx::systemDefaultLangId({plain}), 0x409);
    EXPECT_EQ(lsx::systemDefaultLangId({dir + "missing", german}), 0x407);
    EXPECT_EQ(lsx::systemDefaultLangId({dir + "missing"}), 0x409);
    for (const std::string& name : written)
        std::remove(name.c_str());
}

TEST(LanguageText, GermanWithEnglishFallbackAndEscapes)
{
    const std::vector<std::string> texts = GETSPRACHFILETEXT(testTable(), "ger", "TESTWIN");
    ASSERT_EQ(texts.size(), 200u);
    EXPECT_EQ(texts[0], "Fenstertitel");
    EXPECT_EQ(texts[1], "Gr\u00f6\u00dfe \u00e4\u00f6\u00fc");        // converted from 1252
    EXPECT_EQ(texts[2], "Punkt # in Zeile #5\r\nn\u00e4chste Zeile"); // "#" kept, "<#>" and "<LF>"
    EXPECT_EQ(texts[4], "English five");                              // blank in German
    // Missing in German: the English text, converted with the German code
    // page (its byte 0xB0 is the degree sign in 1252).
    EXPECT_EQ(texts[6], "English seven \u00b0");
    EXPECT_EQ(texts[10], "Elf");
    // Text 12 is in neither file: it and all later ones are "-", although
    // both files hold text 13.
    for (std::size_t i = 11; i < texts.size(); ++i)
        EXPECT_EQ(texts[i], "-") << i + 1;
}

TEST(LanguageText, MissingLanguagesFallBackToEnglishThenToDashes)
{
    const std::vector<std::string> english = GETSPRACHFILETEXT(testTable(), "fra", "TESTWIN");
    EXPECT_EQ(english[1], "English two");
    EXPECT_EQ(english[2], "Point # in line #5\r\nnext line");

    const std::vector<std::string> none = GETSPRACHFILETEXT({}, "eng", "TESTWIN");
    ASSERT_EQ(none.size(), 200u);
    EXPECT_EQ(none.front(), "-");
    EXPECT_EQ(none.back(), "-");

    // Another section suffix, which neither file holds.
    EXPECT_EQ(GETSPRACHFILETEXT(testTable(), "ger", "TESTWIN", "_OTHER")[0], "-");
}

TEST(LanguageControl, CaptionsAndDescriptions)
{
    const std::vector<std::string> controls = {"BUTOK", "", "BUTHELP", "ONLYENG", "NOTEXT"};
    const std::vector<ControlText> texts =
        GETSPRACHFILECONTROL(testTable(), "ger", "TESTWIN", controls);
    ASSERT_EQ(texts.size(), controls.size());
    struct Expected {
        const char* caption;
        const char* description;
    };
    const Expected expected[] = {
        {"\u00dcbernehmen", "Accepts the input"}, // description from English
        {"", ""},                                 // a control without a name
        {"Hilfe\r\nbitte", "\u00d6ffnet die Hilfe\nbeim Thema <#>"},
        {"English caption", ""},
        {"", ""},
    };
    for (std::size_t i = 0; i < controls.size(); ++i) {
        SCOPED_TRACE(controls[i]);
        EXPECT_EQ(texts[i].caption, expected[i].caption);
        EXPECT_EQ(texts[i].description, expected[i].description);
    }
}

TEST(LanguageMenu, OneEntryPerRow)
{
    const std::vector<std::string> rows = {"PROGRAMM",   "PROSPRACHE", "",
                                           "PROBEENDEN", "DESCONLY",   "ABSENT"};
    const auto entries = GETSPRACHFILEMENUE(testTable(), "ger", "TESTWIN", rows);
    const std::vector<std::vector<std::string>> expected = {
        {"&Programm", "Program commands"}, // description from English
        {"&Sprache", "Sprache w\u00e4hlen"},
        {"-"},                         // separator row
        {"E&xit", "Ends the program"}, // both from English
        {"-"},                         // a description alone is not enough
        {"-"},
    };
    EXPECT_EQ(entries, expected);

    const auto english = GETSPRACHFILEMENUE(testTable(), "eng", "TESTWIN", {"PROSPRACHE"});
    EXPECT_EQ(english, (std::vector<std::vector<std::string>>{{"&Language"}}));
}

TEST(LanguageText, CodePageZeroPassesBytesThrough)
{
    LanguageTable table = testTable();
    table[0].codepage = 0;
    EXPECT_EQ(GETSPRACHFILETEXT(table, "ger", "TESTWIN")[1], "Gr\xf6\xdf"
                                                             "e \xe4\xf6\xfc");
}

} // namespace
