// Shape files painted through a drawing context onto a memory bitmap:
// pixel probes for points, lines, polygons with holes, the select box and
// draw area, colour modes; the context's settings after a paint; the
// context's shape-file methods and its registry.
#include "graphics/context/graphics.h"
#include "graphics/windows/gtopappwindow.h"
#include "graphics/shapefile/shapehandle.h"
#include "testing/fake_device.h"
#include "tests/graphics/memory.h"
#include "tests/graphics/probe.h"
#include "tests/graphics/shapefile/shapefixtures.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>

using namespace shapetest;
using fw::RGB;

namespace {

constexpr fw::COLORREF kWhite = RGB(255, 255, 255);
constexpr fw::COLORREF kBlack = RGB(0, 0, 0);
constexpr fw::COLORREF kRed = RGB(255, 0, 0);
constexpr fw::COLORREF kGreen = RGB(0, 255, 0);
constexpr fw::COLORREF kBlue = RGB(0, 0, 255);

class ShapeDraw : public ::testing::Test {
protected:
    void SetUp() override { SETCOLORARRAY(); }
    TempFolder folder;
};

// Five 5 x 5 squares at x = 10 i (i = 0 .. 4), record numbers 1 .. 5; the
// file box is 0 .. 45 x 0 .. 5.
std::string fiveSquares()
{
    std::vector<HandRecord> records;
    for (int i = 0; i < 5; ++i) {
        const double x = 10.0 * i;
        records.push_back(
            {i + 1, partsContent(5, {0}, {{x, 0}, {x, 5}, {x + 5, 5}, {x + 5, 0}, {x, 0}})});
    }
    return mainFile(records, 0, 0, 45, 5, 5);
}

// The device pixel of a world value under the full-device mapping of a box.
int pixel(double v, double min, double max, int size)
{
    return static_cast<int>(std::lround((v - min) * (size - 1) / (max - min)));
}

} // namespace

TEST_F(ShapeDraw, PointsLandOnTheCornersOfTheDevice)
{
    folder.write(
        "p.shp",
        mainFile({{1, pointContent(0, 0)}, {2, pointContent(10, 10)}, {3, pointContent(5, 2)}}, 0,
                 0, 10, 10));
    Memory m(QSize(200, 100));
    m.g.SETLINECOLOR(QColor(255, 0, 0));
    m.g.PAINTSHAPECANVAS(folder / "p.shp", false, 1);
    EXPECT_EQ(probe::count(m.img(), kRed), 3);
    EXPECT_EQ(probe::at(m.img(), 0, 0), kRed);
    EXPECT_EQ(probe::at(m.img(), 199, 99), kRed);
    EXPECT_EQ(probe::at(m.img(), pixel(5, 0, 10, 200), pixel(2, 0, 10, 100)), kRed);

    // Any other marker paints crosses; the context's marker is put back.
    Memory c(QSize(200, 100));
    c.g.SETLINECOLOR(QColor(255, 0, 0));
    c.g.PAINTSHAPECANVAS(folder / "p.shp", false, 2);
    EXPECT_EQ(c.g.state().NMARKERSURF_, 5);
    const int x = pixel(5, 0, 10, 200), y = pixel(2, 0, 10, 100);
    for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        EXPECT_EQ(probe::at(c.img(), x + dx, y + dy), kRed);
    EXPECT_EQ(probe::at(c.img(), x + 1, y + 1), kWhite);
}

TEST_F(ShapeDraw, PolylinePartsFromOgr)
{
    folder.write(
        "l.geojson",
        R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},)"
        R"("geometry":{"type":"MultiLineString","coordinates":[[[0,2],[10,2]],[[0,8],[10,8]]]}}]})");
    ASSERT_TRUE(ogr2ogr(folder, "l", "l.geojson"));
    Memory m(QSize(101, 61)); // 10 pixels per unit both ways
    m.g.PAINTSHAPECANVAS(folder / "l.shp");
    for (int x : {0, 50, 99}) {
        EXPECT_EQ(probe::at(m.img(), x, 0), kBlack);
        EXPECT_EQ(probe::at(m.img(), x, 60), kBlack);
    }
    EXPECT_EQ(probe::at(m.img(), 100, 0), kWhite); // the end pixel is left out
    EXPECT_EQ(probe::count(m.img(), kBlack), 200);
}

TEST_F(ShapeDraw, PolygonHolesStayUnfilled)
{
    folder.write(
        "h.geojson",
        R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},"geometry":)"
        R"({"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,10],[0,0]],)"
        R"([[3,3],[3,7],[7,7],[7,3],[3,3]]]}}]})");
    ASSERT_TRUE(ogr2ogr(folder, "h", "h.geojson"));
    Memory m(QSize(101, 101));
    m.g.SETFILLCOLOR(QColor(255, 0, 0));
    m.g.SETSHAPECOLORNORMAL("h").SETSHAPEFILEOBJECT("h", folder / "h.shp");
    m.g.SETSHAPECOLORNORMAL("h").PAINTSHAPEFIGURES("h");
    EXPECT_EQ(probe::at(m.img(), 15, 15), kRed); // between the rings
    EXPECT_EQ(probe::at(m.img(), 85, 50), kRed);
    EXPECT_EQ(probe::at(m.img(), 50, 50), kWhite); // the hole
    EXPECT_EQ(probe::at(m.img(), 40, 60), kWhite);
    EXPECT_EQ(probe::at(m.img(), 0, 50), kBlack); // outlines in the line colour
    EXPECT_EQ(probe::at(m.img(), 30, 50), kBlack);

    // Transparent mode: outlines only.
    Memory t(QSize(101, 101));
    t.g.SETFILLCOLOR(QColor(255, 0, 0));
    t.g.PAINTSHAPECANVAS(folder / "h.shp");
    EXPECT_EQ(probe::count(t.img(), kRed), 0);
    EXPECT_EQ(probe::at(t.img(), 30, 50), kBlack);
}

TEST_F(ShapeDraw, SelectBoxZoomsAndDrawAreaClips)
{
    folder.write("s.shp", fiveSquares());
    const std::string f = folder / "s.shp";
    Memory m(QSize(200, 100));
    m.g.SETFILLCOLOR(QColor(255, 0, 0));
    m.g.SETSHAPEFILEOBJECT("S", f).SETSHAPECOLORNORMAL("S");

    // Off: the whole file box on the device, five squares.
    m.g.PAINTSHAPEFIGURES("S");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(probe::at(m.img(), pixel(10 * i + 2.5, 0, 45, 200), 50), kRed) << i;

    // On: the box 0 .. 15 x 0 .. 5 fills the device; the square at 10 is
    // drawn whole although it crosses the box; the others are left out.
    Memory z(QSize(200, 100));
    z.g.SETFILLCOLOR(QColor(0, 255, 0));
    z.g.SETSHAPEFILEOBJECT("S", f).SETSHAPECOLORNORMAL("S").SETSHAPESELECTBOX("S", 0, 0, 12, 5);
    z.g.PAINTSHAPEFIGURES("S");
    EXPECT_EQ(probe::at(z.img(), pixel(2.5, 0, 12, 200), 50), kGreen);
    EXPECT_EQ(probe::at(z.img(), pixel(11.5, 0, 12, 200), 50), kGreen);
    EXPECT_EQ(probe::at(z.img(), pixel(7.5, 0, 12, 200), 50), kWhite);

    // A draw area with the box: drawing stays inside the area.
    Memory a(QSize(200, 100));
    a.g.SETFILLCOLOR(QColor(0, 0, 255));
    a.g.SETSHAPEFILEOBJECT("S", f).SETSHAPECOLORNORMAL("S").SETSHAPESELECTBOX("S", 0, 0, 12, 5);
    a.g.SETSHAPESELECTAREA("S", 100, 0, 61, 51); // 5 pixels per unit across, 10 up
    a.g.PAINTSHAPEFIGURES("S");
    EXPECT_EQ(probe::at(a.img(), 100 + 12, 25), kBlue);
    EXPECT_EQ(probe::at(a.img(), 100 + 57, 25), kBlue); // square 10 .. 15 cut at x 12
    // The context's clip rule: one column beyond the area's right edge.
    EXPECT_EQ(probe::changedBox(a.img(), kWhite), QRect(100, 0, 62, 51));
    // The clip is gone afterwards: the context draws anywhere again.
    a.g.SETLINECOLOR(QColor(255, 0, 0)).PAINTPOINT(5, 90);
    EXPECT_EQ(probe::at(a.img(), 5, 90), kRed);

    // Off again: the unselected box shows all five squares.
    a.g.SETSHAPEUNSELECTBOX("S").SETSHAPEUNSELECTAREA("S");
    Memory b(QSize(200, 100));
    b.g.SETSHAPEFILEOBJECT("S", f).SETSHAPECOLORNORMAL("S").SETSHAPESELECTBOX("S", 0, 0, 12, 5);
    b.g.SETSHAPEUNSELECTBOX("S").PAINTSHAPEFIGURES("S");
    EXPECT_EQ(probe::at(b.img(), pixel(42.5, 0, 45, 200), 50), CHANGENUM2RGB(15));
}

TEST_F(ShapeDraw, ColourArrayAndRandomColoursPerRecord)
{
    folder.write("s.shp", fiveSquares());
    Memory m(QSize(200, 100));
    m.g.SETFILLCOLOR(QColor(255, 255, 0));
    m.g.SETSHAPEFILEOBJECT("S", folder / "s.shp");
    m.g.SETSHAPECOLORARRAY("S", std::vector<COLORREF>{kRed, kGreen, kBlue});
    m.g.PAINTSHAPEFIGURES("S");
    const fw::COLORREF expected[] = {kRed, kGreen, kBlue, kBlack, kBlack};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(probe::at(m.img(), pixel(10 * i + 2.5, 0, 45, 200), 50), expected[i]) << i;
    EXPECT_EQ(m.g.state().NFILLCOLOR_, RGB(255, 255, 0)); // put back

    // Random colours: the same colours on the next paint.
    Memory r(QSize(200, 100));
    r.g.SETSHAPEFILEOBJECT("S", folder / "s.shp").SETSHAPECOLORRANDOM("S");
    r.g.PAINTSHAPEFIGURES("S");
    std::vector<fw::COLORREF> first;
    for (int i = 0; i < 5; ++i)
        first.push_back(probe::at(r.img(), pixel(10 * i + 2.5, 0, 45, 200), 50));
    r.g.PAINTERASECANVAS().PAINTSHAPEFIGURES("S");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(probe::at(r.img(), pixel(10 * i + 2.5, 0, 45, 200), 50), first[i]);
}

TEST_F(ShapeDraw, PaintLeavesTheContextAsItFoundIt)
{
    folder.write("s.shp", fiveSquares());
    folder.write("gone.shp", fiveSquares());
    Memory m(QSize(200, 100));
    m.g.SETWORLDSYSTEM(2.0, 3.0).SETWORLDORIGIN(7, 9);
    m.g.SETLINECOLOR(QColor(1, 2, 3)).SETFILLCOLOR(QColor(4, 5, 6));
    m.g.SETCLIPREGION(1, 2, 150, 80, 0);
    m.g.SETSHAPEFILEOBJECT("S", folder / "s.shp").SETSHAPECOLORRANDOM("S");
    m.g.SETSHAPESELECTBOX("S", 0, 0, 20, 5).SETSHAPESELECTAREA("S", 10, 10, 100, 50);
    m.g.SETSHAPEFILEOBJECT("G", folder / "gone.shp");
    std::filesystem::resize_file(folder / "gone.shp", 200); // the walk fails
    const GraphicsState& s = m.g.state();
    for (const char* name : {"S", "S", "G"}) {
        SCOPED_TRACE(name);
        m.g.PAINTSHAPEFIGURES(name);
        EXPECT_EQ(s.FFACTORX_, 2.0);
        EXPECT_EQ(s.FFACTORY_, 3.0);
        EXPECT_EQ(s.NORIGINX_, 7);
        EXPECT_EQ(s.NORIGINY_, 9);
        EXPECT_EQ(s.NOFFSETX_, 7);
        EXPECT_EQ(s.NOFFSETY_, 9);
        EXPECT_EQ(s.NLINECOLOR_, RGB(1, 2, 3));
        EXPECT_EQ(s.NFILLCOLOR_, RGB(4, 5, 6));
        EXPECT_EQ(QRect(s.NCLIPX_, s.NCLIPY_, s.NCLIPWIDTH_, s.NCLIPHEIGHT_), QRect(1, 2, 150, 80));
    }
    EXPECT_NE(m.g.shapeFileError("G").find("not indexed"), std::string::npos);
}

TEST_F(ShapeDraw, HugeCoordinatesAndAFlatSelectBoxSaturate)
{
    folder.write("x.shp",
                 mainFile({{1, pointContent(1e300, -1e300)},
                           {2, partsContent(5, {0}, {{-1e308, 0}, {1e308, 1}, {0, 1e308}})},
                           {3, partsContent(3, {0}, {{NAN, 0}, {INFINITY, 1}, {0, -INFINITY}})},
                           {4, pointContent(5, 5)}},
                          0, 0, 10, 10));
    Memory m(QSize(100, 100));
    m.g.SETSHAPEFILEOBJECT("X", folder / "x.shp").SETSHAPECOLORNORMAL("X");
    m.g.PAINTSHAPEFIGURES("X");
    for (auto box : {std::array<double, 4>{5, 5, 5, 5}, {0, 0, 0, 10}, {0, 0, 1e-300, 1e-300}}) {
        m.g.SETSHAPESELECTBOX("X", box[0], box[1], box[2], box[3]);
        m.g.SETSHAPESELECTAREA("X", 1e12, -1e12, 1, 1);
        m.g.PAINTSHAPEFIGURES("X");
    }
    EXPECT_EQ(m.g.state().NOFFSETX_, 0);
    m.g.SETCLIPREGION(1e12, -1e12, 1e15, 1e300, 0);
    m.g.SETWORLDORIGIN(1e300, -1e300);
    EXPECT_EQ(m.g.state().NOFFSETX_, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(m.g.state().NOFFSETY_, std::numeric_limits<std::int32_t>::min());
}

TEST_F(ShapeDraw, RegistryOfTheContext)
{
    folder.write("a.shp", fiveSquares());
    folder.write("b.shp", mainFile({{1, pointContent(1, 1)}, {2, pointContent(2, 2)}}, 0, 0, 5, 5));
    Memory m(QSize(50, 50));
    // Guarded methods make no registry.
    m.g.PAINTSHAPEFIGURES("A").SETSHAPEFILECLOSE("A").SETSHAPEEXTRACTREC("A", {1});
    EXPECT_EQ(m.g.shapeHandle(), nullptr);
    std::uint32_t count = 9;
    std::optional<ShapeBox> box;
    m.g.GETSHAPEFILEBOX("A", count, box);
    ASSERT_NE(m.g.shapeHandle(), nullptr);
    EXPECT_EQ(count, 0u);

    m.g.SETSHAPEFILEOBJECT("ROADS", folder / "a.shp")
        .SETSHAPEFILEOBJECT("RIVERS", folder / "b.shp");
    m.g.GETSHAPEFILEBOX("ROAD", count, box);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(*box, (ShapeBox{{0, 0}, {45, 5}}));
    double position = 0;
    std::int32_t type = 0, parts = 0, number = 0;
    std::optional<ShapeCoordinates> coords;
    m.g.GETSHAPEFIGCOORDID("RIVERS", 2, position, type, coords);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(std::get<ShapeXY>(*coords), (ShapeXY{2, 2}));
    m.g.GETSHAPEFIGBOXID("ROADS", 3, position, type, box, parts);
    EXPECT_EQ(type, 5);
    EXPECT_EQ(parts, 1);
    m.g.GETSHAPEFIGBOXREC("ROADS", 3, number, type, box, parts);
    EXPECT_EQ(box->min.x, 20);
    m.g.GETSHAPEFIGCOORDREC("ROADS", 3, number, type, coords);
    EXPECT_EQ(std::get<std::vector<ShapePointRows>>(*coords)[0].size(), 5u);

    m.g.SETSHAPEFILECLOSE("ROADS");
    m.g.GETSHAPEFILEBOX("ROADS", count, box);
    EXPECT_EQ(count, 0u);
    m.g.GETSHAPEFILEBOX("RIVERS", count, box);
    EXPECT_EQ(count, 2u);
    m.g.DESTROY();
    EXPECT_EQ(m.g.shapeHandle(), nullptr);
}

TEST_F(ShapeDraw, ThinPolylinesWrittenDirectlyMatchThePainterRoad)
{
    // A context on its own image writes one-pixel solid lines straight into
    // it; a context on an outside painter draws them through the painter.
    // Both must give the same pixels, clip and far-off points included.
    const std::vector<QPoint> pts = {{3, 3},   {60, 7},       {20, 45},  {20, 45},
                                     {-9, 30}, {100000, -50}, {40, 100}, {5, 5}};
    for (const std::optional<QRect>& clip :
         {std::optional<QRect>{}, std::optional(QRect(10, 5, 30, 30))}) {
        fw::DC direct(QSize(64, 48));
        direct.setYBase(47);
        QImage painted(64, 48, QImage::Format_RGB32);
        painted.fill(Qt::white);
        {
            QPainter painter(&painted);
            fw::DC outside(&painter, QSize(64, 48));
            outside.setYBase(47);
            for (fw::DC* dc : {&direct, &outside}) {
                dc->selectClipRect(clip);
                dc->selectPen({fw::PS_SOLID | fw::PS_GEOMETRIC, 1, kRed});
                dc->polyline(pts);
            }
        }
        EXPECT_EQ(*direct.image(), painted);
        EXPECT_GT(probe::count(painted, kRed), 50);
    }
    // In a mix mode every pixel of every segment is mixed on its own: a line
    // that runs back over itself in XOR mode keeps only its two turning
    // pixels (each segment leaves out its end pixel).
    QImage painted(20, 5, QImage::Format_RGB32);
    painted.fill(Qt::white);
    {
        QPainter painter(&painted);
        fw::DC dc(&painter, QSize(20, 5));
        dc.setYBase(4);
        dc.selectPen({fw::PS_SOLID, 1, kWhite});
        dc.setROP2(fw::R2_XORPEN);
        const std::vector<QPoint> back = {{2, 2}, {12, 2}, {2, 2}};
        dc.polyline(back);
    }
    EXPECT_EQ(probe::count(painted, kWhite), 100 - 2);
    EXPECT_EQ(probe::at(painted, 12, 2), kBlack);
    EXPECT_EQ(probe::at(painted, 2, 2), kBlack);
}

TEST_F(ShapeDraw, BusyPointerWhilePainting)
{
    folder.write("p.shp", mainFile({{1, pointContent(1, 1)}, {2, pointContent(2, 2)}}, 0, 0, 5, 5));
    PointerDevice dev;
    GRAPHICS g(&dev);
    dev.calls.clear();
    g.PAINTSHAPECANVAS(folder / "p.shp");
    EXPECT_EQ(dev.calls, (std::vector<std::string>{"busy", "draw", "draw", "normal"}));

    // A window shows the wait pointer and then its own again.
    GTOPAPPWINDOW window;
    window.canvasWidget()->setCursor(Qt::CrossCursor);
    {
        const fw::BusyPointer busy(&window);
        EXPECT_EQ(window.canvasWidget()->cursor().shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(window.canvasWidget()->cursor().shape(), Qt::CrossCursor);
}

TEST_F(ShapeDraw, PaintsInsideACallersBusyTimeLeaveThePointerBusy)
{
    // A caller busy around a bitmap and a shape file painted on a window:
    // each paint puts back the pointer it found, the wait pointer, and only
    // the caller's end brings back the window's own.
    folder.write("p.shp", mainFile({{1, pointContent(1, 1)}, {2, pointContent(2, 2)}}, 0, 0, 5, 5));
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(folder / "p.bmp")));
    GTOPAPPWINDOW window;
    QWidget& canvas = *window.canvasWidget();
    canvas.setCursor(Qt::CrossCursor);
    GRAPHICS& g = *window.OGRAPHICS_;
    {
        const fw::BusyPointer busy(&window);
        g.PAINTBMPORIGINAL(0, 0, folder / "p.bmp");
        EXPECT_EQ(canvas.cursor().shape(), Qt::WaitCursor);
        g.PAINTSHAPECANVAS(folder / "p.shp");
        EXPECT_EQ(canvas.cursor().shape(), Qt::WaitCursor);
        {
            // Nested deeper still, and ended in the reverse order.
            const fw::BusyPointer inner(&window);
            g.PAINTBMPCANVAS(folder / "p.bmp");
        }
        EXPECT_EQ(canvas.cursor().shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(canvas.cursor().shape(), Qt::CrossCursor);
}
