// The shell's stored placement read back onto desktops of one or more
// screens, given as rectangles, so that no second monitor is needed.
#include "appkit/winfunc.h"
#include "ui/shell/placement.h"

#include <QRect>
#include <QRegion>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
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

// A gap of 80 pixels between two screens, the primary one on the right.
const Desktop kGapPrimaryOnTheRight{"screens 80 pixels apart, the primary on the right",
                                    {QRect(2000, 0, 1920, 1080), QRect(0, 0, 1920, 1080)}};
// Two screens of one size side by side.
const Desktop kTwoEqual{"two screens of one size side by side",
                        {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)}};

// Two screens of different heights side by side: the strip below the
// shorter one belongs to no screen.
const Desktop kShorterRight{"a shorter second screen to the right",
                            {QRect(0, 0, 1920, 1050), QRect(1920, 0, 1280, 994)}};

// A second screen to the right, 1000 pixels lower: the band across both is
// only 80 pixels high.
const Desktop kLowerRight{"a second screen to the right, 1000 pixels lower",
                          {QRect(0, 0, 1920, 1080), QRect(1920, 1000, 1280, 1024)}};

// Whether every pixel of `window` lies on one of the screens.
bool onTheScreens(const QRect& window, const std::vector<QRect>& screens)
{
    QRegion rest(window);
    for (const QRect& screen : screens)
        rest -= QRegion(screen);
    return rest.isEmpty();
}

TEST(ShellPlacement, CoveredAreasAreTheLargestRectanglesOnTheScreens)
{
    const struct {
        const char* what;
        std::vector<QRect> screens;
        std::vector<QRect> expected; // in any order
    } cases[] = {
        {"one screen", kOne.screens, {QRect(0, 0, 1920, 1050)}},
        {"two of one height side by side: one area across both",
         kTwoEqual.screens,
         {QRect(0, 0, 3840, 1080)}},
        {"a shorter one to the right: the taller one, and the band as high as the shorter",
         kRightOfPrimary.screens,
         {QRect(0, 0, 1920, 1080), QRect(0, 0, 3200, 1024)}},
        {"one below the other", kBelowPrimary.screens, {QRect(0, 0, 1920, 2160)}},
        {"offset diagonally: each screen, and the band where both overlap in height",
         {QRect(0, 0, 1920, 1080), QRect(1920, 500, 1920, 1080)},
         {QRect(0, 0, 1920, 1080), QRect(1920, 500, 1920, 1080), QRect(0, 500, 3840, 580)}},
        {"touching at a corner only: each screen alone",
         {QRect(0, 0, 1920, 1080), QRect(1920, 1080, 1280, 1024)},
         {QRect(0, 0, 1920, 1080), QRect(1920, 1080, 1280, 1024)}},
        {"a gap between the screens: each screen alone",
         kGapPrimaryOnTheRight.screens,
         {QRect(0, 0, 1920, 1080), QRect(2000, 0, 1920, 1080)}},
        {"mirrored, and one inside another",
         {QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080), QRect(100, 100, 800, 600)},
         {QRect(0, 0, 1920, 1080)}},
        {"an empty screen counts for nothing",
         {QRect(0, 0, 1920, 1080), QRect(1920, 0, 0, 0)},
         {QRect(0, 0, 1920, 1080)}},
        {"no screens", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<QRect> areas = coveredAreas(c.screens);
        std::vector<QRect> expected = c.expected;
        const auto order = [](const QRect& l, const QRect& r) {
            return std::tuple(l.x(), l.y(), l.width(), l.height()) <
                   std::tuple(r.x(), r.y(), r.width(), r.height());
        };
        std::sort(areas.begin(), areas.end(), order);
        std::sort(expected.begin(), expected.end(), order);
        EXPECT_EQ(areas, expected);
        for (const QRect& area : areas)
            EXPECT_TRUE(onTheScreens(area, c.screens)) << area.x() << "," << area.y();
    }
}

TEST(ShellPlacement, TheAreaHoldingAWindowIsTheOneItOverlapsMostElseTheNearest)
{
    const struct {
        const char* what;
        const Desktop& desktop;
        QRect window;
        QRect expected;
    } cases[] = {
        {"inside the primary: the primary screen's area", kRightOfPrimary,
         QRect(100, 100, 800, 600), QRect(0, 0, 1920, 1080)},
        {"across both: the band across both", kRightOfPrimary, QRect(1500, 100, 800, 600),
         QRect(0, 0, 3200, 1024)},
        {"on the second", kRightOfPrimary, QRect(2300, 100, 800, 600), QRect(0, 0, 3200, 1024)},
        {"across both, mostly in the strip below the shorter: the taller", kRightOfPrimary,
         QRect(1700, 1000, 300, 80), QRect(0, 0, 1920, 1080)},
        {"below the shorter screen, on none: the nearest", kShorterRight,
         QRect(2000, 1000, 800, 40), QRect(0, 0, 3200, 994)},
        {"past the right edge", kRightOfPrimary, QRect(3300, 100, 800, 600),
         QRect(0, 0, 3200, 1024)},
        {"left of the primary, on the left screen", kLeftOfPrimary, QRect(-900, 40, 800, 600),
         QRect(-1280, 0, 3200, 1024)},
        {"below the lower screen", kBelowPrimary, QRect(100, 2500, 800, 600),
         QRect(0, 0, 1920, 2160)},
        {"inside the primary on the right", kPrimaryOnTheRight, QRect(2000, 1030, 300, 40),
         QRect(1280, 0, 1920, 1080)},
        {"as far from either screen: the primary", kGapPrimaryOnTheRight, QRect(1950, 100, 20, 20),
         QRect(2000, 0, 1920, 1080)},
        {"across both, the band lower than the minimum: the screen it overlaps most", kLowerRight,
         QRect(1000, 1000, 2000, 100), QRect(1920, 1000, 1280, 1024)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.desktop.name) + ": " + c.what);
        EXPECT_EQ(areaHolding(c.window, c.desktop.screens), c.expected);
    }
    EXPECT_EQ(areaHolding(QRect(1, 2, 3, 4), {}), QRect(1, 2, 3, 4));
    // No area holds the minimum: the one it overlaps most all the same.
    EXPECT_EQ(areaHolding(QRect(0, 0, 500, 500), {QRect(0, 0, 1920, 80)}), QRect(0, 0, 1920, 80));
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
        // Across two screens of one size: kept as it is.
        {kTwoEqual, "00500001000300000800", QRect(500, 100, 3000, 800)},
        // Larger than both screens: as wide as both together and as high as
        // the shorter one, never reaching below it.
        {kRightOfPrimary, "00000000009999999999", QRect(0, 0, 3200, 1024)},
        {kTwoEqual, "00000000009999999999", QRect(0, 0, 3840, 1080)},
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

// The whole window lies on the screens, its frame counted: the client size
// is stored, the origin is the frame's, so a window pulled back from past
// the bottom or right edge stops where its frame (title bar and borders)
// ends at the edge, not its client area; one larger than the screens keeps
// a client area their size less the frame. A window may stand across
// screens; below a shorter screen the edge is that screen's, not the
// taller neighbour's, so no part of the frame lies in the strip that no
// screen shows.
TEST(ShellPlacement, ThePulledBackWindowLiesOnTheScreensWithItsFrame)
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
        // Across both, reaching into the strip below the shorter one: moved
        // up so that its frame ends at the shorter one's bottom edge.
        {kShorterRight, "01500007000080000300", QRect(1500, 994 - 328, 800, 300)},
        // Across both, mostly in that strip: kept on the taller one.
        {kShorterRight, "01700010000030000100", QRect(1920 - 308, 1050 - 128, 300, 100)},
        // Across two screens of one size: kept as it is, frame and all.
        {kTwoEqual, "00500001000300000800", QRect(500, 100, 3000, 800)},
        {kTwoEqual, "00900001000300000800", QRect(3840 - 3008, 100, 3000, 800)},
        // Larger than both: as wide as both and as high as the shorter, less
        // the frame.
        {kShorterRight, "00000000009999999999", QRect(0, 0, 3200 - 8, 994 - 28)},
        // Across the join of screens 1000 pixels apart in height: the band
        // across both is lower than the minimum height with the frame; the
        // screen that holds most of it takes it, 100 pixels high.
        {kLowerRight, "01000010000200000100", QRect(1920, 1000, 1280 - 8, 100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.desktop.name) + ", stored \"" + c.stored + "\"");
        const QRect placed = placementFromText(c.stored, kStandard, c.desktop.screens, frame);
        EXPECT_EQ(placed, c.expected);
        EXPECT_TRUE(
            onTheScreens(QRect(placed.topLeft(), placed.size() + frame), c.desktop.screens));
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
