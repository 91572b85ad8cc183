// Scroll, colour, tab and split windows, offscreen.
#include "graphics/devices/gmemory.h"
#include "graphics/colours.h"
#include "graphics/windows/gcolorwindow.h"
#include "graphics/windows/gdatawindow.h"
#include "graphics/windows/gscrollwindow.h"
#include "graphics/windows/gsplitwindow.h"
#include "graphics/windows/gtabwindow.h"
#include "graphics/windows/gtopappwindow.h"
#include "graphics/windows/gtranspushbutton.h"

#include <QApplication>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void settleEvents()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

QImage grabOf(QWidget& w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// LSX_DEVICES_OUT=folder keeps window pictures for a look.
void keep(const QImage& img, const char* name)
{
    if (const QString out = qEnvironmentVariable("LSX_DEVICES_OUT"); !out.isEmpty())
        img.save(out + QLatin1Char('/') + QLatin1String(name));
}

class Windows : public ::testing::Test {
protected:
    void SetUp() override { GraphicWindow::setResizeSettleMs(0); }
};

// ---- Scroll window -----------------------------------------------------------

// A 1000 x 800 canvas: white, red square at the lower left, blue square at
// the upper right, green square in the middle. Records the viewport's
// paint regions.
class TestScroll : public GSCROLLWINDOW {
public:
    TestScroll() : GSCROLLWINDOW(nullptr, 1000, 800) {}
    void PAINT() override
    {
        ++paints;
        GRAPHICS& g = *OGRAPHICS_;
        g.SETLINECOLOR(QColor(255, 255, 255)).SETFILLCOLOR(QColor(255, 255, 255));
        g.PAINTRECTANGLE(0, 0, canvasWidth(), canvasHeight(), 1);
        g.SETLINECOLOR(QColor(255, 0, 0)).SETFILLCOLOR(QColor(255, 0, 0));
        g.PAINTRECTANGLE(0, 0, 100, 100, 1);
        g.SETLINECOLOR(QColor(0, 0, 255)).SETFILLCOLOR(QColor(0, 0, 255));
        g.PAINTRECTANGLE(canvasWidth() - 100, canvasHeight() - 100, 100, 100, 1);
        g.SETLINECOLOR(QColor(0, 160, 0)).SETFILLCOLOR(QColor(0, 160, 0));
        g.PAINTRECTANGLE(450, 350, 100, 100, 1);
    }
    int offX() const { return OGRAPHICS_->state().NSCROLLOFFSX_; }
    int offY() const { return OGRAPHICS_->state().NSCROLLOFFSY_; }
    // The shown pixel at visible point (x, y), y up.
    QColor shown(int x, int y)
    {
        const QImage img = grabOf(*viewport());
        return QColor(img.pixel(x, img.height() - 1 - y));
    }
    // Sizes the window so that the visible area is w x h with both bars.
    void setVisible(int w, int h)
    {
        resize(w + verticalScrollBar()->sizeHint().width(),
               h + horizontalScrollBar()->sizeHint().height());
        settleEvents();
    }
    int paints = 0;
    QRegion painted;

protected:
    bool viewportEvent(QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(e)->region();
        return GSCROLLWINDOW::viewportEvent(e);
    }
};

TEST_F(Windows, ScrollRangesPositionsAndExposedStrips)
{
    TestScroll w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.setVisible(400, 300);
    ASSERT_EQ(w.visibleSize(), QSize(400, 300));
    ASSERT_NE(w.OHSCROLLBAR_, nullptr);
    ASSERT_NE(w.OVSCROLLBAR_, nullptr);
    EXPECT_EQ(w.OHSCROLLBAR_->value(), 0);
    EXPECT_EQ(w.OVSCROLLBAR_->value(), 100);
    EXPECT_EQ(w.paints, 1);
    EXPECT_EQ(w.shown(10, 10), QColor(255, 0, 0)); // the canvas's lower left part

    w.painted = QRegion();
    w.OHSCROLLBAR_->setValue(50);
    settleEvents();
    EXPECT_EQ(w.offX(), 300);
    // Only the uncovered strip on the right was copied anew.
    EXPECT_EQ(w.painted.boundingRect(), QRect(100, 0, 300, 300));
    w.OVSCROLLBAR_->setValue(0);
    settleEvents();
    EXPECT_EQ(w.offY(), 500);
    w.OHSCROLLBAR_->setValue(100);
    settleEvents();
    EXPECT_EQ(w.offX(), 600);
    EXPECT_EQ(w.paints, 1); // scrolling never asks PAINT
    // The upper right part: blue at canvas (950, 750).
    EXPECT_EQ(w.shown(950 - 600, 750 - 500), QColor(0, 0, 255));
    keep(grabOf(w), "scroll-window.png");
    EXPECT_EQ(w.shown(10, 10), QColor(255, 255, 255));

    // The same position again changes nothing.
    w.painted = QRegion();
    w.HORIZONTALSCROLL(100);
    settleEvents();
    EXPECT_TRUE(w.painted.isEmpty());

    // Widened so that only 500 pixels remain scrollable: the next exposure
    // pulls the offset back and the thumb stays at the end.
    w.setVisible(500, 300);
    EXPECT_EQ(w.offX(), 500);
    EXPECT_EQ(w.OHSCROLLBAR_->value(), 100);
    // A later drag to the left still moves the view.
    w.OHSCROLLBAR_->setValue(0);
    settleEvents();
    EXPECT_EQ(w.offX(), 0);

    // A thumb moved by an exposure counts as the last position: going back
    // to the position the bar had before still moves the view.
    w.OHSCROLLBAR_->setValue(50);
    settleEvents();
    ASSERT_EQ(w.offX(), 250);
    w.setVisible(700, 300); // 300 scrollable: the exposure puts the thumb at 83
    ASSERT_EQ(w.OHSCROLLBAR_->value(), 83);
    w.OHSCROLLBAR_->setValue(50);
    settleEvents();
    EXPECT_EQ(w.offX(), 150);

    // Wider than the canvas: no horizontal bar, offset 0, the rest erased.
    w.resize(1100, w.height());
    settleEvents();
    EXPECT_EQ(w.OHSCROLLBAR_, nullptr);
    EXPECT_EQ(w.offX(), 0);
    EXPECT_EQ(w.shown(1050, 10), QColor(255, 255, 255));
    EXPECT_EQ(w.paints, 1);
}

TEST_F(Windows, ScrollPaintNewWithANewSizeResetsTheView)
{
    TestScroll w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.setVisible(400, 300);
    w.OHSCROLLBAR_->setValue(40);
    w.OVSCROLLBAR_->setValue(20);
    settleEvents();
    ASSERT_GT(w.offX(), 0);
    ASSERT_GT(w.offY(), 0);
    w.PAINTNEW(1500, 0);
    settleEvents();
    EXPECT_EQ(w.canvasWidth(), 1500);
    EXPECT_EQ(w.canvasHeight(), 800);
    EXPECT_EQ(w.OHSCROLLBAR_->value(), 0);
    EXPECT_EQ(w.OVSCROLLBAR_->value(), 100);
    EXPECT_EQ(w.offX(), 0);
    EXPECT_EQ(w.offY(), 0);
    EXPECT_EQ(w.OGRAPHICS_->refreshImage()->size(), QSize(1500, 800));
    EXPECT_EQ(w.paints, 2);
    EXPECT_EQ(w.shown(10, 10), QColor(255, 0, 0));
    // Sizes that are not above 0 change nothing but repaint.
    w.PAINTNEW(-3, 0);
    EXPECT_EQ(w.canvasWidth(), 1500);
}

// ---- Colour window ---------------------------------------------------------------

class TestColour : public GCOLORWINDOW {
public:
    void PAINT() override
    {
        ++paints;
        GCOLORWINDOW::PAINT();
    }
    int COLORCHANGED(int n) override
    {
        changes.push_back(n);
        return n;
    }
    int paints = 0;
    std::vector<int> changes;
};

TEST_F(Windows, ColourCellsFollowTheGrid)
{
    gnColorWindowNumber = 16;
    GCOLORWINDOW w;
    EXPECT_EQ(w.size(), QSize(512, 383));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Color Window - Current color number is 16"));
    EXPECT_TRUE(w.cells().empty());
    EXPECT_EQ(w.hit(5, 5), 0);

    // Drawn into another context of 400 x 300.
    GMEMORY canvas(2, 400, 300, false);
    w.PAINT(*canvas.graphics());
    ASSERT_EQ(w.cells().size(), COLORARRAY().size());
    EXPECT_EQ(w.cells()[0], (GCOLORWINDOW::Cell{0, 299, 21, 16}));
    EXPECT_EQ(w.cells()[19].width, 20);      // last column
    EXPECT_EQ(w.cells()[4 * 20].height, 16); // row 5: 15 high
    EXPECT_EQ(w.cells()[5 * 20].height, 15); // row 6: 14 high
    EXPECT_EQ(w.cells()[400].y, 14);         // cell 401 opens the last row
    EXPECT_EQ(w.field(), (GCOLORWINDOW::Cell{220, 14, 179, 14}));
    EXPECT_EQ(w.hit(20, 295), 1); // the shared outline: the lower number
    EXPECT_EQ(w.hit(21, 295), 2);
    EXPECT_EQ(w.hit(300, 5), 0); // the field
    // Cell 1 filled with colour 1, outlined in black.
    const QImage& img = *canvas.GETMEMORYDC()->image();
    EXPECT_EQ(fw::fromQRgb(img.pixel(3, 299 - 292)), CHANGENUM2RGB(1));
    EXPECT_EQ(fw::fromQRgb(img.pixel(0, 5)), CHANGENUM2RGB(16));
}

TEST_F(Windows, ColourChoiceRepaintsOnlyTheField)
{
    gnColorWindowNumber = 16;
    TestColour w;
    w.resize(400, 300);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    settleEvents();
    ASSERT_EQ(w.paints, 1);
    ASSERT_EQ(w.field(), (GCOLORWINDOW::Cell{220, 14, 179, 14}));
    // Canvas (x, y) with y up is widget (x, 299 - y).
    const auto click = [&](int x, int y, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mouseClick(&w, b, {}, QPoint(x, 299 - y));
        settleEvents();
    };
    click(21, 295, Qt::RightButton);
    click(300, 5); // the field
    EXPECT_EQ(w.paints, 1);
    EXPECT_TRUE(w.changes.empty());

    click(21, 295);
    EXPECT_EQ(gnColorWindowNumber, 2);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Color Window - Current color number is 2"));
    EXPECT_EQ(w.changes, std::vector<int>{2});
    EXPECT_EQ(w.paints, 2);
    const QImage img = grabOf(w);
    keep(img, "colour-window.png");
    EXPECT_EQ(fw::fromQRgb(img.pixel(225, 299 - 3)), CHANGENUM2RGB(2)); // the field
    EXPECT_EQ(fw::fromQRgb(img.pixel(3, 299 - 292)), CHANGENUM2RGB(1)); // the grid stays

    click(22, 290); // the current number again
    EXPECT_EQ(w.paints, 2);
    EXPECT_EQ(w.changes.size(), 1u);

    GCOLORWINDOW second;
    EXPECT_EQ(second.windowTitle(), QStringLiteral("Color Window - Current color number is 2"));
    gnColorWindowNumber = 16;
}

// ---- Tab window ----------------------------------------------------------------

template <class Base>
class Counting : public Base {
public:
    using Base::Base;
    void PAINT() override
    {
        ++paints;
        this->OGRAPHICS_->SETBACKGROUNDCOLOR(QColor(0, 0, 200)).PAINTERASECANVAS();
    }
    int paints = 0;
};

QRect displayArea(GTABWINDOW& w)
{
    auto* stack = w.OTABCONTROL_->findChild<QStackedWidget*>();
    return stack ? stack->contentsRect() : QRect();
}

TEST_F(Windows, TabPagesFillTheDisplayAreaAndFollowASettledResize)
{
    GTABWINDOW w;
    auto* graphic = new Counting<GCHILDAPPWINDOW>();
    auto* data = new Counting<GDATAWINDOW>();
    w.OTABCONTROL_->addTab(graphic, QStringLiteral("Graphic"));
    w.OTABCONTROL_->addTab(data, QStringLiteral("Data"));
    w.resize(400, 300);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    settleEvents();
    EXPECT_EQ(w.OTABCONTROL_->geometry(), w.rect());
    EXPECT_EQ(graphic->size(), displayArea(w).size());
    EXPECT_EQ(graphic->paints, 1);
    EXPECT_EQ(data->paints, 0); // not shown yet

    w.OTABCONTROL_->setCurrentIndex(1);
    settleEvents();
    EXPECT_EQ(data->size(), displayArea(w).size());
    EXPECT_EQ(data->paints, 1);

    // A resize: nothing follows until it settles, then one layout and one
    // rebuild of the page.
    GraphicWindow::setResizeSettleMs(60 * 60 * 1000);
    w.resize(500, 350);
    QApplication::processEvents();
    EXPECT_TRUE(w.isSizing());
    EXPECT_EQ(w.OTABCONTROL_->size(), QSize(400, 300));
    GraphicWindow::setResizeSettleMs(0);
    w.resize(520, 360);
    settleEvents();
    EXPECT_FALSE(w.isSizing());
    EXPECT_EQ(w.OTABCONTROL_->geometry(), w.rect());
    EXPECT_EQ(data->size(), displayArea(w).size());
    EXPECT_EQ(data->paints, 2);
    EXPECT_EQ(graphic->paints, 1); // a hidden page is not painted

    // Selecting the graphic page again: it takes the display area and
    // rebuilds once for its new size.
    w.OTABCONTROL_->setCurrentIndex(0);
    settleEvents();
    EXPECT_EQ(graphic->size(), displayArea(w).size());
    EXPECT_EQ(graphic->paints, 2);
}

TEST_F(Windows, TabWindowMaximisedFitsItsDataPageOnce)
{
    GTABWINDOW w;
    auto* data = new Counting<GDATAWINDOW>();
    w.OTABCONTROL_->addTab(data, QStringLiteral("Data"));
    w.resize(400, 300);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    settleEvents();
    ASSERT_EQ(data->paints, 1);
    w.showMaximized();
    settleEvents();
    if (!w.isMaximized())
        GTEST_SKIP() << "the platform does not maximise";
    EXPECT_EQ(w.OTABCONTROL_->geometry(), w.rect());
    EXPECT_EQ(data->size(), displayArea(w).size());
    EXPECT_EQ(data->paints, 2);
    w.showNormal();
    settleEvents();
    EXPECT_EQ(data->size(), displayArea(w).size());
    EXPECT_EQ(data->paints, 3);
}

// ---- Split window ----------------------------------------------------------------

TEST_F(Windows, SplitBarDragAndBorderResizeRepaintEachClientOnce)
{
    GSPLITWINDOW w;
    w.setPaneLayout(QSize(2, 1));
    auto* left = new Counting<GCHILDAPPWINDOW>();
    auto* right = new Counting<GCHILDAPPWINDOW>();
    w.SetPaneClient(left, 1);
    w.SetPaneClient(right, 2);
    EXPECT_EQ(w.GetPaneClient(2), right);
    EXPECT_EQ(w.panes(), 0);
    w.resize(400, 200);
    w.SHOW();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    settleEvents();
    EXPECT_EQ(w.panes(), 2);
    ASSERT_EQ(left->paints, 1);
    ASSERT_EQ(right->paints, 1);
    const int leftWidth = left->width();

    // Drag the bar 50 pixels to the right: the panes move on release.
    QSplitter* columns = w.columnSplitter(0);
    ASSERT_NE(columns, nullptr);
    QSplitterHandle* handle = columns->handle(1);
    const QPoint centre = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, centre);
    QMouseEvent move(QEvent::MouseMove, QPointF(centre + QPoint(50, 0)),
                     QPointF(handle->mapToGlobal(centre + QPoint(50, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    settleEvents();
    EXPECT_EQ(left->width(), leftWidth); // not while dragging
    QTest::mouseRelease(handle, Qt::LeftButton, {}, centre + QPoint(50, 0));
    settleEvents();
    EXPECT_EQ(left->width(), leftWidth + 50);
    EXPECT_EQ(left->paints, 2);
    EXPECT_EQ(right->paints, 2);

    // A border resize: no layout until it settles, then one.
    GraphicWindow::setResizeSettleMs(60 * 60 * 1000);
    w.resize(500, 260);
    QApplication::processEvents();
    EXPECT_TRUE(w.isSizing());
    EXPECT_EQ(w.rowSplitter()->size(), QSize(400, 200));
    GraphicWindow::setResizeSettleMs(0);
    w.resize(520, 260);
    settleEvents();
    EXPECT_EQ(w.rowSplitter()->size(), QSize(520, 260));
    EXPECT_EQ(left->paints, 3);
    EXPECT_EQ(right->paints, 3);
}

// ---- Transparent push button -------------------------------------------------------

// A graphic window with a vertical gradient and a command for the button.
class GradientOwner : public GCHILDAPPWINDOW {
public:
    GradientOwner()
    {
        resize(300, 200);
        registerCommand("goButton", [this] { ++calls; });
    }
    void PAINT() override { OGRAPHICS_->PAINTGRADIENTCANVAS(8.0, 0); }
    QColor canvasAt(int x, int y) const { return QColor(OGRAPHICS_->refreshImage()->pixel(x, y)); }
    int calls = 0;
};

// Pixels of a colour inside a rectangle.
int countOf(const QImage& img, const QColor& c, const QRect& r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += QColor(img.pixel(x, y)) == c;
    return n;
}

TEST_F(Windows, TransparentButtonShowsTheCanvasAndClicksOnce)
{
    GradientOwner owner;
    auto* button =
        new GTRANSPUSHBUTTON(&owner, QRect(40, 50, 120, 40), QStringLiteral("Go"), "goButton", 5);
    EXPECT_TRUE(button->ownerGraphic());
    EXPECT_EQ(button->BACKGROUND().style(), Qt::NoBrush);
    button->BACKGROUND(QBrush(Qt::red));
    EXPECT_EQ(button->BACKGROUND().style(), Qt::NoBrush);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    owner.activateWindow();
    button->setFocus();
    settleEvents();
    // Focused (the only control of the window): a dark outer and a light
    // inner line.
    ASSERT_TRUE(button->focusedLook());
    QImage img = grabOf(owner);
    EXPECT_EQ(QColor(img.pixel(40, 70)), fw::sysColor(fw::COLOR_3DDKSHADOW));
    EXPECT_EQ(QColor(img.pixel(41, 70)), fw::sysColor(fw::COLOR_BTNHIGHLIGHT));
    button->clearFocus();
    settleEvents();
    ASSERT_FALSE(button->focusedLook());
    img = grabOf(owner);
    // Inside the outline, away from frame and caption: the gradient.
    for (const QPoint p : {QPoint(45, 55), QPoint(150, 84), QPoint(100, 56)})
        EXPECT_EQ(QColor(img.pixel(p)), owner.canvasAt(p.x(), p.y())) << p.x() << "," << p.y();
    // At rest: a light outer and a dark inner line.
    EXPECT_EQ(QColor(img.pixel(40, 70)), fw::sysColor(fw::COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(QColor(img.pixel(41, 70)), fw::sysColor(fw::COLOR_3DDKSHADOW));
    // Around the button the owner's canvas.
    EXPECT_EQ(QColor(img.pixel(38, 70)), owner.canvasAt(38, 70));

    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(60, 20));
    settleEvents();
    EXPECT_EQ(owner.calls, 1);

    // On a plain window the button is no graphic window's: it clears through
    // its owner, which repaints the area under it.
    fw::DataWindow plain;
    GTRANSPUSHBUTTON other(&plain, QRect(10, 10, 80, 30), QStringLiteral("Plain"));
    EXPECT_FALSE(other.ownerGraphic());
    plain.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    settleEvents();
    struct PaintWatch : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } watch;
    plain.installEventFilter(&watch);
    EXPECT_EQ(&other.PAINTCLEAR(), &other);
    settleEvents();
    plain.removeEventFilter(&watch);
    EXPECT_TRUE(watch.painted.contains(other.geometry())) << watch.painted.boundingRect().x();
}

TEST_F(Windows, TransparentButtonShadowAndFont)
{
    GradientOwner owner;
    auto* button = new GTRANSPUSHBUTTON(&owner, QRect(40, 50, 160, 60), QStringLiteral("Shadow"),
                                        "goButton", 5);
    QFont big(QStringLiteral("DejaVu Sans"));
    big.setPixelSize(24);
    button->setFont(big);
    EXPECT_EQ(button->captionFont().styleStrategy() & QFont::NoAntialias, QFont::NoAntialias);
    EXPECT_EQ(button->SETSHADOW(1 > 0).shadow(), true);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    settleEvents();
    const QColor text = button->textColor();
    const QColor complement(255 - text.red(), 255 - text.green(), 255 - text.blue());
    const QRect inner(44, 54, 152, 52);
    QImage img = grabOf(owner);
    keep(img, "transparent-button.png");
    EXPECT_GT(countOf(img, complement, inner), 20);
    EXPECT_GT(countOf(img, text, inner), 20);

    button->SETSHADOW(std::nullopt);
    EXPECT_FALSE(button->shadow());
    button->SETSHADOW(true);
    button->setEnabled(false);
    settleEvents();
    img = grabOf(owner);
    EXPECT_EQ(countOf(img, complement, inner), 0);
    EXPECT_GT(countOf(img, fw::sysColor(fw::COLOR_GRAYTEXT), inner), 20);
}

} // namespace
