// The language dialog.
#include "tests/ui/shell/shellhelpers.h"

#include <QListWidget>
#include <QTest>

namespace {

using shelltest::ShellTest;

TEST_F(ShellTest, LanguageDialogEndsWithZeroForTheCurrentRowAndAsksForAForeignCodePage)
{
    makeShell(false);
    {
        // The current language's row, 1, is preselected. Going on with it unchanged ends the
        // dialog with result 0, not with a new choice.
        DLGSPRACHE dialog(shell.get(), services);
        EXPECT_EQ(dialog.nSpracheAlt(), 1);
        dialog.CHOOSEWEITER();
        EXPECT_EQ(dialog.result(), 0);
    }
    // Marking row 1 for a foreign code page makes choosing it ask a question first. The queued
    // answer "no" turns the choice down, so the result stays 0.
    gaSprachen[1].codePageWarning = true;
    DLGSPRACHE dialog(shell.get(), services);
    dialog.list()->setCurrentRow(1);
    services.yesNo = {false};
    dialog.CHOOSEWEITER();
    EXPECT_EQ(dialog.result(), 0);
    ASSERT_EQ(services.questions.size(), 1u);
    // Exactly one question was asked, and it is the dialog's own text 2.
    EXPECT_EQ(services.questions[0], dialog.text(2));
}

TEST_F(ShellTest, ReturnPressesTheDefaultButtonOfTheLanguageDialogAndTheAboutBox)
{
    makeShell(false);
    {
        // In the list: Return accepts the chosen row like the accept button.
        DLGSPRACHE dialog(shell.get(), services);
        dialog.show();
        dialog.list()->setCurrentRow(1);
        // Return in the list closes the dialog with result 1 and hands out row 1's code, as the
        // accept button would.
        QTest::keyClick(dialog.list(), Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), 1);
        EXPECT_EQ(dialog.CSPRACHE(), gaSprachen[1].code);
    }
    {
        DLGURHEBER dialog(shell.get(), services);
        dialog.show();
        // Return inside the multi-line text still reaches the about box's default button and
        // closes it.
        QTest::keyClick(dialog.control("MULTILINEEDIT"), Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
        // Calls are cleared so that only what Enter on the OK button triggers is checked below.
        services.calls.clear();
        dialog.show();
        QTest::keyClick(dialog.control("URHEBEROK"), Qt::Key_Enter);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(services.calls.empty()); // no page, no mail
    }
}

} // namespace
