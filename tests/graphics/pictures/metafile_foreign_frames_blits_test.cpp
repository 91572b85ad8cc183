// Pens drawn inside the frame of their figure, bitmaps shrunk by the
// stretch mode in force, and the raster operations that combine a bitmap
// with an inverted source or destination: metafiles as other programs
// write them, probed at pixels.
#include "graphics/context/graphics.h"
#include "graphics/devices/genhmetafile.h"
#include "tests/graphics/pictures/foreign_metafile.h"

#include <gtest/gtest.h>

#include <QRect>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace foreign_emf;

// The smallest rectangle around the pixels that are not white (null when
// there are none).
QRect inkBounds(const Play& p)
{
    QRect ink;
    for (int y = 0; y < p.img.height(); ++y)
        for (int x = 0; x < p.img.width(); ++x)
            if (p.at(x, y) != kWhite)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// A colour as "#rrggbb", so that a failure shows it.
std::string hex(const QColor& c)
{
    return c.name().toStdString();
}

std::string text(const QRect& r)
{
    return r.isNull() ? std::string("none")
                      : "(" + std::to_string(r.left()) + ", " + std::to_string(r.top()) + ")-(" +
                            std::to_string(r.right()) + ", " + std::to_string(r.bottom()) + ")";
}

// A red pen of the given width made by CREATEPEN (extended: EXTCREATEPEN,
// geometric), selected, with the null brush.
void redPen(const Append& append, EMFHANDLES* eht, uint32_t style, int width, bool extended)
{
    uint32_t ih = 0;
    if (extended) {
        PU_EXTLOGPEN elp = extlogpen_set(U_PS_GEOMETRIC | style, static_cast<uint32_t>(width),
                                         U_BS_SOLID, U_RGB(255, 0, 0), 0, 0, nullptr);
        append(extcreatepen_set(&ih, eht, nullptr, 0, nullptr, elp));
        std::free(elp);
    } else {
        append(createpen_set(&ih, eht, logpen_set(style, point_set(width, 0), U_RGB(255, 0, 0))));
    }
    append(selectobject_set(ih, eht));
    append(selectobject_set(U_NULL_BRUSH, eht));
}

// The six figures of a bounding box; the arcs run counter-clockwise from
// the right (start) round the top and the left to the bottom (end), so
// that they reach every side of the box.
using Figure = std::function<char*(const U_RECTL&)>;
struct NamedFigure {
    const char* name;
    Figure make;
    bool polygonWhenTurned = false; // drawn as a polygon under a turning transform
};
const NamedFigure kFigures[] = {
    {"RECTANGLE", [](const U_RECTL& b) { return U_EMRRECTANGLE_set(b); }, true},
    {"ELLIPSE", [](const U_RECTL& b) { return U_EMRELLIPSE_set(b); }, true},
    {"ROUNDRECT", [](const U_RECTL& b) { return U_EMRROUNDRECT_set(b, sizel_set(20, 20)); }, true},
    {"ARC",
     [](const U_RECTL& b) {
         return U_EMRARC_set(b, pointl_set(b.right + 50, (b.top + b.bottom) / 2),
                             pointl_set((b.left + b.right) / 2, b.bottom + 50));
     },
     true},
    {"CHORD",
     [](const U_RECTL& b) {
         return U_EMRCHORD_set(b, pointl_set(b.right + 50, (b.top + b.bottom) / 2),
                               pointl_set((b.left + b.right) / 2, b.bottom + 50));
     },
     true},
    {"PIE",
     [](const U_RECTL& b) {
         return U_EMRPIE_set(b, pointl_set(b.right + 50, (b.top + b.bottom) / 2),
                             pointl_set((b.left + b.right) / 2, b.bottom + 50));
     },
     true},
};

TEST(ForeignFrames, AnInsideFramePenKeepsItsStrokeInsideTheFiguresBox)
{
    // Each figure on (20, 20, 80, 80) in device pixels: the box's own
    // pixels are columns and rows 20 .. 79, which a one-pixel pen inks.
    struct Case {
        const char* name;
        uint32_t style;
        int width;
        bool extended;
        bool scaled; // logical units of two pixels, box (10, 10, 40, 40)
        bool turned; // a quarter turn about the box's middle
        bool inside; // the ink stays in the box and reaches its sides
    };
    const Case cases[] = {
        {"CREATEPEN inside frame, 10 wide", U_PS_INSIDEFRAME, 10, false, false, false, true},
        {"EXTCREATEPEN inside frame, 10 wide", U_PS_INSIDEFRAME | U_PS_ENDCAP_FLAT, 10, true, false,
         false, true},
        {"CREATEPEN inside frame, 7 wide (odd)", U_PS_INSIDEFRAME, 7, false, false, false, true},
        {"CREATEPEN inside frame, 5 logical units of two pixels", U_PS_INSIDEFRAME, 5, false, true,
         false, true},
        {"CREATEPEN inside frame, 10 wide, turned", U_PS_INSIDEFRAME, 10, false, false, true, true},
        {"CREATEPEN solid, 10 wide: on the outline", U_PS_SOLID, 10, false, false, false, false},
    };
    for (const Case& c : cases)
        for (const NamedFigure& figure : kFigures) {
            const Play p = play(metafile([&](const Append& append, EMFHANDLES* eht) {
                U_RECTL b = box(20, 20, 80, 80);
                if (c.scaled) {
                    append(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
                    append(U_EMRSETWINDOWEXTEX_set(sizel_set(1, 1)));
                    append(U_EMRSETVIEWPORTEXTEX_set(sizel_set(2, 2)));
                    b = box(10, 10, 40, 40);
                }
                if (c.turned)
                    append(U_EMRSETWORLDTRANSFORM_set(xform_set(0, 1, -1, 0, 100, 0)));
                redPen(append, eht, c.style, c.width, c.extended);
                append(figure.make(b));
            }));
            const std::string what = std::string(c.name) + ", " + figure.name;
            expectWhole(p, what.c_str());
            const QRect ink = inkBounds(p);
            if (c.inside) {
                // Rounded figures may stop a pixel short of a side; a
                // polygon covers its right and bottom sides too.
                const int last = c.turned && figure.polygonWhenTurned ? 80 : 79;
                EXPECT_TRUE(QRect(QPoint(20, 20), QPoint(last, last)).contains(ink))
                    << what << ": " << text(ink);
                EXPECT_TRUE(ink.contains(QRect(QPoint(21, 21), QPoint(last - 1, last - 1))))
                    << what << ": " << text(ink);
            } else {
                EXPECT_FALSE(QRect(QPoint(20, 20), QPoint(79, 79)).contains(ink))
                    << what << ": " << text(ink);
            }
        }
}

TEST(ForeignFrames, AnInsideFramePenStrokesItsFullWidthFromTheBox)
{
    // A rectangle's left side: the stroke's 10 pixels are columns 20 .. 29;
    // a one-pixel inside-frame pen draws as a plain one.
    struct Case {
        const char* name;
        uint32_t style;
        int width;
        std::vector<int> red, white; // columns of row 50
    };
    const Case cases[] = {
        {"10 wide", U_PS_INSIDEFRAME, 10, {20, 29}, {19, 30, 50}},
        {"1 wide", U_PS_INSIDEFRAME, 1, {20}, {19, 21, 50}},
        {"0 wide (one pixel)", U_PS_INSIDEFRAME, 0, {20}, {19, 21, 50}},
    };
    for (const Case& c : cases) {
        const Play p = play(metafile([&](const Append& append, EMFHANDLES* eht) {
            redPen(append, eht, c.style, c.width, false);
            append(U_EMRRECTANGLE_set(box(20, 20, 80, 80)));
        }));
        expectWhole(p, c.name);
        for (int x : c.red)
            EXPECT_EQ(hex(p.at(x, 50)), hex(kRed)) << c.name << " at column " << x;
        for (int x : c.white)
            EXPECT_EQ(hex(p.at(x, 50)), hex(kWhite)) << c.name << " at column " << x;
    }
}

TEST(ForeignFrames, AFigureInAPathOrWithAThinPenIsNotShrunk)
{
    // A path's figures are stroked by STROKEPATH, where the pen's frame
    // style has no say: the path of a rectangle is the same with either pen.
    const auto stroked = [](uint32_t style) {
        return play(metafile([&](const Append& append, EMFHANDLES* eht) {
            redPen(append, eht, style, 10, false);
            append(U_EMRBEGINPATH_set());
            append(U_EMRRECTANGLE_set(box(20, 20, 80, 80)));
            append(U_EMRENDPATH_set());
            append(U_EMRSTROKEPATH_set(box(20, 20, 80, 80)));
        }));
    };
    const Play inside = stroked(U_PS_INSIDEFRAME), solidPen = stroked(U_PS_SOLID);
    expectWhole(inside, "path, inside frame");
    EXPECT_TRUE(inside.img == solidPen.img);
}

enum class Blit { Stretch, StretchDib };

// The bitmap (w x h) stretched onto the rectangle of cw x ch at (x, y).
void stretch(const Append& append, RgbBitmap& bitmap, int w, int h, int x, int y, int cw, int ch,
             Blit kind, uint32_t rop = U_SRCCOPY)
{
    const U_RECTL bounds = box(x, y, x + cw - 1, y + ch - 1);
    if (kind == Blit::Stretch)
        append(U_EMRSTRETCHBLT_set(bounds, pointl_set(x, y), pointl_set(cw, ch), pointl_set(0, 0),
                                   pointl_set(w, h), kIdentity, U_RGB(0, 0, 0), U_DIB_RGB_COLORS,
                                   rop, bitmap.bmi, bitmap.size(), bitmap.data()));
    else
        append(U_EMRSTRETCHDIBITS_set(bounds, pointl_set(x, y), pointl_set(cw, ch),
                                      pointl_set(0, 0), pointl_set(w, h), U_DIB_RGB_COLORS, rop,
                                      bitmap.bmi, bitmap.size(), bitmap.data()));
}

TEST(ForeignFrames, TheStretchModeDecidesWhatAShrunkBitmapKeeps)
{
    // A drawing of 40 x 40 with thin lines one pixel wide every 8 pixels
    // (columns and rows 3, 11, 19, ...) shrunk to 10 x 10 at (10, 10):
    // each target pixel stands for 4 x 4 source pixels, one of which the
    // nearest-pixel rule keeps (column and row 0 of the 4: never a line).
    // Kept by AND, the lines survive in every other target column and row;
    // by the mean (HALFTONE), a 4 x 4 block holding a line column and a
    // line row is 7/16 black, one holding either 4/16.
    const auto lines = [](QColor line, QColor paper) {
        return [=](int x, int y) { return x % 8 == 3 || y % 8 == 3 ? line : paper; };
    };
    enum class Expect { Nearest, Lines, Spaces, Mean };
    struct Case {
        const char* name;
        std::vector<uint32_t> modes; // SETSTRETCHBLTMODE records, in order
        bool inverted;               // white lines on black
        Blit kind;
        bool saveAround; // the last mode set between SAVEDC and RESTOREDC
        Expect expect;
    };
    const Case cases[] = {
        {"no mode set: nearest pixel", {}, false, Blit::Stretch, false, Expect::Nearest},
        {"BLACKONWHITE, STRETCHBLT", {U_BLACKONWHITE}, false, Blit::Stretch, false, Expect::Lines},
        {"BLACKONWHITE, STRETCHDIBITS",
         {U_BLACKONWHITE},
         false,
         Blit::StretchDib,
         false,
         Expect::Lines},
        {"WHITEONBLACK: white lines kept",
         {U_WHITEONBLACK},
         true,
         Blit::Stretch,
         false,
         Expect::Spaces},
        {"COLORONCOLOR", {U_COLORONCOLOR}, false, Blit::Stretch, false, Expect::Nearest},
        {"HALFTONE: the mean", {U_HALFTONE}, false, Blit::StretchDib, false, Expect::Mean},
        {"HALFTONE, STRETCHBLT", {U_HALFTONE}, false, Blit::Stretch, false, Expect::Mean},
        {"COLORONCOLOR after HALFTONE",
         {U_HALFTONE, U_COLORONCOLOR},
         false,
         Blit::Stretch,
         false,
         Expect::Nearest},
        {"COLORONCOLOR after BLACKONWHITE",
         {U_BLACKONWHITE, U_COLORONCOLOR},
         false,
         Blit::Stretch,
         false,
         Expect::Nearest},
        {"BLACKONWHITE put back by RESTOREDC",
         {U_BLACKONWHITE, U_COLORONCOLOR},
         false,
         Blit::Stretch,
         true,
         Expect::Lines},
        {"an unknown mode changes nothing",
         {U_BLACKONWHITE, 9},
         false,
         Blit::Stretch,
         false,
         Expect::Lines},
    };
    for (const Case& c : cases) {
        const QColor line = c.inverted ? kWhite : kBlack, paper = c.inverted ? kBlack : kWhite;
        const Play p = play(metafile([&](const Append& append, EMFHANDLES*) {
            RgbBitmap drawing(40, 40, lines(line, paper));
            for (std::size_t i = 0; i < c.modes.size(); ++i) {
                if (c.saveAround && i + 1 == c.modes.size())
                    append(U_EMRSAVEDC_set());
                append(U_EMRSETSTRETCHBLTMODE_set(c.modes[i]));
            }
            if (c.saveAround)
                append(U_EMRRESTOREDC_set(-1));
            stretch(append, drawing, 40, 40, 10, 10, 10, 10, c.kind);
        }));
        expectWhole(p, c.name);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                // Target column x covers source columns 4x .. 4x + 3, which
                // hold a line (8k + 3) when x = 2k.
                const bool onLine = x % 2 == 0 || y % 2 == 0;
                // 255 * 9/16 = 143.4 and 255 * 12/16 = 191.25, rounded.
                const int grey = x % 2 == 0 && y % 2 == 0 ? 143 : onLine ? 191 : 255;
                const QColor want = c.expect == Expect::Lines    ? (onLine ? kBlack : kWhite)
                                    : c.expect == Expect::Spaces ? (onLine ? kWhite : kBlack)
                                    : c.expect == Expect::Mean   ? QColor(grey, grey, grey)
                                                                 : paper;
                EXPECT_EQ(hex(p.at(10 + x, 10 + y)), hex(want))
                    << c.name << " at " << 10 + x << ", " << 10 + y;
            }
        EXPECT_EQ(hex(p.at(9, 9)), hex(kWhite)) << c.name;
        EXPECT_EQ(hex(p.at(20, 20)), hex(kWhite)) << c.name;
    }
}

TEST(ForeignFrames, ShrinkingCombinesColoursBitByBitAndGrowingRepeats)
{
    // Two pixels (200, 100, 50) and (60, 180, 240) side by side.
    const QColor a(200, 100, 50), b(60, 180, 240);
    const struct {
        const char* name;
        uint32_t mode;
        int cw, ch;
        std::vector<std::pair<QPoint, QColor>> probes;
    } cases[] = {
        {"BLACKONWHITE onto one pixel: AND",
         U_BLACKONWHITE,
         1,
         1,
         {{QPoint(10, 10), QColor(200 & 60, 100 & 180, 50 & 240)}, {QPoint(11, 10), kWhite}}},
        {"WHITEONBLACK onto one pixel: OR",
         U_WHITEONBLACK,
         1,
         1,
         {{QPoint(10, 10), QColor(200 | 60, 100 | 180, 50 | 240)}, {QPoint(11, 10), kWhite}}},
        {"COLORONCOLOR onto one pixel: the first", U_COLORONCOLOR, 1, 1, {{QPoint(10, 10), a}}},
        {"HALFTONE onto one pixel: the mean",
         U_HALFTONE,
         1,
         1,
         {{QPoint(10, 10), QColor(130, 140, 145)}, {QPoint(11, 10), kWhite}}},
        {"HALFTONE grown to 4 x 2: each pixel repeated",
         U_HALFTONE,
         4,
         2,
         {{QPoint(10, 10), a}, {QPoint(11, 11), a}, {QPoint(12, 10), b}, {QPoint(13, 11), b}}},
        {"HALFTONE, shrunk across and grown down",
         U_HALFTONE,
         1,
         3,
         {{QPoint(10, 10), QColor(130, 140, 145)},
          {QPoint(10, 12), QColor(130, 140, 145)},
          {QPoint(10, 13), kWhite}}},
        {"BLACKONWHITE grown to 4 x 2: each pixel repeated",
         U_BLACKONWHITE,
         4,
         2,
         {{QPoint(10, 10), a}, {QPoint(11, 11), a}, {QPoint(12, 10), b}, {QPoint(13, 11), b}}},
        {"BLACKONWHITE, shrunk across and grown down",
         U_BLACKONWHITE,
         1,
         3,
         {{QPoint(10, 10), QColor(200 & 60, 100 & 180, 50 & 240)},
          {QPoint(10, 12), QColor(200 & 60, 100 & 180, 50 & 240)},
          {QPoint(10, 13), kWhite}}},
    };
    for (const auto& c : cases) {
        const Play p = play(metafile([&](const Append& append, EMFHANDLES*) {
            RgbBitmap two(2, 1, [&](int x, int) { return x == 0 ? a : b; });
            append(U_EMRSETSTRETCHBLTMODE_set(c.mode));
            stretch(append, two, 2, 1, 10, 10, c.cw, c.ch, Blit::Stretch);
        }));
        expectWhole(p, c.name);
        for (const auto& [at, colour] : c.probes)
            EXPECT_EQ(hex(p.at(at.x(), at.y())), hex(colour))
                << c.name << " at " << at.x() << ", " << at.y();
    }
}

TEST(ForeignFrames, HalftoneShrinksAverageRedAndBlueColumnsToPurple)
{
    // Columns red, blue, red, blue, ... (w x 2) shrunk onto cw x 1 at
    // (10, 10): the mean of each run of source pixels, halves rounded up.
    const struct {
        const char* name;
        int w, cw;
        QColor want;
    } cases[] = {
        {"2 columns onto 1", 2, 1, QColor(128, 0, 128)},
        {"4 columns onto 2", 4, 2, QColor(128, 0, 128)},
        {"3 columns onto 1: two red, one blue", 3, 1, QColor(170, 0, 85)},
    };
    for (const auto& c : cases) {
        const Play p = play(metafile([&](const Append& append, EMFHANDLES*) {
            RgbBitmap columns(c.w, 2, [](int x, int) { return x % 2 == 0 ? kRed : kBlue; });
            append(U_EMRSETSTRETCHBLTMODE_set(U_HALFTONE));
            stretch(append, columns, c.w, 2, 10, 10, c.cw, 1, Blit::StretchDib);
        }));
        expectWhole(p, c.name);
        for (int x = 10; x < 10 + c.cw; ++x)
            EXPECT_EQ(hex(p.at(x, 10)), hex(c.want)) << c.name << " at " << x;
        EXPECT_EQ(hex(p.at(10 + c.cw, 10)), hex(kWhite)) << c.name;
        EXPECT_EQ(hex(p.at(10, 11)), hex(kWhite)) << c.name;
    }
}

TEST(ForeignFrames, TheSourceRectangleCountsFromTheBitmapsOrigin)
{
    // A 4 x 4 bitmap of 2 x 2 quadrants: red top-left, blue top-right,
    // green bottom-left, black bottom-right. The source rectangle of the
    // DIB records counts from the lower-left corner of a bottom-up bitmap
    // and from the upper-left corner of a top-down one; STRETCHBLT counts
    // from the top of either. One 2 x 2 quadrant is drawn onto 20 x 20
    // pixels at (10, 10).
    const auto quadrants = [](int x, int y) {
        return y < 2 ? (x < 2 ? kRed : kBlue) : (x < 2 ? kGreen : kBlack);
    };
    enum class Record { StretchDIBits, SetDIBitsToDevice, StretchBlt };
    const struct {
        const char* name;
        Record record;
        bool topDown;
        int sx, sy;
        QColor want;
    } cases[] = {
        {"STRETCHDIBITS bottom-up (0, 0): lower-left", Record::StretchDIBits, false, 0, 0, kGreen},
        {"STRETCHDIBITS bottom-up (2, 2): upper-right", Record::StretchDIBits, false, 2, 2, kBlue},
        {"STRETCHDIBITS top-down (0, 0): upper-left", Record::StretchDIBits, true, 0, 0, kRed},
        {"STRETCHDIBITS top-down (2, 0): upper-right", Record::StretchDIBits, true, 2, 0, kBlue},
        {"STRETCHDIBITS top-down (0, 2): lower-left", Record::StretchDIBits, true, 0, 2, kGreen},
        {"STRETCHDIBITS top-down (2, 2): lower-right", Record::StretchDIBits, true, 2, 2, kBlack},
        {"SETDIBITSTODEVICE bottom-up (0, 0): lower-left", Record::SetDIBitsToDevice, false, 0, 0,
         kGreen},
        {"SETDIBITSTODEVICE top-down (0, 0): upper-left", Record::SetDIBitsToDevice, true, 0, 0,
         kRed},
        {"STRETCHBLT bottom-up (0, 0): upper-left", Record::StretchBlt, false, 0, 0, kRed},
        {"STRETCHBLT top-down (0, 2): lower-left", Record::StretchBlt, true, 0, 2, kGreen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SETDIBITSTODEVICE does not stretch: its quadrant stays 2 x 2.
        const int size = c.record == Record::SetDIBitsToDevice ? 2 : 20;
        const Play p = play(metafile([&](const Append& append, EMFHANDLES*) {
            RgbBitmap bitmap(4, 4, quadrants, c.topDown);
            const U_RECTL bounds = box(10, 10, 10 + size - 1, 10 + size - 1);
            switch (c.record) {
            case Record::StretchDIBits:
                append(U_EMRSTRETCHDIBITS_set(bounds, pointl_set(10, 10), pointl_set(size, size),
                                              pointl_set(c.sx, c.sy), pointl_set(2, 2),
                                              U_DIB_RGB_COLORS, U_SRCCOPY, bitmap.bmi,
                                              bitmap.size(), bitmap.data()));
                break;
            case Record::SetDIBitsToDevice:
                append(U_EMRSETDIBITSTODEVICE_set(
                    bounds, pointl_set(10, 10), pointl_set(c.sx, c.sy), pointl_set(2, 2),
                    U_DIB_RGB_COLORS, 0, 4, bitmap.bmi, bitmap.size(), bitmap.data()));
                break;
            case Record::StretchBlt:
                append(U_EMRSTRETCHBLT_set(bounds, pointl_set(10, 10), pointl_set(size, size),
                                           pointl_set(c.sx, c.sy), pointl_set(2, 2), kIdentity,
                                           U_RGB(0, 0, 0), U_DIB_RGB_COLORS, U_SRCCOPY, bitmap.bmi,
                                           bitmap.size(), bitmap.data()));
                break;
            }
        }));
        expectWhole(p, c.name);
        EXPECT_EQ(text(inkBounds(p)), text(QRect(10, 10, size, size)));
        for (const QPoint& at : {QPoint(10, 10), QPoint(9 + size, 9 + size), QPoint(9 + size, 10),
                                 QPoint(10, 9 + size)})
            EXPECT_EQ(hex(p.at(at.x(), at.y())), hex(c.want)) << "at " << at.x() << ", " << at.y();
    }
}

TEST(ForeignFrames, SourceAndDestinationCombinedInvertedByRasterOperation)
{
    // The destination (200, 100, 50), the source (60, 180, 240), by each
    // record that takes a raster operation.
    const int d[3] = {200, 100, 50}, s[3] = {60, 180, 240};
    const auto colour = [&](auto op) {
        return QColor(op(s[0], d[0]) & 255, op(s[1], d[1]) & 255, op(s[2], d[2]) & 255);
    };
    struct Op {
        const char* name;
        uint32_t rop;
        QColor want;
    };
    const Op ops[] = {
        {"MERGEPAINT", U_MERGEPAINT, colour([](int a, int b) { return ~a | b; })},
        {"SRCERASE", U_SRCERASE, colour([](int a, int b) { return a & ~b; })},
        {"NOTSRCERASE", U_NOTSRCERASE, colour([](int a, int b) { return ~(a | b); })},
    };
    for (const Blit kind : {Blit::Stretch, Blit::StretchDib})
        for (const Op& op : ops) {
            const std::string what =
                std::string(op.name) + (kind == Blit::Stretch ? ", STRETCHBLT" : ", STRETCHDIBITS");
            const Play p = play(metafile([&](const Append& append, EMFHANDLES* eht) {
                solid(append, eht, d[0], d[1], d[2]);
                paintSurface(append);
                RgbBitmap one(1, 1, [&](int, int) { return QColor(s[0], s[1], s[2]); });
                stretch(append, one, 1, 1, 10, 10, 20, 20, kind, op.rop);
            }));
            expectWhole(p, what.c_str());
            EXPECT_EQ(hex(p.at(10, 10)), hex(op.want)) << what;
            EXPECT_EQ(hex(p.at(29, 29)), hex(op.want)) << what;
            EXPECT_EQ(hex(p.at(30, 30)), hex(QColor(d[0], d[1], d[2]))) << what;
            // The surface stays opaque (QImage::pixel() would hide it).
            EXPECT_EQ(qAlpha(reinterpret_cast<const QRgb*>(p.img.constScanLine(10))[10]), 255)
                << what;
        }
    // BITBLT (no stretch) takes them too; an operation with a pattern and
    // a source is still counted and leaves the destination.
    const Play p = play(metafile([&](const Append& append, EMFHANDLES* eht) {
        solid(append, eht, d[0], d[1], d[2]);
        paintSurface(append);
        RgbBitmap one(1, 1, [&](int, int) { return QColor(s[0], s[1], s[2]); });
        append(U_EMRBITBLT_set(box(10, 10, 10, 10), pointl_set(10, 10), pointl_set(1, 1),
                               pointl_set(0, 0), kIdentity, U_RGB(0, 0, 0), U_DIB_RGB_COLORS,
                               U_NOTSRCERASE, one.bmi, one.size(), one.data()));
        stretch(append, one, 1, 1, 40, 40, 10, 10, Blit::Stretch, U_MERGECOPY);
    }));
    EXPECT_EQ(p.report.skippedText(), "EMR_STRETCHBLT x 1");
    EXPECT_EQ(hex(p.at(10, 10)), hex(ops[2].want));
    EXPECT_EQ(hex(p.at(45, 45)), hex(QColor(d[0], d[1], d[2])));
}

// A file played into the metafile device (as a drawing context plays it
// over the device's whole canvas), and that recording played back: what
// the recording plays as, and the report of the playing into the device.
struct Recorded {
    Play back;
    MetafilePlayReport intoDevice;
};

Recorded throughMetafileDevice(const std::string& bytes)
{
    Recorded r;
    QTemporaryDir dir;
    const std::string foreign = dir.filePath(QStringLiteral("foreign.emf")).toStdString();
    const std::string recording = dir.filePath(QStringLiteral("recording.emf")).toStdString();
    {
        QFile out(QString::fromStdString(foreign));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    {
        // One pixel per millimetre: a canvas of 100 x 100 pixels, the
        // foreign file's size.
        GENHMETAFILE meta(
            recording, 100, 100, {}, true,
            [&](GRAPHICS& g) {
                g.PAINTENHMETACANVAS(foreign);
                if (const MetafilePlayReport* report = g.lastMetafileReport())
                    r.intoDevice = *report;
            },
            EmfScreen{QSize(1000, 1000), QSize(1000, 1000)});
        EXPECT_TRUE(meta.DESTROY()) << meta.error();
    }
    QFile in(QString::fromStdString(recording));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray recorded = in.readAll();
    r.back = play(std::string(recorded.constData(), static_cast<std::size_t>(recorded.size())));
    return r;
}

int differing(const Play& a, const Play& b)
{
    int n = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            n += a.at(x, y) != b.at(x, y);
    return n;
}

TEST(ForeignFrames, PlayedIntoTheMetafileDeviceAndBackAsPlayedDirectly)
{
    // Each file drawn on a background of (200, 100, 50): played directly,
    // and played into the metafile device whose recording is played back.
    // Inside-frame pens, the bit-by-bit raster operations and blending come
    // back pixel for pixel; what the recording cannot hold is counted when
    // the file is played into the device.
    using Body = std::function<void(const Append&, EMFHANDLES*)>;
    const auto background = [](const Append& append, EMFHANDLES* eht) {
        solid(append, eht, 200, 100, 50);
        paintSurface(append);
    };
    const auto source = [](const Append& append, uint32_t rop) {
        RgbBitmap picture(4, 4, [](int x, int y) { return QColor(60 * x, 180 - 40 * y, 240); });
        stretch(append, picture, 4, 4, 20, 30, 40, 24, Blit::StretchDib, rop);
    };
    // A 2 x 2 bitmap of 32 bits with its own alpha (premultiplied colours),
    // blended at a constant opacity as well.
    const auto blend = [](const Append& append, uint8_t global, bool ownAlpha) {
        const uint8_t alpha[4] = {255, 192, 128, 0};
        std::vector<char> bits(16);
        for (int k = 0; k < 4; ++k) {
            const uint8_t a = ownAlpha ? alpha[k] : 255;
            bits[4 * k] = static_cast<char>(240 * a / 255);
            bits[4 * k + 1] = static_cast<char>(30 * a / 255);
            bits[4 * k + 2] = static_cast<char>(90 * a / 255);
            bits[4 * k + 3] = static_cast<char>(a);
        }
        PU_BITMAPINFO bmi =
            bitmapinfo_set(bitmapinfoheader_set(2, 2, 1, 32, U_BI_RGB, 16, 0, 0, 0, 0), nullptr);
        U_BLEND how{};
        how.Global = global;
        how.Op = ownAlpha ? U_AC_SRC_ALPHA : 0;
        append(U_EMRALPHABLEND_set(box(10, 10, 69, 69), pointl_set(10, 10), pointl_set(60, 60),
                                   pointl_set(0, 0), pointl_set(2, 2), kIdentity, U_RGB(0, 0, 0),
                                   U_DIB_RGB_COLORS, how, bmi, 16, bits.data()));
        std::free(bmi);
    };
    struct Case {
        std::string name;
        Body body;
    };
    std::vector<Case> cases;
    for (const NamedFigure& figure : kFigures)
        cases.push_back({std::string("inside-frame pen 10 wide, ") + figure.name,
                         [&figure](const Append& append, EMFHANDLES* eht) {
                             redPen(append, eht, U_PS_INSIDEFRAME, 10, false);
                             append(figure.make(box(20, 20, 80, 80)));
                         }});
    cases.push_back({"inside-frame pen 9 wide, extended, on a filled box",
                     [](const Append& append, EMFHANDLES* eht) {
                         redPen(append, eht, U_PS_INSIDEFRAME | U_PS_ENDCAP_FLAT, 9, true);
                         solid(append, eht, 0, 0, 255);
                         append(U_EMRRECTANGLE_set(box(15, 25, 75, 60)));
                     }});
    // Pens: wide plain pens (round ends and joins), mitred joins under the
    // file's miter limit, pens wider than the surface, and what only an
    // extended pen carries (user dashes, hatches and patterns).
    const auto zigzag = [](const Append& append) {
        U_POINTL pts[5] = {{10, 20}, {80, 35}, {10, 50}, {50, 90}, {90, 60}};
        append(U_EMRPOLYLINE_set(box(10, 20, 90, 90), 5, pts));
    };
    const auto extended = [](const Append& append, EMFHANDLES* eht, uint32_t style, uint32_t width,
                             uint32_t brushStyle, int32_t hatch, std::vector<U_STYLEENTRY> entries,
                             PU_BITMAPINFO bmi = nullptr, std::vector<char> bits = {}) {
        PU_EXTLOGPEN elp =
            extlogpen_set(style, width, brushStyle, U_RGB(0, 0, 200), hatch,
                          static_cast<U_NUM_STYLEENTRY>(entries.size()), entries.data());
        uint32_t ih = 0;
        append(
            extcreatepen_set(&ih, eht, bmi, static_cast<uint32_t>(bits.size()), bits.data(), elp));
        append(selectobject_set(ih, eht));
        std::free(elp);
    };
    for (const int width : {2, 5, 20})
        cases.push_back({"CREATEPEN " + std::to_string(width) + " wide, sharp joins",
                         [&zigzag, width](const Append& append, EMFHANDLES* eht) {
                             redPen(append, eht, U_PS_SOLID, width, false);
                             zigzag(append);
                             append(U_EMRRECTANGLE_set(box(60, 5, 95, 15)));
                         }});
    cases.push_back({"EXTCREATEPEN mitred 9 wide under SETMITERLIMIT 3 and 10",
                     [&zigzag](const Append& append, EMFHANDLES* eht) {
                         append(U_EMRSETMITERLIMIT_set(3));
                         redPen(append, eht, U_PS_ENDCAP_SQUARE | U_PS_JOIN_MITER, 9, true);
                         zigzag(append);
                         append(U_EMRSETMITERLIMIT_set(10));
                         append(U_EMRRECTANGLE_set(box(60, 5, 95, 15)));
                         U_POINTL sharp[3] = {{5, 70}, {45, 75}, {5, 80}};
                         append(U_EMRPOLYLINE_set(box(5, 70, 45, 80), 3, sharp));
                     }});
    cases.push_back({"CREATEPEN 40 000 wide", [](const Append& append, EMFHANDLES* eht) {
                         redPen(append, eht, U_PS_SOLID, 40000, false);
                         U_POINTL pts[2] = {{40, 50}, {60, 50}};
                         append(U_EMRPOLYLINE_set(box(40, 50, 60, 50), 2, pts));
                     }});
    cases.push_back(
        {"EXTCREATEPEN dashed, flat ends, 40 000 wide", [](const Append& append, EMFHANDLES* eht) {
             redPen(append, eht, U_PS_DASH | U_PS_ENDCAP_FLAT, 40000, true);
             U_POINTL pts[3] = {{40, 50}, {60, 50}, {60, 60}};
             append(U_EMRPOLYLINE_set(box(40, 50, 60, 60), 3, pts));
         }});
    cases.push_back(
        {"user-style pens, cosmetic and geometric",
         [&zigzag, &extended](const Append& append, EMFHANDLES* eht) {
             extended(append, eht, U_PS_COSMETIC | U_PS_USERSTYLE, 1, U_BS_SOLID, 0, {5, 3, 1, 3});
             U_POINTL pts[2] = {{0, 5}, {99, 5}};
             append(U_EMRPOLYLINE_set(box(0, 5, 99, 5), 2, pts));
             extended(append, eht,
                      U_PS_GEOMETRIC | U_PS_USERSTYLE | U_PS_ENDCAP_FLAT | U_PS_JOIN_BEVEL, 4,
                      U_BS_SOLID, 0, {6, 2, 3});
             zigzag(append);
         }});
    cases.push_back(
        {"hatched and pattern pens", [&zigzag, &extended](const Append& append, EMFHANDLES* eht) {
             append(U_EMRSETBKCOLOR_set(U_RGB(0, 255, 0)));
             extended(append, eht, U_PS_GEOMETRIC | U_PS_ENDCAP_FLAT, 8, U_BS_HATCHED,
                      U_HS_DIAGCROSS, {});
             zigzag(append);
             Squares sq;
             extended(append, eht, U_PS_GEOMETRIC | U_PS_ENDCAP_ROUND, 6, U_BS_DIBPATTERNPT,
                      U_DIB_RGB_COLORS, {}, sq.bmi, sq.bits);
             U_POINTL pts[2] = {{5, 10}, {95, 95}};
             append(U_EMRPOLYLINE_set(box(5, 10, 95, 95), 2, pts));
         }});
    const std::pair<const char*, uint32_t> rops[] = {
        {"SRCAND", U_SRCAND},         {"SRCPAINT", U_SRCPAINT}, {"SRCINVERT", U_SRCINVERT},
        {"MERGEPAINT", U_MERGEPAINT}, {"SRCERASE", U_SRCERASE}, {"NOTSRCERASE", U_NOTSRCERASE},
        {"NOTSRCCOPY", U_NOTSRCCOPY}, {"SRCCOPY", U_SRCCOPY}};
    for (const auto& [name, rop] : rops)
        cases.push_back({std::string("STRETCHDIBITS ") + name,
                         [&background, &source, rop](const Append& append, EMFHANDLES* eht) {
                             background(append, eht);
                             source(append, rop);
                         }});
    cases.push_back({"DSTINVERT", [&background](const Append& append, EMFHANDLES* eht) {
                         background(append, eht);
                         append(U_EMRBITBLT_set(box(30, 30, 59, 49), pointl_set(30, 30),
                                                pointl_set(30, 20), pointl_set(0, 0), kIdentity,
                                                U_RGB(0, 0, 0), U_DIB_RGB_COLORS, U_DSTINVERT,
                                                nullptr, 0, nullptr));
                     }});
    for (const auto& [global, ownAlpha] :
         {std::pair<uint8_t, bool>{128, false}, {255, true}, {102, true}})
        cases.push_back(
            {"ALPHABLEND at " + std::to_string(global) +
                 (ownAlpha ? " with the pixels' alpha" : ""),
             [&background, &blend, global, ownAlpha](const Append& append, EMFHANDLES* eht) {
                 background(append, eht);
                 blend(append, global, ownAlpha);
             }});
    // A triangle's gradient is a picture clear outside the triangle: the
    // recording keeps the background there.
    cases.push_back(
        {"GRADIENTFILL triangle and rectangle",
         [&background](const Append& append, EMFHANDLES* eht) {
             background(append, eht);
             U_TRIVERTEX tri[3] = {
                 {10, 40, 0xFF00, 0, 0, 0}, {90, 40, 0, 0xFF00, 0, 0}, {50, 90, 0, 0, 0xFF00, 0}};
             const uint32_t triIndex[3] = {0, 1, 2};
             append(U_EMRGRADIENTFILL_set(box(10, 40, 90, 90), 3, 1, U_GRADIENT_FILL_TRIANGLE, tri,
                                          triIndex));
             U_TRIVERTEX rect[2] = {{10, 10, 0xFF00, 0, 0, 0}, {90, 30, 0, 0, 0xFF00, 0}};
             const uint32_t rectIndex[2] = {0, 1};
             append(U_EMRGRADIENTFILL_set(box(10, 10, 90, 30), 2, 1, U_GRADIENT_FILL_RECT_H, rect,
                                          rectIndex));
         }});
    // A five-pointed star crossing itself: under WINDING its middle is
    // inside, under ALTERNATE not; the recording keeps the mode of each.
    cases.push_back(
        {"stars filled under WINDING, then ALTERNATE",
         [&background](const Append& append, EMFHANDLES* eht) {
             background(append, eht);
             solid(append, eht, 0, 0, 255);
             const auto star = [&](int dx) {
                 U_POINTL pts[5] = {
                     {dx + 25, 10}, {dx + 40, 85}, {dx + 2, 38}, {dx + 48, 38}, {dx + 10, 85}};
                 append(U_EMRPOLYGON_set(box(dx + 2, 10, dx + 48, 85), 5, pts));
             };
             append(U_EMRSETPOLYFILLMODE_set(U_WINDING));
             star(0);
             append(U_EMRSETPOLYFILLMODE_set(U_ALTERNATE));
             star(50);
         }});
    for (const Case& c : cases) {
        const std::string bytes = metafile(c.body);
        const Play direct = play(bytes);
        expectWhole(direct, c.name.c_str());
        const Recorded r = throughMetafileDevice(bytes);
        EXPECT_TRUE(r.intoDevice.complete()) << c.name << ": " << r.intoDevice.skippedText();
        expectWhole(r.back, c.name.c_str());
        EXPECT_EQ(differing(direct, r.back), 0) << c.name;
    }

    // Mirrored text is recorded unmirrored: counted when played into the
    // device, drawn (unmirrored) all the same.
    const std::string mirrored = metafile([](const Append& append, EMFHANDLES* eht) {
        arial(append, eht, 20);
        blueText(append);
        append(U_EMRSETWORLDTRANSFORM_set(xform_set(-1, 0, 0, 1, 100, 0)));
        foreign_emf::text(append, 20, 30, u"Mirror", {10, 10, 10, 10, 10, 10}, U_ETO_NONE,
                          box(0, 0, -1, -1), U_GM_ADVANCED);
    });
    expectWhole(play(mirrored), "mirrored text");
    const Recorded r = throughMetafileDevice(mirrored);
    EXPECT_EQ(r.intoDevice.skippedText(), "EMR_EXTTEXTOUTW mirroring on a recording surface x 1");
    EXPECT_FALSE(inkBox(r.back, kBlue).isNull());
}

} // namespace
