#include "tests/ui/shell/shellhelpers.h"

#include "lib/ini.h"
#include "lib/text.h"
#include "ui/dlgmsg.h"
#include "ui/maker.h"
#include "ui/menuextra.h"
#include "tests/common/file_size_limit.h"
#include "ui/qtuiservices.h"
#include "ui/statusbar2.h"
#include "ui/uimessages.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSet>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;
using calctest::readFile;
using calctest::writeFile;

namespace {

// The data window's recorder, with the menu switching routed to the shell as
// in the program.
struct DataServices : calctest::RecordingServices {
    void setMenuEnabled(bool on) override
    {
        RecordingServices::setMenuEnabled(on);
        ShellCalcServices().setMenuEnabled(on);
    }
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() /
               ("lsx_shell_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "UserData");
        for (const char* f : {"test1.vlx", "test1_source.txt", "test1_target.txt"})
            fs::copy_file(std::string(LSX_SOURCE_DIR) + "/data/UserData/" + f,
                          root / "UserData" / f);
        gcPfadDaten = root.string() + "/";
        gcPfadProgData = std::string(LSX_SOURCE_DIR) + "/data/ProgData/";
        resetGlobals();
        GraphicWindow::setResizeSettleMs(0);
    }

    void TearDown() override
    {
        closeAll();
        fs::remove_all(root);
    }

    static void resetGlobals()
    {
        glTooltip = glBegruessung = glEndeNachfrage = glProtoSichern = true;
        gcSprache = "eng";
        gaFarben = gaFarbenStd = gaFarbPinsel = {};
        gaSprachen.clear();
        gcFarben.clear();
        gcTextEditor.clear();
        glProtoGeschrieben = false;
        glIniNeu = false;
    }

    void makeShell(bool withData = true)
    {
        shell = std::make_unique<WINSHELL>(nullptr, services);
        shell->SHOW();
        if (withData) {
            terrakit::setdllinit();
            data = new DTACALCPAR(shell->canvasWidget(), calc);
            data->setPumpInterval(0);
            data->show();
            shell->RESIZE();
        }
        QApplication::processEvents();
    }

    // Ends the shell as its close box does, answering the questions Yes.
    void closeAll()
    {
        if (shell && !shell->closed()) {
            services.yesNo.clear(); // Yes to every question
            services.files.clear(); // no protocol copy
            shell->close();
        }
        shell.reset();
        data = nullptr;
        QApplication::processEvents();
        if (goMsg)
            goMsg->DESTROY();
    }

    std::string ini() const { return gcPfadDaten + "lattisculpt.ini"; }

    // The maker's addresses in the settings file (test domains).
    void configureMaker(const std::string& web = "https://maker.invalid/lattisculpt",
                        const std::string& mail = "info@maker.invalid",
                        const std::string& paper = "https://papers.invalid/local-grids.pdf")
    {
        WRITEINISTRING("Copyright", "Web", web, ini());
        WRITEINISTRING("Copyright", "Mail", mail, ini());
        WRITEINISTRING("Copyright", "Paper", paper, ini());
    }

    QAction* actionOf(const std::string& method) const
    {
        const MenuTable& table = shell->menu()->table();
        for (std::size_t i = 0; i < table.size(); ++i)
            if (table[i].size() > 1 && table[i][1].text == method)
                return shell->menu()->action(shell->menu()->ids()[i]);
        return nullptr;
    }

    fs::path root;
    shelltest::RecordingShellServices services;
    DataServices calc;
    std::unique_ptr<WINSHELL> shell;
    DTACALCPAR* data = nullptr;
};

std::vector<std::string> configKeys(const std::string& file)
{
    std::vector<std::string> keys;
    std::istringstream in(readFile(file));
    std::string line;
    bool inConfig = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[')
            inConfig = line == "[Config]";
        else if (inConfig && line.find('=') != std::string::npos)
            keys.push_back(line.substr(0, line.find('=')));
    }
    return keys;
}

// ---- start, settings, exit ---------------------------------------------------------------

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
    ASSERT_GE(texts.size(), 47u);
    // The file, the text without its full stop, the system's reason.
    ASSERT_TRUE(texts[46].ends_with('.'));
    const std::string text = texts[46].substr(0, texts[46].size() - 1);
    EXPECT_EQ(services.boxes, std::vector<std::string>{"error|" + gcProgramm + "|" + ini() + ": " +
                                                       text + ": " + std::strerror(EFBIG)});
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
    const auto texts = GETSPRACHFILETEXT("DTACALCPAR");
    ASSERT_GE(texts.size(), 47u);
    EXPECT_EQ(calc.boxes, std::vector<std::string>{"error|" + gcProgramm + "|" +
                                                   lsx::fileFailure(ini(), texts[46], EFBIG)});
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

TEST_F(ShellTest, CloseEndsTheDataWindowAndFreesIt)
{
    makeShell();
    QPointer<DTACALCPAR> window(data);
    EXPECT_TRUE(shell->close());
    EXPECT_EQ(goCalcPar, nullptr);
    EXPECT_EQ(goMsg, nullptr);
    // The data window goes with the next turn of the event loop (it may be
    // the caller: its end button closes the shell).
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(ShellTest, ExitQuestionNoKeepsTheProgramRunning)
{
    makeShell();
    services.yesNo = {false};
    EXPECT_FALSE(shell->close());
    EXPECT_FALSE(shell->closed());
    EXPECT_EQ(services.quits, 0);
    EXPECT_FALSE(fs::exists(ini()) && !configKeys(ini()).empty());
    ASSERT_EQ(services.questions.size(), 1u);
    EXPECT_EQ(services.questions[0], shell->msg(ShellMessage::ExitQuestion));
}

TEST_F(ShellTest, CloseIsRefusedWhileTheDataWindowIsBusy)
{
    makeShell();
    data->engine().lBeschaeftigt = true;
    EXPECT_FALSE(shell->close());
    EXPECT_TRUE(services.questions.empty());
    data->engine().lBeschaeftigt = false;
}

TEST_F(ShellTest, ProtocolCopyKeepsTheNameAndAFailedCopyIsOfferedAgain)
{
    makeShell();
    fs::create_directories(root / "Proto");
    gcPfadProto = (root / "Proto").string() + "/";
    writeFile(gcPfadProto + "protocol_lsx.log", "run 1\r\n");
    glProtoGeschrieben = true;
    const std::string bad = (root / "Missing" / "Copy.log").string();
    const std::string good = (root / "Proto" / "Copy_A.LOG").string();
    services.files = {bad, good};
    services.yesNo = {true, true, true}; // exit, copy, try again
    // The file, the text without its full stop and the system's reason.
    const std::string text = shell->msg(ShellMessage::ProtocolCopyFailed);
    ASSERT_TRUE(text.ends_with('.'));
    const std::string failed =
        "error:" + bad + ": " + text.substr(0, text.size() - 1) + ": " + std::strerror(ENOENT);
    EXPECT_TRUE(shell->close());
    EXPECT_TRUE(services.has(failed));
    EXPECT_EQ(readFile(good), "run 1\r\n");
    EXPECT_EQ(services.questions.size(), 3u);
}

TEST_F(ShellTest, ProtocolQuestionOnlyWhenSomethingWasWritten)
{
    makeShell();
    writeFile(gcPfadProto + "protocol_lsx.log", "x");
    glProtoGeschrieben = false;
    EXPECT_TRUE(shell->close());
    EXPECT_EQ(services.questions.size(), 1u);
}

// ---- menu --------------------------------------------------------------------------------

TEST_F(ShellTest, EveryMenuCommandReachesItsHandler)
{
    makeShell();
    glEndeNachfrage = true;
    const std::vector<std::pair<std::string, std::string>> table = {
        {"PROSPRACHE", "dialog:DLGSPRACHE"},
        {"PROFARBENEINSTELLEN", "dialog:DLGFARBEN"},
        {"PROEDITOREINSTELLEN", "dialog:DLGEDITOR"},
        {"PRODRUCKEREINSTELLEN", "printersetup"}, // the print dialog, also without a queue
        {"PRODRUCKENF", "question"},
        {"PROSPEICHERNGIF", "question"},
        {"PROSPEICHERNBMP", "question"},
        {"HILNTV2CREATE", "help:a_ntv2erzeugen"},
        {"HILMODELLE", "help:a_modelle"},
        {"HILMAPSERVICEHILFE", "help:a_kartendienst"},
        {"HILHANDBUCHINDEX", "help:contents"},
        {"HILSCHLAGWORT", "help:index"},
        {"HILURHEBERHINWEIS", "dialog:DLGURHEBER"},
        {"WWWONLINEINFO", "url:https://maker.invalid/lattisculpt/lattisculpt_e.html"},
        {"WWWFAQ", "url:https://maker.invalid/lattisculpt/faq_e.html#lattisculpt"},
        {"WWWREFERENZ1", "url:https://maker.invalid/lattisculpt/referenz1_e.html"},
        {"WWWREFERENZ2", "url:https://papers.invalid/local-grids.pdf"},
        {"WWWREFERENZ3", "url:https://maker.invalid/lattisculpt/referenz3_e.html"},
        {"WWWHISTORIE", "url:https://maker.invalid/lattisculpt/history_e.pdf"},
    };
    configureMaker();
    for (const auto& [method, expected] : table) {
        services.calls.clear();
        services.yesNo = {false};
        QAction* action = actionOf(method);
        ASSERT_NE(action, nullptr) << method;
        action->trigger();
        EXPECT_TRUE(services.has(expected)) << method;
    }
    // The forwarded commands reach the data window.
    calc.calls.clear();
    actionOf("PRODATEIBEARBPROTO")->trigger();
    EXPECT_FALSE(calc.calls.empty());
    // The toggles switch flag and check mark; twice restores both.
    for (const char* method :
         {"PROTOOLTIPEINSTELLEN", "PROBEGRUESSUNG", "PROENDENACHFRAGE", "PROPROTOSICHERN"}) {
        QAction* action = actionOf(method);
        ASSERT_TRUE(action->isChecked()) << method;
        action->trigger();
        EXPECT_FALSE(action->isChecked()) << method;
        action->trigger();
        EXPECT_TRUE(action->isChecked()) << method;
    }
    // Exit: the close request with its question.
    services.calls.clear();
    services.yesNo = {false};
    actionOf("PROBEENDEN")->trigger();
    EXPECT_TRUE(services.has("question"));
    EXPECT_FALSE(shell->closed());
    // The menu shows four popups with their accelerators.
    EXPECT_EQ(shell->menu()->accelerators().size(), 3u);
    EXPECT_EQ(actionOf("PROBEENDEN")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
}

TEST_F(ShellTest, MenuIsDisabledWhileTheDataWindowIsBusy)
{
    makeShell();
    data->CONTROLSAUSSCHALTEN();
    EXPECT_FALSE(actionOf("PROSPRACHE")->isEnabled());
    EXPECT_FALSE(actionOf("PROBEENDEN")->isEnabled());
    data->CONTROLSEINSCHALTEN();
    EXPECT_TRUE(actionOf("PROSPRACHE")->isEnabled());
}

TEST_F(ShellTest, DataWindowCallsReachTheShell)
{
    makeShell();
    ShellCalcServices calls;
    calls.statusText("a description");
    EXPECT_EQ(shell->statusBar2()->itemText(), "a description");
    calls.aboutBox();
    EXPECT_TRUE(services.has("dialog:DLGURHEBER"));
    calls.showHelp("a_formate");
    EXPECT_TRUE(services.has("help:a_formate"));
}

// ---- languages -----------------------------------------------------------------------------

TEST_F(ShellTest, LanguageTableFromTheInstalledFiles)
{
    makeShell(false);
    ASSERT_EQ(gaSprachen.size(), 2u);
    EXPECT_EQ(gaSprachen[0].code, "eng");
    EXPECT_EQ(gaSprachen[1].code, "ger");
    EXPECT_EQ(gaSprachen[1].helpVariant, 1);
    gcPfadProgData = (root / "none").string() + "/";
    shell->SPRACHENLADEN();
    ASSERT_EQ(gaSprachen.size(), 1u);
    EXPECT_EQ(gaSprachen[0].name, "No language files found");
}

TEST_F(ShellTest, LanguageSwitchChangesMenuCaptionsDataWindowAndDialogs)
{
    makeShell();
    const QString englishMenu = actionOf("PROSPRACHE")->text();
    const std::string englishData = data->caption("BUTBERECHNEN");
    std::string englishEditor;
    {
        DLGEDITOR dialog(shell.get(), services);
        englishEditor = static_cast<QLabel*>(dialog.control("TEXT1"))->text().toStdString();
    }
    services.onDialog = [](QDialog& dialog) {
        auto& choose = static_cast<DLGSPRACHE&>(dialog);
        choose.list()->setCurrentRow(1);
        choose.CHOOSEWEITER();
        return dialog.result();
    };
    // The mouse rests on a button: the status bar shows its description.
    QWidget* button = data->control("BUTBERECHNEN");
    ASSERT_NE(button, nullptr);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(button, &enter);
    ASSERT_FALSE(calc.calls.empty());
    EXPECT_EQ(calc.calls.back().kind, "status");
    const std::string englishStatus = calc.calls.back().text;
    actionOf("PROSPRACHE")->trigger();
    EXPECT_EQ(gcSprache, "ger");
    // ... and its German description right after the switch.
    EXPECT_EQ(calc.calls.back().kind, "status");
    EXPECT_EQ(calc.calls.back().text, data->hyperLabel("BUTBERECHNEN").description);
    EXPECT_NE(calc.calls.back().text, englishStatus);
    EXPECT_NE(actionOf("PROSPRACHE")->text(), englishMenu);
    EXPECT_NE(data->caption("BUTBERECHNEN"), englishData);
    EXPECT_EQ(shell->msg(ShellMessage::ExitQuestion), GETSPRACHFILETEXT("WINSHELL")[10]);
    DLGEDITOR dialog(shell.get(), services);
    EXPECT_NE(static_cast<QLabel*>(dialog.control("TEXT1"))->text().toStdString(), englishEditor);
    // Help follows the language.
    configureMaker();
    services.calls.clear();
    shell->WWWONLINEINFO();
    EXPECT_TRUE(services.has("url:https://maker.invalid/lattisculpt/lattisculpt_d.html"));
}

TEST_F(ShellTest, LanguageDialogEndsWithZeroForTheCurrentRowAndAsksForAForeignCodePage)
{
    makeShell(false);
    {
        DLGSPRACHE dialog(shell.get(), services);
        EXPECT_EQ(dialog.nSpracheAlt(), 1);
        dialog.CHOOSEWEITER();
        EXPECT_EQ(dialog.result(), 0);
    }
    gaSprachen[1].codePageWarning = true;
    DLGSPRACHE dialog(shell.get(), services);
    dialog.list()->setCurrentRow(1);
    services.yesNo = {false};
    dialog.CHOOSEWEITER();
    EXPECT_EQ(dialog.result(), 0);
    ASSERT_EQ(services.questions.size(), 1u);
    EXPECT_EQ(services.questions[0], dialog.text(2));
}

TEST_F(ShellTest, OpenHelpWindowFollowsTheLanguageSwitch)
{
    makeShell(false);
    QtUiServices real;
    real.showHelp("a_formate");
    QPointer<QTextBrowser> help;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QTextBrowser*>(w); b && b->isVisible())
            help = b;
    ASSERT_TRUE(help);
    ASSERT_TRUE(help->source().path().endsWith("lattisculpt_e.html"));
    const QString english = help->toPlainText();
    services.onDialog = [](QDialog& dialog) {
        auto& choose = static_cast<DLGSPRACHE&>(dialog);
        choose.list()->setCurrentRow(1);
        choose.CHOOSEWEITER();
        return dialog.result();
    };
    actionOf("PROSPRACHE")->trigger();
    ASSERT_EQ(gcSprache, "ger");
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->source().path().endsWith("lattisculpt_d.html"));
    EXPECT_EQ(help->source().fragment(), "a_formate");
    EXPECT_NE(help->toPlainText(), english);
    help->close();
    QApplication::processEvents();
}

TEST_F(ShellTest, ReturnPressesTheDefaultButtonOfTheLanguageDialogAndTheAboutBox)
{
    makeShell(false);
    {
        // In the list: Return accepts the chosen row like the accept button.
        DLGSPRACHE dialog(shell.get(), services);
        dialog.show();
        dialog.list()->setCurrentRow(1);
        QTest::keyClick(dialog.list(), Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), 1);
        EXPECT_EQ(dialog.CSPRACHE(), gaSprachen[1].code);
    }
    {
        DLGURHEBER dialog(shell.get(), services);
        dialog.show();
        QTest::keyClick(dialog.control("MULTILINEEDIT"), Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
        services.calls.clear();
        dialog.show();
        QTest::keyClick(dialog.control("URHEBEROK"), Qt::Key_Enter);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(services.calls.empty()); // no page, no mail
    }
}

// ---- dialogs -----------------------------------------------------------------------------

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

TEST_F(ShellTest, ColoursDialogAcceptCancelStandardAndDirection)
{
    makeShell();
    const std::string before = gcFarben;
    {
        DLGFARBEN dialog(shell.get(), services);
        dialog.show();
        services.colours = {QColor(10, 20, 30)};
        dialog.chooseColour(4);
        EXPECT_TRUE(dialog.lGeaendert);
        dialog.FARBABBRECHEN();
    }
    EXPECT_EQ(gcFarben, before);
    EXPECT_EQ(gaFarben[3], (WindowColour{153, 204, 153}));
    {
        DLGFARBEN dialog(shell.get(), services);
        const int start = dialog.nGradDirNeu;
        for (int i = 0; i < 8; ++i)
            dialog.FARBRICHTUNG();
        EXPECT_EQ(dialog.nGradDirNeu, start);
        dialog.FARBRICHTUNG();
        EXPECT_EQ(dialog.nGradDirNeu, 0);
        services.colours = {QColor(10, 20, 30)};
        dialog.chooseColour(1);
        dialog.HORIZONTALSLIDE(3);
        dialog.FARBWEITER();
    }
    EXPECT_EQ(gcFarben, "010020030255225225240225255153204153222240222");
    EXPECT_EQ(gnGradient, 3);
    EXPECT_EQ(gnGradDir, 0);
    {
        DLGFARBEN dialog(shell.get(), services);
        dialog.FARBSTANDARD();
        dialog.FARBWEITER();
    }
    EXPECT_EQ(gcFarben, "220250235255225225240225255153204153222240222");
    EXPECT_EQ(gnGradient, 15);
    EXPECT_EQ(gnGradDir, 7);
}

TEST_F(ShellTest, ColoursDialogAcceptedWithoutChangesKeepsEverything)
{
    makeShell();
    // Colours as read from the settings file: nothing is rewritten, not even
    // as the defaults they equal.
    gcFarben.clear();
    gnGradient = 12;
    gnGradDir = 3;
    const WindowColours colours = gaFarben;
    DLGFARBEN dialog(shell.get(), services);
    dialog.FARBWEITER();
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_FALSE(dialog.lGeaendert);
    EXPECT_EQ(gcFarben, "");
    EXPECT_EQ(gaFarben, colours);
    EXPECT_EQ(gnGradient, 12);
    EXPECT_EQ(gnGradDir, 3);
}

// The keyboard alone chooses colours: a field reached by Tab opens the
// palette, Space and Return open it again; the focus that comes back from
// the palette opens nothing.
TEST_F(ShellTest, ColoursDialogFieldsOpenThePaletteFromTheKeyboard)
{
    makeShell();
    DLGFARBEN dialog(shell.get(), services);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto* first = static_cast<QLineEdit*>(dialog.control("FARBFELD1"));
    auto* second = static_cast<QLineEdit*>(dialog.control("FARBFELD2"));
    services.calls.clear();
    services.colours = {QColor(10, 20, 30)};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), first);
    ASSERT_EQ(services.of("colour").size(), 1u);
    EXPECT_EQ(dialog.aFarbenNeu[0], (WindowColour{10, 20, 30}));
    EXPECT_TRUE(dialog.lGeaendert);
    first->setFocus(Qt::ActiveWindowFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(services.of("colour").size(), 1u);
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        const std::uint8_t blue = key == Qt::Key_Space ? 60 : 70;
        services.colours = {QColor(40, 50, blue)};
        QTest::keyClick(first, key);
        EXPECT_EQ(dialog.aFarbenNeu[0], (WindowColour{40, 50, blue}));
    }
    EXPECT_EQ(services.of("colour").size(), 4u);
    // The next Tab goes on to the next field.
    services.colours = {QColor(1, 2, 3)};
    QTest::keyClick(first, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), second);
    EXPECT_EQ(dialog.aFarbenNeu[1], (WindowColour{1, 2, 3}));
    dialog.FARBABBRECHEN();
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
    ASSERT_EQ(services.errors().size(), 1u);
    EXPECT_EQ(services.errors().front().rfind(ini() + ": ", 0), 0u) << services.errors().front();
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

TEST_F(ShellTest, AboutBoxShowsVersionFoldersAndPages)
{
    makeShell(false);
    DLGURHEBER dialog(shell.get(), services);
    EXPECT_EQ(static_cast<QLabel*>(dialog.control("TEXT1"))->text().toStdString(), gcProgramm);
    EXPECT_EQ(static_cast<QLabel*>(dialog.control("TEXT2"))->text().toStdString(),
              dialog.text(2) + " " + gcVersion);
    const std::string info = dialog.information();
    EXPECT_NE(info.find(dialog.text(15) + ":\r\n\t" + gcPfadDaten + "\r\n"), std::string::npos);
    EXPECT_NE(info.find(" KB\r\n"), std::string::npos);
    configureMaker();
    dialog.URHEBERINTERNET();
    EXPECT_TRUE(services.has("url:https://maker.invalid/lattisculpt/home.en.htm"));
    EXPECT_EQ(DLGURHEBER::homePage("ger"), "https://maker.invalid/lattisculpt/home.de.htm");
    dialog.URHEBEREMAIL();
    EXPECT_TRUE(services.has("url:mailto:info@maker.invalid"));
}

// The dialogs need no shell above them: their help buttons and the about
// box's pages go through the services they are given.
TEST_F(ShellTest, DialogsReachHelpAndPagesThroughTheirServicesWithoutAShell)
{
    ASSERT_EQ(goShell, nullptr);
    configureMaker();
    const struct {
        std::function<std::unique_ptr<ShellDialog>()> make;
        const char* command;
        const char* expected;
    } cases[] = {
        {[&] { return std::make_unique<DLGSPRACHE>(nullptr, services); }, "CHOOSEHILFE",
         "help:a_spracheauswahl"},
        {[&] { return std::make_unique<DLGEDITOR>(nullptr, services); }, "EDITHILFE",
         "help:a_editoreinstellung"},
        {[&] { return std::make_unique<DLGFARBEN>(nullptr, services); }, "FARBHILFE",
         "help:a_farbeinstellung"},
        {[&] { return std::make_unique<DLGURHEBER>(nullptr, services); }, "URHEBERINTERNET",
         "url:https://maker.invalid/lattisculpt/home.en.htm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        services.calls.clear();
        const std::unique_ptr<ShellDialog> dialog = c.make();
        ASSERT_NE(dialog->control(c.command), nullptr);
        static_cast<QPushButton*>(dialog->control(c.command))->click();
        EXPECT_TRUE(services.has(c.expected));
    }
}

// Without a configured address no page opens: a message names the key and
// the file to fill in. Values that are no web or mail address count as
// missing.
TEST_F(ShellTest, MakerPagesWithoutAnAddressSaySoInsteadOfOpeningADeadLink)
{
    makeShell();
    DLGURHEBER about(shell.get(), services);
    // The file's path follows, broken after a "/" into lines that fit the
    // popup.
    const std::string where = ini();
    const auto noUrlButError = [&](const char* key) {
        EXPECT_TRUE(services.of("url").empty());
        const auto errors = services.of("error");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(std::string("\"") + key + "=\""), std::string::npos) << errors[0];
        std::string rest = errors[0].substr(errors[0].find(":<LF>") + 5);
        std::string joined;
        int breaks = 0;
        for (std::size_t at; (at = rest.find("<LF>")) != std::string::npos; ++breaks) {
            EXPECT_EQ(rest[at - 1], '/') << errors[0];
            joined += rest.substr(0, at);
            rest.erase(0, at + 4);
        }
        EXPECT_EQ(joined + rest, where) << errors[0];
        EXPECT_GT(breaks, 0) << "a long path is broken into lines";
    };
    const std::vector<std::pair<std::string, std::string>> settings = {
        {"", ""}, // nothing configured
        {"file:///usr/bin/xterm", "a@b?subject=x"},
        {"javascript:alert(1)", "no address"},
        {"https:///path-only", "@maker.invalid"},
    };
    for (const auto& [web, mail] : settings) {
        SCOPED_TRACE(web + " / " + mail);
        configureMaker(web, mail, web);
        for (const char* method : {"WWWONLINEINFO", "WWWFAQ", "WWWHISTORIE"}) {
            services.calls.clear();
            actionOf(method)->trigger();
            noUrlButError("Web");
        }
        services.calls.clear();
        actionOf("WWWREFERENZ2")->trigger();
        noUrlButError("Paper");
        services.calls.clear();
        about.URHEBERINTERNET();
        noUrlButError("Web");
        services.calls.clear();
        about.URHEBEREMAIL();
        noUrlButError("Mail");
        calc.calls.clear();
        data->invokeCommand("BUTONLINEINFO");
        EXPECT_TRUE(calc.of("url").empty());
        EXPECT_EQ(calc.of("error").size(), 1u);
    }
    // German message in German.
    gcSprache = "ger";
    configureMaker("", "", "");
    services.calls.clear();
    shell->WWWONLINEINFO();
    ASSERT_EQ(services.of("error").size(), 1u);
    EXPECT_NE(services.of("error")[0].find("Adresse"), std::string::npos);
}

// Addresses that could open another page than the one they seem to name
// are refused, and the message names the key to correct: a user part (also
// as a look-alike host), Unicode control and format characters, a value
// longer than the longest address (it was cut to a different address).
TEST_F(ShellTest, MakerAddressesThatMayOpenAnotherPageAreRefused)
{
    makeShell();
    DLGURHEBER about(shell.get(), services);
    const std::string site = "https://maker.invalid/";
    const std::string mail = "info@maker.invalid";
    const struct {
        std::string web;  // also the paper's address
        std::string mail; // refused too, where not empty
    } cases[] = {
        {"http://user:secret@example.org/", ""},
        {"http://www.example.org@evil.example/", ""},
        {site + "\u202Etxt.exe", mail + "\u202E"},                    // right-to-left override
        {"https://maker\u200B.invalid/", "info\u200B@maker.invalid"}, // zero-width space
        {site + "a\xC2\x85" + "b", "info\xC2\x85" + std::string("@maker.invalid")}, // NEL
        {site + std::string(maker::kMaxAddressBytes + 1 - site.size(), 'a'),
         std::string(maker::kMaxAddressBytes + 1 - 13, 'a') + "@maker.invalid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.web.substr(0, 60));
        configureMaker(c.web, c.mail.empty() ? mail : c.mail, c.web);
        services.calls.clear();
        actionOf("WWWONLINEINFO")->trigger();
        actionOf("WWWREFERENZ2")->trigger();
        about.URHEBEREMAIL();
        std::vector<std::string> expected = {maker::refused("Web"), maker::refused("Paper")};
        if (!c.mail.empty())
            expected.push_back(maker::refused("Mail"));
        EXPECT_EQ(services.of("error"), expected);
        EXPECT_EQ(services.of("url").size(), c.mail.empty() ? 1u : 0u);
    }
    EXPECT_NE(maker::refused("Web").find("\"Web=\""), std::string::npos);

    // The longest address is taken whole; a user name in the path is none.
    const std::string longest = site + std::string(maker::kMaxAddressBytes - site.size() - 1, 'a');
    configureMaker(longest + "/", mail, site + "papers/a@b.pdf");
    services.calls.clear();
    actionOf("WWWONLINEINFO")->trigger();
    actionOf("WWWREFERENZ2")->trigger();
    EXPECT_TRUE(services.of("error").empty());
    EXPECT_EQ(services.of("url"),
              (std::vector<std::string>{longest + "/lattisculpt_e.html", site + "papers/a@b.pdf"}));
}

// The maker is named alike everywhere: the greeting's company line, the
// settings file, the about box in both languages, the KML files.
TEST_F(ShellTest, MakerIsNamedAlikeEverywhere)
{
    const std::string name = maker::kName;
    EXPECT_NE(std::string(maker::kCompanyLine).find(name), std::string::npos);
    makeShell(false);
    for (const char* language : {"eng", "ger"}) {
        gcSprache = language;
        DLGURHEBER about(shell.get(), services);
        const std::string address =
            static_cast<QLabel*>(about.control("TEXT5"))->text().toStdString();
        EXPECT_EQ(address.rfind(name, 0), 0u) << address;
        for (QWidget* w : about.findChildren<QWidget*>()) {
            QString shown;
            if (auto* l = qobject_cast<QLabel*>(w))
                shown = l->text();
            else if (auto* b = qobject_cast<QPushButton*>(w))
                shown = b->text();
            EXPECT_FALSE(shown.contains("example", Qt::CaseInsensitive)) << shown.toStdString();
        }
    }
}

// ---- printing and pictures ------------------------------------------------------------------

TEST_F(ShellTest, PrintToPdfShowsTheDataWindow)
{
    makeShell();
    const std::string pdf = (root / "Print.pdf").string();
    shell->printingDevice().pdfFile = QString::fromStdString(pdf);
    shell->printingDevice().pageLayout =
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10));
    services.setupConfirms = true; // the print dialog keeps the file and the page
    shell->PRODRUCKENF();
    ASSERT_TRUE(fs::exists(pdf));
    QProcess pdftoppm;
    pdftoppm.start("pdftoppm",
                   {"-png", "-r", "40", "-f", "1", "-l", "1", "-singlefile",
                    QString::fromStdString(pdf), QString::fromStdString((root / "page").string())});
    if (!pdftoppm.waitForFinished(60000) || pdftoppm.exitCode() != 0)
        GTEST_SKIP() << "pdftoppm is not available";
    const QImage page(QString::fromStdString((root / "page.png").string()));
    ASSERT_FALSE(page.isNull());
    // The data window's green background covers a good part of the page.
    int green = 0;
    for (int y = 0; y < page.height(); y += 4)
        for (int x = 0; x < page.width(); x += 4) {
            const QColor c = page.pixelColor(x, y);
            green += c.green() > c.red() + 20 && c.green() > c.blue() + 20;
        }
    EXPECT_GT(green, page.width() * page.height() / 16 / 5);
}

// Answers the next print dialog once it is shown (a modal loop of its own).
void answerPrintDialog(std::function<void(QPrintDialog&)> answer)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [poll, answer] {
        if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            answer(*dialog);
            *poll = nullptr; // the lambda holds itself: break the cycle
            return;
        }
        QTimer::singleShot(20, *poll);
    };
    QTimer::singleShot(0, *poll);
}

// The output of a command-line tool; empty when it cannot be run.
QString toolOutput(const QString& tool, const QStringList& arguments)
{
    QProcess p;
    p.start(tool, arguments);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// No printer queue and no file chosen beforehand: Printer setup opens the
// print dialog (print into a PDF file, 2 copies, A5 landscape), the choices
// last for the program run, and Print window goes through the dialog,
// started with them, to the PDF file.
TEST_F(ShellTest, PrintingWithoutAPrinterGoesThroughThePrintDialogToAPdf)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer queue";
    makeShell();
    services.realPrintDialog = true;
    const QString pdf = QString::fromStdString((root / "printout.pdf").string());
    answerPrintDialog([&](QPrintDialog& dialog) {
        auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
        ASSERT_NE(printers, nullptr);
        EXPECT_EQ(printers->currentIndex(), printers->count() - 1) << "print to a PDF file";
        dialog.findChild<QLineEdit*>(QStringLiteral("filename"))->setText(pdf);
        dialog.findChild<QSpinBox*>(QStringLiteral("copies"))->setValue(2);
        // Paper and orientation are on the properties dialog.
        QTimer::singleShot(50, [&dialog] {
            QWidget* properties = QApplication::activeModalWidget();
            ASSERT_NE(properties, &dialog);
            auto* size = properties->findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
            ASSERT_NE(size, nullptr);
            size->setCurrentIndex(size->findText(QStringLiteral("A5")));
            properties->findChild<QRadioButton*>(QStringLiteral("landscape"))->click();
            static_cast<QDialog*>(properties)->accept();
            QTimer::singleShot(0, &dialog, &QDialog::accept);
        });
        dialog.findChild<QPushButton*>(QStringLiteral("properties"))->click();
    });
    ASSERT_TRUE(shell->PRODRUCKEREINSTELLEN());
    const PrintingDevice chosen = shell->printingDevice();
    EXPECT_EQ(chosen.pdfFile, pdf);
    EXPECT_EQ(chosen.copies, 2);
    ASSERT_TRUE(chosen.pageLayout);
    EXPECT_EQ(chosen.pageLayout->orientation(), QPageLayout::Landscape);
    EXPECT_EQ(chosen.pageLayout->pageSize().id(), QPageSize::A5);
    EXPECT_FALSE(fs::exists(root / "printout.pdf")) << "setting up prints nothing";

    // Print window: the dialog starts with the choices; printed on Print.
    bool preset = false;
    answerPrintDialog([&](QPrintDialog& dialog) {
        preset = dialog.findChild<QLineEdit*>(QStringLiteral("filename"))->text() == pdf &&
                 dialog.findChild<QSpinBox*>(QStringLiteral("copies"))->value() == 2;
        dialog.accept();
    });
    shell->PRODRUCKENF();
    EXPECT_TRUE(preset);
    ASSERT_TRUE(fs::exists(root / "printout.pdf"))
        << ::testing::PrintToString(services.calls.size());
    EXPECT_EQ(shell->printingDevice(), chosen);

    // Read back: one page per copy, A5 landscape (595 x 420 points).
    const QString info = toolOutput(QStringLiteral("pdfinfo"), {pdf});
    if (info.isEmpty())
        GTEST_SKIP() << "pdfinfo is not available";
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))))
        << info.toStdString();
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    EXPECT_NEAR(size.captured(1).toDouble(), 595.3, 1.0);
    EXPECT_NEAR(size.captured(2).toDouble(), 419.5, 1.0);
    // No picture of the page is compressed lossily.
    const QString images = toolOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    EXPECT_FALSE(images.contains(QStringLiteral("jpeg"))) << images.toStdString();
    EXPECT_FALSE(images.contains(QStringLiteral("jpx"))) << images.toStdString();

    // The page as a user sees it: the data window as large as the printable
    // area allows, its aspect kept; its texts are text on the page.
    const QString stem = QString::fromStdString((root / "page").string());
    toolOutput(QStringLiteral("pdftoppm"),
               {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("100"),
                QStringLiteral("-singlefile"), pdf, stem});
    const QImage page(stem + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    // LSX_PRINT_OUT=folder keeps the printout for a look.
    if (const QString out = qEnvironmentVariable("LSX_PRINT_OUT"); !out.isEmpty()) {
        QFile::remove(out + QStringLiteral("/printout.pdf"));
        QFile::copy(pdf, out + QStringLiteral("/printout.pdf"));
        page.save(out + QStringLiteral("/printout.png"));
    }
    QRect drawn;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.pixelColor(x, y) != QColor(Qt::white))
                drawn |= QRect(x, y, 1, 1);
    const double aspect = static_cast<double>(data->width()) / data->height();
    EXPECT_NEAR(static_cast<double>(drawn.width()) / drawn.height(), aspect, aspect * 0.02);
    EXPECT_GT(drawn.width(), page.width() * 8 / 10);
    // Its texts are printed as text, not as a picture of them.
    const QString text = toolOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_FALSE(text.trimmed().isEmpty());
}

// Whether a one-line field shows its whole text: with the cursor moved from
// the start to the end the text does not scroll, so the cursor travels the
// text's full width and stays inside the field.
bool showsWholeText(QLineEdit& field)
{
    field.setCursorPosition(0);
    const QRect start = field.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    field.setCursorPosition(static_cast<int>(field.text().size()));
    const QRect end = field.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    return end.x() - start.x() >= field.fontMetrics().horizontalAdvance(field.text()) &&
           end.right() < field.width();
}

// The print dialog opens wide enough to read the whole output file, the
// proposed one and a chosen one; a path longer than the screen widens it to
// 9/10 of the screen and no further. Typing does not resize it.
TEST_F(ShellTest, PrintDialogShowsTheWholeOutputFile)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer queue";
    makeShell(false);
    services.realPrintDialog = true;
    const std::string deep = (root / std::string(60, 'd') / std::string(60, 'e')).string();
    const std::string endless = (root / std::string(200, 'f') / std::string(200, 'g')).string();
    const int screenWidth = shell->screen()->availableGeometry().width();
    const struct {
        std::string pdf; // the chosen file ("" = the proposal)
        bool whole;      // all of it can be read
    } cases[] = {{"", true}, {deep + "/printout.pdf", true}, {endless + "/printout.pdf", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pdf);
        shell->printingDevice().pdfFile = QString::fromStdString(c.pdf);
        QString shown;
        bool whole = false;
        int width = 0, widthAfterTyping = 0;
        answerPrintDialog([&](QPrintDialog& dialog) {
            auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
            ASSERT_NE(field, nullptr);
            shown = field->text();
            whole = showsWholeText(*field);
            width = dialog.width();
            QTest::keyClicks(field, QStringLiteral("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"));
            widthAfterTyping = dialog.width();
            dialog.reject();
        });
        shell->PRODRUCKEREINSTELLEN();
        EXPECT_FALSE(shown.isEmpty());
        if (!c.pdf.empty()) {
            EXPECT_EQ(shown.toStdString(), c.pdf);
        }
        EXPECT_EQ(whole, c.whole) << shown.toStdString() << " in " << width << " pixels";
        EXPECT_LE(width, screenWidth * 9 / 10);
        if (!c.whole) {
            EXPECT_GE(width, screenWidth * 9 / 10 - 1);
        }
        EXPECT_EQ(widthAfterTyping, width);
    }
}

// Cancelling the print dialog of Print window prints nothing and keeps the
// device as it was.
TEST_F(ShellTest, CancelledPrintDialogPrintsNothing)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer queue";
    makeShell();
    services.realPrintDialog = true;
    const PrintingDevice before = shell->printingDevice();
    answerPrintDialog([](QPrintDialog& dialog) { dialog.reject(); });
    shell->PRODRUCKENF();
    EXPECT_TRUE(services.has("printersetup"));
    EXPECT_FALSE(services.has("error"));
    EXPECT_EQ(shell->printingDevice(), before);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        EXPECT_NE(entry.path().extension(), ".pdf") << entry.path();
}

// A full disk while the PDF is written: the earlier printout stays as it
// was, and the failure names the file.
TEST_F(ShellTest, PrintoutThatCannotBeWrittenIsReportedWithItsFile)
{
    makeShell();
    const std::string pdf = (root / "printout.pdf").string();
    const std::string earlier = "%PDF-1.4\n% the earlier printout\n%%EOF\n";
    std::ofstream(pdf, std::ios::binary) << earlier;
    shell->printingDevice().pdfFile = QString::fromStdString(pdf);
    services.setupConfirms = true;
    {
        lsxtest::FileSizeLimit full(4096);
        ASSERT_TRUE(full.active());
        shell->PRODRUCKENF();
    }
    std::ifstream in(pdf, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), earlier);
    EXPECT_TRUE(services.has("error:" + pdf + ": " + shell->msg(ShellMessage::PrintoutNotWritten) +
                             " (" + std::generic_category().message(EFBIG) + ")"))
        << ::testing::PrintToString(services.calls.size());
    EXPECT_EQ(std::distance(fs::directory_iterator(root), {}), 2) << "no temporary file is left";
}

TEST_F(ShellTest, StatusBarShowsDateAndTime)
{
    makeShell(false);
    EXPECT_EQ(shell->statusBar(), shell->statusBar2());
    EXPECT_EQ(shell->statusBar2()->itemText("SB_DATE"),
              QDate::currentDate().toString("dd.MM.yyyy").toStdString());
    EXPECT_EQ(shell->statusBar2()->itemText("SB_TIME").size(), 5u);
    // The clock's ticks across midnight: the date follows the day.
    shell->clockTick(QDateTime(QDate(2026, 12, 12), QTime(23, 59, 59)));
    EXPECT_EQ(shell->statusBar2()->itemText("SB_DATE"), "12.12.2026");
    EXPECT_EQ(shell->statusBar2()->itemText("SB_TIME"), "23:59");
    shell->clockTick(QDateTime(QDate(2026, 12, 13), QTime(0, 1)));
    EXPECT_EQ(shell->statusBar2()->itemText("SB_DATE"), "13.12.2026");
    EXPECT_EQ(shell->statusBar2()->itemText("SB_TIME"), "00:01");
    // No maximise box.
    EXPECT_TRUE(shell->windowFlags().testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(shell->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(shell->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    // A window manager that maximises it all the same (its own maximise box,
    // a double click on the caption): the window returns to its size;
    // minimising stays possible.
    shell->show();
    const QSize size = shell->size();
    shell->setWindowState(Qt::WindowMaximized);
    QApplication::processEvents();
    EXPECT_FALSE(shell->isMaximized());
    EXPECT_EQ(shell->size(), size);
    shell->setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_TRUE(shell->isMinimized());
    shell->setWindowState(Qt::WindowNoState);
}

TEST_F(ShellTest, UnusablePrinterIsReportedAndCancelledSetupKeepsThePrinter)
{
    makeShell();
    // A chosen printer queue that has gone: message 1, no dialog.
    shell->printingDevice().printerName = "Gone";
    EXPECT_FALSE(shell->PRODRUCKEREINSTELLEN());
    EXPECT_TRUE(services.has("error:" + shell->msg(ShellMessage::PrinterUnusable)));
    EXPECT_FALSE(services.has("printersetup"));
    services.printerExists = true;
    shell->printingDevice().printerName = "Office";
    EXPECT_FALSE(shell->PRODRUCKEREINSTELLEN(true));
    EXPECT_EQ(shell->printingDevice().printerName, "Office");
    EXPECT_TRUE(services.has("hint:" + shell->msg(ShellMessage::PrinterUnchanged)));
}

TEST_F(ShellTest, WindowPictureIsWrittenAndReadsBack)
{
    makeShell();
    fs::create_directories(root / "Pictures");
    services.folders = {(root / "Pictures").string()};
    shell->PROSPEICHERNBMP();
    const std::string file = (root / "Pictures" / "Lattisculpt_514.bmp").string();
    EXPECT_EQ(ShellPictures::pictureName((root / "Pictures").string() + "/", ".bmp"), file);
    const QImage picture(QString::fromStdString(file));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), shell->size());
    services.folders = {(root / "Pictures").string()};
    shell->PROSPEICHERNGIF();
    EXPECT_TRUE(fs::exists(root / "Pictures" / "Lattisculpt_514.gif"));
    // The folder dialog starts in the protocol folder.
    EXPECT_TRUE(services.has("folder:" + gcProgramm + " -- " +
                             shell->msg(ShellMessage::PictureFolder) + "|" +
                             fs::path(gcPfadProto).parent_path().string()));
}

TEST_F(ShellTest, PictureThatCannotBeWrittenIsReported)
{
    makeShell();
    services.folders = {(root / "No" / "Such").string()};
    shell->PROSPEICHERNBMP();
    // The file, the text without its full stop, the system's reason.
    EXPECT_TRUE(services.has("error:" + lsx::fileFailure(
                                            (root / "No" / "Such" / "Lattisculpt_514.bmp").string(),
                                            shell->msg(ShellMessage::PictureNotWritten), ENOENT)));
}

TEST_F(ShellTest, GreetingHoldsTheDisabledWindowFourSecondsOrHalfASecond)
{
    for (const auto& [greeting, wait] : {std::pair{true, 4000}, {false, 500}}) {
        SCOPED_TRACE(greeting);
        makeShell(false);
        glBegruessung = greeting;
        services.pausedMs = 0;
        bool enabledDuring = true;
        services.onPump = [&] { enabledDuring = shell->isEnabled(); };
        shell->SHOW();
        EXPECT_EQ(services.pausedMs, wait);
        EXPECT_FALSE(enabledDuring);
        EXPECT_TRUE(shell->isEnabled());
        closeAll();
    }
}

TEST_F(ShellTest, GreetingIsPaintedOnce)
{
    makeShell(false);
    EXPECT_TRUE(shell->greetingPainted());
    const QImage canvas = shell->canvasWidget()->grab().toImage();
    // Not a plain canvas: the spot shading and the lettering.
    EXPECT_NE(canvas.pixelColor(5, 5), canvas.pixelColor(canvas.width() / 2, canvas.height() / 4));
}

} // namespace

namespace {

// Pictures of the shell and its dialogs in build/bin/ to look at; each must
// show more than a plain background.
TEST_F(ShellTest, PicturesOfTheDialogsAreDrawn)
{
    makeShell();
    const auto save = [](QWidget& w, const std::string& name) {
        w.show();
        QApplication::processEvents();
        const QImage picture = w.grab().toImage();
        picture.save(QString::fromStdString(std::string(LSX_BIN_DIR) + "/shell_" + name + ".png"));
        QSet<QRgb> colours;
        for (int y = 0; y < picture.height(); y += 3)
            for (int x = 0; x < picture.width(); x += 3)
                colours.insert(picture.pixel(x, y));
        EXPECT_GT(colours.size(), 8) << name;
    };
    save(*shell, "window");
    DLGSPRACHE language(shell.get(), services);
    save(language, "language");
    DLGEDITOR editor(shell.get(), services);
    save(editor, "editor");
    DLGFARBEN colours(shell.get(), services);
    save(colours, "colours");
    DLGURHEBER about(shell.get(), services);
    save(about, "about");
}

} // namespace
