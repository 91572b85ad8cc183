// What the shell's dialogs share: help and pages through their services.
// What the shell's dialogs share: modal to their owner only, so that the help
// they open can be read and scrolled beside them.
#include "tests/ui/shell/shellhelpers.h"
#include "ui/qtuiservices.h"

#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QWindow>

#include <functional>
#include <memory>

namespace {

using shelltest::ShellTest;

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

} // namespace

namespace {

// Counts the window-blocked notices a widget's window gets.
class BlockedNotices : public QObject {
public:
    int blocked = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowBlocked)
            ++blocked;
        else if (event->type() == QEvent::WindowUnblocked)
            --blocked;
        return false;
    }
};

QTextBrowser* visibleHelpWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* browser = qobject_cast<QTextBrowser*>(w); browser && browser->isVisible())
            return browser;
    return nullptr;
}

using ShellDialogHelp = shelltest::ShellTest;

// The help window opened by a dialog's Help button takes keys (it scrolls)
// while the dialog stays open and keeps its owner, the shell, blocked.
TEST_F(ShellDialogHelp, HelpOpenedFromADialogIsUsableBesideIt)
{
    makeShell(false);
    QtUiServices real; // the program's own help window
    const struct {
        const char* help;
        std::function<std::unique_ptr<ShellDialog>()> make;
    } dialogs[] = {
        {"EDITHILFE", [&] { return std::make_unique<DLGEDITOR>(shell.get(), real); }},
        {"FARBHILFE", [&] { return std::make_unique<DLGFARBEN>(shell.get(), real); }},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.help);
        BlockedNotices shellNotices;
        shell->installEventFilter(&shellNotices);
        const std::unique_ptr<ShellDialog> dialog = d.make();
        dialog->show();
        ASSERT_EQ(QApplication::activeModalWidget(), dialog.get());
        EXPECT_EQ(shellNotices.blocked, 1);

        static_cast<QPushButton*>(dialog->control(d.help))->click();
        QPointer<QTextBrowser> help = visibleHelpWindow();
        ASSERT_TRUE(help);
        EXPECT_TRUE(QTest::qWaitFor([&] { return help->isActiveWindow(); }));
        QScrollBar* bar = help->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        bar->setValue(0);
        QTest::keyClick(help->windowHandle(), Qt::Key_End);
        EXPECT_GT(bar->value(), 0);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), dialog.get());

        help->close();
        dialog->close();
        shell->removeEventFilter(&shellNotices);
        QApplication::processEvents();
    }
}

} // namespace
