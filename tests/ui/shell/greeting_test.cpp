// The greeting at the start.
#include "tests/ui/shell/shellhelpers.h"

#include <QImage>

namespace {

using shelltest::ShellTest;

TEST_F(ShellTest, GreetingHoldsTheDisabledWindowFourSecondsOrHalfASecond)
{
    // Each pair is whether the greeting is shown and the total pause the shell must take for it:
    // 4000 ms with the greeting, 500 ms without.
    for (const auto& [greeting, wait] : {std::pair{true, 4000}, {false, 500}}) {
        SCOPED_TRACE(greeting);
        makeShell(false);
        glBegruessung = greeting;
        // Reset so that the total counts only the pause of this SHOW and not one from an earlier
        // pass of the loop.
        services.pausedMs = 0;
        bool enabledDuring = true;
        // The hook runs while the shell pauses. The last state it records must be disabled, so the
        // window stays disabled through the wait and is enabled again only afterwards.
        services.onPump = [&] { enabledDuring = shell->isEnabled(); };
        shell->SHOW();
        EXPECT_EQ(services.pausedMs, wait);
        EXPECT_FALSE(enabledDuring);
        EXPECT_TRUE(shell->isEnabled());
        closeAll();
    }
}

TEST_F(ShellTest, GreetingIsPaintedOnce)
{
    makeShell(false);
    EXPECT_TRUE(shell->greetingPainted());
    // The corner pixel is compared with a point at the middle, a quarter of the way down. A canvas
    // of one colour would make them equal.
    const QImage canvas = shell->canvasWidget()->grab().toImage();
    // Not a plain canvas: the spot shading and the lettering.
    EXPECT_NE(canvas.pixelColor(5, 5), canvas.pixelColor(canvas.width() / 2, canvas.height() / 4));
}

} // namespace
