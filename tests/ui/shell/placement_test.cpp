// The shell's stored placement read back onto desktops of one or more
// screens, given as rectangles, so that no second monitor is needed.
#include "appkit/winfunc.h"
#include "ui/shell/placement.h"

#include <QRect>

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

const QSize kStandard(1107, 574);

// Screens in desktop coordinates; the primary one is the first.
struct Desktop {
    const char* name;
    std::vector<QRect> screens;
};

const Desktop kOne{"one screen with a panel at the bottom", {QRect(0, 0, 1920, 1050)}};
const Desktop kRightOfPrimary{"a second screen to the right",
                              {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)}};
const Desktop kLeftOfPrimary{"a second screen to the left",
                             {QRect(0, 0, 1920, 1080), QRect(-1280, 0, 1280, 1024)}};
const Desktop kBelowPrimary{"a second screen below",
                            {QRect(0, 0, 1920, 1080), QRect(0, 1080, 1920, 1080)}};
// X11 style: the primary screen is the right one, the other one starts at 0.
const Desktop kPrimaryOnTheRight{"the primary screen on the right",
                                 {QRect(1280, 0, 1920, 1080), QRect(0, 0, 1280, 1024)}};

// Two screens of different heights side by side: the strip below the
// shorter one belongs to no screen.
const Desktop kShorterRight{"a shorter second screen to the right",
                            {QRect(0, 0, 1920, 1050), QRect(1920, 0, 1280, 994)}};

TEST(ShellPlacement, TheScreenHoldingAWindowIsTheOneItOverlapsMostElseTheNearest)
{
    const struct {
        const char* what;
        const Desktop& desktop;
        QRect window;
        QRect expected;
    } cases[] = {
        {"inside the primary", kRightOfPrimary, QRect(100, 100, 800, 600), QRect(0, 0, 1920, 1080)},
        {"mostly on the second", kRightOfPrimary, QRect(1800, 100, 800, 600),
         QRect(1920, 0, 1280, 1024)},
        {"mostly on the primary", kRightOfPrimary, QRect(1500, 100, 800, 600),
         QRect(0, 0, 1920, 1080)},
        {"half on each: the first listed", kRightOfPrimary, QRect(1520, 100, 800, 600),
         QRect(0, 0, 1920, 1080)},
        {"below the shorter screen, on none", kShorterRight, QRect(2000, 1000, 800, 40),
         QRect(1920, 0, 1280, 994)},
        {"past the right edge", kRightOfPrimary, QRect(3300, 100, 800, 600),
         QRect(1920, 0, 1280, 1024)},
        {"left of the primary, on the left screen", kLeftOfPrimary, QRect(-900, 40, 800, 600),
         QRect(-1280, 0, 1280, 1024)},
        {"below the lower screen", kBelowPrimary, QRect(100, 2500, 800, 600),
         QRect(0, 1080, 1920, 1080)},
        {"above both: the primary", kPrimaryOnTheRight, QRect(1400, -700, 300, 600),
         QRect(1280, 0, 1920, 1080)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.desktop.name) + ": " + c.what);
        EXPECT_EQ(screenHolding(c.window, c.desktop.screens), c.expected);
    }
    EXPECT_EQ(screenHolding(QRect(1, 2, 3, 4), {}), QRect(1, 2, 3, 4));
}

TEST(ShellPlacement, StoredPlacementIsKeptOnTheDesktop)
{
    const struct {
        const Desktop& desktop;
        const char* stored;
        QRect expected;
    } cases[] = {
        // One screen: kept inside its free area.
        {kOne, "01500009000090000500", QRect(1020, 550, 900, 500)},
        {kOne, "", QRect(50, 50, 1107, 574)},
        // A window left on the second screen to the right stays there.
        {kRightOfPrimary, "02300001000080000600", QRect(2300, 100, 800, 600)},
        // Past the second screen's right edge: moved back onto it.
        {kRightOfPrimary, "03100001000080000600", QRect(2400, 100, 800, 600)},
        // Larger than both screens: cut to the one it overlaps most.
        {kRightOfPrimary, "00000000009999999999", QRect(0, 0, 1920, 1080)},
        {kOne, "00000000009999999999", QRect(0, 0, 1920, 1050)},
        // A screen below the primary one holds windows too.
        {kBelowPrimary, "00100015000090000500", QRect(100, 1500, 900, 500)},
        // A screen left of the primary one (X11 counts from its left edge)
        // holds windows too.
        {kPrimaryOnTheRight, "00100001000090000500", QRect(100, 100, 900, 500)},
        // On no screen: brought onto the nearest one.
        {kLeftOfPrimary, "03000001000090000500", QRect(1020, 100, 900, 500)},
        {kShorterRight, "02500012000060000600", QRect(2500, 994 - 600, 600, 600)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.desktop.name) + ", stored \"" + c.stored + "\"");
        EXPECT_EQ(placementFromText(c.stored, kStandard, c.desktop.screens), c.expected);
    }
}

// The whole window lies on its screen, its frame counted: the client size
// is stored, the origin is the frame's, so a window pulled back from past
// the bottom or right edge stops where its frame (title bar and borders)
// ends at the edge, not its client area; one larger than the screen keeps
// a client area the screen's size less the frame. Below a shorter screen
// the edge is that screen's, not the taller neighbour's.
TEST(ShellPlacement, ThePulledBackWindowLiesOnItsScreenWithItsFrame)
{
    const QSize frame(2 * 4, 24 + 4); // borders of 4 pixels, a title bar of 24
    const struct {
        const Desktop& desktop;
        const char* stored;
        QRect expected; // origin of the frame, client size
    } cases[] = {
        // Past the bottom edge of the one screen's free area (1050 high).
        {kOne, "01000008000090000500", QRect(1000, 1050 - 528, 900, 500)},
        // Past the right edge of the second screen.
        {kRightOfPrimary, "03100001000080000600", QRect(3200 - 808, 100, 800, 600)},
        // Larger than the desktop: the client area less the frame.
        {kOne, "00000000009999999999", QRect(0, 0, 1920 - 8, 1050 - 28)},
        // Inside with its frame: left as it is.
        {kOne, "00100001000090000500", QRect(100, 100, 900, 500)},
        // Saved near the bottom of the shorter screen: its status bar stays
        // on that screen.
        {kShorterRight, "02000007000080000300", QRect(2000, 994 - 328, 800, 300)},
        // Across both, mostly on the taller one: kept on the taller one.
        {kShorterRight, "01500007000080000300", QRect(1920 - 808, 700, 800, 300)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.desktop.name) + ", stored \"" + c.stored + "\"");
        const QRect placed = placementFromText(c.stored, kStandard, c.desktop.screens, frame);
        EXPECT_EQ(placed, c.expected);
        const QRect framed(placed.topLeft(), placed.size() + frame);
        EXPECT_TRUE(std::any_of(c.desktop.screens.begin(), c.desktop.screens.end(),
                                [&](const QRect& screen) { return screen.contains(framed); }));
    }
    EXPECT_EQ(keepFramedOnScreen(QRect(1500, 900, 900, 500), frame, kOne.screens),
              QRect(1920 - 908, 1050 - 528, 900, 500));
}

// A window left of or above an area comes to its edges; width and height
// are held first.
TEST(ShellPlacement, WindowsLeftOfOrAboveAnAreaArePulledToItsEdges)
{
    const QRect area(0, 0, 1920, 1080);
    EXPECT_EQ(keepInside(QRect(-900, 40, 800, 600), area), QRect(0, 40, 800, 600));
    EXPECT_EQ(keepInside(QRect(-20, -30, 80, 5000), area), QRect(0, 0, 100, 1080));
}

} // namespace
