// The editor dialog: the editor's command line and the folders.
// The editor dialog's search buttons: where the file dialog opens.
#include "lib/codepage.h"
#include "lib/ini.h"
#include "ui/shell/shellprofile.h"
#include "tests/ui/shell/shellhelpers.h"

#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using calctest::readFile;
using calctest::writeFile;

namespace {

using shelltest::ShellTest;

TEST_F(ShellTest, EditorDialogStoresValidFieldsKeepsCaseAndReportsTheRest)
{
    makeShell(false);
    fs::create_directories(root / "Mixed Case");
    const std::string folder = (root / "Mixed Case").string();
    DLGEDITOR dialog(shell.get(), services);
    static_cast<QLineEdit*>(dialog.control("EDITTEXT"))->setText("/no/such/Editor");
    static_cast<QLineEdit*>(dialog.control("EDITPROTO"))->setText(QString::fromStdString(folder));
    static_cast<QLineEdit*>(dialog.control("EDITEXTERN"))->setText("");
    dialog.setResult(-1);
    dialog.EDITWEITER();
    EXPECT_EQ(dialog.result(), -1) << "the dialog stays open";
    EXPECT_TRUE(services.has("error:" + dialog.text(6)));
    EXPECT_EQ(gcPfadProto, folder + "/");
    EXPECT_EQ(gcPfadExtern, "") << "empty field: not set";
    // Browsing keeps the case and appends the separator.
    services.folders = {folder};
    dialog.BUTSUCHEXTERNPATH();
    EXPECT_EQ(static_cast<QLineEdit*>(dialog.control("EDITEXTERN"))->text().toStdString(),
              folder + "/");
    static_cast<QLineEdit*>(dialog.control("EDITTEXT"))->setText("/bin/sh");
    static_cast<QLineEdit*>(dialog.control("EDITPROTO"))->setText("/no/such/folder");
    services.calls.clear();
    dialog.EDITWEITER();
    EXPECT_TRUE(services.has("error:" + dialog.text(7)));
    EXPECT_EQ(gcTextEditor, "/bin/sh");
    EXPECT_EQ(gcPfadExtern, folder + "/");
    static_cast<QLineEdit*>(dialog.control("EDITPROTO"))->setText(QString::fromStdString(folder));
    dialog.EDITWEITER();
    EXPECT_EQ(dialog.result(), 1);
}

TEST_F(ShellTest, EditorDialogTakesCommandLinesEmptiesAndRefusesUnwritableFolders)
{
    makeShell(false);
    DLGEDITOR dialog(shell.get(), services);
    const auto set = [&](const char* field, const std::string& value) {
        static_cast<QLineEdit*>(dialog.control(field))->setText(QString::fromStdString(value));
    };
    // A program with arguments; both folders emptied.
    set("EDITTEXT", "true --new-window");
    set("EDITPROTO", "  ");
    set("EDITEXTERN", "");
    dialog.setResult(-1);
    dialog.EDITWEITER();
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_TRUE(services.errors().empty());
    EXPECT_EQ(gcTextEditor, "true --new-window");
    EXPECT_EQ(gcPfadProto, "");
    EXPECT_EQ(gcPfadExtern, "");

    // A folder that takes no files (not even an administrator's) is refused,
    // naming it; the other folder is stored.
    const std::string writable = root.string() + "/";
    set("EDITPROTO", "/proc");
    set("EDITEXTERN", writable);
    services.calls.clear();
    dialog.setResult(-1);
    dialog.EDITWEITER();
    EXPECT_EQ(dialog.result(), -1) << "the dialog stays open";
    ASSERT_EQ(services.errors().size(), 1u);
    const std::string said = services.errors().front();
    EXPECT_EQ(said.rfind("No file can be written in the folder /proc/: ", 0), 0u) << said;
    EXPECT_GT(said.size(), std::string("No file can be written in the folder /proc/: ").size());
    EXPECT_EQ(gcPfadProto, "");
    EXPECT_EQ(gcPfadExtern, writable);
    // The trial file of the check is gone again.
    for (const fs::directory_entry& e : fs::directory_iterator(root))
        EXPECT_EQ(e.path().filename().string().find("write-test"), std::string::npos);
}

// Folders emptied in the dialog are stored empty ("not set") and the program
// works in UserData/ at once, as it does after the next start: the run's
// protocol and coordinate lists, "View protocol file", the globe viewer's
// file, the protocol copy at exit. Nothing lands in the working folder.
TEST_F(ShellTest, EmptiedFoldersAreTheUserDataFolderAtOnceAndAfterARestart)
{
    const QString workingFolder = QDir::currentPath();
    fs::create_directories(root / "cwd");
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString((root / "cwd").string())));
    const std::shared_ptr<void> back(nullptr, [&](void*) { QDir::setCurrent(workingFolder); });
    makeShell();
    const std::string userData = gcPfadDaten + "UserData/";
    {
        DLGEDITOR dialog(shell.get(), services);
        static_cast<QLineEdit*>(dialog.control("EDITPROTO"))->clear();
        static_cast<QLineEdit*>(dialog.control("EDITEXTERN"))->clear();
        dialog.EDITWEITER();
        ASSERT_TRUE(services.errors().empty());
    }
    ASSERT_EQ(gcPfadProto, "");
    ASSERT_EQ(gcPfadExtern, "");

    data->BUTKONFLADEN(userData + "test1.vlx");
    data->setChecked("CHECKPRUEFEGSB", false);
    data->setChecked("CHECKORGOUT", true);
    gcDateiNtv2 = (root / "grid.gsa").string();
    data->setText("DATEINAMEN", gcDateiNtv2);
    calc.calls.clear();
    data->invokeCommand("BUTBERECHNEN");
    ASSERT_TRUE(calc.errors().empty()) << calc.errors().front();
    const std::string protocol = userData + "protocol_lsx.log";
    EXPECT_TRUE(fs::is_regular_file(protocol));
    EXPECT_TRUE(glProtoGeschrieben);
    bool list = false;
    for (const fs::directory_entry& e : fs::directory_iterator(userData))
        list = list || e.path().filename().string().rfind("LSX_", 0) == 0;
    EXPECT_TRUE(list) << "a coordinate list in " << userData;

    calc.calls.clear();
    WRITEINISTRING("Config", "TextEditor", "/opt/editor", ini());
    data->invokeCommand("BUTEDITPROTODATEI");
    EXPECT_TRUE(calc.errors().empty());
    ASSERT_EQ(calc.of("start"), std::vector<std::string>{"/opt/editor"});
    EXPECT_EQ(calc.calls.back().args, std::vector<std::string>{protocol});
    calc.calls.clear();
    data->PROMAPSERVICETESTGE();
    EXPECT_TRUE(fs::is_regular_file(userData + "lattisculpt.kml"));
    EXPECT_TRUE(fs::is_empty(root / "cwd")) << "nothing in the working folder";

    // Exit with a copy of the protocol: proposed in UserData/.
    const std::string copy = userData + "copy.log";
    services.files = {copy};
    services.yesNo = {true, true};
    EXPECT_TRUE(shell->close());
    ASSERT_EQ(services.of("file").size(), 1u);
    EXPECT_EQ(services.calls.back().args.front().rfind(userData + "protocol_lsx_", 0), 0u);
    EXPECT_EQ(readFile(copy), readFile(protocol));
    EXPECT_EQ(GETINISTRING("Config", "DateiPfadP", ini()), "");
    EXPECT_EQ(GETINISTRING("Config", "DateiPfadX", ini()), "");
    closeAll();

    makeShell(false);
    EXPECT_EQ(gcPfadProto, userData);
    EXPECT_EQ(gcPfadExtern, userData);
}

// A folder the settings cannot hold comes in by no door: typed or chosen in
// the dialog, or stored in the settings file, it is refused with its name
// and why (the field emptied; at the start also with the setting), and the folder the settings would have made
// of it (its twin, which exists) is never taken, then or after a restart.
TEST_F(ShellTest, FoldersTheSettingsCannotHoldComeInByNoDoor)
{
    struct Case {
        const char* what;
        std::string name; // in the test's folder
        std::string twin;
    };
    const Case cases[] = {
        // The settings file turns a line end into a blank.
        {"a line end", "d\n", "d "},
        // The settings file reads it as Windows-1252, the dialog's field
        // as UTF-8 (U+FFFD in place of the byte).
        {"not UTF-8", "d\xFF", "d\xC3\xBF"},
        {"not UTF-8, as the field shows it", "e\xFF", "e\xEF\xBF\xBD"},
    };
    const std::string userData = gcPfadDaten + "UserData/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = root.string() + "/" + c.name + "/";
        const std::string twin = root.string() + "/" + c.twin + "/";
        fs::create_directories(folder);
        fs::create_directories(twin);

        // Chosen with the dialog's button, and as typed.
        makeShell(false);
        const std::string said = ShellProfile::notStorable(folder);
        {
            DLGEDITOR dialog(shell.get(), services);
            auto* field = static_cast<QLineEdit*>(dialog.control("EDITPROTO"));
            services.calls.clear();
            services.folders = {folder};
            dialog.BUTSUCHPROTOPATH();
            EXPECT_EQ(services.errors(), std::vector<std::string>{said});
            EXPECT_EQ(field->text().toStdString(), "");
            if (lsx::isValidUtf8(folder)) {
                field->setText(QString::fromStdString(folder));
                services.calls.clear();
                dialog.setResult(-1);
                dialog.EDITWEITER();
                EXPECT_EQ(dialog.result(), -1) << "the dialog stays open";
                EXPECT_EQ(services.errors(), std::vector<std::string>{said});
                EXPECT_EQ(field->text().toStdString(), "");
            }
            dialog.EDITWEITER();
        }
        EXPECT_NE(gcPfadProto, twin);
        closeAll();
        makeShell(false);
        EXPECT_EQ(gcPfadProto, userData) << "after a restart";
        closeAll();

        // In the settings file at the start.
        std::string text = readFile(ini());
        const std::size_t at = text.find("\nDateiPfadP=");
        ASSERT_NE(at, std::string::npos);
        const std::size_t from = at + std::string("\nDateiPfadP=").size();
        text.replace(from, text.find("\r\n", from) - from, folder);
        writeFile(ini(), text);
        services.calls.clear();
        makeShell(false);
        if (c.name.find('\n') == std::string::npos) {
            EXPECT_EQ(services.errors(),
                      std::vector<std::string>{ShellProfile::folderRefused(
                          ShellMessage::ProtocolFolderSetting, "DateiPfadP", folder)});
        }
        EXPECT_EQ(gcPfadProto, userData);
        closeAll();
        makeShell(false);
        EXPECT_EQ(gcPfadProto, userData) << "after a restart";
        closeAll();
    }
}

TEST_F(ShellTest, StoredEditorCommandLineSurvivesARestart)
{
    for (const std::string editor : {"/bin/sh", "true --new-window"}) {
        SCOPED_TRACE(editor);
        WRITEINISTRING("Config", "TextEditor", editor, ini());
        makeShell(false);
        EXPECT_EQ(gcTextEditor, editor);
        closeAll();
    }
}

// What is chosen in the editor dialog is what "View protocol file" starts,
// at once: it reads the editor from the settings file.
TEST_F(ShellTest, EditorChosenInTheDialogIsStartedByViewProtocolFileAtOnce)
{
    makeShell();
    const std::string protocol = protocolFolder() + "protocol_lsx.log";
    writeFile(protocol, "protocol\r\n");
    glProtoGeschrieben = true;
    DLGEDITOR dialog(shell.get(), services);
    static_cast<QLineEdit*>(dialog.control("EDITTEXT"))->setText("true --new-window");
    dialog.EDITWEITER();
    ASSERT_EQ(dialog.result(), 1);
    ASSERT_TRUE(services.errors().empty());
    EXPECT_EQ(GETINISTRING("Config", "TextEditor", ini()), "true --new-window");
    calc.calls.clear();
    data->invokeCommand("BUTEDITPROTODATEI");
    EXPECT_TRUE(calc.errors().empty());
    ASSERT_EQ(calc.of("start"), std::vector<std::string>{"true"});
    EXPECT_EQ(calc.calls.back().args, (std::vector<std::string>{"--new-window", protocol}));

    // A settings file that cannot be written is said, naming it.
    fs::remove(ini());
    fs::create_directory(ini());
    dialog.EDITWEITER();
    EXPECT_EQ(services.errors(),
              std::vector<std::string>{"Cannot write " + ini() + ": " + std::strerror(EISDIR)});
    fs::remove(ini());
}

TEST_F(ShellTest, ReturnInTheEditorDialogAcceptsAndOnAButtonPressesIt)
{
    makeShell(false);
    DLGEDITOR dialog(shell.get(), services);
    dialog.show();
    static_cast<QLineEdit*>(dialog.control("EDITTEXT"))->setText("/bin/sh");
    dialog.setResult(-1);
    QTest::keyClick(dialog.control("EDITPROTO"), Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(gcTextEditor, "/bin/sh");
    // A button with the focus is pressed by Return, and the fields accept
    // again afterwards.
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    services.calls.clear();
    dialog.control("BUTSUCHTEXTED")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(dialog.control("BUTSUCHTEXTED"), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(services.of("file").size(), 1u);
    dialog.control("EDITTEXT")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(dialog.control("EDITTEXT"), Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace

namespace {

class EditorDialogTest : public shelltest::ShellTest {};

// The editor's search starts in the folder of the program named, with one
// slash between folder and name (also in the root folder), or in the data
// folder for a bare name.
TEST_F(EditorDialogTest, ProgramSearchStartsInTheProgramsFolder)
{
    makeShell(false);
    const struct {
        const char* typed;
        std::string shown; // the name the file dialog opens with
    } cases[] = {{"/vi", "/vi"},
                 {"/usr/bin/vi", "/usr/bin/vi"},
                 {"vi", gcPfadDaten + "vi"},
                 {"", gcPfadDaten + "*"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        DLGEDITOR dialog(shell.get(), services);
        static_cast<QLineEdit*>(dialog.control("EDITTEXT"))->setText(c.typed);
        services.calls.clear();
        dialog.BUTSUCHTEXTED();
        ASSERT_EQ(services.of("file").size(), 1u);
        const auto& call = services.calls.back();
        ASSERT_EQ(call.kind, "file");
        EXPECT_EQ(call.args, std::vector<std::string>{c.shown});
    }
}

} // namespace
