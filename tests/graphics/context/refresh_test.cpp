// A window that owns a drawing context: it paints through its paint hook
// only when the canvas is new or resized and otherwise restores exposed
// areas from the refresh image.
#include "graphics/context/graphics.h"
#include "tests/graphics/probe.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

using fw::RGB;
constexpr fw::COLORREF kWhite = RGB(255, 255, 255);
constexpr fw::COLORREF kRed = RGB(255, 0, 0);
constexpr fw::COLORREF kBlue = RGB(0, 0, 255);

// A minimal graphic window: the paint protocol the window classes follow.
class CanvasWindow : public QWidget, public fw::Device {
public:
    explicit CanvasWindow(QSize size)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(size);
        context_ = std::make_unique<GRAPHICS>(this);
    }

    int deviceType() const override { return DEVICE_WINDOW; }
    QSize canvasSize() const override { return size(); }

    GRAPHICS& g() { return *context_; }
    int paints = 0;
    std::function<void(GRAPHICS&)> hook = [](GRAPHICS&) {};

protected:
    fw::DC* drawDC() override
    {
        if (paintDC_)
            return paintDC_;
        // Outside the paint event: report the area for a repaint.
        if (!windowDC_ || windowDC_->size() != size())
            windowDC_ = std::make_unique<fw::DC>([this](const QRect& r) { update(r); }, size());
        return windowDC_.get();
    }

    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        fw::DC dc(&painter, size());
        paintDC_ = &dc;
        GRAPHICS& g = *context_;
        if (built_ != size()) {
            built_ = size();
            g.INTERNSETDEVPAR();
            g.SETCLIPREGION();
            ++paints;
            hook(g);
        }
        for (const QRect& r : event->region()) {
            // Qt rows run down from the top; the canvas's rows run up.
            g.INTERNREFRESH({r.left(), height() - 1 - r.bottom(), r.width(), r.height()});
        }
        paintDC_ = nullptr;
    }

private:
    std::unique_ptr<GRAPHICS> context_;
    std::unique_ptr<fw::DC> windowDC_;
    fw::DC* paintDC_ = nullptr;
    QSize built_; // the canvas size the paint hook last painted
};

fw::COLORREF screenAt(const QImage& grabbed, int x, int y)
{
    return fw::fromQRgb(grabbed.pixel(x, grabbed.height() - 1 - y));
}

TEST(GraphicWindow, ExposureIsServedFromTheRefreshImage)
{
    SETCOLORARRAY();
    CanvasWindow w(QSize(200, 100));
    w.hook = [](GRAPHICS& g) {
        g.SETBACKGROUNDCOLOR(15).PAINTERASECANVAS();
        g.SETLINECOLOR(12).SETFILLCOLOR(12).PAINTRECTANGLE(10, 10, 19, 9, 1);
    };
    w.show();
    QApplication::processEvents();
    w.repaint();
    EXPECT_EQ(w.paints, 1);

    QImage shown = w.grab().toImage();
    EXPECT_EQ(shown.size(), QSize(200, 100));
    EXPECT_EQ(screenAt(shown, 15, 15), kRed);
    EXPECT_EQ(screenAt(shown, 50, 50), kWhite);
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), *w.g().refreshImage());

    // Drawing outside the paint event reaches the screen through the
    // refresh image, without the paint hook.
    w.g().SETFILLCOLOR(9).SETLINECOLOR(9).PAINTRECTANGLE(100, 50, 9, 9, 1);
    QApplication::processEvents();
    w.repaint(QRect(0, 0, 200, 100));
    shown = w.grab().toImage();
    EXPECT_EQ(screenAt(shown, 105, 55), kBlue);
    EXPECT_EQ(screenAt(shown, 15, 15), kRed);
    EXPECT_EQ(w.paints, 1);

    // A partial exposure copies only its own area.
    w.repaint(QRect(100, 40, 20, 20));
    EXPECT_EQ(w.paints, 1);

    // A new size rebuilds through the paint hook once.
    w.resize(220, 120);
    QApplication::processEvents();
    w.repaint();
    EXPECT_EQ(w.paints, 2);
    shown = w.grab().toImage();
    EXPECT_EQ(screenAt(shown, 15, 15), kRed);
    EXPECT_EQ(screenAt(shown, 105, 55), kWhite); // drawn outside the hook: gone
}

TEST(GraphicWindow, ClipAndPixelsMatchTheFakeWindow)
{
    SETCOLORARRAY();
    CanvasWindow w(QSize(400, 300));
    w.hook = [](GRAPHICS& g) {
        g.SETCLIPREGION(10, 20, 100, 50).SETBACKGROUNDCOLOR(12).PAINTERASECANVAS();
    };
    w.show();
    QApplication::processEvents();
    const QImage shown = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(probe::count(shown, kRed), 101 * 51);
    EXPECT_EQ(probe::changedBox(shown, kWhite), QRect(10, 20, 101, 51));
}

TEST(GraphicWindow, HaloAroundAChildControl)
{
    SETCOLORARRAY();
    CanvasWindow w(QSize(300, 200));
    QWidget control(&w);
    // 40 x 20 at Qt (100, 130): bottom-left corner (100, 50) on the y-up canvas.
    control.setGeometry(100, 130, 40, 20);
    w.g().SETFILLCOLOR(12).PAINTCONTROL(control, 3, 1);
    const QImage& img = *w.g().refreshImage();
    EXPECT_EQ(probe::at(img, 120, 60), kRed);   // the centre
    EXPECT_NE(probe::at(img, 120, 92), kWhite); // below the top vertex (120, 94.64)
    EXPECT_EQ(probe::at(img, 120, 97), kWhite);
}

} // namespace
