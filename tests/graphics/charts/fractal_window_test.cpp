// Yielding fractal drawings in a graphic window, offscreen: the newer
// drawing wins, closing the window mid-drawing is clean, nesting is bounded
// and the run table keeps no reference to a finished drawing.
#include "appkit/eventpump.h"
#include "graphics/charts/fractal.h"
#include "graphics/windows/gtopappwindow.h"
#include "lib/eventloop.h"
#include "testing/fake_device.h"
#include "tests/graphics/probe.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

constexpr fw::COLORREF kWhite = fw::RGB(255, 255, 255);

class Plain : public GTOPAPPWINDOW {
public:
    void PAINT() override
    {
        OGRAPHICS_->SETBACKGROUNDCOLOR(QColor(255, 255, 255)).PAINTERASECANVAS();
    }
};

class FractalWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        SETCOLORARRAY();
        saved_ = setEventPumpHook([] { QCoreApplication::processEvents(); });
    }
    void TearDown() override { setEventPumpHook(saved_); }

    static void expectTableFree()
    {
        for (const FractalRun& r : FRACTALRUNARRAY()) {
            EXPECT_EQ(r.window, nullptr);
            EXPECT_EQ(r.drawing, nullptr);
        }
        EXPECT_EQ(fractalYieldDepth(), 0);
    }

private:
    std::function<void()> saved_;
};

std::unique_ptr<Plain> shownWindow()
{
    auto w = std::make_unique<Plain>();
    w->resize(120, 90);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QCoreApplication::processEvents();
    w->PAINTNEW();
    return w;
}

TEST_F(FractalWindow, NewerDrawingWins)
{
    auto w = shownWindow();
    GRAPHICS& g = *w->OGRAPHICS_;
    FractalParamArray newer(kFractalSlots);
    newer[10] = 6; // palette colouring: a different picture
    int started = 0;
    QTimer::singleShot(0, [&] {
        ++started;
        g.PAINTFRACTAL(0, 0, 60, 40, 0, &newer, true);
    });
    g.PAINTFRACTAL(0, 0, 60, 40, 0, nullptr, true);
    EXPECT_EQ(started, 1);
    expectTableFree();

    FakeDevice dev(DEVICE_MEMORY, w->canvasSize());
    GRAPHICS reference(&dev);
    reference.SETBACKGROUNDCOLOR(QColor(255, 255, 255));
    reference.PAINTERASECANVAS();
    FractalParamArray again(kFractalSlots);
    again[10] = 6;
    reference.PAINTFRACTAL(0, 0, 60, 40, 0, &again);
    const QImage* refresh = g.refreshImage();
    ASSERT_NE(refresh, nullptr);
    int differing = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            differing += probe::at(*refresh, x, y) != probe::at(dev.image(), x, y);
    EXPECT_EQ(differing, 0);
}

TEST_F(FractalWindow, ClosingTheWindowEndsTheDrawing)
{
    Plain* w = shownWindow().release();
    GRAPHICS* g = w->OGRAPHICS_.get();
    int painted = 0;
    QTimer::singleShot(0, [&] {
        painted = probe::count(*g->refreshImage(), kWhite);
        delete w;
        w = nullptr;
    });
    g->PAINTFRACTAL(0, 0, 60, 40, 0, nullptr, true);
    EXPECT_EQ(w, nullptr);
    EXPECT_GT(painted, 0);
    expectTableFree();
}

TEST_F(FractalWindow, NestingIsBounded)
{
    auto w = shownWindow();
    GRAPHICS& g = *w->OGRAPHICS_;
    int starts = 0, deepest = 0;
    // The timers belong to this object: a start still armed when the test
    // ends goes with it, rather than running in a later test on this one's
    // variables.
    QObject timers;
    // Each drawing arms the start of the next one, which then runs inside
    // its pump: the drawings nest as deep as they are allowed to.
    std::function<void()> startNext = [&] {
        if (++starts >= 30)
            return;
        deepest = std::max(deepest, fractalYieldDepth());
        QTimer::singleShot(0, &timers, startNext);
        g.PAINTFRACTAL(0, 0, 30, 20, 0, nullptr, true);
    };
    QTimer::singleShot(0, &timers, startNext);
    g.PAINTFRACTAL(0, 0, 30, 20, 0, nullptr, true);
    QCoreApplication::processEvents();
    EXPECT_GT(starts, kMaxFractalYieldDepth);
    EXPECT_EQ(deepest, kMaxFractalYieldDepth);
    expectTableFree();
}

// The program quits while a yielding drawing runs in its main loop: the
// pump tells the drawing, which ends at once instead of painting the rest
// of its area before the quit can take effect.
TEST_F(FractalWindow, QuittingTheProgramEndsTheDrawing)
{
    auto w = shownWindow();
    GRAPHICS& g = *w->OGRAPHICS_;
    installQtEventPump();
    const int white = probe::count(*g.refreshImage(), kWhite);
    bool ended = false;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        g.PAINTFRACTAL(0, 0, 100, 80, 0, nullptr, true);
        ended = true;
    });
    QCoreApplication::exec();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(programQuitting());
    // Hardly a point (the quit arrives at the first pump), not 8000.
    EXPECT_LT(white - probe::count(*g.refreshImage(), kWhite), 100);
    expectTableFree();
    setProgramQuitting(false);

    // A drawing after that (no quit) paints its whole area.
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    g.PAINTFRACTAL(0, 0, 100, 80, 0, nullptr, true);
    EXPECT_GT(white - probe::count(*g.refreshImage(), kWhite), 4000);
    expectTableFree();
}

TEST_F(FractalWindow, MemoryDevicesDoNotYield)
{
    int pumps = 0;
    setEventPumpHook([&] { ++pumps; });
    FakeDevice dev(DEVICE_MEMORY, QSize(20, 20));
    GRAPHICS g(&dev);
    g.PAINTFRACTAL(0, 0, 20, 20, 0, nullptr, true);
    EXPECT_EQ(pumps, 0);
    expectTableFree();
}

} // namespace
