// Text layout, notification popup and message service.
#include "tests/ui/fakeui.h"
#include "platform/fw/fw_controls.h"
#include "ui/qtuiservices.h"
#include "ui/textlayout.h"

#include <QApplication>
#include <QDialog>
#include <QWindow>
#include <QElapsedTimer>
#include <QPointer>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

// Ten pixels per character: the layout rules in round numbers.
int tenPerChar(const QString& s)
{
    return static_cast<int>(s.size()) * 10;
}

struct LayoutCase {
    const char* text;
    int width;
    const char* indent;
    QStringList lines;
};

TEST(TextLayout, BreaksWrapsAndCuts)
{
    const LayoutCase cases[] = {
        // line-break markers, each word followed by its blank
        {"aa<LF>bb<lf>cc", 100, "", {"aa ", "bb ", "cc "}},
        {"x\r\n\r\ny", 100, "", {"x ", "", "y "}},
        // runs of blanks count as one, leading and trailing blanks go
        {"  a    b  ", 100, "", {"a b "}},
        // wrap: the candidate is measured with the blanks of earlier words
        {"aaaa bbbb cccc", 100, "", {"aaaa bbbb ", "cccc "}},
        // an over-long word is cut in its middle; the paragraph's empty
        // pending line follows it
        {"ABCDEFGHIJKLMNOPQRST", 100, "", {"ABC...RST", ""}},
        {"ab ABCDEFGHIJKLMNOPQRST cd", 100, "", {"ab ", "ABC...RST", "cd "}},
        // indent on continuation lines only, not after a line break
        {"aaaa bbbb cccc dddd<LF>eeee", 120, "   ", {"aaaa bbbb ", "   cccc dddd ", "eeee "}},
        // the indent is measured with the words that follow it on its line
        {"aaaa bbbb cccc dddd", 100, "   ", {"aaaa bbbb ", "   cccc ", "   dddd "}},
        {"", 100, "", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wrapParagraphs(splitParagraphs(QString::fromUtf8(c.text)), c.width, tenPerChar,
                                 QString::fromUtf8(c.indent)),
                  c.lines);
    }
}

TEST(TextLayout, CuttingEndsOnEveryInput)
{
    // Widths too narrow for any character with the marker: the cut stops
    // when one side is empty (odd and even lengths, one character).
    EXPECT_EQ(cutWord("ABCDEFG", 0, tenPerChar), "...G");
    EXPECT_EQ(cutWord("ABCDEF", -5, tenPerChar), "...");
    EXPECT_EQ(cutWord("A", 0, tenPerChar), "...A");
    EXPECT_EQ(wrapParagraphs({"A B"}, 0, tenPerChar), QStringList({"...A", "...B", ""}));
    // A measure that never fits still ends.
    EXPECT_EQ(cutWord("ABCDEFGHIJ", 100, [](const QString&) { return 1000; }), "...");
}

TEST(TextLayout, BlockSizes)
{
    const TextBlock block = layoutText("aaaa bbbb cccc", 100, tenPerChar, 16);
    EXPECT_EQ(block.lines, QStringList({"aaaa bbbb ", "cccc "}));
    EXPECT_EQ(block.width, 100);
    EXPECT_EQ(block.height, 32);
    EXPECT_EQ(block.shown, "aaaa bbbb \ncccc \n");
}

QImage bitmap64()
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

TEST(WaitBox, FixedWidthWithPictureOnTheRight)
{
    FakeUi ui;
    auto* box = new WAITBOX(nullptr, std::string("Title"), std::string("word"), 0, 100, bitmap64(),
                            true, true);
    // Client: full text width 100 + 20, picture 64 + gap 10; the picture is
    // taller than the text block, which is centred on it.
    EXPECT_EQ(box->size(), QSize(194, 64));
    // From y 0 to 64 (one pixel off when the text block's height is odd:
    // each half drops its fraction).
    const QRect picture = box->pictureControl()->geometry();
    EXPECT_EQ(picture.x(), 120);
    EXPECT_EQ(picture.size(), QSize(64, 64));
    EXPECT_LE(std::abs(picture.y()), 1);
    const QRect text = box->textControl()->geometry();
    EXPECT_EQ(text.x(), 10);
    EXPECT_LE(std::abs(text.center().y() - 32), 1);
    EXPECT_EQ(box->textControl()->text(), "word \n");
    EXPECT_EQ(box->windowTitle(), "Title");
    EXPECT_FALSE(box->lTimerAktiv());
    EXPECT_EQ(box->TIMER(), 0);
    box->DESTROY();
}

TEST(WaitBox, PictureOnTheLeftAndPlaceholder)
{
    FakeUi ui;
    auto* box = new WAITBOX(nullptr, std::nullopt, std::string("  "), 0, 50, bitmap64());
    EXPECT_EQ(box->nBreite(), 100);                    // raised to 100
    EXPECT_EQ(box->textControl()->text(), "Wait! \n"); // blank text
    EXPECT_EQ(box->textControl()->x(), 10 + 64 + 10);  // beside the picture
    EXPECT_EQ(box->pictureControl()->x(), 10);
    EXPECT_EQ(box->windowTitle(), "0"); // no caption, no countdown
    box->DESTROY();
}

// The placeholder stands for a text of white space only (line ends,
// vertical tab and form feed included); anything else is shown, a no-break
// space too.
TEST(WaitBox, PlaceholderOnlyForWhiteSpace)
{
    FakeUi ui;
    const struct {
        const char* text;
        bool placeholder;
    } rows[] = {{"", true}, {"\t\r\n\v\f ", true}, {"\xC2\xA0", false}, {" . ", false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        auto* box = new WAITBOX(nullptr, std::nullopt, std::string(r.text), 0, 50);
        EXPECT_EQ(box->textControl()->text().startsWith("Wait!"), r.placeholder);
        box->DESTROY();
    }
}

TEST(WaitBox, CountdownInPopupModeOnlyHides)
{
    FakeUi ui;
    auto* box = new WAITBOX(nullptr, std::string("Error"), std::string("x"), 15, 300, {}, false,
                            false, true, 4);
    QPointer<WAITBOX> alive(box);
    EXPECT_EQ(box->windowTitle(), "Error -- 15");
    EXPECT_EQ(box->nMindestzeit(), 4);
    box->RESETTIMER();
    EXPECT_EQ(box->TIMER(), 16);
    box->show();
    box->countdownTick(); // 0: the full countdown again
    EXPECT_EQ(box->windowTitle(), "Error -- 15");
    for (int i = 0; i < 14; ++i)
        box->countdownTick();
    EXPECT_EQ(box->windowTitle(), "Error -- 1");
    EXPECT_TRUE(box->isVisible());
    box->countdownTick();
    EXPECT_FALSE(box->isVisible());
    EXPECT_TRUE(alive);
    // The user's close only hides as well.
    box->show();
    box->close();
    EXPECT_FALSE(box->isVisible());
    EXPECT_TRUE(alive);
    box->DESTROY();
    EXPECT_FALSE(alive);
}

TEST(WaitBox, MinimumTimeMustBeShorterThanTheCountdown)
{
    FakeUi ui;
    auto* box =
        new WAITBOX(nullptr, std::string("T"), std::nullopt, 4, 300, {}, false, false, true, 4);
    EXPECT_EQ(box->nMindestzeit(), 0);
    box->DESTROY();
}

TEST(WaitBox, RealClockWaitKeepsTheWindowsAlive)
{
    // The program's own clock and event loop: two seconds of minimum time,
    // so the box's one-second timer ticks well inside the wait even on a
    // loaded machine (with one second it raced the end of the wait).
    auto* box =
        new WAITBOX(nullptr, std::string("T"), std::nullopt, 3, 300, {}, false, false, true, 2);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(box->SETTEXT("x"));
    EXPECT_GE(clock.elapsed(), 1950);
    // Only an upper bound that a loaded machine cannot reach by accident:
    // the wait must end, not end promptly.
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_GE(box->nVergangen(), 1); // its own timer ticked during the wait
    box->DESTROY();
}

TEST(WaitBox, NeverTakesTheFocus)
{
    FakeUi ui;
    auto* box = new WAITBOX(nullptr, std::string("T"), std::string("x"), 15, 300, {}, false, false,
                            true, 4);
    EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(box->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(box->focusPolicy(), Qt::NoFocus);
    box->DESTROY();
}

TEST(WaitBox, FrameHasCaptionAndCloseBoxOnly)
{
    FakeUi ui;
    auto* box = new WAITBOX(nullptr, std::string("T"), std::string("x"), 15, 300, bitmap64(), true,
                            true, true, 4);
    const Qt::WindowFlags flags = box->windowFlags();
    // Without CustomizeWindowHint the window manager adds its default boxes.
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    // A utility window: window managers that ignore the hints give it no
    // such boxes either.
    EXPECT_EQ(box->windowType(), Qt::Tool);
    // Window managers that draw the boxes from the window's type alone get
    // the toolbar type first. The native window is made by the first show,
    // not before: made earlier, its position would be that of the client
    // area and the caption of a popup at the top of the screen would be off
    // the screen.
    EXPECT_FALSE(box->testAttribute(Qt::WA_WState_Created));
    box->winId();
    ASSERT_NE(box->windowHandle(), nullptr);
    EXPECT_EQ(box->windowHandle()->property("_q_xcb_wm_window_type").toInt(), 0x08);
    EXPECT_EQ(box->windowHandle()->flags(), box->windowFlags());
    // The size follows the text: fixed, also after a longer text.
    EXPECT_EQ(box->minimumSize(), box->maximumSize());
    box->SETTEXT("one<LF>two<LF>three");
    EXPECT_EQ(box->minimumSize(), box->maximumSize());
    EXPECT_EQ(box->size(), box->minimumSize());
    // Minimised by a window manager that offers it all the same: hidden
    // like a closed popup, shown normally by the next text.
    box->show();
    box->setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(box->isMinimized());
    box->show();
    EXPECT_TRUE(box->isVisible());
    box->DESTROY();
}

// ---------------------------------------------------------------------------
// Message service

class MessageService : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedTable_ = gaSprachen;
        savedLanguage_ = gcSprache;
        const std::string dir = std::string(LSX_SOURCE_DIR) + "/data/ProgData/";
        gaSprachen = {{"ger", 1, dir + "lsx_ger.lng", "Deutsch", 0, false},
                      {"eng", 2, dir + "lsx_eng.lng", "English", 0, false}};
        gcSprache = "eng";
        goMsg = new DLGMSG();
        // Messages in the first 4 seconds would wait for the rest of them.
        ui.passSeconds(4);
    }
    void TearDown() override
    {
        if (goMsg)
            goMsg->DESTROY();
        gaSprachen = savedTable_;
        gcSprache = savedLanguage_;
    }
    static QString caption(WAITBOX* box) { return box->windowTitle(); }
    static QString text(WAITBOX* box) { return box->textControl()->text(); }

    FakeUi ui;

private:
    LanguageTable savedTable_;
    std::string savedLanguage_;
};

// A button's or menu item's command that fails is said as an error message,
// memory that ran out in the program's words; the program goes on.
TEST_F(MessageService, FailedCommandIsSaidAsAnError)
{
    const QtUiServices qt; // says failed commands through the services in use
    struct Owner : fw::CommandTarget {
        Owner()
        {
            registerCommand("BIG", [] { throw std::bad_alloc(); });
            registerCommand("FAULT", [] { throw std::runtime_error("broken"); });
        }
    } owner;
    EXPECT_TRUE(owner.invokeCommand("BIG"));
    EXPECT_TRUE(owner.invokeCommand("FAULT"));
    EXPECT_EQ(ui.errors(),
              (std::vector<std::string>{"There is not enough memory available.", "FAULT: broken"}));
    fw::setCommandFailureHandler({});
}

TEST_F(MessageService, HintAloneAtTheTopLeft)
{
    goMsg->MELDUNGHINWEIS("A");
    WAITBOX* hint = goMsg->hintPopup();
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->frameGeometry().topLeft(), QPoint(10, 10));
    EXPECT_EQ(caption(hint), "Note -- 15");
    EXPECT_EQ(text(hint), "A \n");
    EXPECT_EQ(ui.sounds, std::vector<std::string>{"SystemExclamation"});
    EXPECT_FALSE(goMsg->errorPopup()->isVisible());
    // 300 pixels of text, the picture on the right.
    EXPECT_EQ(hint->width(), 300 + 20 + 64 + 10);
    EXPECT_EQ(hint->pictureControl()->x(), 10 + 300 + 10);
}

TEST_F(MessageService, StackingOrderPerKind)
{
    goMsg->MELDUNGFEHLER("E");
    goMsg->MELDUNGHINWEIS("H");
    ui.passSeconds(5);
    goMsg->MELDUNGERFOLG("S");
    WAITBOX* error = goMsg->errorPopup();
    WAITBOX* success = goMsg->successPopup();
    WAITBOX* hint = goMsg->hintPopup();
    // success first, then hint, then error; touching, no gap
    EXPECT_EQ(success->frameGeometry().top(), 10);
    EXPECT_EQ(hint->frameGeometry().top(), success->frameGeometry().bottom() + 1);
    EXPECT_EQ(error->frameGeometry().top(), hint->frameGeometry().bottom() + 1);
    EXPECT_EQ(ui.sounds,
              (std::vector<std::string>{"SystemHand", "SystemExclamation", "SystemAsterisk"}));

    goMsg->HIDEHINWEIS();
    goMsg->MELDUNGFEHLER("E");
    EXPECT_EQ(error->frameGeometry().top(), 10);
    EXPECT_EQ(success->frameGeometry().top(), error->frameGeometry().bottom() + 1);
    EXPECT_FALSE(hint->isVisible());
}

// No two visible popups overlap: each lies below the whole outer height
// (frame included) of the one above it.
void expectStackedWithoutOverlap(const std::vector<WAITBOX*>& order)
{
    int y = 10;
    for (WAITBOX* box : order) {
        SCOPED_TRACE(box->windowTitle().toStdString());
        ASSERT_TRUE(box->isVisible());
        const QRect outer = box->frameGeometry();
        EXPECT_EQ(outer.topLeft(), QPoint(10, y));
        EXPECT_GE(outer.height(), box->height());
        y = outer.bottom() + 1;
    }
    for (WAITBOX* a : order) {
        for (WAITBOX* b : order) {
            if (a != b) {
                EXPECT_FALSE(a->frameGeometry().intersects(b->frameGeometry()));
            }
        }
    }
}

TEST_F(MessageService, StackedPopupsOfSeveralLinesDoNotOverlap)
{
    WAITBOX* error = goMsg->errorPopup();
    WAITBOX* success = goMsg->successPopup();
    WAITBOX* hint = goMsg->hintPopup();
    // Three lines of success (taller than the picture), one of hint, two of
    // error.
    goMsg->MELDUNGERFOLG("first line<LF>second line<LF>third line<LF>fourth line<LF>fifth");
    goMsg->MELDUNGHINWEIS("a note");
    goMsg->MELDUNGFEHLER("an error<LF>in two lines");
    EXPECT_GT(success->height(), hint->height());
    expectStackedWithoutOverlap({error, success, hint});
    goMsg->MELDUNGERFOLG("first line<LF>second line<LF>third line<LF>fourth line<LF>fifth");
    expectStackedWithoutOverlap({success, hint, error});
    goMsg->MELDUNGHINWEIS("a note");
    expectStackedWithoutOverlap({hint, success, error});
}

TEST_F(MessageService, PopupsAreStackedAgainWhenAnOuterHeightChanges)
{
    WAITBOX* success = goMsg->successPopup();
    WAITBOX* hint = goMsg->hintPopup();
    goMsg->MELDUNGERFOLG("one<LF>two<LF>three");
    goMsg->MELDUNGHINWEIS("note");
    expectStackedWithoutOverlap({hint, success});
    // The hint grows after the stacking (a frame the window manager reports
    // late, a text laid out anew): the success popup moves down with it.
    hint->setFixedSize(hint->width(), hint->height() + 40);
    QApplication::processEvents();
    expectStackedWithoutOverlap({hint, success});
    // A popup the user moved stays where he put it.
    success->move(500, 300);
    QApplication::processEvents();
    EXPECT_EQ(success->frameGeometry().topLeft(), QPoint(500, 300));
}

TEST_F(MessageService, SameTextAgainRestartsWithoutWaiting)
{
    goMsg->MELDUNGFEHLER("E");
    ui.passSeconds(3);
    EXPECT_EQ(caption(goMsg->errorPopup()), "Error -- 13");
    const std::int64_t before = ui.now;
    goMsg->MELDUNGFEHLER("E");
    EXPECT_EQ(ui.now, before); // no wait
    EXPECT_EQ(caption(goMsg->errorPopup()), "Error -- 15");
    EXPECT_EQ(ui.sounds, (std::vector<std::string>{"SystemHand", "SystemHand"}));
}

TEST_F(MessageService, NewTextWaitsForTheMinimumTime)
{
    goMsg->MELDUNGFEHLER("E1");
    ui.passSeconds(1);
    const std::int64_t before = ui.now;
    goMsg->MELDUNGFEHLER("E2");
    EXPECT_EQ(ui.now - before, 4000); // the restart made nVergangen -1; one tick later 0
    EXPECT_EQ(text(goMsg->errorPopup()), "E2 \n");
    EXPECT_EQ(goMsg->GETFEHLER(), "E2");
    // A text that has stood long enough is replaced at once.
    ui.passSeconds(6);
    const std::int64_t later = ui.now;
    goMsg->MELDUNGFEHLER("E3");
    EXPECT_EQ(ui.now, later);
    EXPECT_EQ(text(goMsg->errorPopup()), "E3 \n");
}

TEST_F(MessageService, NewerTextDuringTheWaitIsNotOverwritten)
{
    goMsg->MELDUNGFEHLER("first");
    ui.passSeconds(1);
    // While "older" waits, a handler reports "newer".
    ui.onPump = [] { goMsg->MELDUNGFEHLER("newer"); };
    goMsg->MELDUNGFEHLER("older");
    EXPECT_EQ(text(goMsg->errorPopup()), "newer \n");
    EXPECT_EQ(goMsg->GETFEHLER(), "newer");
    EXPECT_EQ(ui.sounds.size(), 3u);
}

TEST_F(MessageService, ServiceEndedDuringTheWait)
{
    goMsg->MELDUNGHINWEIS("first");
    ui.passSeconds(1);
    QPointer<WAITBOX> hint(goMsg->hintPopup());
    // The program closes while the popup waits: the call returns safely.
    ui.onPump = [] { goMsg->DESTROY(); };
    goMsg->MELDUNGHINWEIS("second");
    EXPECT_EQ(goMsg, nullptr);
    EXPECT_FALSE(hint); // deleted once its wait had returned
    EXPECT_EQ(ui.sounds.size(), 1u);
}

TEST_F(MessageService, ErrorFlagAndLastError)
{
    EXPECT_EQ(goMsg->GETFEHLER(), "xxx");
    EXPECT_FALSE(goMsg->STATUSFEHLER());
    goMsg->MELDUNGFEHLER("x", "SystemHand", false);
    EXPECT_TRUE(goMsg->STATUSFEHLER());
    goMsg->HIDEFEHLER();
    ui.passSeconds(5);
    goMsg->MELDUNGFEHLER("y", "SystemHand", false); // dropped
    EXPECT_FALSE(goMsg->errorPopup()->isVisible());
    EXPECT_EQ(goMsg->GETFEHLER(), "x");
    EXPECT_FALSE(goMsg->STATUSFEHLER(false));
    goMsg->MELDUNGFEHLER("y", "SystemHand", false);
    EXPECT_EQ(goMsg->GETFEHLER(), "y");
    EXPECT_EQ(ui.sounds.size(), 2u);
}

TEST_F(MessageService, LanguageChangeReloadsTextsButKeepsCaptions)
{
    EXPECT_EQ(goMsg->texts().at(0), "Error");
    gcSprache = "ger";
    goMsg->MELDUNGERFOLG("ok");
    EXPECT_EQ(goMsg->texts().at(0), "Fehler");
    EXPECT_EQ(goMsg->textLanguage(), "ger");
    EXPECT_EQ(caption(goMsg->successPopup()), "Success -- 15");
}

// While a box of a window is up, the popups belong to that window (the
// real display shows what this does to the stacking, see
// popups_front_probe.cpp): the box on top decides, a box over a box makes
// them the lower box's, and when the last box closes they belong to no
// window. A non-modal window or a box without owner changes nothing.
TEST_F(MessageService, PopupsBelongToTheWindowOfTheBoxOnTop)
{
    QWidget main;
    main.show();
    QDialog question(&main);
    question.setWindowModality(Qt::ApplicationModal);
    QDialog overQuestion(&question);
    overQuestion.setWindowModality(Qt::ApplicationModal);
    QDialog windowModal(&main);
    windowModal.setWindowModality(Qt::WindowModal);
    QDialog ownerless;
    ownerless.setWindowModality(Qt::ApplicationModal);
    QDialog nonModal(&main);
    const struct {
        const char* step;
        QWidget* window;
        bool show;
        QWidget* owner; // expected afterwards
    } steps[] = {
        {"a question of the main window", &question, true, &main},
        {"a box over the question", &overQuestion, true, &question},
        {"the box over it closes", &overQuestion, false, &main},
        {"the question closes", &question, false, nullptr},
        {"a window-modal dialog", &windowModal, true, &main},
        {"it closes", &windowModal, false, nullptr},
        {"a box without owner", &ownerless, true, nullptr},
        {"it closes", &ownerless, false, nullptr},
        {"a non-modal dialog", &nonModal, true, nullptr},
    };
    goMsg->MELDUNGFEHLER("The copy could not be written.");
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.window->setVisible(s.show);
        EXPECT_EQ(goMsg->boxOwner(), s.owner);
    }
}

TEST_F(MessageService, DestroyRemovesThePopups)
{
    goMsg->MELDUNGFEHLER("E");
    QPointer<WAITBOX> error(goMsg->errorPopup());
    goMsg->DESTROY();
    EXPECT_EQ(goMsg, nullptr);
    EXPECT_FALSE(error);
}

} // namespace
