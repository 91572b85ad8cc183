// Metafiles recorded by the metafile device and played back: every kind of
// figure, fill, pen, text, picture, clip and mix mode the drawing context
// can record comes back with the pixels it had when drawn directly, and
// turned text keeps its direction.
#include "graphics/devices/genhmetafile.h"
#include "graphics/devices/gmemory.h"
#include "graphics/context/graphics.h"
#include "graphics/pictures/emfplayer.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// One pixel per millimetre: a canvas given in millimetres has as many
// pixels, and the metafile's frame maps onto it at scale 1.
const EmfScreen kScreen{QSize(1000, 1000), QSize(1000, 1000)};
// Used for both surfaces of a round trip and as the recorder's size, so the direct and played
// images compare pixel for pixel.
constexpr QSize kCanvas(240, 160);

QImage whiteCanvas()
{
    // RGB32 keeps alpha fixed, so pixel() values compare directly, and both surfaces start from
    // the same white.
    QImage img(kCanvas, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// A 6 x 4 picture of distinct colours with a magenta corner (for the
// transparent colour).
QImage picture()
{
    QImage img(6, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            img.setPixel(x, y, qRgb(40 * x, 60 * y, 120));
    img.setPixel(0, 0, qRgb(255, 0, 255));
    // The first two pixels of the top row share one colour, so with 9999 as the transparent value
    // (the top-left colour) both drop out together.
    img.setPixel(1, 0, qRgb(255, 0, 255));
    return img;
}

using Scene = std::function<void(GRAPHICS&)>;

struct Played {
    QImage direct, played;
    // Count of pixels whose values differ between the two images; zero means an exact match.
    int differing = 0;
};

// The scene drawn directly on a memory bitmap, and recorded through the
// metafile device and played onto another one.
Played roundTrip(const Scene& scene, const std::string& file)
{
    Played p;
    // The direct copy: the scene is handed to the constructor of the memory surface.
    GMEMORY direct(whiteCanvas(), 0, 0, true, scene);
    p.direct = direct.GETMEMORYOBJECT();
    {
        // The recorder gets the same canvas size and screen, and its canvas area must equal
        // kCanvas for the frame to map at scale 1.
        GENHMETAFILE meta(file, kCanvas.width(), kCanvas.height(), {}, true, scene, kScreen);
        EXPECT_EQ(meta.CANVASAREA().size(), kCanvas);
        // Finishing the file must succeed before it is played, and the braces end the recorder
        // before the same file is opened again.
        EXPECT_TRUE(meta.DESTROY()) << meta.error();
    }
    GMEMORY played(whiteCanvas(), 0, 0, false);
    // Plays the recorded file onto a white surface that was given no scene of its own.
    played.graphics()->PAINTENHMETACANVAS(file);
    p.played = played.GETMEMORYOBJECT();
    for (int y = 0; y < kCanvas.height(); ++y)
        for (int x = 0; x < kCanvas.width(); ++x)
            p.differing += p.direct.pixel(x, y) != p.played.pixel(x, y);
    return p;
}

int inkIn(const QImage& img, const QRect& r)
{
    int n = 0;
    // Inclusive of right() and bottom(), which QRect puts at left + width - 1; an empty QRect from
    // inkBox gives no iteration and 0.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += QColor(img.pixel(x, y)) != QColor(Qt::white);
    return n;
}

// Device box (rows from the top) of the pixels that are not white.
QRect inkBox(const QImage& img)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (QColor(img.pixel(x, y)) != QColor(Qt::white))
                box |= QRect(x, y, 1, 1);
    return box;
}

// 20-pixel text without antialiasing at an angle (degrees, clockwise as
// seen).
void font(GRAPHICS& g, double angle, double height = 20.0)
{
    g.SETSTRINGFONT("Arial", 0.0, height, 0, 2, angle, 3);
}

struct SceneCase {
    const char* name;
    Scene draw;
};

TEST(MetafileRoundTrip, EveryRecordedSceneComesBackPixelForPixel)
{
    // Eight rows of eight colour numbers: the first four rows alternate 12 and 15 pixel by pixel
    // and the last four fall into blocks of four, so the pattern's orientation and phase show in
    // the pixels.
    const std::vector<std::vector<ColourArg>> checker = {
        {12, 15, 12, 15, 12, 15, 12, 15}, {15, 12, 15, 12, 15, 12, 15, 12},
        {12, 15, 12, 15, 12, 15, 12, 15}, {15, 12, 15, 12, 15, 12, 15, 12},
        {9, 9, 9, 9, 10, 10, 10, 10},     {9, 9, 9, 9, 10, 10, 10, 10},
        {12, 12, 12, 12, 15, 15, 15, 15}, {12, 12, 12, 12, 15, 15, 15, 15}};
    const SceneCase scenes[] = {
        {"figures with solid fills",
         [](GRAPHICS& g) {
             g.SETLINECOLOR(QColor(0, 0, 0)).SETFILLCOLOR(QColor(255, 0, 0));
             g.PAINTRECTANGLE(10, 10, 60, 40, 1);
             g.SETFILLCOLOR(QColor(0, 0, 255)).PAINTELLIPSE(120, 60, 40, 25, 1);
             g.SETFILLCOLOR(QColor(0, 160, 0)).PAINTPOLYGON({{170, 10}, {230, 30}, {190, 70}}, 1);
             g.PAINTRECTANGLEROUNDED(20, 90, 80, 50, 20, 14, 1);
             g.SETLINECOLOR(QColor(200, 0, 200)).PAINTLINE(5, 150, 230, 100);
             g.PAINTLINEGROUP({{110, 100}, {150, 150}, {170, 105}, {230, 150}});
             g.PAINTPOINT(3, 3).PAINTCROSS(200, 120);
         }},
        {"hatch fills",
         [](GRAPHICS& g) {
             g.SETLINECOLOR(QColor(0, 0, 0)).SETFILLCOLOR(QColor(255, 255, 0));
             g.SETFILLHATCHCOLOR(QColor(0, 0, 200));
             for (int code = 0; code <= 5; ++code)
                 g.SETFILLHATCH(code).PAINTRECTANGLE(5 + 38 * code, 20, 34, 50, 1);
             for (int code = 0; code <= 5; ++code)
                 g.SETFILLHATCH(code + 0x80).PAINTELLIPSE(22 + 38 * code, 120, 16, 25, 1);
         }},
        {"pattern fills",
         [&](GRAPHICS& g) {
             g.SETLINECOLOR(QColor(0, 0, 0)).SETFILLPATTERN(checker);
             g.PAINTRECTANGLE(10, 10, 100, 60, 1);
             g.PAINTELLIPSE(170, 50, 50, 35, 1);
             g.PAINTPOLYGON({{20, 90}, {120, 150}, {130, 95}}, 1);
             g.SETFILLHATCH(0x40 + 0x80).PAINTRECTANGLE(140, 100, 80, 50, 1);
         }},
        {"pens: widths, styles, caps",
         [](GRAPHICS& g) {
             g.SETLINECOLOR(QColor(0, 0, 160));
             for (int style = 0; style <= 4; ++style)
                 g.SETLINEPATTERN(style).PAINTLINE(10, 10 + 12 * style, 110, 20 + 12 * style);
             // Style back to 0 before the widths are drawn.
             g.SETLINEPATTERN(0);
             for (int width : {2, 3, 7})
                 g.SETLINEWIDTH(width).PAINTLINE(130, 10 + 4 * width, 230, 40 + 4 * width);
             g.SETLINEWIDTH(9);
             for (int cap : {1, 2, 3})
                 g.SETLINECAP(cap).PAINTLINEGROUP(
                     {{20.0 + 60 * cap, 90}, {40.0 + 60 * cap, 140}, {60.0 + 60 * cap, 100}});
             // SETLINECAP() with no argument resets the cap before the last frame.
             g.SETLINECAP().SETLINEWIDTH(4).SETLINEPATTERN(2).PAINTRECTANGLE(180, 70, 40, 20);
         }},
        {"wide pens: sharp joins, square ends, frames",
         [](GRAPHICS& g) {
             g.SETLINECOLOR(QColor(0, 0, 160)).SETFILLCOLOR(QColor(255, 200, 0));
             // A polygon with sharp turns at width 9, where the joins reach furthest from the
             // points.
             g.SETLINEWIDTH(9).PAINTPOLYGON(
                 {{20, 20}, {110, 35}, {20, 50}, {60, 140}, {90, 60}, {100, 150}}, 1);
             g.SETLINEWIDTH(6).PAINTPOLYGON({{130, 20}, {230, 24}, {130, 28}, {200, 60}}, 0);
             g.SETLINEWIDTH(5).PAINTRECTANGLE(140, 80, 80, 60, 1);
             g.SETLINEWIDTH(12).PAINTELLIPSECURVE(180, 110, 30, 20, 30, 250);
             g.SETLINEWIDTH(7).SETLINECAP(1).PAINTLINEGROUP({{10, 150}, {120, 140}, {15, 130}});
         }},
        {"arcs, chords, sectors",
         [](GRAPHICS& g) {
             g.SETLINECOLOR(QColor(0, 0, 0)).SETFILLCOLOR(QColor(0, 200, 200));
             g.PAINTELLIPSECURVE(40, 80, 30, 50, 20, 200);
             g.PAINTELLIPSESEGMENT(110, 80, 30, 40, 300, 100, 1);
             g.PAINTELLIPSESECTOR(180, 80, 40, 40, 45, 315, 1);
             g.SETLINEWIDTH(3).PAINTELLIPSESECTOR(200, 30, 20, 20, 90, 180, 1);
         }},
        {"Bezier curves, spline, markers",
         [](GRAPHICS& g) {
             g.SETLINECOLOR(QColor(0, 0, 0)).SETFILLCOLOR(QColor(255, 128, 0));
             g.PAINTBEZIER({{10, 10}, {40, 150}, {80, -20}, {110, 120}});
             g.PAINTBEZIER({{130, 20}, {150, 150}, {230, 150}, {220, 30}}, false, 1);
             g.SETLINECOLOR(QColor(0, 120, 0))
                 .PAINTSPLINE({{10, 80}, {50, 120}, {90, 60}, {120, 100}});
             for (int type = 1; type <= 8; ++type)
                 g.SETMARKERSURFACE(type).SETMARKERSIZE(3).PAINTMARKER(20 + 25 * type, 140);
         }},
        {"XOR mix over filled figures",
         [](GRAPHICS& g) {
             g.SETFILLCOLOR(QColor(255, 0, 0)).PAINTRECTANGLE(10, 10, 150, 100, 1);
             // The mode set here comes before every later figure, and each of them overlaps the
             // red rectangle, so the pixels show how the mix combines with ink already there.
             g.SETRASTERMODE(7).SETLINECOLOR(QColor(0, 255, 255)).SETFILLCOLOR(QColor(0, 0, 255));
             g.PAINTRECTANGLE(60, 40, 150, 100, 1).PAINTELLIPSE(100, 60, 50, 40, 1);
             // Corner to corner across the whole canvas.
             g.SETLINEWIDTH(5).PAINTLINE(0, 0, 239, 159);
             g.SETFILLHATCH(4).PAINTRECTANGLE(20, 120, 200, 30, 1);
         }},
        {"text at every angle and alignment",
         [](GRAPHICS& g) {
             g.SETSTRINGCOLOR(QColor(0, 0, 0));
             int anchor = 0;
             // Seven angles, each with its own anchor number 0 .. 6 and a position moved by (20,
             // 15) per step, so each alignment is drawn at a different place.
             for (double angle : {0.0, 30.0, 90.0, 135.0, 180.0, 270.0, 315.0}) {
                 font(g, angle);
                 g.PAINTSTRING(60 + 20 * anchor, 40 + 15 * anchor, "Lattice", anchor);
                 ++anchor;
             }
         }},
        {"text on a circle, shadows",
         [](GRAPHICS& g) {
             g.SETSTRINGCOLOR(QColor(0, 0, 200));
             font(g, 0.0, 16.0);
             g.PAINTSTRINGRING(80, 80, 60, 30, 0, 3, "Ring of letters");
             g.PAINTSTRINGRING(190, 80, 40, 200, 2, 0, "inward");
             g.SETSTRINGSHADOW(4, QColor(128, 128, 128), 1).PAINTSTRINGSHADOW(150, 10, "Shade");
         }},
        {"pictures: plain, stretched, transparent, turned",
         [](GRAPHICS& g) {
             g.PAINTBMPORIGINAL(10, 10, picture());
             g.PAINTBMPSTRETCHED(30, 10, 60, 40, picture());
             g.SETFILLCOLOR(QColor(0, 200, 0)).PAINTRECTANGLE(100, 10, 130, 60, 1);
             // 9999 picks the top-left colour as transparent, so the magenta pair lets the green
             // rectangle underneath show through.
             g.PAINTBMPSTRETCHED(110, 20, 90, 30, picture(), 0, true, 9999);
             // The last argument turns the picture; the turn cases in the pictures tests give 1 as
             // clockwise.
             g.PAINTBMPSTRETCHED(20, 80, 40, 60, picture(), 0, false, 9999, 1);
             g.PAINTBMPREPEAT(picture(), true, 0x00FF00FF);
         }},
        {"clip regions",
         [](GRAPHICS& g) {
             g.SETCLIPREGION(30, 20, 100, 80);
             g.SETFILLCOLOR(QColor(255, 0, 0)).PAINTELLIPSE(80, 60, 70, 60, 1);
             g.SETCLIPREGION(120, 50, 100, 100);
             g.SETFILLHATCH(5).PAINTRECTANGLE(0, 0, 239, 159, 1);
             // Called without arguments after two clips, and the line that follows crosses both
             // clipped areas and the rest of the canvas.
             g.SETCLIPREGION();
             g.SETLINECOLOR(QColor(0, 0, 255)).PAINTLINE(0, 159, 239, 0);
         }},
    };
    // The files live in a temporary folder that Qt removes when it goes out of scope, and n gives
    // each scene its own file name.
    QTemporaryDir dir;
    int n = 0;
    for (const SceneCase& c : scenes) {
        const Played p =
            roundTrip(c.draw, dir.filePath(QString("scene%1.emf").arg(n++)).toStdString());
        // Keeps a scene that draws nothing from matching trivially.
        EXPECT_NE(inkBox(p.direct), QRect()) << c.name; // the scene draws something
        EXPECT_EQ(p.differing, 0) << c.name;
    }
}

// Where a big "L" puts its ink: its corner (stem and foot meet) lies in one
// quarter of its box, the opposite quarter stays empty. Drawn upright the
// corner is at the bottom left; turned clockwise as seen by 90 degrees at the
// top left, by 180 at the top right, by 270 at the bottom right.
enum Quarter { TopLeft, TopRight, BottomLeft, BottomRight };

Quarter opposite(Quarter q)
{
    // With the enum's order 0 .. 3, 3 - q swaps TopLeft with BottomRight and TopRight with
    // BottomLeft.
    return static_cast<Quarter>(3 - q);
}

QRect quarterOf(const QRect& box, Quarter q)
{
    // Halves round down and the right and bottom quarters are counted from the far edge: a box 61
    // wide gives w = 30, with the left quarter starting at left() and the right one at right() -
    // 29, so the middle column is in neither.
    const int w = box.width() / 2, h = box.height() / 2;
    const int x = (q == TopLeft || q == BottomLeft) ? box.left() : box.right() - w + 1;
    const int y = (q == TopLeft || q == TopRight) ? box.top() : box.bottom() - h + 1;
    return QRect(x, y, w, h);
}

void expectCorner(const QImage& img, Quarter corner, const std::string& what)
{
    const QRect box = inkBox(img);
    // ASSERT in a void helper returns from the helper only, and the caller's later checks still
    // run.
    ASSERT_FALSE(box.isEmpty()) << what;
    // More than 20 ink pixels in the corner's quarter are required, and none at all in the
    // opposite quarter.
    EXPECT_GT(inkIn(img, quarterOf(box, corner)), 20) << what;
    EXPECT_EQ(inkIn(img, quarterOf(box, opposite(corner))), 0) << what;
}

TEST(MetafileRoundTrip, TurnedTextKeepsItsDirectionDirectlyAndThroughAMetafile)
{
    const struct {
        double angle;
        Quarter corner;
    } turns[] = {{0, BottomLeft}, {90, TopLeft}, {180, TopRight}, {270, BottomRight}};
    QTemporaryDir dir;
    for (const auto& t : turns) {
        // Each angle writes its own file, named L0.emf, L90.emf and so on.
        const Played p = roundTrip(
            [&](GRAPHICS& g) {
                g.SETSTRINGCOLOR(QColor(0, 0, 0));
                font(g, t.angle, 60.0);
                g.PAINTSTRING(120, 80, "L");
            },
            dir.filePath(QString("L%1.emf").arg(t.angle)).toStdString());
        const std::string what = "L at " + std::to_string(int(t.angle)) + " degrees";
        expectCorner(p.direct, t.corner, what + ", drawn");
        expectCorner(p.played, t.corner, what + ", played");
        EXPECT_EQ(p.differing, 0) << what;
    }

    // On a circle, at bearing 90 (the right side), reading outwards: the
    // letter stands turned counter-clockwise by a quarter, its corner at
    // the bottom right.
    const Played ring = roundTrip(
        [](GRAPHICS& g) {
            g.SETSTRINGCOLOR(QColor(0, 0, 0));
            font(g, 0.0, 40.0);
            // The font is set at angle 0, so any turn comes from the placement on the ring alone.
            g.PAINTSTRINGRING(100, 80, 50, 90, 0, 3, "L");
        },
        dir.filePath("ring.emf").toStdString());
    expectCorner(ring.direct, BottomRight, "L on a circle, drawn");
    expectCorner(ring.played, BottomRight, "L on a circle, played");
    // It stands right of the centre.
    EXPECT_GT(inkBox(ring.played).left(), 100);
    EXPECT_EQ(ring.differing, 0);
}

} // namespace
