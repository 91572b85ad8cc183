/*
 * Checks the appkit window helpers on the test screen: screen sizes, how placement and centring
 * keep windows on the screen or on their owner, sounds and the beep that replaces an unplayable
 * one, the event pump and the built-in pictures. The sound player, beep fallback and event pump
 * hook are process-wide, so each case that replaces them puts back the previous one or an empty
 * hook before it ends. One application serves the whole suite and is made before any case builds a
 * widget.
 */
#include "appkit/beep.h"
#include "lib/eventloop.h"
#include "appkit/eventpump.h"
#include "appkit/resources.h"
#include "appkit/winfunc.h"
#include "platform/fw/fw_controls.h"

#include "tests/common/test_application.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The tests run on one offscreen screen of 1920 x 1080 pixels without
// window frames.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

class AppWindowFunctions : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureTestApplication("appkit_window_tests"); }
};

TEST_F(AppWindowFunctions, ScreenSizes)
{
    EXPECT_EQ(GETFIRSTMONITORWIDTH(), kScreenWidth);
    EXPECT_EQ(GETFIRSTMONITORHEIGHT(), kScreenHeight);
    // One screen: the "virtual" size is the primary screen's.
    EXPECT_EQ(GETMONITORWIDTH(), kScreenWidth);
    EXPECT_EQ(GETMONITORHEIGHT(), kScreenHeight);
}

TEST_F(AppWindowFunctions, PlacementKeepsTopLevelWindowsOnTheScreen)
{
    struct Case {
        int x, y, width, height;
        bool flip;
        QRect expected;
    };
    // Widths and heights under 100 are raised to 100 and the window is then pushed inside the
    // screen: 50,2000 with height 50 becomes height 100 at y 1080 - 100 = 980. With flip, y counts
    // from the bottom edge to the window's bottom: y 100, height 200 gives 1080 - 100 - 200 = 780.
    const Case cases[] = {
        {-20, 10, 80, 300, false, QRect(0, 10, 100, 300)},        // too narrow, left of screen
        {0, 0, 3000, 300, false, QRect(0, 0, kScreenWidth, 300)}, // wider than the screen
        {1900, 0, 100, 100, false, QRect(kScreenWidth - 100, 0, 100, 100)},
        {50, 2000, 400, 50, false, QRect(50, kScreenHeight - 100, 400, 100)},
        {10, 0, 300, 200, true, QRect(10, kScreenHeight - 200, 300, 200)}, // y from the bottom
        {10, 100, 300, 200, true, QRect(10, kScreenHeight - 300, 300, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
        QWidget window;
        FENAUFFENPOSITIONIEREN(&window, c.x, c.y, c.width, c.height, c.flip);
        EXPECT_EQ(QRect(window.pos(), window.size()), c.expected);
    }
}

TEST_F(AppWindowFunctions, PlacementOfAChildUsesItsOwnersCanvasAndCurrentSize)
{
    QWidget owner;
    owner.resize(400, 300);
    QWidget child(&owner);
    child.resize(120, 150);
    // Without a size the child keeps its 120 x 150, and the owner's 400 pixels clamp x to 400 -
    // 120 = 280, while y -5 goes to 0.
    FENAUFFENPOSITIONIEREN(&child, 350, -5);
    EXPECT_EQ(QRect(child.pos(), child.size()), QRect(280, 0, 120, 150));
}

TEST_F(AppWindowFunctions, Centring)
{
    QWidget window;
    window.resize(201, 101);
    // 1920 / 2 - 201 / 2 = 960 - 100 = 860 and 540 - 101 / 2 = 540 - 50 = 490.
    FENZENTRIEREN(&window);
    // Halves of odd sizes round down.
    EXPECT_EQ(window.pos(), QPoint(kScreenWidth / 2 - 100, kScreenHeight / 2 - 50));

    // On the owner; the caption's height is taken off the owner's height.
    const int caption = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    QWidget owner;
    owner.resize(400, 300);
    QWidget child(&owner);
    child.resize(100, 50);
    FENAUFFENZENTRIEREN(&child);
    EXPECT_EQ(child.pos(), QPoint(200 - 50, (300 - caption) / 2 - 25));

    QWidget single;
    single.resize(100, 50);
    // A window without an owner is centred on the screen, with the caption still taken off the
    // height.
    FENAUFFENZENTRIEREN(&single);
    EXPECT_EQ(single.pos(), QPoint(kScreenWidth / 2 - 50, (kScreenHeight - caption) / 2 - 25));
}

TEST_F(AppWindowFunctions, SoundsAndTheirFallback)
{
    std::vector<std::string> played;
    bool playable = true;
    int beeps = 0;
    // The lambdas capture locals by reference, so both previous callbacks must be restored before
    // the locals go out of scope.
    const SoundPlayer previousPlayer = setSoundPlayer([&](const std::string& alias) {
        played.push_back(alias);
        return playable;
    });
    const auto previousBeep = setBeepFallback([&] { ++beeps; });

    // Without a text argument the exclamation sound is played, as the first two entries of
    // `played` show.
    EXPECT_EQ(TON(), 0);
    EXPECT_EQ(TON(123), 0); // not a text
    EXPECT_EQ(TON(""), 0);  // silence
    EXPECT_EQ(TON("SystemHand"), 0);
    EXPECT_EQ(played,
              std::vector<std::string>({"SystemExclamation", "SystemExclamation", "SystemHand"}));
    EXPECT_EQ(beeps, 0);

    // A player that reports failure makes TON fall back to the beep.
    playable = false;
    EXPECT_EQ(TON("NoSuchSound"), 0);
    EXPECT_EQ(beeps, 1);

    setSoundPlayer(previousPlayer);
    setBeepFallback(previousBeep);

    // The Windows system aliases map to sound theme names; any other name is passed through
    // unchanged.
    EXPECT_EQ(soundNameOfAlias("SystemHand"), "dialog-error");
    EXPECT_EQ(soundNameOfAlias("SystemAsterisk"), "dialog-information");
    EXPECT_EQ(soundNameOfAlias("SystemExclamation"), "dialog-warning");
    EXPECT_EQ(soundNameOfAlias("message-new-instant"), "message-new-instant");
}

// Counts the events of one custom type that reach it.
class Receiver : public QObject {
public:
    static QEvent::Type type()
    {
        // Registered once and shared by every Receiver, so events posted in different cases have
        // the same type.
        static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
        return registered;
    }
    bool event(QEvent* e) override
    {
        if (e->type() == type()) {
            ++received;
            return true;
        }
        return QObject::event(e);
    }
    int received = 0;
};

TEST_F(AppWindowFunctions, EventPumpDeliversPendingEventsOnTheTwentySixthCall)
{
    installQtEventPump();
    // Resetting the counter makes this case's calls count from 1, so the 26th and then the 52nd
    // call deliver.
    resetEventPumpCounter();
    Receiver receiver;
    QCoreApplication::postEvent(&receiver, new QEvent(Receiver::type()));
    for (int call = 1; call <= 25; ++call)
        VOEVENTLOOP();
    EXPECT_EQ(receiver.received, 0);
    VOEVENTLOOP();
    EXPECT_EQ(receiver.received, 1);

    QCoreApplication::postEvent(&receiver, new QEvent(Receiver::type()));
    for (int call = 27; call <= 51; ++call)
        VOEVENTLOOP();
    EXPECT_EQ(receiver.received, 1);
    VOEVENTLOOP();
    EXPECT_EQ(receiver.received, 2);
    // The empty hook is left for the other cases.
    setEventPumpHook({});
}

// With an interval, the events run at the first pump and then not again
// until the interval has passed, however often the pump is called.
TEST_F(AppWindowFunctions, EventPumpRunsEventsAtMostOncePerInterval)
{
    installQtEventPump(std::chrono::hours(1));
    Receiver receiver;
    QCoreApplication::postEvent(&receiver, new QEvent(Receiver::type()));
    // With an interval, the first pump runs the pending events at once.
    runPendingEvents();
    EXPECT_EQ(receiver.received, 1);
    QCoreApplication::postEvent(&receiver, new QEvent(Receiver::type()));
    for (int call = 0; call < 100; ++call)
        runPendingEvents();
    EXPECT_EQ(receiver.received, 1);
    setEventPumpHook({});
    // Once the hook is cleared, Qt's own processing delivers the held-back event, so it was kept
    // and not dropped.
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.received, 2);
}

TEST_F(AppWindowFunctions, BuiltInPictures)
{
    EXPECT_EQ(BMPPISPIRALE().size(), QSize(314, 79));
    EXPECT_EQ(BMPSCULPT().size(), QSize(160, 112));
    EXPECT_EQ(BMPHONE().size(), QSize(160, 112));
    EXPECT_FALSE(ICOAPP_VO().isNull());
    // Resource names match without regard to case.
    EXPECT_EQ(fw::resourcePath("bmpSculpt"), fw::resourcePath("BMPSCULPT"));
    EXPECT_FALSE(fw::resourcePath("bmpSculpt").isEmpty());
    EXPECT_TRUE(fw::resourcePath("NOSUCHPICTURE").isEmpty());
}

} // namespace
