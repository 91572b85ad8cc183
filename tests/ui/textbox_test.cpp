// Message box with up to eight buttons and the standard button captions.
#include "tests/ui/fakeui.h"
#include "ui/msgstring.h"
#include "ui/textboxmb.h"

#include <QApplication>
#include <QLocale>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Clicks a button of the box once its modal loop runs.
void clickLater(TEXTBOXMB& box, int position)
{
    // A zero delay runs the click once the event loop turns, that is, inside SHOW's modal loop;
    // with the box as context object, Qt drops the call if the box is destroyed first.
    QTimer::singleShot(0, &box, [&box, position] { box.button(position)->click(); });
}

TEST(TextBoxMb, FiveButtonsWidenTheTextToTheRow)
{
    FakeUi ui;
    // Width 0 leaves the text width to the button row, and each button is 125 wide, as the
    // geometry checks below confirm.
    TEXTBOXMB box(
        nullptr, std::string("Title"), std::string("Short."), "", 0, 125, 1,
        {std::string("a"), std::string("b"), std::string("c"), std::string("d"), std::string("e")});
    // Row 5 x 135 - 10 = 665; icon 32 + 10: text width 623; client 685.
    EXPECT_EQ(box.textWidth(), 623);
    EXPECT_EQ(box.width(), 685);
    // Each button starts 135 after the previous one (125 wide plus a gap of 10), from a margin of
    // 10: position 3 is at 10 + 2 × 135 = 280.
    const int xs[] = {10, 145, 280, 415, 550};
    for (int position = 1; position <= 5; ++position) {
        SCOPED_TRACE(position);
        const QRect g = box.button(position)->geometry();
        EXPECT_EQ(g.x(), xs[position - 1]);
        EXPECT_EQ(g.size(), QSize(125, 25));
        // QRect::bottom() is y + height − 1, hence the − 1: the button's last pixel row lies 10
        // pixels above the box's bottom.
        EXPECT_EQ(g.bottom(), box.height() - 10 - 1); // 10 above the bottom
    }
    EXPECT_EQ(box.pictureControl()->geometry().topLeft().x(), 10);
    EXPECT_EQ(box.textControl()->x(), 10 + 32 + 10);
    EXPECT_EQ(box.height(), box.textBlock().height + 20 + 45);
    EXPECT_EQ(box.windowTitle(), "Title");
}

TEST(TextBoxMb, ButtonNumbersAreArgumentPositions)
{
    FakeUi ui;
    // Empty captions at positions 1, 3 and 4 make no button; the buttons that remain keep their
    // argument position as their number.
    TEXTBOXMB box(nullptr, std::string("T"), std::string("Which?"), "", 400, 100, {},
                  {{}, std::string("Left"), {}, {}, std::string("Right")});
    ASSERT_NE(box.button(2), nullptr);
    ASSERT_NE(box.button(5), nullptr);
    EXPECT_EQ(box.button(1), nullptr);
    EXPECT_LT(box.button(2)->x(), box.button(5)->x());
    // Two buttons make the row: 210 pixels; the short text shrinks to it.
    EXPECT_EQ(box.textWidth(), 210);
    // The client width of 230 is the text width of 210 plus 20.
    EXPECT_EQ(box.width(), 230);
    // SHOW returns the number of the clicked button; the same box can be shown again, and RESULT
    // keeps the last answer.
    clickLater(box, 2);
    EXPECT_EQ(box.SHOW(), 2);
    clickLater(box, 5);
    EXPECT_EQ(box.SHOW(), 5);
    EXPECT_EQ(box.RESULT(), 5);
}

// Return presses the first button, or the one the user has moved the focus
// to; Escape closes the box without an answer.
TEST(TextBoxMb, ReturnPressesTheFirstButtonOrTheFocusedOne)
{
    // Numbers pick standard captions (6 Yes, 7 No, 9 Help in the caption test below); strings are
    // used as given.
    const std::vector<MbCaption> terms = {6, 7, std::string("Show"), std::string("Test"), 9};
    const std::vector<MbCaption> sparse = {{}, std::string("Left"), {}, {}, std::string("Right")};
    const struct {
        const char* what;
        const std::vector<MbCaption>& buttons;
        int focused; // 0: as the box opens
        int key;
        int expected;
    } cases[] = {
        {"five buttons", terms, 0, Qt::Key_Return, 1},
        {"keypad Enter", terms, 0, Qt::Key_Enter, 1},
        {"buttons at positions 2 and 5 only", sparse, 0, Qt::Key_Return, 2},
        {"the focus moved to the third", terms, 3, Qt::Key_Return, 3},
        {"the focus moved to the last", terms, 5, Qt::Key_Return, 5},
        {"Escape", terms, 0, Qt::Key_Escape, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeUi ui;
        TEXTBOXMB box(nullptr, std::string("T"), std::string("Which?"), "", 0, 125, 4, c.buttons);
        // Focus moves before the key is sent, so Return must press the focused button rather than
        // the first.
        QTimer::singleShot(0, &box, [&box, &c] {
            if (c.focused)
                box.button(c.focused)->setFocus();
            QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
            QApplication::sendEvent(&box, &press);
        });
        // A key that ends nothing must not leave the box open for ever.
        QTimer::singleShot(5000, &box, [&box] { box.done(-1); });
        EXPECT_EQ(box.SHOW(), c.expected);
    }
}

// Tab follows the row as the user sees it: from the first button (where
// the focus is as the box opens) to the right.
TEST(TextBoxMb, TabFollowsTheRow)
{
    FakeUi ui;
    TEXTBOXMB box(nullptr, std::string("T"), std::string("Which?"), "", 0, 125, 4,
                  {6, 7, std::string("Show"), std::string("Test"), 9});
    std::vector<int> order;
    // Walks the focus chain from button 1 until it comes back to it, recording the position of
    // each button it meets; other widgets in the chain are skipped.
    QWidget* w = box.button(1);
    do {
        for (int position = 1; position <= 5; ++position)
            if (w == box.button(position))
                order.push_back(position);
        w = w->nextInFocusChain();
    } while (w != box.button(1));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
    // Positions also increase from left to right, so the Tab order matches the row as it is seen.
    for (int position = 1; position < 5; ++position)
        EXPECT_LT(box.button(position)->x(), box.button(position + 1)->x());
}

TEST(TextBoxMb, WithoutButtonsOneCloseButton)
{
    FakeUi ui;
    // No title and no text: the box gets the default text, one Close button and an empty title.
    TEXTBOXMB box(nullptr, std::nullopt, std::nullopt);
    ASSERT_NE(box.button(1), nullptr);
    EXPECT_EQ(box.button(1)->text(), "Close");
    EXPECT_EQ(box.textBlock().lines, QStringList({"Click! "}));
    EXPECT_EQ(box.windowTitle(), "");
    clickLater(box, 1);
    EXPECT_EQ(box.SHOW(), 1);
}

TEST(TextBoxMb, WideTextKeepsItsWidth)
{
    FakeUi ui;
    TEXTBOXMB box(nullptr, std::string("T"),
                  std::string("A sentence that is clearly wider than the two buttons together."),
                  "", 400, 100, {}, {std::string("Yes"), std::string("No")});
    // The text's natural width exceeds the 210 of a two-button row, so the text keeps the 400 it
    // was given and is not shrunk.
    EXPECT_GT(box.textBlock().width, 210);
    EXPECT_EQ(box.textWidth(), 400);
    EXPECT_EQ(box.width(), 420);
}

TEST(TextBoxMb, IndentOnContinuationLines)
{
    FakeUi ui;
    // At width 60 the ten words wrap over several lines, each continuation line taking the indent;
    // the <LF> starts a new paragraph, so "eleven" comes without the indent.
    TEXTBOXMB box(nullptr, std::string("T"),
                  std::string("one two three four five six seven eight nine ten<LF>eleven"), "   ",
                  60, 50, {}, {std::string("OK")});
    const QStringList lines = box.textBlock().lines;
    ASSERT_GE(lines.size(), 3);
    EXPECT_FALSE(lines.first().startsWith(' '));
    for (qsizetype i = 1; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(lines[i].startsWith("   ")) << lines[i].toStdString();
    EXPECT_EQ(lines.last(), "eleven ");
}

TEST(TextBoxMb, DestroyedWithItsOwnerWhileShown)
{
    FakeUi ui;
    auto* owner = new QWidget;
    // The box is a child of owner, so the timer's deletion of owner during SHOW destroys the box
    // too; SHOW returns 0 and the guard becomes null.
    auto* box = new TEXTBOXMB(owner, std::string("T"), std::string("x"));
    QPointer<TEXTBOXMB> guard(box);
    QTimer::singleShot(0, owner, [owner] { delete owner; });
    EXPECT_EQ(box->SHOW(), 0);
    EXPECT_FALSE(guard);
}

struct CaptionCase {
    int id;
    const char* english;
    const char* german;
};

TEST(MsgString, StandardCaptionsPerLocale)
{
    // IDs 8, 0 and 10 have no standard caption and give an empty string; in German, Abort shares
    // the caption of Cancel.
    const CaptionCase cases[] = {
        {1, "OK", "OK"},
        {2, "Cancel", "Abbrechen"},
        {3, "Abort", "Abbrechen"},
        {4, "Retry", "Wiederholen"},
        {5, "Ignore", "Ignorieren"},
        {6, "Yes", "Ja"},
        {7, "No", "Nein"},
        {9, "Help", "Hilfe"},
        {8, "", ""},
        {0, "", ""},
        {10, "", ""},
    };
    installQtTranslation(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const auto& c : cases)
        EXPECT_EQ(GETMSGSTRING(c.id), c.english) << c.id;
    // Only the German install is asserted, because the German checks mean nothing if that
    // translation did not load.
    ASSERT_TRUE(installQtTranslation(QLocale(QLocale::German, QLocale::Germany)));
    for (const auto& c : cases)
        EXPECT_EQ(GETMSGSTRING(c.id), c.german) << c.id;
    // Read once: later calls only look up (a changed variable shows it).
    gcMsgYes = "cached";
    EXPECT_EQ(GETMSGSTRING(6), "cached");

    // A box with the Yes caption given as 6, in German.
    installQtTranslation(QLocale(QLocale::German, QLocale::Germany));
    FakeUi ui;
    TEXTBOXMB box(nullptr, std::string("T"), std::string("x"), "", 400, 100, {}, {6, 7, 9, 42});
    // The button reads "Ja", not "cached": installing the translation again refreshed the cached
    // captions.
    EXPECT_EQ(box.button(1)->text(), "Ja");
    EXPECT_EQ(box.button(2)->text(), "Nein");
    EXPECT_EQ(box.button(3)->text(), "Hilfe");
    // Unknown ID 42 still makes a button, with an empty caption.
    ASSERT_NE(box.button(4), nullptr); // an unknown number: empty caption
    EXPECT_EQ(box.button(4)->text(), "");
    // English is restored so that later tests start from the same locale.
    installQtTranslation(QLocale(QLocale::English, QLocale::UnitedStates));
}

} // namespace
