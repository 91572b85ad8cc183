// The shell's stored placement read back onto desktops of one or more
// screens, given as rectangles, so that no second monitor is needed.
#include "appkit/winfunc.h"
#include "ui/shell/placement.h"

#include <QRect>

#include <gtest/gtest.h>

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

QRect areaOf(const Desktop& desktop)
{
    return desktopArea(desktop.screens.front(), desktop.screens);
}

TEST(ShellPlacement, DesktopAreaIsTheScreensTogetherFromThePrimarysLeftAndTopEdge)
{
    const struct {
        const Desktop& desktop;
        QRect expected;
    } cases[] = {
        {kOne, QRect(0, 0, 1920, 1050)},
        {kRightOfPrimary, QRect(0, 0, 3200, 1080)},
        {kLeftOfPrimary, QRect(0, 0, 1920, 1080)},
        {kBelowPrimary, QRect(0, 0, 1920, 2160)},
        {kPrimaryOnTheRight, QRect(1280, 0, 1920, 1080)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desktop.name);
        EXPECT_EQ(areaOf(c.desktop), c.expected);
    }
    // The primary screen alone when no screen is listed.
    EXPECT_EQ(desktopArea(QRect(0, 0, 800, 600), {}), QRect(0, 0, 800, 600));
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
        // Larger than both screens: cut to both together.
        {kRightOfPrimary, "00000000009999999999", QRect(0, 0, 3200, 1080)},
        {kOne, "00000000009999999999", QRect(0, 0, 1920, 1050)},
        // A screen below the primary one holds windows too.
        {kBelowPrimary, "00100015000090000500", QRect(100, 1500, 900, 500)},
        // Left of the primary screen: pulled to its left edge.
        {kPrimaryOnTheRight, "00100001000090000500", QRect(1280, 100, 900, 500)},
        {kLeftOfPrimary, "03000001000090000500", QRect(1020, 100, 900, 500)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.desktop.name) + ", stored \"" + c.stored + "\"");
        EXPECT_EQ(placementFromText(c.stored, kStandard, areaOf(c.desktop)), c.expected);
    }
}

// The whole window lies on the desktop, its frame counted: the client size
// is stored, the origin is the frame's, so a window pulled back from past
// the bottom or right edge stops where its frame (title bar and borders)
// ends at the edge, not its client area; one larger than the desktop keeps
// a client area the desktop's size less the frame.
TEST(ShellPlacement, ThePulledBackWindowLiesOnTheDesktopWithItsFrame)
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.desktop.name) + ", stored \"" + c.stored + "\"");
        const QRect placed = placementFromText(c.stored, kStandard, areaOf(c.desktop), frame);
        EXPECT_EQ(placed, c.expected);
        EXPECT_TRUE(areaOf(c.desktop).contains(QRect(placed.topLeft(), placed.size() + frame)));
    }
    EXPECT_EQ(keepFramedInside(QRect(1500, 900, 900, 500), frame, areaOf(kOne)),
              QRect(1920 - 908, 1050 - 528, 900, 500));
}

// A window left of the primary screen (negative coordinates) and one above
// it come to the primary screen's edges; width and height are held first.
TEST(ShellPlacement, WindowsLeftOfOrAboveThePrimaryScreenArePulledToItsEdges)
{
    const QRect area = areaOf(kLeftOfPrimary);
    EXPECT_EQ(keepInside(QRect(-900, 40, 800, 600), area), QRect(0, 40, 800, 600));
    EXPECT_EQ(keepInside(QRect(-20, -30, 80, 5000), area), QRect(0, 0, 100, 1080));
}

} // namespace
