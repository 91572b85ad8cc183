// Pictures through the drawing context: the canvas written as BMP and GIF,
// bitmaps and picture files drawn back, and enhanced metafiles played.
// Metafile fixtures are written with libUEMF's record writers.
#include "appkit/resources.h"
#include "graphics/context/graphics.h"
#include "graphics/pictures/bmpwriter.h"
#include "graphics/pictures/emfplayer.h"
#include "graphics/pictures/picturefiles.h"
#include "testing/fake_device.h"
#include "tests/common/pipe_watchdog.h"
#include "tests/graphics/memory.h"
#include "tests/graphics/probe.h"

#include <uemf.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

using fw::RGB;
constexpr fw::COLORREF kWhite = RGB(255, 255, 255);
constexpr fw::COLORREF kRed = RGB(255, 0, 0);
constexpr fw::COLORREF kGreen = RGB(0, 255, 0);
constexpr fw::COLORREF kBlue = RGB(0, 0, 255);

class Pictures : public ::testing::Test {
protected:
    void SetUp() override { SETCOLORARRAY(); }
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    QTemporaryDir dir;
};

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A w x h picture of distinct colours: red = column * 20, green = row * 40.
QImage distinct(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 20, y * 40, 200));
    return img;
}

TEST_F(Pictures, CanvasAsBmpFile)
{
    Memory m(QSize(10, 5));
    m.g.SETLINECOLOR(12).PAINTPOINT(0, 4); // top-left pixel
    m.g.SETBMPCANVASTOFILE(path("c.bmp"));
    const std::string b = readFile(path("c.bmp"));
    ASSERT_EQ(b.size(), 214u);
    EXPECT_EQ(b.substr(214 - 32, 3), std::string("\x00\x00\xFF", 3)); // top row last, BGR

    // An area beyond the canvas is cut at its edges; one at a negative
    // position starts at 0; the smallest is 1 x 1 (also for world sizes
    // that round to 0); a side of 0 means the whole canvas.
    struct Case {
        double x, y, w, h;
        int width, height;
    };
    const Case cases[] = {{5, 2, 20, 20, 5, 3},
                          {-4, -4, 3, 2, 3, 2},
                          {9, 4, 0.2, 0.3, 1, 1},
                          {20, 20, 5, 5, 1, 1},
                          {3, 1, 0, 2, 10, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        m.g.SETBMPAREATOFILE(c.x, c.y, c.w, c.h, path("a.bmp"));
        QImage back(QString::fromStdString(path("a.bmp")));
        EXPECT_EQ(back.size(), QSize(c.width, c.height));
    }
    // Nothing on a printer.
    Memory printer(QSize(10, 5), DEVICE_PRINTER);
    printer.g.SETBMPCANVASTOFILE(path("p.bmp")).SETGIFCANVASTOFILE(path("p.gif"));
    EXPECT_FALSE(QFile::exists(dir.filePath("p.bmp")));
    EXPECT_FALSE(QFile::exists(dir.filePath("p.gif")));
}

TEST_F(Pictures, WindowCanvasComesFromTheRefreshImage)
{
    FakeDevice dev(DEVICE_WINDOW, QSize(40, 30));
    GRAPHICS g(&dev);
    g.SETFILLCOLOR(12).PAINTRECTANGLE(5, 5, 10, 10, 1);
    g.SETBMPCANVASTOFILE(path("w.bmp")).SETGIFCANVASTOFILE(path("w.gif"));
    const QImage refresh = g.refreshImage()->convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(QImage(dir.filePath("w.bmp")).convertToFormat(QImage::Format_RGB32), refresh);
    EXPECT_EQ(QImage(dir.filePath("w.gif")).convertToFormat(QImage::Format_RGB32), refresh);
}

TEST_F(Pictures, BitmapDirectCoversExactlyThePicturesPixels)
{
    ASSERT_TRUE(writeBmpFile(path("p.bmp"), distinct(7, 5)));
    Memory m;
    m.g.PAINTBMPDIRECT(10, 20, 0, 0, path("p.bmp"));
    EXPECT_EQ(probe::changedBox(m.img(), kWhite), QRect(10, 20, 7, 5));
    EXPECT_EQ(probe::at(m.img(), 10, 24), RGB(0, 0, 200));     // top-left
    EXPECT_EQ(probe::at(m.img(), 16, 20), RGB(120, 160, 200)); // bottom-right

    // Stretched: the corners land at the corners of the world rectangle.
    Memory s;
    s.g.PAINTBMPDIRECT(10, 20, 21, 15, path("p.bmp"));
    EXPECT_EQ(probe::changedBox(s.img(), kWhite), QRect(10, 20, 21, 15));
    EXPECT_EQ(probe::at(s.img(), 10, 34), RGB(0, 0, 200));
    EXPECT_EQ(probe::at(s.img(), 30, 34), RGB(120, 0, 200));
    EXPECT_EQ(probe::at(s.img(), 10, 20), RGB(0, 160, 200));
    EXPECT_EQ(probe::at(s.img(), 30, 20), RGB(120, 160, 200));

    // Anchor 10 centres it.
    Memory c;
    c.g.PAINTBMPDIRECT(100, 100, 20, 10, path("p.bmp"), 10);
    EXPECT_EQ(probe::changedBox(c.img(), kWhite), QRect(90, 95, 20, 10));
}

TEST_F(Pictures, CanvasWrittenAndRestoredIsTheSame)
{
    Memory a;
    a.g.SETFILLCOLOR(12).PAINTELLIPSE(80, 90, 50, 30, 1).SETLINECOLOR(10).PAINTLINE(0, 0, 199, 150);
    a.g.SETBMPCANVASTOFILE(path("a.bmp"));
    Memory b;
    b.g.SETWORLDORIGIN(0, 0).PAINTBMPRESTORE(path("a.bmp"));
    EXPECT_TRUE(a.img() == b.img());
    // The same through a picture held by the caller.
    Memory c;
    c.g.PAINTBMPRESTORE(a.img());
    EXPECT_TRUE(a.img() == c.img());
}

TEST_F(Pictures, TilesTurnsAndTransparency)
{
    // A 100 x 100 tile with a red top-left pixel over a 250 x 120 canvas:
    // 3 x 2 tiles from the top left corner.
    QImage tile(100, 100, QImage::Format_RGB32);
    tile.fill(Qt::white);
    tile.setPixel(0, 0, qRgb(255, 0, 0));
    Memory t(QSize(250, 120));
    t.g.PAINTBMPREPEAT(tile);
    EXPECT_EQ(probe::count(t.img(), kRed), 6);
    for (QPoint p : {QPoint(0, 119), QPoint(100, 119), QPoint(200, 119), QPoint(0, 19)})
        EXPECT_EQ(probe::at(t.img(), p.x(), p.y()), kRed) << p.x() << "," << p.y();

    // Turns of a 2 x 1 picture [red green] drawn with its lower-left at (5, 5).
    QImage two(2, 1, QImage::Format_RGB32);
    two.setPixel(0, 0, qRgb(255, 0, 0));
    two.setPixel(1, 0, qRgb(0, 255, 0));
    struct Case {
        int turn;
        fw::COLORREF at55, at56, at65;
    };
    const Case cases[] = {
        {0, kRed, kWhite, kGreen},                        // as given
        {1, kGreen, kRed, kWhite},                        // clockwise: red on top
        {3, kRed, kGreen, kWhite},                        // counter-clockwise: green on top
        {2, kGreen, kWhite, kRed},                        // half turn
        {5, kGreen, kWhite, kRed},                        // mirrored left to right
        {7, kRed, kWhite, kGreen},                        // unchanged
        {10, RGB(0, 255, 255), kWhite, RGB(255, 0, 255)}, // inverted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turn);
        Memory m(QSize(20, 20));
        m.g.PAINTBMPORIGINAL(5, 5, two, 0, false, 9999, c.turn);
        EXPECT_EQ(probe::at(m.img(), 5, 5), c.at55);
        EXPECT_EQ(probe::at(m.img(), 5, 6), c.at56);
        EXPECT_EQ(probe::at(m.img(), 6, 5), c.at65);
    }
    // Transparent: the top-left colour (9999) or a given RGB value is left out.
    Memory tr(QSize(20, 20)), given(QSize(20, 20));
    tr.g.PAINTBMPORIGINAL(5, 5, two, 0, true);
    given.g.PAINTBMPORIGINAL(5, 5, two, 0, true, 0x0000FF00u);
    EXPECT_EQ(probe::at(tr.img(), 5, 5), kWhite);
    EXPECT_EQ(probe::at(tr.img(), 6, 5), kGreen);
    EXPECT_EQ(probe::at(given.img(), 5, 5), kRed);
    EXPECT_EQ(probe::at(given.img(), 6, 5), kWhite);
    // Stretched over the canvas.
    Memory over(QSize(20, 10));
    over.g.PAINTBMPCANVAS(two);
    EXPECT_EQ(probe::count(over.img(), kRed), 100);
    EXPECT_EQ(probe::count(over.img(), kGreen), 100);
}

TEST_F(Pictures, BuiltInPicturesByBareNameAndUnknownNamesReported)
{
    const QImage sculpt = BMPSCULPT().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(sculpt.size(), QSize(160, 112));
    for (const char* name : {"BMPSCULPT", "bmpsculpt"}) {
        Memory m;
        OBJECTSOURCEBMP shape(m.g, 0, 0, 0, 0, std::string(name), 101);
        m.g.drawShape(shape);
        EXPECT_FALSE(shape.missing) << name;
        // At the world origin, upright: the picture's top row on logical row 111.
        bool same = true;
        for (int y = 0; y < 112; ++y)
            for (int x = 0; x < 160; ++x)
                same = same && probe::at(m.img(), x, y) == fw::fromQRgb(sculpt.pixel(x, 111 - y));
        EXPECT_TRUE(same) << name;
    }
    // A name of neither a file nor a built-in picture: nothing drawn, reported.
    Memory m;
    OBJECTSOURCEBMP unknown(m.g, 10, 10, 0, 0, std::string("BMPNOSUCHPICTURE"), 0);
    m.g.drawShape(unknown);
    EXPECT_TRUE(unknown.missing);
    EXPECT_EQ(probe::changedBox(m.img(), kWhite), QRect());
    // The front method draws the built-in picture as well.
    Memory front;
    front.g.PAINTBMPSTRETCHED(0, 0, 80, 56, "BMPSCULPT");
    EXPECT_EQ(probe::changedBox(front.img(), kWhite).size(), QSize(80, 56));
}

TEST_F(Pictures, BusyPointerWhileABitmapDraws)
{
    PointerDevice dev;
    GRAPHICS g(&dev);
    dev.calls.clear();
    g.PAINTBMPORIGINAL(0, 0, std::string("BMPSCULPT"));
    g.PAINTBMPCANVAS(std::string("BMPSCULPT"));
    // A picture that cannot be had puts the pointer back as well.
    g.PAINTBMPCANVAS(std::string("BMPNOSUCHPICTURE"));
    const std::vector<std::string> once = {"draw", "busy", "normal"};
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(dev.calls, expected);
}

TEST_F(Pictures, BadPictureFilesDrawNothing)
{
    // Missing, not a picture, and a header that asks for 40000 x 40000
    // pixels (beyond the allocation limit).
    writeFile(path("junk.bmp"), "not a picture at all");
    std::string huge = bmpFileBytes(distinct(2, 2));
    for (int at : {18, 22}) { // width and height fields
        huge[at] = 0x40;
        huge[at + 1] = char(0x9C);
        huge[at + 2] = 0;
        huge[at + 3] = 0;
    }
    writeFile(path("huge.bmp"), huge);
    for (const char* name : {"missing.bmp", "junk.bmp", "huge.bmp"}) {
        SCOPED_TRACE(name);
        Memory m;
        m.g.PAINTBMPDIRECT(0, 0, 0, 0, path(name)).PAINTBMPORIGINAL(0, 0, path(name));
        m.g.PAINTBMPCANVAS(path(name));
        EXPECT_EQ(probe::changedBox(m.img(), kWhite), QRect());
    }
}

// A picture file is read from what was opened as a plain file: a pipe in
// its place is refused at once (never waited on), as are a folder and a
// device. The format is the one the extension names, else the one the
// contents show (no extension, or one that names another format).
TEST_F(Pictures, PictureFilesAreReadFromAPlainFileInTheirFormat)
{
    const QImage picture = distinct(3, 2);
    ASSERT_TRUE(picture.save(dir.filePath("p.png"), "PNG"));
    ASSERT_TRUE(picture.save(dir.filePath("png-named.bmp"), "PNG"));
    ASSERT_TRUE(picture.save(dir.filePath("no-extension"), "PNG"));
    writeFile(path("b.bmp"), bmpFileBytes(picture));
    for (const char* name : {"p.png", "png-named.bmp", "no-extension", "b.bmp"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(loadPictureFile(path(name)), picture.convertToFormat(QImage::Format_RGB32));
    }
    const std::string pipe = path("pipe.png");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    lsxtest::PipeWatchdog watchdog(pipe);
    for (const std::string& name : {pipe, dir.path().toStdString(), std::string("/dev/zero")}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(loadPictureFile(name).isNull());
    }
    EXPECT_FALSE(watchdog.fired()) << "the picture reader waited on the pipe";
}

// ---- Metafiles ---------------------------------------------------------------

// Writes a metafile of a 100 x 100 pixel picture (frame 0 .. 100 px at
// 0.254 mm per pixel, no pen) whose figures body() appends; returns its bytes.
template <class Body>
std::string writeMetafile(const std::string& file, Body body)
{
    EMFTRACK* et = nullptr;
    EMFHANDLES* eht = nullptr;
    if (emf_start(file.c_str(), 4096, 4096, &et) || htable_create(16, 16, &eht))
        return {};
    auto append = [&](char* rec) {
        emf_append(reinterpret_cast<PU_ENHMETARECORD>(rec), et, U_REC_FREE);
    };
    const U_RECTL bounds = rectl_set(pointl_set(0, 0), pointl_set(99, 99));
    const U_RECTL frame = rectl_set(pointl_set(0, 0), pointl_set(2540, 2540));
    append(U_EMRHEADER_set(bounds, frame, nullptr, 0, nullptr, sizel_set(1000, 1000),
                           sizel_set(254, 254), 0));
    append(selectobject_set(U_NULL_PEN, eht));
    auto solid = [&](int r, int g, int b) {
        uint32_t ih = 0;
        append(createbrushindirect_set(&ih, eht, logbrush_set(U_BS_SOLID, U_RGB(r, g, b), 0)));
        append(selectobject_set(ih, eht));
    };
    body(append, solid);
    append(U_EMREOF_set(0, nullptr, et));
    emf_finish(et, eht);
    emf_free(&et);
    htable_free(&eht);
    return readFile(file);
}

U_RECTL box(int l, int t, int r, int b)
{
    return rectl_set(pointl_set(l, t), pointl_set(r, b));
}

// A red rectangle over the left half, a blue one at the top right, a green
// ellipse at the bottom right (metafile y grows downwards).
std::string metafileFixture(const std::string& file)
{
    return writeMetafile(file, [](auto append, auto solid) {
        solid(255, 0, 0);
        append(U_EMRRECTANGLE_set(box(0, 0, 50, 100)));
        solid(0, 0, 255);
        append(U_EMRRECTANGLE_set(box(60, 0, 100, 40)));
        solid(0, 255, 0);
        append(U_EMRELLIPSE_set(box(60, 60, 100, 100)));
    });
}

TEST_F(Pictures, TheContextKeepsTheLastMetafilePlayReport)
{
    metafileFixture(path("f.emf"));
    // Characters given as glyph numbers are not drawn: counted.
    writeMetafile(path("glyphs.emf"), [](auto append, auto) {
        const uint16_t glyphs[] = {0x2C, 0};
        uint32_t dx[] = {10};
        char* et = emrtext_set(pointl_set(10, 10), 1, 2, const_cast<uint16_t*>(glyphs),
                               U_ETO_GLYPH_INDEX, box(0, 0, -1, -1), dx);
        append(U_EMREXTTEXTOUTW_set(box(0, 0, 100, 100), U_GM_COMPATIBLE, 1, 1,
                                    reinterpret_cast<PU_EMRTEXT>(et)));
        std::free(et);
    });
    Memory m;
    EXPECT_EQ(m.g.lastMetafileReport(), nullptr);
    m.g.PAINTENHMETAAREA(0, 0, 100, 100, path("glyphs.emf"));
    ASSERT_NE(m.g.lastMetafileReport(), nullptr);
    EXPECT_EQ(m.g.lastMetafileReport()->skippedText(), "EMR_EXTTEXTOUTW glyph indices x 1");
    m.g.PAINTENHMETACANVAS(path("f.emf"));
    ASSERT_NE(m.g.lastMetafileReport(), nullptr);
    EXPECT_TRUE(m.g.lastMetafileReport()->complete());
    // A call that plays nothing leaves no report.
    m.g.PAINTENHMETACANVAS(path("missing.emf"));
    EXPECT_EQ(m.g.lastMetafileReport(), nullptr);
}

TEST_F(Pictures, MetafilePlaysWithItsFiguresWhereTheyBelong)
{
    const std::string bytes = metafileFixture(path("f.emf"));
    ASSERT_GT(bytes.size(), 100u);
    Memory m;
    m.g.PAINTENHMETACANVAS(path("f.emf"));
    EXPECT_EQ(probe::at(m.img(), 50, 100), kRed);    // left half
    EXPECT_EQ(probe::at(m.img(), 160, 180), kBlue);  // top right
    EXPECT_EQ(probe::at(m.img(), 160, 40), kGreen);  // bottom right
    EXPECT_EQ(probe::at(m.img(), 110, 100), kWhite); // the gap between
    // Into a world rectangle (area with a side 0 = the whole canvas).
    Memory a;
    a.g.PAINTENHMETAAREA(100, 0, 100, 100, path("f.emf"));
    EXPECT_EQ(probe::at(a.img(), 125, 50), kRed);
    EXPECT_EQ(probe::at(a.img(), 50, 50), kWhite);
    EXPECT_EQ(probe::at(a.img(), 180, 90), kBlue);
    Memory z;
    z.g.PAINTENHMETAAREA(100, 0, 0, 100, path("f.emf"));
    EXPECT_TRUE(z.img() == m.img());
    // Later shapes draw where they did before.
    Memory after, plain;
    after.g.PAINTENHMETAAREA(0, 0, 20, 20, path("f.emf")).SETLINECOLOR(12).PAINTPOINT(150, 150);
    plain.g.SETLINECOLOR(12).PAINTPOINT(150, 150);
    EXPECT_EQ(probe::at(after.img(), 150, 150), kRed);

    // A bitmap of 2 x 2 pixels (bottom-up rows: blue white, red green)
    // stretched to 20 x 20 metafile units at (10, 10) from the top left.
    writeMetafile(path("dib.emf"), [](auto append, auto) {
        const std::uint8_t px[16] = {255, 0, 0,   0, 255, 255, 255, 0,  // bottom: blue, white
                                     0,   0, 255, 0, 0,   255, 0,   0}; // top: red, green
        PU_BITMAPINFO bmi =
            bitmapinfo_set(bitmapinfoheader_set(2, 2, 1, 32, U_BI_RGB, 16, 0, 0, 0, 0), nullptr);
        append(U_EMRSTRETCHDIBITS_set(box(10, 10, 30, 30), pointl_set(10, 10), pointl_set(20, 20),
                                      pointl_set(0, 0), pointl_set(2, 2), U_DIB_RGB_COLORS,
                                      U_SRCCOPY, bmi, 16,
                                      reinterpret_cast<char*>(const_cast<std::uint8_t*>(px))));
        std::free(bmi);
    });
    Memory dib;
    dib.g.PAINTENHMETACANVAS(path("dib.emf"));
    // Canvas scale 2: the picture covers columns 20 .. 59 and rows from the
    // top 20 .. 59 (y-up 179 .. 140).
    EXPECT_EQ(probe::at(dib.img(), 25, 175), kRed);
    EXPECT_EQ(probe::at(dib.img(), 55, 175), kGreen);
    EXPECT_EQ(probe::at(dib.img(), 25, 145), kBlue);
    EXPECT_EQ(probe::at(dib.img(), 55, 145), kWhite);
    EXPECT_EQ(probe::changedBox(dib.img(), kWhite), QRect(20, 140, 40, 40));

    // Text with its font (character height 20 units), colour and alignment
    // (top left at (10, 10)).
    writeMetafile(path("text.emf"), [&](auto append, auto) {
        std::uint16_t face[U_LF_FACESIZE] = {'A', 'r', 'i', 'a', 'l', 0};
        const U_LOGFONT lf = logfont_set(-20, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, face);
        // Index 9 of the handle table is free in this fixture.
        char* font =
            U_EMREXTCREATEFONTINDIRECTW_set(9, reinterpret_cast<const char*>(&lf), nullptr);
        append(font);
        append(U_EMRSELECTOBJECT_set(9));
        append(U_EMRSETTEXTCOLOR_set(U_RGB(255, 0, 0)));
        append(U_EMRSETTEXTALIGN_set(0));
        append(U_EMRSETBKMODE_set(U_TRANSPARENT));
        std::uint16_t text[] = {'H', 0};
        std::uint32_t dx[] = {15};
        char* emrtext =
            emrtext_set(pointl_set(10, 10), 1, 2, text, U_ETO_NONE, box(0, 0, -1, -1), dx);
        append(U_EMREXTTEXTOUTW_set(box(10, 10, 30, 35), U_GM_COMPATIBLE, 1.0f, 1.0f,
                                    reinterpret_cast<PU_EMRTEXT>(emrtext)));
        std::free(emrtext);
    });
    Memory text;
    text.g.PAINTENHMETACANVAS(path("text.emf"));
    const QRect h = probe::changedBox(text.img(), kWhite);
    ASSERT_NE(h, QRect());
    EXPECT_EQ(probe::colours(text.img(), h).count(kRed), 1u);
    EXPECT_GE(h.left(), 20);
    EXPECT_LE(h.left(), 26);
    EXPECT_LE(h.top() + h.height() - 1, 179); // below the top of the cell
    EXPECT_GE(h.height(), 25);                // a character about 40 pixels high

    // Bezier curves: an open one, and a closed one as a path, stroked and
    // filled; a bitmap with a transparent colour.
    writeMetafile(path("bezier.emf"), [](auto append, auto solid) {
        append(U_EMRSELECTOBJECT_set(U_BLACK_PEN));
        const U_POINTL open[] = {{10, 10}, {20, 10}, {30, 10}, {40, 10}};
        append(U_EMRPOLYBEZIER_set(box(10, 10, 40, 10), 4, open));
        solid(255, 0, 0);
        append(U_EMRBEGINPATH_set());
        append(U_EMRMOVETOEX_set(pointl_set(5, 50)));
        const U_POINTL lens[] = {{10, 20}, {90, 20}, {95, 50}, {90, 80}, {10, 80}, {5, 50}};
        append(U_EMRPOLYBEZIERTO_set(box(5, 20, 95, 80), 6, lens));
        append(U_EMRCLOSEFIGURE_set());
        append(U_EMRENDPATH_set());
        append(U_EMRSTROKEANDFILLPATH_set(box(5, 20, 95, 80)));
        const std::uint8_t px[8] = {0, 0, 255, 0, 0, 255, 0, 0}; // red, green
        PU_BITMAPINFO bmi =
            bitmapinfo_set(bitmapinfoheader_set(2, 1, 1, 32, U_BI_RGB, 8, 0, 0, 0, 0), nullptr);
        append(U_EMRTRANSPARENTBLT_set(
            box(60, 85, 80, 95), pointl_set(60, 85), pointl_set(20, 10), pointl_set(0, 0),
            pointl_set(2, 1), xform_set(1, 0, 0, 1, 0, 0), U_RGB(0, 0, 0), U_DIB_RGB_COLORS,
            0x0000FF00u, bmi, 8, reinterpret_cast<char*>(const_cast<std::uint8_t*>(px))));
        std::free(bmi);
    });
    Memory bez;
    bez.g.PAINTENHMETACANVAS(path("bezier.emf"));
    EXPECT_EQ(probe::at(bez.img(), 50, 179), fw::RGB(0, 0, 0)); // the open curve
    EXPECT_EQ(probe::at(bez.img(), 100, 100), kRed);            // inside the closed one
    EXPECT_EQ(probe::at(bez.img(), 100, 150), kWhite);          // above it
    EXPECT_EQ(probe::at(bez.img(), 130, 25), kRed);             // the bitmap's red half
    EXPECT_EQ(probe::at(bez.img(), 150, 25), kWhite);           // its green half left out

    // A clip region narrows what follows; the surface's clip comes back.
    writeMetafile(path("clip.emf"), [](auto append, auto solid) {
        U_RECTL quarter = box(0, 0, 50, 50);
        PU_RGNDATA rd = rgndata_set(rgndataheader_set(1, quarter), &quarter);
        append(U_EMREXTSELECTCLIPRGN_set(U_RGN_COPY, rd));
        std::free(rd);
        solid(255, 0, 0);
        append(U_EMRRECTANGLE_set(box(0, 0, 100, 100)));
    });
    Memory clip;
    clip.g.PAINTENHMETACANVAS(path("clip.emf"));
    EXPECT_EQ(probe::at(clip.img(), 50, 150), kRed);
    EXPECT_EQ(probe::at(clip.img(), 150, 150), kWhite);
    EXPECT_EQ(probe::at(clip.img(), 50, 50), kWhite);
    EXPECT_EQ(probe::changedBox(clip.img(), kWhite), QRect(0, 100, 100, 100));
    clip.g.SETFILLCOLOR(10).PAINTRECTANGLE(0, 0, 199, 199, 1);
    EXPECT_EQ(probe::at(clip.img(), 150, 50), kGreen);

    // A pie from the rightward to the upward radial, counter-clockwise as
    // seen: the upper-right quarter.
    writeMetafile(path("pie.emf"), [](auto append, auto solid) {
        solid(255, 0, 0);
        append(U_EMRPIE_set(box(0, 0, 100, 100), pointl_set(100, 50), pointl_set(50, 0)));
    });
    Memory pie;
    pie.g.PAINTENHMETACANVAS(path("pie.emf"));
    EXPECT_EQ(probe::at(pie.img(), 150, 150), kRed);
    EXPECT_EQ(probe::at(pie.img(), 50, 150), kWhite);
    EXPECT_EQ(probe::at(pie.img(), 50, 50), kWhite);
    EXPECT_EQ(probe::at(pie.img(), 150, 50), kWhite);
}

TEST_F(Pictures, BrokenMetafilesAreRefusedOrDrawnInPart)
{
    const std::string bytes = metafileFixture(path("f.emf"));
    ASSERT_GT(bytes.size(), 100u);
    const QRect target(0, 0, 100, 100);
    // Every truncation: no crash; a cut header is refused.
    for (std::size_t n = 0; n < bytes.size(); n += 4) {
        fw::DC dc(QSize(100, 100));
        const bool played = playEnhancedMetafile(std::string_view(bytes).substr(0, n), dc, target);
        if (n < 88) {
            EXPECT_FALSE(played) << n;
        }
    }
    // Corrupted bytes after the header: drawn best-effort, never a crash.
    std::mt19937 rng(5);
    for (int round = 0; round < 300; ++round) {
        std::string bad = bytes;
        for (int k = 0; k < 4; ++k)
            bad[108 + rng() % (bad.size() - 108)] = static_cast<char>(rng());
        fw::DC dc(QSize(100, 100));
        playEnhancedMetafile(bad, dc, target);
    }
    // A foreign file: refused, nothing drawn.
    std::string foreign(4096, '\0');
    for (char& c : foreign)
        c = static_cast<char>(rng());
    writeFile(path("foreign.emf"), foreign);
    Memory m;
    m.g.PAINTENHMETACANVAS(path("foreign.emf")).PAINTENHMETACANVAS(path("missing.emf"));
    EXPECT_EQ(probe::changedBox(m.img(), kWhite), QRect());
    // A file above the size cap is refused before it is read.
    std::filesystem::copy_file(path("f.emf"), path("big.emf"));
    std::filesystem::resize_file(path("big.emf"), kMaxMetafileBytes + 4);
    m.g.PAINTENHMETACANVAS(path("big.emf"));
    EXPECT_EQ(probe::changedBox(m.img(), kWhite), QRect());
}

} // namespace
