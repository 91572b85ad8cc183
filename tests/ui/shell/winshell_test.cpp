// The shell window: the data window's calls, the languages, the status bar.
#include "tests/ui/shell/shellhelpers.h"

#include "ui/qtuiservices.h"
#include "ui/statusbar2.h"
#include "ui/uimessages.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>

namespace {

using shelltest::ShellTest;

TEST_F(ShellTest, DataWindowCallsReachTheShell)
{
    makeShell();
    // Constructed with no arguments, yet the checks below show its status text, about box and help
    // topic all arriving at the shell made by makeShell and at that shell's services fake.
    ShellCalcServices calls;
    calls.statusText("a description");
    EXPECT_EQ(shell->statusBar2()->itemText(), "a description");
    calls.aboutBox();
    // The about box is only recorded by the services fake as a dialog call named DLGURHEBER;
    // nothing is shown on screen.
    EXPECT_TRUE(services.has("dialog:DLGURHEBER"));
    calls.showHelp("a_formate");
    EXPECT_TRUE(services.has("help:a_formate"));
}

// Each "?" button of the data window reaches the shell's help method of its
// group, and that method shows the group's topic.
TEST_F(ShellTest, GroupHelpButtonsReachTheShellsMethods)
{
    makeShell();
    const struct {
        const char* button;
        // A pointer to a WINSHELL member taking no arguments, so each row can call the group's
        // help method directly and compare it with the route through the button.
        void (WINSHELL::*method)();
        const char* topic;
    } cases[] = {
        {"BUTMODELLHIL", &WINSHELL::HILMODELLE, "a_modelle"},
        {"BUTFORMATHIL", &WINSHELL::HILFORMATE, "a_formate"},
        {"BUTBEGRENZUNGHIL", &WINSHELL::HILBEGRENZUNG, "a_begrenzungen"},
        {"BUTQUALITAETHIL", &WINSHELL::HILQUALITAET, "a_qualitaet"},
        {"BUTPROTOKOLLHIL", &WINSHELL::HILPROTOKOLL, "a_protokoll"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Cleared before each route so services.of("help") holds the topic of this one call alone;
        // with an earlier row's calls kept, the vector would have more than one entry and the
        // equality would fail.
        services.calls.clear();
        data->invokeCommand(c.button);
        EXPECT_EQ(services.of("help"), std::vector<std::string>{c.topic});
        // Cleared again so the direct call's topic is checked on its own, not appended after the
        // button's.
        services.calls.clear();
        ((*shell).*c.method)();
        EXPECT_EQ(services.of("help"), std::vector<std::string>{c.topic});
    }
}

TEST_F(ShellTest, LanguageTableFromTheInstalledFiles)
{
    makeShell(false);
    ASSERT_EQ(gaSprachen.size(), 2u);
    EXPECT_EQ(gaSprachen[0].code, "eng");
    EXPECT_EQ(gaSprachen[1].code, "ger");
    EXPECT_EQ(gaSprachen[1].helpVariant, 1);
    // Points the program data folder at a folder named none under root, so SPRACHENLADEN,
    // reloading the table from there, finds no language files and leaves one placeholder row.
    gcPfadProgData = (root / "none").string() + "/";
    shell->SPRACHENLADEN();
    ASSERT_EQ(gaSprachen.size(), 1u);
    EXPECT_EQ(gaSprachen[0].name, "No language files found");
}

TEST_F(ShellTest, LanguageSwitchChangesMenuCaptionsDataWindowAndDialogs)
{
    makeShell();
    // The English texts are taken before the switch, so each check after it can show that the text
    // changed.
    const QString englishMenu = actionOf("PROSPRACHE")->text();
    const std::string englishData = data->caption("BUTBERECHNEN");
    std::string englishEditor;
    {
        DLGEDITOR dialog(shell.get(), services);
        englishEditor = static_cast<QLabel*>(dialog.control("TEXT1"))->text().toStdString();
    }
    // The language dialog is answered by this handler instead of a user: it selects row 1, German
    // in the table read from the installed files, accepts with CHOOSEWEITER and returns the
    // dialog's result.
    services.onDialog = [](QDialog& dialog) {
        auto& choose = static_cast<DLGSPRACHE&>(dialog);
        choose.list()->setCurrentRow(1);
        choose.CHOOSEWEITER();
        return dialog.result();
    };
    // The mouse rests on a button: the status bar shows its description.
    QWidget* button = data->control("BUTBERECHNEN");
    ASSERT_NE(button, nullptr);
    // A synthetic Enter event stands in for the mouse resting on the button; the data window
    // reports the button's description through calc's status call.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(button, &enter);
    ASSERT_FALSE(calc.calls.empty());
    EXPECT_EQ(calc.calls.back().kind, "status");
    const std::string englishStatus = calc.calls.back().text;
    // Triggering the action opens the language dialog, which the handler above answers with
    // German.
    actionOf("PROSPRACHE")->trigger();
    EXPECT_EQ(gcSprache, "ger");
    // ... and its German description right after the switch.
    EXPECT_EQ(calc.calls.back().kind, "status");
    // The status text is sent again after the switch, now from the German hyper label, with no new
    // Enter event.
    EXPECT_EQ(calc.calls.back().text, data->hyperLabel("BUTBERECHNEN").description);
    EXPECT_NE(calc.calls.back().text, englishStatus);
    EXPECT_NE(actionOf("PROSPRACHE")->text(), englishMenu);
    EXPECT_NE(data->caption("BUTBERECHNEN"), englishData);
    // After the switch, the exit question is entry 10 of the WINSHELL section of the German
    // language file.
    EXPECT_EQ(shell->msg(ShellMessage::ExitQuestion), GETSPRACHFILETEXT("WINSHELL")[10]);
    DLGEDITOR dialog(shell.get(), services);
    EXPECT_NE(static_cast<QLabel*>(dialog.control("TEXT1"))->text().toStdString(), englishEditor);
    // Help follows the language.
    configureMaker();
    services.calls.clear();
    // The online page is recorded as a url call, and its file name ends with the German _d, as the
    // help file's does.
    shell->WWWONLINEINFO();
    EXPECT_TRUE(services.has("url:https://maker.invalid/lattisculpt/lattisculpt_d.html"));
}

// The program's help window, where one is shown.
QTextBrowser* shownHelp()
{
    // Scans every top-level widget and returns the first visible text browser, or nullptr when
    // none is shown, for example after the help window closed.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QTextBrowser*>(w); b && b->isVisible())
            return b;
    return nullptr;
}

TEST_F(ShellTest, OpenHelpWindowFollowsTheLanguageSwitch)
{
    makeShell(false);
    // The real services rather than the fake, so that a real help window opens.
    QtUiServices real;
    real.showHelp("a_formate");
    // A QPointer becomes null if the window is deleted, so the ASSERT_TRUE after the switch proves
    // that the same window stayed open rather than being replaced.
    QPointer<QTextBrowser> help = shownHelp();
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
    // The fragment keeps the topic the window was opened at, so the switch reloads the same place
    // in the German file.
    EXPECT_EQ(help->source().fragment(), "a_formate");
    EXPECT_NE(help->toPlainText(), english);
    // Closed, with its events processed, so no help window stays for the following tests.
    help->close();
    QApplication::processEvents();
}

// The help window closes from the keyboard as desktop viewers do.
TEST_F(ShellTest, HelpWindowClosesWithEscapeAndCtrlW)
{
    makeShell(false);
    QtUiServices real;
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        SCOPED_TRACE(keys.toString().toStdString());
        real.showHelp("a_formate");
        QPointer<QTextBrowser> help = shownHelp();
        ASSERT_TRUE(help);
        help->activateWindow();
        help->setFocus();
        // keys[0] is the sequence's one key combination; keyClick takes it split into key and
        // modifiers.
        QTest::keyClick(help, keys[0].key(), keys[0].keyboardModifiers());
        QApplication::processEvents();
        // Passes whether the window was deleted (the QPointer is null) or only hidden.
        EXPECT_TRUE(!help || !help->isVisible());
    }
}

// A shell smaller than the form scrolls it: every button can be reached,
// and a shell large enough shows no scroll bar.
TEST_F(ShellTest, FormScrollsInAShellSmallerThanIt)
{
    makeShell();
    auto* area = shell->findChild<QScrollArea*>(QStringLiteral("FORMAREA"));
    ASSERT_NE(area, nullptr);
    // The scroll area named FORMAREA holds the data window as its one widget.
    ASSERT_EQ(area->widget(), data);
    QApplication::processEvents();
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    QWidget* exit = data->control("BUTBEENDEN");
    const int formWidth = data->minimumWidth();
    // The exit button lies inside the form's minimum width, so halving the shell's width must hide
    // part of the form.
    ASSERT_GT(formWidth, exit->geometry().right());
    shell->resize(formWidth / 2, shell->height());
    QApplication::processEvents();
    EXPECT_EQ(area->geometry(), shell->canvasWidget()->rect());
    EXPECT_TRUE(area->horizontalScrollBar()->isVisible());
    // The form keeps its minimum width inside the narrow area instead of being squeezed.
    EXPECT_EQ(data->width(), formWidth);
    area->ensureWidgetVisible(exit);
    QApplication::processEvents();
    // The exit button's rectangle in viewport coordinates; after ensureWidgetVisible it must lie
    // wholly inside the viewport.
    const QRect shown(exit->mapTo(area->viewport(), QPoint(0, 0)), exit->size());
    EXPECT_TRUE(area->viewport()->rect().contains(shown));
    // With 200 pixels more than the form needs, the scroll bar goes and the form widens to fill
    // the viewport.
    shell->resize(formWidth + 200, shell->height());
    QApplication::processEvents();
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    EXPECT_EQ(data->width(), area->viewport()->width());
}

TEST_F(ShellTest, StatusBarShowsDateAndTime)
{
    makeShell(false);
    // QMainWindow's status bar is the program's own status bar, so both accessors return the same
    // widget.
    EXPECT_EQ(shell->statusBar(), shell->statusBar2());
    EXPECT_EQ(shell->statusBar2()->itemText("SB_DATE"),
              QDate::currentDate().toString("dd.MM.yyyy").toStdString());
    // The time depends on the clock, so only its HH:MM length of five characters is checked.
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
    // A maximise request such as a window manager sends; the shell undoes it and keeps the size
    // saved above.
    shell->setWindowState(Qt::WindowMaximized);
    QApplication::processEvents();
    EXPECT_FALSE(shell->isMaximized());
    EXPECT_EQ(shell->size(), size);
    shell->setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_TRUE(shell->isMinimized());
    shell->setWindowState(Qt::WindowNoState);
}

} // namespace
