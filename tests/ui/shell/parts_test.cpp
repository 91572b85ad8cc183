// The shell's plain parts without the window: the stored placement, the
// table of installed languages, the menu table and its commands, the name
// of the protocol copy, and the message numbers the shell takes.
#include "settings/globals.h"
#include "ui/shell/exitsequence.h"
#include "ui/shell/languagefiles.h"
#include "ui/shell/placement.h"
#include "ui/shell/shellmenu.h"
#include "ui/shell/shelltexts.h"
#include "ui/shell/winshell.h"
#include "ui/uimessages.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

// The shell's message numbers are its own: a plain number or another
// window's message does not compile as one.
template <class Number>
concept ShellTakes = requires(const WINSHELL& shell, const std::vector<std::string>& texts,
                              Number n)
{
    shell.msg(n);
    shellMessage(texts, n);
};
static_assert(ShellTakes<ShellMessage>);
static_assert(!ShellTakes<int>);
static_assert(!ShellTakes<LanguageDialogMessage>);
static_assert(!ShellTakes<MessageServiceText>);

// Stored placements read back onto a screen: missing and broken numbers,
// windows larger than the screen or past its edge, blanks in the fields, a
// screen left of the primary one (negative coordinates).
TEST(ShellPartsTest, PlacementIsKeptOnTheScreen)
{
    const QSize standard(1107, 574);
    const QRect primary(0, 0, 1920, 1080);
    const QRect leftScreen(-1280, 0, 1280, 1024);
    struct Case {
        const char* stored;
        QRect screen;
        QRect expected;
    };
    const Case cases[] = {
        {"", primary, QRect(50, 50, 1107, 574)},
        {"00120000800090000500", primary, QRect(120, 80, 900, 500)},
        {"  120   80  900  500", primary, QRect(120, 80, 900, 500)},
        {"00000000009999999999", primary, QRect(0, 0, 1920, 1080)},
        {"01900010000090000500", primary, QRect(1020, 580, 900, 500)},
        {"0005", primary, QRect(5, 0, 100, 100)},
        {"00a20000800090000500", primary, QRect(0, 80, 900, 500)},
        {"", leftScreen, QRect(-1107, 50, 1107, 574)},
        {"00120000800090000500", leftScreen, QRect(-900, 80, 900, 500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("stored \"") + c.stored + "\"");
        EXPECT_EQ(placementFromText(c.stored, standard, {c.screen}), c.expected);
    }
    EXPECT_EQ(placementText(QPoint(120, 80), QSize(900, 500)), "00120000800090000500");
    // A window left of or above the primary screen is stored at 0.
    EXPECT_EQ(placementText(QPoint(-900, -5), QSize(900, 500)), "00000000000090000500");
}

TEST(ShellPartsTest, ProtocolCopyNameIsStampedToTheMinute)
{
    const std::string before = gcPfadProto;
    gcPfadProto = "/var/protocols/";
    EXPECT_EQ(ShellExit::protocolCopyName(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 59))),
              "/var/protocols/protocol_lsx_202601020304.log");
    EXPECT_EQ(ShellExit::protocolCopyName(QDateTime(QDate(2026, 12, 31), QTime(23, 59))),
              "/var/protocols/protocol_lsx_202612312359.log");
    EXPECT_EQ(ShellExit::protocolFile(), "/var/protocols/protocol_lsx.log");
    gcPfadProto = before;
}

// The menu: four popups (program, actions, help, web) with their commands
// and separators in place; every command row reaches a registered command,
// and the one registered command without a row is PROMAPSERVICEINFO.
TEST(ShellPartsTest, MenuTableAndCommandsAgree)
{
    const MenuTable table = shellMenuTable();
    std::string shape;
    std::set<std::string> listed;
    for (const MenuRow& row : table) {
        if (row.size() == 1)
            shape += "- ";
        else if (row.size() == 3)
            shape += "P" + std::to_string(row[2].number) + " ";
        else {
            shape += "c ";
            listed.insert(row[1].text);
        }
    }
    EXPECT_EQ(shape, "P0 c - c c c c - c c - c c "
                     "P1 c c c c c "
                     "P2 c c c - c c - c "
                     "P3 c c c c c - c ");
    std::set<std::string> registered;
    for (const ShellCommand& command : shellCommands()) {
        ASSERT_NE(command.run, nullptr) << command.name;
        EXPECT_TRUE(registered.insert(command.name).second) << command.name << " twice";
    }
    listed.insert("PROMAPSERVICEINFO");
    EXPECT_EQ(registered, listed);
}

class LanguageFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = (fs::temp_directory_path() /
                  ("lsx_langfiles_" + std::string(info->name()) + "_" + std::to_string(::getpid())))
                     .string() +
                 "/";
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    void language(const std::string& file, const std::string& keys) const
    {
        std::ofstream(folder + file, std::ios::binary) << "[LANGUAGE]\r\n" << keys;
    }

    std::string folder;
};

// The rows in file-name order: the code from LANG_ISO in lower case (the
// help variant follows it) or from the file name; a file without a display
// name, and names that are no language file, are left out; the code-page
// columns against two ANSI code pages.
TEST_F(LanguageFilesTest, RowsFromTheFilesOfTheFolder)
{
    language("lsx_eng.lng", "LANG_ISO=eng\r\nLANG_TEXT=English\r\n"
                            "LANG_CODEPAGE_FILE=1252\r\nLANG_CODEPAGE_COMP=1252\r\n");
    language("lsx_ger.lng", "LANG_ISO=GER\r\nLANG_TEXT=Deutsch\r\n");
    language("lsx_bos.lng", "LANG_TEXT=Bosanski\r\n"
                            "LANG_CODEPAGE_FILE=1250\r\nLANG_CODEPAGE_COMP=1250\r\n");
    language("lsx_xyz.lng", "LANG_ISO=xyz\r\n");
    language("lsx_fr.lng", "LANG_TEXT=Français\r\n");
    language("lsx_ita.lng.bak", "LANG_TEXT=Italiano\r\n");
    language("LSX_SPA.LNG", "LANG_TEXT=Español\r\n");
    fs::create_directories(folder + "lsx_dir.lng");

    struct Row {
        const char* code;
        int helpVariant;
        const char* name;
        unsigned codepage;
        bool warning;
    };
    const struct {
        unsigned ansi;
        std::vector<Row> rows;
    } cases[] = {
        {1252,
         {{"bos", 2, "Bosanski", 1250, true},
          {"eng", 2, "English", 0, false},
          {"ger", 1, "Deutsch", 0, true}}},
        {1250,
         {{"bos", 2, "Bosanski", 0, false},
          {"eng", 2, "English", 1252, true},
          {"ger", 1, "Deutsch", 0, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("ANSI code page " + std::to_string(c.ansi));
        const LanguageTable table = findLanguageFiles(folder, c.ansi);
        ASSERT_EQ(table.size(), c.rows.size());
        for (std::size_t i = 0; i < table.size(); ++i) {
            const Row& row = c.rows[i];
            SCOPED_TRACE(row.code);
            EXPECT_EQ(table[i].code, row.code);
            EXPECT_EQ(table[i].helpVariant, row.helpVariant);
            EXPECT_EQ(table[i].path, folder + "lsx_" + row.code + ".lng");
            EXPECT_EQ(table[i].name, row.name);
            EXPECT_EQ(table[i].codepage, row.codepage);
            EXPECT_EQ(table[i].codePageWarning, row.warning);
        }
    }
}

TEST_F(LanguageFilesTest, WithoutAUsableFileOneRowSaysSo)
{
    language("lsx_xyz.lng", "LANG_ISO=xyz\r\n");
    for (const std::string& where : {folder, folder + "missing/"}) {
        const LanguageTable table = findLanguageFiles(where, 1252);
        ASSERT_EQ(table.size(), 1u) << where;
        EXPECT_EQ(table[0].code, "???");
        EXPECT_EQ(table[0].path, where + "lsx_???.lng");
        EXPECT_EQ(table[0].name, "No language files found");
        EXPECT_FALSE(table[0].codePageWarning);
    }
}

} // namespace
