// The graphic window protocol and the form windows' transparent controls,
// offscreen. Test windows count their PAINT calls and paint known colours.
#include "platform/fw/fw_controls.h"
#include "graphics/windows/gdatawindow.h"
#include "graphics/windows/gshellwindow.h"
#include "graphics/windows/gtopappwindow.h"
#include "graphics/windows/gtransgroupbox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// kBlue is the colour every Counting window erases its canvas to, so any pixel outside the red
// square must equal it; kSystem is the colour expected where a control paints its own background
// instead of showing the canvas.
const QColor kBlue(0, 0, 200);
const QColor kSystem(212, 208, 200);

// Converting to RGB32 lets pixels and whole images be compared against the refresh image without
// format or alpha differences getting in the way.
QImage grabOf(QWidget& w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QColor at(const QImage& image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

// Paints the canvas blue with a red square at its lower-left corner
// (logical 10..29).
template <class Base>
class Counting : public Base {
public:
    using Base::Base;
    void PAINT() override
    {
        ++paints;
        // Records the size the graphics context reports while painting, so the tests can tell
        // which size the last rebuild saw.
        lastSize = this->OGRAPHICS_->state().ODIM_;
        this->OGRAPHICS_->SETBACKGROUNDCOLOR(kBlue).PAINTERASECANVAS();
        this->OGRAPHICS_->SETFILLCOLOR(QColor(255, 0, 0)).SETLINECOLOR(QColor(255, 0, 0));
        this->OGRAPHICS_->PAINTRECTANGLE(10, 10, 19, 19, 1);
    }
    // Keeps the interval the timer passes in, so the test can check that ticks report the interval
    // that was set.
    void TIMEREVENT(std::uint32_t interval) override
    {
        ++ticks;
        lastInterval = interval;
    }
    int paints = 0;
    QSize lastSize;
    int ticks = 0;
    std::uint32_t lastInterval = 0;
};

using TestChild = Counting<GCHILDAPPWINDOW>;
using TestTop = Counting<GTOPAPPWINDOW>;
using TestShell = Counting<GSHELLWINDOW>;

// A form window whose canvas is a vertical ramp, so that every row differs.
class RampForm : public GDATAWINDOW {
public:
    // The paint count lets the tests check that changes to child controls are drawn over the
    // existing canvas rather than by running PAINT again.
    void PAINT() override
    {
        ++paints;
        OGRAPHICS_->SETBACKGROUNDCOLOR(QColor(250, 250, 120)).SETGRADIENTCOLOR(QColor(20, 60, 160));
        OGRAPHICS_->PAINTGRADIENTCANVAS(10.0, 0);
    }
    // The canvas pixel at a widget pixel.
    QColor canvasAt(int x, int y) const { return QColor(OGRAPHICS_->refreshImage()->pixel(x, y)); }
    int paints = 0;
};

class SpotForm : public GDATAWINDOW {
public:
    void PAINT() override
    {
        OGRAPHICS_->SETBACKGROUNDCOLOR(QColor(255, 255, 255)).SETGRADIENTCOLOR(QColor(0, 90, 170));
        OGRAPHICS_->PAINTSPOTCANVAS(15.0, 7);
    }
    QColor canvasAt(int x, int y) const { return QColor(OGRAPHICS_->refreshImage()->pixel(x, y)); }
};

// Several passes, because handlers can post further events (deferred paints, resize handling) that
// one pass may leave in the queue.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

class WindowsProtocol : public ::testing::Test {
protected:
    // The settle time is global, so each test resets it to zero: a resize then counts as finished
    // at once, and the hour set by the drag test cannot leak into later tests.
    void SetUp() override { GraphicWindow::setResizeSettleMs(0); }
};

} // namespace

TEST_F(WindowsProtocol, FirstExposePaintsOnceThenExposuresCopyTheRefreshImage)
{
    TestChild window;
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
    EXPECT_EQ(window.paints, 1);
    EXPECT_EQ(window.lastSize, QSize(400, 300));

    // An explicit repaint and an update both produce paint events, yet the count stays at one:
    // exposures copy the refresh image instead of calling PAINT.
    window.repaint(QRect(0, 250, 60, 50));
    window.update();
    settle();
    EXPECT_EQ(window.paints, 1);
    // The picture, restored from the refresh image: red square at logical
    // 10..29 (widget rows 270..289), blue around it.
    const QImage image = grabOf(window);
    // Logical y runs up from the bottom: at height 300 the logical rows 10..29 land on widget rows
    // 299-29=270 through 299-10=289, so (15,280) lies inside the square and (5,280) just left of
    // it.
    EXPECT_EQ(at(image, 15, 280), QColor(255, 0, 0));
    EXPECT_EQ(at(image, 5, 280), kBlue);
    EXPECT_EQ(at(image, 200, 100), kBlue);
    EXPECT_EQ(image, window.OGRAPHICS_->refreshImage()->convertToFormat(QImage::Format_RGB32));

    // PAINTNEW rebuilds synchronously: the count rises without any event processing.
    window.PAINTNEW();
    EXPECT_EQ(window.paints, 2);
}

TEST_F(WindowsProtocol, SettledResizePaintsOnceMore)
{
    TestChild window;
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
    ASSERT_EQ(window.paints, 1);
    // Five resizes in a row, ending at 350 x 200+25=225; with a settle time of zero they give a
    // single extra rebuild at the final size, not one per step.
    for (int i = 1; i <= 5; ++i)
        window.resize(300 + 10 * i, 200 + 5 * i);
    settle();
    EXPECT_EQ(window.paints, 2);
    EXPECT_EQ(window.lastSize, QSize(350, 225));
    EXPECT_FALSE(window.isSizing());
}

TEST_F(WindowsProtocol, NothingIsPaintedWhileTheDragGoesOn)
{
    TestChild window;
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
    // With an hour to settle, the resize below stays in progress for the rest of the test.
    GraphicWindow::setResizeSettleMs(60 * 60 * 1000);
    window.resize(320, 220);
    settle();
    EXPECT_EQ(window.paints, 1);
    EXPECT_TRUE(window.isSizing());
    // The old picture stays where it was (a rebuild would move the red
    // square down with the canvas's bottom edge); the new strip shows the
    // window's background.
    const QImage image = grabOf(window);
    // At height 200 the square sat on rows 199-29=170 to 189; a rebuild at height 220 would move
    // it to 190..209, so red at 175 and blue at 195 show the old picture was kept.
    EXPECT_EQ(at(image, 15, 175), QColor(255, 0, 0)); // old rows 170..189
    EXPECT_EQ(at(image, 15, 195), kBlue);             // rebuilt rows 190..209
    EXPECT_EQ(at(image, 310, 100), kBlue);
}

TEST_F(WindowsProtocol, CanvasOfTenPixelsOrLessIsNotRebuilt)
{
    struct Case {
        QSize size;
        int paints; // after the first exposure at 300 x 200
    };
    // A width or height of 10 or less keeps the old canvas; 11 in both dimensions is enough for a
    // rebuild.
    const Case cases[] = {{{300, 10}, 1}, {{10, 200}, 1}, {{300, 11}, 2}, {{11, 11}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
        TestChild window;
        window.resize(300, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
        window.resize(c.size);
        settle();
        EXPECT_EQ(window.paints, c.paints);
        // A sliver keeps the picture it had.
        if (c.paints == 1) {
            // The refresh image keeps its former size, not the sliver's.
            EXPECT_EQ(window.OGRAPHICS_->refreshImage()->size(), QSize(300, 200));
        }
    }
}

TEST_F(WindowsProtocol, MinimisedWindowIsNotPainted)
{
    TestTop window;
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
    ASSERT_EQ(window.paints, 1);
    // PAINTNEW is ignored while minimised; after restoring, exactly one more paint means the
    // restore itself caused no rebuild.
    window.showMinimized();
    window.PAINTNEW();
    EXPECT_EQ(window.paints, 1);
    window.showNormal();
    settle();
    window.PAINTNEW();
    EXPECT_EQ(window.paints, 2);
}

TEST_F(WindowsProtocol, TimerRunsAboveZeroAndStopsAtZeroOrBelow)
{
    TestChild window;
    window.SETTIMER(10);
    EXPECT_EQ(window.timerInterval(), 10u);
    // Waits up to five seconds for two ticks rather than a fixed time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.ticks >= 2; }, 5000));
    EXPECT_EQ(window.lastInterval, 10u);

    // Zero and negative values all stop the timer; it is restarted before each one, so every value
    // is tested against a running timer, and 40 ms would span four ticks.
    for (std::int64_t stop : {0LL, -1LL, -500LL}) {
        SCOPED_TRACE(stop);
        window.SETTIMER(10);
        window.SETTIMER(stop);
        EXPECT_EQ(window.timerInterval(), 0u);
        const int ticks = window.ticks;
        QTest::qWait(40);
        EXPECT_EQ(window.ticks, ticks);
    }
}

TEST_F(WindowsProtocol, DestroyReleasesTheContextAndTheTimer)
{
    TestChild window;
    window.SETTIMER(10);
    // The window was never shown, so no paint ever happened; a second PAINTNEW and DESTROY after
    // the context is gone must do nothing.
    window.DESTROY();
    EXPECT_EQ(window.OGRAPHICS_, nullptr);
    EXPECT_EQ(window.timerInterval(), 0u);
    window.PAINTNEW(); // tolerated without a context
    window.DESTROY();
    EXPECT_EQ(window.paints, 0);
}

TEST_F(WindowsProtocol, ShellPaintsItsClientAroundItsChildWindows)
{
    TestShell shell;
    EXPECT_TRUE(shell.isShellOrScrollWindow());
    // The shell paints into the MDI area's viewport, which is why lastSize is compared with the
    // viewport's size and not the shell's.
    EXPECT_EQ(shell.canvasWidget(), shell.client()->viewport());
    auto* child = new TestChild;
    QMdiSubWindow* sub = shell.client()->addSubWindow(child);
    // The child covers x 150..269 and y 20..99, clear of both probes below.
    sub->setGeometry(150, 20, 120, 80);
    shell.resize(400, 300);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    settle();
    EXPECT_EQ(shell.paints, 1);
    EXPECT_EQ(shell.lastSize, shell.client()->viewport()->size());
    EXPECT_EQ(child->paints, 1);
    // The shell's canvas (blue, red square at its lower left) around the child.
    const QImage image =
        shell.client()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int h = image.height();
    // h - 1 - 15 turns logical row 15 into a widget row, inside the square whatever the viewport's
    // height.
    EXPECT_EQ(at(image, 15, h - 1 - 15), QColor(255, 0, 0));
    EXPECT_EQ(at(image, 50, 50), kBlue);
    // An internal refresh redraws from the refresh image; the paint count stays at one.
    shell.INTERNREFRESH();
    settle();
    EXPECT_EQ(shell.paints, 1);
}

// ---------------------------------------------------------------------------
// Form windows

TEST_F(WindowsProtocol, FormWindowsStartWithTheirBackgroundColours)
{
    GDATAWINDOW data;
    GDIALOGWINDOW dialog;
    GSHELLWINDOW shell;
    EXPECT_EQ(shell.OGRAPHICS_->state().NBACKGRCOLOR_, fw::RGB(192, 192, 192));
    EXPECT_EQ(data.OGRAPHICS_->state().NBACKGRCOLOR_, fw::RGB(192, 192, 192));
    EXPECT_EQ(dialog.OGRAPHICS_->state().NBACKGRCOLOR_, fw::RGB(255, 255, 255));
    dialog.resize(200, 100);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    settle();
    EXPECT_EQ(at(grabOf(dialog), 100, 50), QColor(255, 255, 255));
}

TEST_F(WindowsProtocol, TransparentTextsShowTheCanvasAlsoAfterChanges)
{
    RampForm form;
    form.resize(300, 200);
    auto* label = new QLabel(QStringLiteral("A long caption here"), &form);
    label->setGeometry(20, 40, 200, 20);
    auto* check = new QCheckBox(QStringLiteral("check"), &form);
    check->setGeometry(20, 100, 120, 20);
    form.POSTINIT();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    settle();

    // Off the glyphs, inside the controls: the canvas.
    const QPoint labelProbe(195, 45);
    const QPoint checkProbe(135, 110);
    QImage image = grabOf(form);
    EXPECT_EQ(at(image, labelProbe.x(), labelProbe.y()),
              form.canvasAt(labelProbe.x(), labelProbe.y()));
    EXPECT_EQ(at(image, checkProbe.x(), checkProbe.y()),
              form.canvasAt(checkProbe.x(), checkProbe.y()));
    // The ramp really differs from row to row.
    EXPECT_NE(form.canvasAt(195, 45), form.canvasAt(195, 150));

    // Shorter texts, a new check state, disabled: no rest, no grey box.
    for (const char* text : {"A shorter one", "Short", "S"}) {
        label->setText(QString::fromLatin1(text));
        settle();
    }
    check->setChecked(true);
    label->setEnabled(false);
    check->setEnabled(false);
    settle();
    image = grabOf(form);
    for (int x = 40; x < 220; x += 7)
        EXPECT_EQ(at(image, x, 50), form.canvasAt(x, 50)) << x;
    EXPECT_EQ(at(image, checkProbe.x(), checkProbe.y()),
              form.canvasAt(checkProbe.x(), checkProbe.y()));
    // None of these changes rebuilds the canvas.
    EXPECT_EQ(form.paints, 1);
}

TEST_F(WindowsProtocol, TransparencySwitchTable)
{
    struct Case {
        std::optional<bool> transparent, background;
        bool textShowsCanvas;
        QColor imageBackground; // a fixed image's surroundings
    };
    // Unset flags act as true, true; turning background off changes only the picture's
    // surroundings, while turning transparency off also puts the text on kSystem.
    const Case cases[] = {
        {std::nullopt, std::nullopt, true, QColor(192, 192, 192)},
        {true, true, true, QColor(192, 192, 192)},
        {true, false, true, kSystem},
        {false, true, false, kSystem},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.transparent.value_or(true) << c.background.value_or(true));
        RampForm form;
        form.resize(300, 200);
        auto* label = new QLabel(QStringLiteral("x"), &form);
        label->setGeometry(20, 40, 100, 20);
        auto* picture = new QLabel(&form);
        QPixmap pixmap(8, 8);
        pixmap.fill(Qt::black);
        picture->setPixmap(pixmap);
        picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        picture->setGeometry(150, 40, 40, 40);
        auto* edit = new QLineEdit(QStringLiteral("read only"), &form);
        edit->setReadOnly(true);
        edit->setGeometry(20, 120, 150, 24);
        form.SETTRANSPARENT(c.transparent, c.background);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        settle();
        const QImage image = grabOf(form);
        // Right of the single glyph "x" in a label spanning x 20..119.
        const QColor text = at(image, 110, 50);
        if (c.textShowsCanvas)
            EXPECT_EQ(text, form.canvasAt(110, 50));
        else
            EXPECT_EQ(text, kSystem);
        // Inside the picture label (150..189, 40..79) but beyond its 8 x 8 pixmap, which is
        // aligned to the top left.
        EXPECT_EQ(at(image, 180, 70), c.imageBackground);
        // The edit keeps its own base colour.
        EXPECT_EQ(at(image, 160, 132), edit->palette().color(QPalette::Base));
    }
}

TEST_F(WindowsProtocol, GroupBoxAndTextsOverTheSpotCanvas)
{
    SpotForm form;
    form.resize(400, 300);
    auto* box = new GTRANSGROUPBOX(&form, QRect(20, 20, 300, 200), QStringLiteral("Points"));
    auto* label = new QLabel(QStringLiteral("Inside"), &form);
    label->setGeometry(40, 60, 200, 20);
    form.SETTRANSPARENT(true, false);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    settle();
    const QImage image = grabOf(form);
    // Half the caption font's height: the expected frame line along the top runs that far below
    // the box's top edge.
    const int m = QFontMetrics(box->captionFont()).height() >> 1;
    // Frame and caption drawn, the spot canvas everywhere else in the box.
    EXPECT_EQ(at(image, 20 + 299, 120), QColor(128, 128, 128));
    EXPECT_EQ(at(image, 20 + 300, 120), QColor(255, 255, 255));
    EXPECT_EQ(at(image, 20 + 150, 20 + m), QColor(128, 128, 128));
    // Points inside the box away from its frame and caption, including one near its lower-left
    // corner.
    for (QPoint p : {QPoint(100, 150), QPoint(300, 200), QPoint(230, 70), QPoint(25, 210)})
        EXPECT_EQ(at(image, p.x(), p.y()), form.canvasAt(p.x(), p.y())) << p.x() << "," << p.y();
    // The canvas is a spot: its corners differ.
    EXPECT_NE(form.canvasAt(1, 1), form.canvasAt(398, 298));
}

TEST_F(WindowsProtocol, ActivationRepaintsWithoutRebuilding)
{
    RampForm form;
    form.resize(200, 100);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Activation sets the focus flag and redraws, but must not run PAINT a second time.
    form.activateWindow();
    settle();
    EXPECT_TRUE(form.LHASFOCUS_);
    EXPECT_EQ(form.paints, 1);
}
