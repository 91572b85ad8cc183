// The colours dialog.
// The colours dialog by keyboard alone: reaching a field by Tab opens its
// palette, and the choice can be accepted (or cancelled) without the mouse.
#include "tests/ui/shell/shellhelpers.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QTest>

#include <functional>
#include <string>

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
// palette, Space and Return on a field open it too; as the palette closes
// the focus rests on the accept button, and the next Tab goes on from the
// field whose palette it was.
TEST_F(ShellTest, ColoursDialogFieldsOpenThePaletteFromTheKeyboard)
{
    makeShell();
    DLGFARBEN dialog(shell.get(), services);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QWidget* apply = dialog.control("FARBWEITER");
    auto* first = static_cast<QLineEdit*>(dialog.control("FARBFELD1"));
    services.calls.clear();
    services.colours = {QColor(10, 20, 30)};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), apply);
    ASSERT_EQ(services.of("colour").size(), 1u);
    EXPECT_EQ(dialog.aFarbenNeu[0], (WindowColour{10, 20, 30}));
    EXPECT_TRUE(dialog.lGeaendert);
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        first->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        const std::uint8_t blue = key == Qt::Key_Space ? 60 : 70;
        services.colours = {QColor(40, 50, blue)};
        QTest::keyClick(first, key);
        QApplication::processEvents();
        EXPECT_EQ(dialog.aFarbenNeu[0], (WindowColour{40, 50, blue}));
        EXPECT_EQ(QApplication::focusWidget(), apply);
    }
    EXPECT_EQ(services.of("colour").size(), 4u);
    // The next Tab goes on to the next field, Shift+Tab back to the first.
    services.colours = {QColor(1, 2, 3), QColor(4, 5, 6)};
    QTest::keyClick(apply, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(dialog.aFarbenNeu[1], (WindowColour{1, 2, 3}));
    EXPECT_EQ(QApplication::focusWidget(), apply);
    QTest::keyClick(apply, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_EQ(dialog.aFarbenNeu[0], (WindowColour{4, 5, 6}));
    EXPECT_EQ(services.of("colour").size(), 6u);
    dialog.FARBABBRECHEN();
}

// A click into a field opens the palette; as it closes, whatever it
// answered, the focus is on the accept button and not on the field, so a
// second click opens the palette again and Return accepts.
TEST_F(ShellTest, ColoursDialogPaletteHandsTheFocusToTheAcceptButton)
{
    makeShell();
    for (const QColor answer : {QColor(7, 8, 9), QColor()}) {
        SCOPED_TRACE(answer.isValid() ? "a new colour" : "cancelled");
        DLGFARBEN dialog(shell.get(), services);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        services.calls.clear();
        services.colours = {answer, answer};
        auto* third = dialog.control("FARBFELD3");
        QTest::mouseClick(third, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), dialog.control("FARBWEITER"));
        QTest::mouseClick(third, Qt::LeftButton);
        EXPECT_EQ(services.of("colour").size(), 2u);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }));
        EXPECT_EQ(dialog.result(), 1);
    }
}

} // namespace

namespace {

class ColoursDialogKeys : public shelltest::ShellTest {
protected:
    // The dialog shown and active, the focus where it opens.
    void open(DLGFARBEN& dialog)
    {
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return QApplication::focusWidget() == dialog.control("FARBWEITER"); }));
    }

    // Tab to the next control; a colour field reached opens its palette.
    static void tab()
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
    }

    static QColor baseOf(QWidget* w) { return w->palette().color(QPalette::Base); }
};

// Tab to colour 2, choose a colour in its palette, accept by keyboard: the
// colour becomes the program's, and the data window's file-name fields take
// it. The keys that accept: Return as the palette closes (the focus is on
// the accept button), the accept button's mnemonic, Return on the slider.
TEST_F(ColoursDialogKeys, ColourChosenByTabIsAcceptedByKeyboard)
{
    makeShell(true);
    const QColor chosen(12, 34, 56);
    const struct {
        const char* how;
        std::function<void(DLGFARBEN&)> accept;
        std::size_t palettes; // opened in all: once per field reached
    } ways[] = {
        {"Return after the palette",
         [](DLGFARBEN&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }, 2},
        {"Alt and the accept button's letter",
         [](DLGFARBEN& dialog) {
             const auto* apply = static_cast<QPushButton*>(dialog.control("FARBWEITER"));
             QTest::keySequence(QApplication::focusWidget(), QKeySequence::mnemonic(apply->text()));
         },
         2},
        {"Return on the slider",
         [](DLGFARBEN& dialog) {
             for (int i = 0; i < 4; ++i) // fields 3 to 5 (each palette answered unchanged)
                 tab();
             ASSERT_EQ(QApplication::focusWidget(), dialog.slider());
             QTest::keyClick(dialog.slider(), Qt::Key_Return);
         },
         5},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        gaFarben = gaFarbPinsel = gaFarbenStd;
        gcFarben.clear();
        data->FARBENNEU();
        DLGFARBEN dialog(shell.get(), services);
        open(dialog);
        services.calls.clear();
        services.colours.clear();
        tab(); // colour 1: its palette answers unchanged
        services.colours = {chosen};
        tab(); // colour 2
        ASSERT_EQ(QApplication::focusWidget(), dialog.control("FARBWEITER"));
        ASSERT_EQ(services.of("colour").size(), 2u);
        EXPECT_EQ(baseOf(dialog.control("FARBFELD2")), chosen);
        way.accept(dialog);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }));
        EXPECT_EQ(dialog.result(), 1);
        EXPECT_EQ(gaFarben[1], (WindowColour{12, 34, 56}));
        EXPECT_EQ(gcFarben.substr(9, 9), "012034056");
        for (const char* field : {"DATEINAMEQ", "POINTCOUNT"})
            EXPECT_EQ(baseOf(data->control(field)), chosen) << field;
        // The accepting key opened no palette.
        EXPECT_EQ(services.of("colour").size(), way.palettes);
    }
}

// Return right after any palette accepts the dialog with the colours
// chosen so far, whether Tab, Space or Return opened that palette; Escape
// cancels the dialog and drops them.
TEST_F(ColoursDialogKeys, ReturnAfterAPaletteAcceptsAndEscapeCancels)
{
    makeShell(true);
    const QColor unchanged, first(1, 2, 3);
    const struct {
        const char* how;
        Qt::Key opening; // Tab, or a key pressed on colour 1
        QColor answer;
        Qt::Key ending;
    } ways[] = {
        {"Tab, a new colour, Return", Qt::Key_Tab, first, Qt::Key_Return},
        {"Space, a new colour, Return", Qt::Key_Space, first, Qt::Key_Return},
        {"Return, a new colour, Return", Qt::Key_Return, first, Qt::Key_Return},
        {"Tab, nothing new, Return", Qt::Key_Tab, unchanged, Qt::Key_Return},
        {"Tab, a new colour, Escape", Qt::Key_Tab, first, Qt::Key_Escape},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        gaFarben = gaFarbPinsel = gaFarbenStd;
        gcFarben.clear();
        DLGFARBEN dialog(shell.get(), services);
        open(dialog);
        services.calls.clear();
        services.colours = {way.answer};
        auto* field = dialog.control("FARBFELD1");
        if (way.opening == Qt::Key_Tab) {
            tab();
        } else {
            field->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(field, way.opening);
            QApplication::processEvents();
        }
        ASSERT_EQ(services.of("colour").size(), 1u);
        ASSERT_EQ(QApplication::focusWidget(), dialog.control("FARBWEITER"));
        QTest::keyClick(QApplication::focusWidget(), way.ending);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }));
        EXPECT_EQ(services.of("colour").size(), 1u) << "the closing key opened no palette";
        const bool accepted = way.ending == Qt::Key_Return;
        EXPECT_EQ(dialog.result(), accepted ? 1 : 0);
        const bool taken = accepted && way.answer.isValid();
        EXPECT_EQ(gaFarben[0], taken ? (WindowColour{1, 2, 3}) : gaFarbenStd[0]);
        EXPECT_EQ(gcFarben.empty(), !taken);
    }
}

// The buttons stay out of the Tab ring, and each has a letter of its own in
// both languages.
TEST_F(ColoursDialogKeys, ButtonsHaveMnemonicsAndNoTabStops)
{
    makeShell(false);
    for (const char* language : {"eng", "ger"}) {
        SCOPED_TRACE(language);
        gcSprache = language;
        DLGFARBEN dialog(shell.get(), services);
        QSet<QKeySequence> letters;
        for (const char* name :
             {"FARBRICHTUNG", "FARBSTANDARD", "FARBHILFE", "FARBABBRECHEN", "FARBWEITER"}) {
            const auto* button = static_cast<QPushButton*>(dialog.control(name));
            const QKeySequence letter = QKeySequence::mnemonic(button->text());
            EXPECT_FALSE(letter.isEmpty()) << name << " " << button->text().toStdString();
            EXPECT_FALSE(letters.contains(letter)) << name << " " << button->text().toStdString();
            letters.insert(letter);
            EXPECT_FALSE(button->focusPolicy() & Qt::TabFocus) << name;
        }
        EXPECT_TRUE(static_cast<QPushButton*>(dialog.control("FARBWEITER"))->isDefault());
    }
}

} // namespace
