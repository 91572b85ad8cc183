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

} // namespace
