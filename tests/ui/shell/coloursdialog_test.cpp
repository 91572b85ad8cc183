// The colours dialog.
#include "tests/ui/shell/shellhelpers.h"

#include <QLineEdit>
#include <QTest>

namespace {

using shelltest::ShellTest;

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

} // namespace
