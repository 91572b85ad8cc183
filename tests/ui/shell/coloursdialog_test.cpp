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
// palette, Space and Return open it again on a field not just given a new
// colour; the focus that comes back from the palette opens nothing.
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
        // The field entered anew (not by Tab): no new colour just chosen.
        second->setFocus(Qt::OtherFocusReason);
        first->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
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
// it. The keys that accept: Return on the field just chosen, the accept
// button's mnemonic, Return on the slider.
TEST_F(ColoursDialogKeys, ColourChosenByTabIsAcceptedByKeyboard)
{
    makeShell(true);
    const QColor chosen(12, 34, 56);
    const struct {
        const char* how;
        std::function<void(DLGFARBEN&)> accept;
        std::size_t palettes; // opened in all: once per field reached
    } ways[] = {
        {"Return on the field",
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
        ASSERT_EQ(QApplication::focusWidget(), dialog.control("FARBFELD2"));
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

// Return right after any palette that gave a new colour accepts the
// dialog, whether Tab, Space or Return opened that palette; after a palette
// that gave nothing new (cancelled, or the same colour) Return opens the
// palette again. Escape cancels the dialog and drops the colours chosen.
TEST_F(ColoursDialogKeys, ReturnAcceptsRightAfterAnyPaletteThatGaveANewColour)
{
    makeShell(true);
    const QColor unchanged, first(1, 2, 3), second(4, 5, 6);
    const struct {
        const char* how;
        std::vector<QColor> answers; // the palettes' answers: Tab's, then one per key
        std::vector<Qt::Key> keys;   // pressed on colour 1 before the last Return
        bool accepted;
    } ways[] = {
        {"Tab, a new colour", {first}, {}, true},
        {"Space, a new colour", {unchanged, first}, {Qt::Key_Space}, true},
        {"Return, a new colour", {unchanged, first}, {Qt::Key_Return}, true},
        {"Space again, a new colour",
         {first, unchanged, second},
         {Qt::Key_Space, Qt::Key_Space},
         true},
        {"Space, nothing new", {first, unchanged, second}, {Qt::Key_Space}, false},
        {"Return, nothing new", {unchanged, unchanged, first}, {Qt::Key_Return}, false},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        gaFarben = gaFarbPinsel = gaFarbenStd;
        const std::string before = gcFarben;
        DLGFARBEN dialog(shell.get(), services);
        open(dialog);
        services.calls.clear();
        services.colours.assign(way.answers.begin(), way.answers.end());
        tab(); // colour 1
        auto* field = dialog.control("FARBFELD1");
        ASSERT_EQ(QApplication::focusWidget(), field);
        for (const Qt::Key key : way.keys)
            QTest::keyClick(field, key);
        QTest::keyClick(field, Qt::Key_Return);
        const QColor last = way.answers.back(); // a new colour in every row
        const WindowColour chosen{static_cast<std::uint8_t>(last.red()),
                                  static_cast<std::uint8_t>(last.green()),
                                  static_cast<std::uint8_t>(last.blue())};
        // Every palette was opened, and the last Return opened one only
        // where it did not accept.
        EXPECT_EQ(services.of("colour").size(), way.answers.size());
        if (way.accepted) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }));
            EXPECT_EQ(dialog.result(), 1);
            EXPECT_EQ(gaFarben[0], chosen);
            continue;
        }
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.aFarbenNeu[0], chosen);
        QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), 0);
        EXPECT_EQ(gaFarben, gaFarbenStd);
        EXPECT_EQ(gcFarben, before);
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
