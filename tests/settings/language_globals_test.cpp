// The current language's texts through the program-wide settings: the
// language table and the language code of the globals.
#include "settings/globals.h"
#include "lib/language.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kLangDir = std::string(LSX_TEST_DATA_DIR) + "/app/lang/";

TEST(LanguageGlobals, CurrentLanguageComesFromTheGlobals)
{
    const LanguageTable savedTable = gaSprachen;
    const std::string savedLanguage = gcSprache;
    gaSprachen = {
        {"ger", 1, kLangDir + "lsx_ger.lng", "Deutsch", 1252, false},
        {"eng", 2, kLangDir + "lsx_eng.lng", "English", 0, false},
    };
    gcSprache = "ger";
    EXPECT_TRUE(ISSPRACHE("ger"));
    EXPECT_EQ(GETSPRACHFILETEXT("TESTWIN")[0], "Fenstertitel");
    EXPECT_EQ(GETSPRACHFILECONTROL("TESTWIN", {"BUTOK"})[0].caption, "\u00dcbernehmen");
    EXPECT_EQ(GETSPRACHFILEMENUE("TESTWIN", {"PROGRAMM"})[0][0], "&Programm");
    gaSprachen = savedTable;
    gcSprache = savedLanguage;
}

} // namespace
