// The shell's settings: written at exit, read at the next start.
// The shell's settings at the end of the program when the start could not
// read the settings file: nothing replaces that file, and nothing is said
// again (the start said which file and why).
#include "lib/ini.h"
#include "lib/text.h"
#include "tests/common/file_size_limit.h"
#include "tests/common/planted_link.h"
#include "tests/ui/shell/shellhelpers.h"
#include "ui/dlgmsg.h"
#include "ui/menuextra.h"
#include "ui/shell/shellprofile.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using calctest::readFile;

namespace {

using shelltest::configKeys;
using shelltest::ShellTest;

TEST_F(ShellTest, FreshStartWritesTheThirteenKeysInOrderAtExit)
{
    makeShell();
    EXPECT_EQ(shell->windowTitle().toStdString(), gcProgramm + " " + gcVersion);
    EXPECT_EQ(shell->size(), QSize(1107, 574));
    EXPECT_EQ(shell->pos(), QPoint(50, 50));
    EXPECT_TRUE(shell->isEnabled());
    EXPECT_EQ(gcPfadProto, gcPfadDaten + "UserData/");
    EXPECT_EQ(gnGradient, 15);
    EXPECT_EQ(gnGradDir, 7);
    // The data window fills the canvas.
    EXPECT_EQ(data->geometry(), shell->canvasWidget()->rect());
    shell->close();
    EXPECT_TRUE(shell->closed());
    EXPECT_EQ(services.quits, 1);
    EXPECT_EQ(configKeys(ini()),
              std::vector<std::string>({"Farben", "Gradient", "GradDir", "Ansicht", "Sprache",
                                        "Tooltip", "Begruessung", "EndeNachfrage", "ProtoSichern",
                                        "DateiPfadP", "DateiPfadX", "DateiPfadK", "TextEditor"}));
    EXPECT_EQ(GETINISTRING("Config", "Ansicht", ini()), "00050000500110700574");
}

// A full disk at exit: the settings file keeps all its old keys (none of
// the new ones arrives), and the user is told which file could not be
// written before the program ends.
TEST_F(ShellTest, SettingsThatCannotBeSavedAtExitAreSaidAndTheOldFileStays)
{
    makeShell(false);
    shell->close();
    const std::string before = readFile(ini());
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(services.boxes.empty());

    closeAll();
    resetGlobals();
    makeShell(false);
    gcSprache = "ger";
    glTooltip = false;
    gcTextEditor = "/opt/" + std::string(300, 'e') + "/editor";
    {
        lsxtest::FileSizeLimit full(before.size());
        ASSERT_TRUE(full.active());
        shell->close();
    }
    EXPECT_TRUE(shell->closed());
    EXPECT_EQ(services.quits, 2);
    EXPECT_EQ(readFile(ini()), before);
    const auto texts = GETSPRACHFILETEXT("DTACALCPAR");
    ASSERT_GE(texts.size(), 197u);
    // "Cannot write <file>: <the system's reason>", in the language chosen.
    EXPECT_EQ(services.boxes,
              std::vector<std::string>{"error|" + gcProgramm + "|" +
                                       lsx::fillIn(texts[196], {ini(), std::strerror(EFBIG)})});
    EXPECT_EQ(std::distance(fs::directory_iterator(root), {}), 2) << "no temporary file stays";
}

// The shell's section is written, then only the data window's write fails
// (a full disk that takes a file of the old size but no longer one): the
// data window's section keeps its old values, and its failure is said in a
// box that waits for the user, not in a popup that ends with the program.
TEST_F(ShellTest, DataWindowSettingsThatCannotBeSavedAtExitAreSaidInABox)
{
    makeShell();
    shell->close();
    const std::string before = readFile(ini());
    ASSERT_NE(before.find("[ProgrammFen]"), std::string::npos);

    closeAll();
    resetGlobals();
    makeShell();
    data->setText("KOM", "a new configuration name, longer than the one stored before");
    services.boxes.clear();
    calc.calls.clear();
    {
        lsxtest::FileSizeLimit full(before.size());
        ASSERT_TRUE(full.active());
        shell->close();
    }
    EXPECT_TRUE(shell->closed());
    EXPECT_EQ(readFile(ini()), before);
    EXPECT_TRUE(services.boxes.empty()) << "the shell's own section was written";
    EXPECT_EQ(calc.boxes, std::vector<std::string>{"error|" + gcProgramm + "|Cannot write " +
                                                   ini() + ": " + std::strerror(EFBIG)});
    EXPECT_TRUE(calc.errors().empty()) << "no popup that nobody sees";
}

TEST_F(ShellTest, SecondStartRestoresPlacementColoursLanguageAndToggles)
{
    makeShell();
    shell->move(120, 80);
    shell->resize(900, 500);
    shell->invokeCommand("PROBEGRUESSUNG");
    shell->invokeCommand("PROTOOLTIPEINSTELLEN");
    gcSprache = "ger";
    gcFarben = "001002003004005006007008009010011012013014015";
    gnGradient = 4;
    gnGradDir = 2;
    const QPoint pos = shell->pos();
    const QSize size = shell->size();
    closeAll();
    for (int run = 0; run < 2; ++run) {
        resetGlobals();
        makeShell(false);
        EXPECT_EQ(shell->pos(), pos);
        EXPECT_EQ(shell->size(), size) << "the window never grows from run to run";
        EXPECT_EQ(gcSprache, "ger");
        EXPECT_FALSE(glBegruessung);
        EXPECT_FALSE(glTooltip);
        EXPECT_TRUE(glEndeNachfrage);
        EXPECT_FALSE(shell->menu()->ISCHECKED(MenuCell::symbol("MENUE1_1_6")));
        EXPECT_TRUE(shell->menu()->ISCHECKED(MenuCell::symbol("MENUE1_1_7")));
        EXPECT_EQ(gaFarben[0], (WindowColour{1, 2, 3}));
        EXPECT_EQ(gaFarben[4], (WindowColour{13, 14, 15}));
        EXPECT_EQ(gnGradient, 4);
        EXPECT_EQ(gnGradDir, 2);
        EXPECT_EQ(shell->windowTitle().toStdString(), gcProgramm + " " + gcVersion);
        EXPECT_EQ(actionOf("PROSPRACHE")->text().remove('&').toStdString().find("Sprache"), 0u);
        closeAll();
    }
}

TEST_F(ShellTest, BrokenSettingsFallBackToDefaults)
{
    WRITEINISTRING("Config", "Ansicht", "0005", ini());
    WRITEINISTRING("Config", "Tooltip", "t", ini());
    WRITEINISTRING("Config", "Sprache", "xyz", ini());
    WRITEINISTRING("Config", "DateiPfadP", "/no/such/folder/", ini());
    WRITEINISTRING("Config", "TextEditor", "/no/such/editor", ini());
    makeShell(false);
    // Width and height 0 become 100 (the menu bar may need a little more).
    EXPECT_EQ(shell->height(), 100);
    EXPECT_LT(shell->width(), 200);
    EXPECT_FALSE(glTooltip);
    EXPECT_EQ(gcSprache, "eng");
    EXPECT_EQ(gcPfadProto, gcPfadDaten + "UserData/");
    EXPECT_EQ(gcTextEditor, "");
}

} // namespace

namespace fs = std::filesystem;
using calctest::readFile;
using calctest::writeFile;

namespace {

// The shell's fixture, with the start's verdict on the settings file
// cleared after each test.
class ShellProfileTest : public shelltest::ShellTest {
protected:
    void TearDown() override
    {
        lsx::releaseUnreadInis();
        ShellTest::TearDown();
    }

    // The shell with its data window, ended as its close box does (Yes to
    // every question, no protocol copy).
    void startAndEnd()
    {
        makeShell();
        data->setText("KOM", "a description typed in this run");
        shell->close();
        ASSERT_TRUE(shell->closed());
        shell.reset();
        data = nullptr;
        QApplication::processEvents();
    }
};

TEST_F(ShellProfileTest, ASettingsFileTheStartCouldNotReadIsNotWrittenAtTheEnd)
{
    std::string large = "[Copyright]\r\nVersion=Lattisculpt 5.14\r\n\r\n[Config]\r\nFarben=";
    large.resize(kIniFileLimit + 1, '7');
    struct Case {
        const char* name;
        std::string bytes;
        int error; // what the start found
    };
    const Case cases[] = {
        {"too large", large, EFBIG},
        // Not readable at the start, readable now (the user changed its mode
        // meanwhile; root reads it anyway): still not the run's to replace.
        {"readable since", "[Copyright]\r\nVersion=Lattisculpt 5.14\r\n", EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(ini(), c.bytes);
        lsx::releaseUnreadInis();
        lsx::holdUnreadIni(ini(), c.error);
        services.calls.clear();
        services.boxes.clear();
        calc.calls.clear();
        calc.boxes.clear();
        startAndEnd();
        EXPECT_TRUE(readFile(ini()) == c.bytes) << "the settings file was changed";
        EXPECT_TRUE(services.boxes.empty());
        EXPECT_TRUE(calc.boxes.empty());
        EXPECT_TRUE(services.errors().empty());
        EXPECT_TRUE(calc.errors().empty());
        EXPECT_EQ(std::distance(fs::directory_iterator(root), {}), 2) << "no temporary file";
        // The text editor chosen in the run is not written either, and not
        // spoken of again.
        EXPECT_EQ(ShellProfile::saveTextEditor(services, "gedit"), c.error);
        EXPECT_TRUE(readFile(ini()) == c.bytes);
        EXPECT_TRUE(services.errors().empty());
    }
}

// Folders the settings cannot hold (not UTF-8; a control character): the start reads
// them before the message service exists. Nothing is said then (a box would
// stand behind the window about to open); once the window is up, each
// refusal is said in front of it, in the program's language: which setting,
// the folder and why, and that the default folder stands in.
TEST_F(ShellProfileTest, FoldersTheSettingsCannotHoldAreSaidOnceTheWindowIsUp)
{
    const std::string proto = root.string() + "/M\xFCnchen/";
    const std::string external = root.string() + "/escape\033d/";
    const std::string configuration = root.string() + "/bell\ad/";
    const struct {
        const char* language;
        const char* protoSaid;
        const char* externalSaid;
        const char* configurationSaid;
        const char* before; // the folder's name and why
        const char* after;  // the default
    } cases[] = {
        {"eng", "The folder of the protocol file stored in the settings (key DateiPfadP)",
         "The folder for external files stored in the settings (key DateiPfadX)",
         "The folder of configuration files stored in the settings (key DateiPfadK)",
         " cannot be used: ", "\r\nThe default folder \"#\" is used instead."},
        {"ger",
         "Der in den Einstellungen gespeicherte Ordner der Protokolldatei (Schlüssel "
         "DateiPfadP)",
         "Der in den Einstellungen gespeicherte Ordner für externe Dateien (Schlüssel DateiPfadX)",
         "Der in den Einstellungen gespeicherte Ordner der Konfigurationsdateien (Schlüssel "
         "DateiPfadK)",
         " kann nicht verwendet werden: ",
         "\r\nStattdessen wird der Standardordner \"#\" verwendet."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        writeFile(ini(), std::string("[Config]\r\nSprache=") + c.language +
                             "\r\nDateiPfadP=" + proto + "\r\nDateiPfadX=" + external +
                             "\r\nDateiPfadK=" + configuration + "\r\n");
        services.calls.clear();
        shell = std::make_unique<WINSHELL>(nullptr, services);
        EXPECT_TRUE(services.errors().empty()) << "said before the window is up";
        ASSERT_EQ(gcSprache, c.language);
        const std::string fallback = gcPfadDaten + "UserData/";
        EXPECT_EQ(gcPfadProto, fallback);
        EXPECT_EQ(gcPfadExtern, fallback);
        EXPECT_EQ(gcPfadKonfig, fallback);
        shell->SHOW();
        ASSERT_TRUE(shell->isVisible());
        QApplication::processEvents();
        const auto said = [&](const char* setting, const std::string& folder) {
            return setting + std::string(c.before) + ShellProfile::notStorable(folder) +
                   lsx::replaceAll(c.after, "#", fallback);
        };
        EXPECT_EQ(services.errors(), std::vector<std::string>(
                                         {said(c.protoSaid, proto), said(c.externalSaid, external),
                                          said(c.configurationSaid, configuration)}));
        // Said once: not again with later events.
        QApplication::processEvents();
        EXPECT_EQ(services.errors().size(), 3u);
        closeAll();
        shell.reset();
        data = nullptr;
    }
}

// A settings file just under the read limit: the program's own writes at
// the end would push it past the limit, and every later start would refuse
// it. Each write is refused, the file stays byte for byte (readable at the
// next start), and the refusal is said with the reason, once: the shell's
// and the data window's writes fail alike.
TEST_F(ShellProfileTest, WritesThatWouldPassTheReadLimitAreRefusedAndSaid)
{
    std::string full = "[Copyright]\r\nVersion=Lattisculpt 5.14\r\n\r\n[Notes]\r\nFill=";
    full.resize(kIniFileLimit - 2, 'n');
    full += "\r\n";
    writeFile(ini(), full);
    services.boxes.clear();
    calc.boxes.clear();
    startAndEnd();
    EXPECT_TRUE(readFile(ini()) == full) << "the settings file was changed";
    EXPECT_EQ(lsx::iniFileReadError(ini()), 0);
    const std::string reason = std::strerror(EFBIG);
    std::vector<std::string> boxes = services.boxes;
    boxes.insert(boxes.end(), calc.boxes.begin(), calc.boxes.end());
    ASSERT_EQ(boxes.size(), 1u) << "one box for the one refusal";
    EXPECT_TRUE(boxes.front().starts_with("error|") && boxes.front().ends_with(reason))
        << boxes.front();
    // The next end of a run says it again.
    services.boxes.clear();
    calc.boxes.clear();
    startAndEnd();
    EXPECT_EQ(services.boxes.size() + calc.boxes.size(), 1u);
    EXPECT_EQ(std::distance(fs::directory_iterator(root), {}), 2) << "no temporary file";
}

// Every writer of the settings file says a refused write once, in the same
// words: the editor dialog and the map terms' answer in a popup while the
// program runs, the shell's and the data window's settings at the end each
// in a box that waits for the user. A file the start could not read is
// refused without a word: the start said which file and why.
TEST_F(ShellProfileTest, EachWriterOfTheSettingsFileSaysARefusalOnceInTheSameWords)
{
    std::string full = "[Copyright]\r\nVersion=Lattisculpt 5.14\r\n\r\n[Notes]\r\nFill=";
    full.resize(kIniFileLimit - 2, 'n');
    full += "\r\n";
    const std::string plain = "[Copyright]\r\nVersion=Lattisculpt 5.14\r\n";
    const lsxtest::UnprivilegedAccount account = lsxtest::unprivilegedAccount();
    const std::string noStranger = lsxtest::whyNoOtherAccount(account);
    enum class How { Written, Held, Planted };
    const struct {
        const char* what;
        const std::string& bytes;
        How how;
        int error; // the reason each write is refused
        long said; // times each writer says it
    } rows[] = {
        {"a write would pass the read limit", full, How::Written, EFBIG, 1},
        {"another user planted the file in a shared folder", plain, How::Planted, EACCES, 1},
        {"the start could not read the file", plain, How::Held, EACCES, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.how == How::Planted && !noStranger.empty()) {
            std::cout << "[  SKIPPED ] row \"" << r.what << "\": " << noStranger << "\n";
            continue;
        }
        lsx::releaseUnreadInis();
        fs::remove(ini());
        if (r.how == How::Planted) {
            ASSERT_EQ(::chmod(root.c_str(), 01777), 0);
            ASSERT_EQ(lsxtest::plantFile(account, ini(), r.bytes), "");
        } else {
            ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
            writeFile(ini(), r.bytes);
        }
        if (r.how == How::Held)
            lsx::holdUnreadIni(ini(), r.error);
        makeShell();
        services.calls.clear();
        services.boxes.clear();
        calc.calls.clear();
        calc.boxes.clear();
        const std::string text = "Cannot write " + ini() + ": " + std::strerror(r.error);
        const auto count = [&text](const std::vector<std::string>& said, const std::string& as) {
            return std::count(said.begin(), said.end(), as + text);
        };

        // The editor dialog: the editor is written at once.
        {
            DLGEDITOR dialog(shell.get(), services);
            static_cast<QLineEdit*>(dialog.control("EDITTEXT"))->setText("/bin/sh");
            static_cast<QLineEdit*>(dialog.control("EDITPROTO"))->setText("");
            static_cast<QLineEdit*>(dialog.control("EDITEXTERN"))->setText("");
            dialog.EDITWEITER();
            EXPECT_EQ(dialog.result(), 1);
        }
        EXPECT_EQ(count(services.errors(), ""), r.said) << "editor dialog";
        // The map terms, accepted.
        calc.choices = {1};
        data->BUTMAPSERVICEINFO();
        EXPECT_EQ(count(calc.errors(), ""), r.said) << "map terms";
        // The end: the shell's settings, then the data window's.
        ShellProfile(services).save(std::string("00050000500110700574"));
        EXPECT_EQ(count(services.boxes, "error|" + gcProgramm + "|"), r.said) << "shell";
        data->PROFILPRG2INI();
        EXPECT_EQ(count(calc.boxes, "error|" + gcProgramm + "|"), r.said) << "data window";

        // Said nowhere else, and nothing written.
        EXPECT_EQ(services.errors().size() + services.boxes.size() + calc.errors().size() +
                      calc.boxes.size(),
                  static_cast<std::size_t>(4 * r.said));
        EXPECT_TRUE(readFile(ini()) == r.bytes) << "the settings file was changed";
        closeAll();
        ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
        fs::remove(ini());
    }
}

} // namespace
