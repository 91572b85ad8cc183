// Window placement on a desktop of two screens side by side: a primary one
// of 1920 x 1080 and a second one of 1280 x 1024 to its right.
#include "appkit/winfunc.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class TwoScreens : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (QApplication::instance())
            return;
        ::setenv("QT_QPA_PLATFORM",
                 "offscreen:configfile=" LSX_TEST_DATA_DIR "/app/two-screens.json", 1);
        static int argc = 1;
        static char name[] = "appkit_twoscreens_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
};

TEST_F(TwoScreens, MonitorSizes)
{
    EXPECT_EQ(GETFIRSTMONITORWIDTH(), 1920);
    EXPECT_EQ(GETFIRSTMONITORHEIGHT(), 1080);
    // The bounding box of both screens.
    EXPECT_EQ(GETMONITORWIDTH(), 3200);
    EXPECT_EQ(GETMONITORHEIGHT(), 1080);
}

TEST_F(TwoScreens, WindowsMayBePlacedOnTheSecondScreen)
{
    QWidget window;
    FENAUFFENPOSITIONIEREN(&window, 2500, 100, 400, 300);
    EXPECT_EQ(QRect(window.pos(), window.size()), QRect(2500, 100, 400, 300));

    FENAUFFENPOSITIONIEREN(&window, 3100, -40, 400, 300);
    EXPECT_EQ(window.pos(), QPoint(2800, 0));

    // Centring uses the primary screen only.
    FENZENTRIEREN(&window);
    EXPECT_EQ(window.pos(), QPoint(960 - 200, 540 - 150));
}

// The second screen is 56 pixels shorter: a window below its bottom edge
// lies in the strip of the bounding box that no screen shows. A window may
// stand across both screens, as wide as both together, but no part of it is
// left in that strip.
TEST_F(TwoScreens, WindowsAreKeptOnTheScreens)
{
    const struct {
        const char* what;
        QRect asked;
        QRect expected;
    } cases[] = {
        {"below the second screen: moved up onto it", QRect(2000, 900, 400, 300),
         QRect(2000, 1024 - 300, 400, 300)},
        {"across both, reaching into the strip: moved up", QRect(1700, 900, 400, 300),
         QRect(1700, 1024 - 300, 400, 300)},
        {"across both, mostly in the strip: onto the primary, whole", QRect(1700, 980, 300, 100),
         QRect(1920 - 300, 980, 300, 100)},
        {"taller than the second screen: as tall as it", QRect(2000, 0, 400, 1080),
         QRect(2000, 0, 400, 1024)},
        {"across both: as asked", QRect(500, 100, 2600, 800), QRect(500, 100, 2600, 800)},
        {"wider than both: as wide as both, as high as the shorter", QRect(-50, -50, 5000, 5000),
         QRect(0, 0, 3200, 1024)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        FENAUFFENPOSITIONIEREN(&window, c.asked.x(), c.asked.y(), c.asked.width(),
                               c.asked.height());
        EXPECT_EQ(QRect(window.pos(), window.size()), c.expected);
    }
}

// A window the window manager places (the help window) comes onto the
// screen that holds it when shown, smaller where that screen is smaller.
TEST_F(TwoScreens, AShownWindowIsKeptOnItsScreen)
{
    QWidget window;
    window.resize(760, 640);
    window.move(2200, 500);
    keepWindowOnItsScreen(&window);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(QRect(window.pos(), window.size()), QRect(2200, 1024 - 640, 760, 640));
    window.hide();

    QWidget tall;
    tall.resize(760, 1070);
    tall.move(2100, 0);
    keepWindowOnItsScreen(&tall);
    tall.show();
    QApplication::processEvents();
    EXPECT_EQ(QRect(tall.pos(), tall.size()), QRect(2100, 0, 760, 1024));
    // Already shown when the rule is given: kept at once.
    QWidget shown;
    shown.resize(300, 200);
    shown.move(100, 1000);
    shown.show();
    QApplication::processEvents();
    keepWindowOnItsScreen(&shown);
    EXPECT_EQ(shown.pos(), QPoint(100, 1080 - 200));
}

} // namespace
