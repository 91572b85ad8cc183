// Families drawn as the reference device draws them under a turning world
// transform, and the colours, brushes, regions and states other programs
// write: one case a row, probed at pixels inside and outside the turned
// figures, and checked against the play report.
#include "graphics/devices/emfrecorder.h"
#include "tests/graphics/pictures/foreign_metafile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace foreign_emf;

// A quarter turn: logical (x, y) lands at (100 - y, x).
const U_XFORM kQuarter = xform_set(0, 1, -1, 0, 100, 0);
// 30 degrees about logical (0, 0), which lands at (50, 20).
const float kCos30 = 0.8660254f, kSin30 = 0.5f;
// The world transform maps logical (x, y) to (50 + 0.866x - 0.5y, 20 + 0.5x + 0.866y), the same
// sums at30 does, so logical (40, 0) lands at about (84.6, 40) and (0, 40) at (30, 54.6).
const U_XFORM kThirty = xform_set(kCos30, kSin30, -kSin30, kCos30, 50, 20);

// One device pixel and the colour it must hold, or, in a row's inked and clean lists, the colour
// counted around it.
struct Probe {
    int x, y;
    QColor colour;
};

// The device pixel of logical (x, y) under kThirty.
Probe at30(double x, double y, const QColor& colour)
{
    // floor, not a plain cast, picks the pixel whose cell holds the point even left of or above
    // zero, where a cast would round toward zero; at30(20, 20) gives (57.32, 47.32), that is pixel
    // (57, 47).
    return {int(std::floor(50 + kCos30 * x - kSin30 * y)),
            int(std::floor(20 + kSin30 * x + kCos30 * y)), colour};
}

// One case: body writes the records after the ones metafile adds, probes are exact pixels, and
// inked and clean take thin strokes whose pixels may shift by one or two.
struct Row {
    const char* name;
    std::function<void(const Append&, EMFHANDLES*)> body;
    std::vector<Probe> probes;
    // Empty when nothing may be skipped; otherwise the exact text of the report's counts.
    std::string skipped;           // the play report's text
    std::vector<Probe> inked = {}; // pixels of the colour within 2 of each
    std::vector<Probe> clean = {}; // no pixel of the colour within 2 of each
};

// Counts the pixels of q.colour in the 5 x 5 square centred on q, from 0 to 25, so a stroke that
// lands a pixel or two off its ideal line still counts.
int near(const Play& p, const Probe& q)
{
    int n = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            n += p.at(q.x + dx, q.y + dy) == q.colour;
    return n;
}

// Plays the row's records, requires a whole play with no broken record and exactly the expected
// report text, then checks every probe, inked and clean point in turn.
void check(const Row& row)
{
    const Play p = play(metafile(row.body));
    EXPECT_TRUE(p.played) << row.name;
    EXPECT_FALSE(p.report.stoppedAtBrokenRecord) << row.name;
    // The report must match exactly, so an empty string also fails if anything was skipped.
    EXPECT_EQ(p.report.skippedText(), row.skipped) << row.name;
    // name() gives "#rrggbb", so only red, green and blue are compared, and a failure prints both
    // colours readably.
    for (const Probe& probe : row.probes)
        EXPECT_EQ(p.at(probe.x, probe.y).name().toStdString(), probe.colour.name().toStdString())
            << row.name << " at " << probe.x << ", " << probe.y;
    for (const Probe& q : row.inked)
        EXPECT_GT(near(p, q), 0) << row.name << ": none near " << q.x << ", " << q.y;
    for (const Probe& q : row.clean)
        EXPECT_EQ(near(p, q), 0) << row.name << ": some near " << q.x << ", " << q.y;
}

// Bitmap records under a quarter turn and under 30 degrees, each checked at pixels inside the
// turned figure and at pixels of its box that lie outside it.
TEST(ForeignFamilies, BitmapsAreDrawnThroughTheWholeWorldTransform)
{
    const Row rows[] = {
        {"STRETCHDIBITS under a quarter turn: turned, not mirrored",
         [](const Append& append, EMFHANDLES*) {
             // The transform is set before the bitmap, so the bitmap is drawn through it.
             append(U_EMRSETWORLDTRANSFORM_set(kQuarter));
             // Device (70, 50) maps back to logical (50, 30) and device (50, 30) to logical (30,
             // 50); a mirrored draw would swap the blue and green probes.
             squares(append, 20, 20, 40);
         },
         {{70, 30, kRed}, {70, 50, kBlue}, {50, 30, kGreen}, {50, 50, kBlack}, {30, 30, kWhite}},
         ""},
        {"STRETCHBLT under 30 degrees: the whole turned square, nothing beside it",
         [](const Append& append, EMFHANDLES*) {
             // Device (57, 47) is logical (20, 20), the square's middle. (75, 25) maps back to
             // logical (24.2, -8.2), above the square but inside the box around it.
             append(U_EMRSETWORLDTRANSFORM_set(kThirty));
             const Pixel red(255, 0, 0);
             // One red pixel stretched over the 40 x 40 logical square.
             pixel(append, red, 0, 0, 40);
         },
         {{57, 47, kRed},
          {40, 48, kRed},
          {62, 66, kRed},
          {35, 25, kWhite},
          {80, 70, kWhite},
          {75, 25, kWhite}},
         ""},
        {"SRCINVERT under 30 degrees: mixed inside, the rest untouched",
         [](const Append& append, EMFHANDLES* eht) {
             // Blue is selected and painted first, so the raster operation has a known destination
             // outside and inside the square.
             solid(append, eht, 0, 0, 255);
             paintSurface(append);
             append(U_EMRSETWORLDTRANSFORM_set(kThirty));
             const Pixel red(255, 0, 0);
             // Red XOR blue is (255, 0, 255) inside; the blue outside must stay untouched.
             pixel(append, red, 0, 0, 40, U_SRCINVERT);
         },
         {{40, 48, QColor(255, 0, 255)}, {35, 25, kBlue}, {80, 70, kBlue}},
         ""},
        {"NOTSRCERASE under 30 degrees: ~(S | D) inside, the rest untouched",
         [](const Append& append, EMFHANDLES* eht) {
             solid(append, eht, 0, 0, 255);
             paintSurface(append);
             append(U_EMRSETWORLDTRANSFORM_set(kThirty));
             const Pixel red(255, 0, 0);
             // NOT (red OR blue) is NOT (255, 0, 255), that is (0, 255, 0).
             pixel(append, red, 0, 0, 40, U_NOTSRCERASE);
         },
         {{40, 48, QColor(0, 255, 0)}, {35, 25, kBlue}, {80, 70, kBlue}},
         ""},
        {"PATCOPY without a bitmap under 30 degrees: the turned rectangle",
         [](const Append& append, EMFHANDLES* eht) {
             solid(append, eht, 0, 0, 255);
             append(U_EMRSETWORLDTRANSFORM_set(kThirty));
             // No bitmap and PATCOPY, so the selected blue brush alone fills the turned 40 x 40
             // destination.
             append(U_EMRBITBLT_set(box(0, 0, 39, 39), pointl_set(0, 0), pointl_set(40, 40),
                                    pointl_set(0, 0), kIdentity, U_RGB(0, 0, 0), U_DIB_RGB_COLORS,
                                    U_PATCOPY, nullptr, 0, nullptr));
         },
         {{57, 47, kBlue}, {40, 48, kBlue}, {35, 25, kWhite}, {80, 70, kWhite}},
         ""},
        // SETDIBITSTODEVICE sets device pixels: the transform moves only its
        // origin, as the reference device does.
        {"SETDIBITSTODEVICE under a quarter turn: at the turned origin, upright",
         [](const Append& append, EMFHANDLES*) {
             append(U_EMRSETWORLDTRANSFORM_set(kQuarter));
             Squares sq;
             // Logical (20, 20) lands at device (80, 20); the 8 x 8 bits then stand upright over
             // 80..87 by 20..27, which the white probes at (88, 21) and (81, 28) bound.
             append(U_EMRSETDIBITSTODEVICE_set(box(72, 20, 87, 27), pointl_set(20, 20),
                                               pointl_set(0, 0), pointl_set(8, 8), U_DIB_RGB_COLORS,
                                               0, 8, sq.bmi, 64, sq.bits.data()));
         },
         {{81, 21, kRed},
          {86, 21, kBlue},
          {81, 26, kGreen},
          {86, 26, kBlack},
          {76, 24, kWhite},
          {88, 21, kWhite},
          {81, 28, kWhite}},
         ""},
    };
    for (const Row& row : rows)
        check(row);
}

TEST(ForeignFamilies, RoundedBoxesAndArcsTurnAndJoinPathsPointByPoint)
{
    // Arcs from the right (start) counter-clockwise round the top and the
    // left to the bottom (end): three quarters of the circle in (0, 0, 40,
    // 40), the quarter right of and below its middle left out.
    const auto arcOf = [](char* (*make)(U_RECTL, U_POINTL, U_POINTL)) {
        // Every arc row draws the same box and ends; only the record maker differs.
        return [make](const Append& append, EMFHANDLES* eht) {
            solid(append, eht, 0, 0, 255);
            // The stock black pen makes outlines black, so an unfilled arc shows only as black
            // ink.
            append(selectobject_set(U_BLACK_PEN, eht));
            append(U_EMRSETWORLDTRANSFORM_set(kThirty));
            // Around the centre (20, 20), the start (60, 20) gives the point (40, 20) on the
            // circle and the end (20, 60) gives (20, 40).
            append(make(box(0, 0, 40, 40), pointl_set(60, 20), pointl_set(20, 60)));
        };
    };
    const Row rows[] = {
        {"ROUNDRECT under 30 degrees keeps its round corners",
         [](const Append& append, EMFHANDLES* eht) {
             solid(append, eht, 0, 0, 255);
             append(U_EMRSETWORLDTRANSFORM_set(kThirty));
             // Corners of 20 x 20 have a radius of 10: logical (1.7, 1.7) lies 11.7 from the
             // corner centre (10, 10), outside the rounded corner yet inside the box.
             append(U_EMRROUNDRECT_set(box(0, 0, 40, 40), sizel_set(20, 20)));
         },
         {at30(20, 20, kBlue), at30(2, 20, kBlue), at30(20, 2, kBlue), at30(1.7, 1.7, kWhite),
          at30(38.3, 38.3, kWhite), at30(38.3, 1.7, kWhite)},
         ""},
        {"ROUNDRECT in a path keeps its round corners",
         [](const Append& append, EMFHANDLES* eht) {
             solid(append, eht, 0, 0, 255);
             append(U_EMRBEGINPATH_set());
             // Corners of 40 x 40 have a radius of 20: (12, 12) lies 25.5 from (30, 30) and (87,
             // 87) lies 24 from (70, 70), both cut off.
             append(U_EMRROUNDRECT_set(box(10, 10, 90, 90), sizel_set(40, 40)));
             append(U_EMRENDPATH_set());
             append(U_EMRFILLPATH_set(box(10, 10, 90, 90)));
         },
         {{50, 50, kBlue}, {50, 11, kBlue}, {11, 50, kBlue}, {12, 12, kWhite}, {87, 87, kWhite}},
         ""},
        {"PIE under 30 degrees: the turned circle, not the box around it",
         arcOf(U_EMRPIE_set),
         {at30(10, 10, kBlue), at30(20, 3, kBlue), at30(30, 30, kWhite), at30(-2, -2, kWhite),
          at30(20, -4, kWhite)},
         ""},
        {"CHORD under 30 degrees: cut by the line between the ends",
         arcOf(U_EMRCHORD_set),
         {at30(10, 10, kBlue), at30(27, 27, kBlue), at30(33, 33, kWhite), at30(20, -4, kWhite)},
         ""},
        {"ARC under 30 degrees: the turned circle's three quarters",
         arcOf(U_EMRARC_set),
         {},
         "",
         {at30(20, 0, kBlack), at30(0, 20, kBlack), at30(20, 40, kBlack)},
         {at30(34, 34, kBlack), at30(20, -6, kBlack), at30(20, 20, kBlack)}},
        {"ARCTO under 30 degrees: the line to the turned arc, the arc, on from its end",
         [](const Append& append, EMFHANDLES* eht) {
             append(selectobject_set(U_BLACK_PEN, eht));
             append(U_EMRSETWORLDTRANSFORM_set(kThirty));
             // The current point (0, 0) is not on the circle, so ARCTO must first draw a line to
             // the arc's start (40, 20); at30(20, 10) lies on that line.
             append(U_EMRMOVETOEX_set(pointl_set(0, 0)));
             append(U_EMRARCTO_set(box(0, 0, 40, 40), pointl_set(60, 20), pointl_set(20, 60)));
             // This line starts from the arc's end (20, 40), which at30(20, 30) checks; at30(10,
             // 20) would be inked only if it started elsewhere.
             append(U_EMRLINETO_set(pointl_set(20, 20)));
         },
         {},
         "",
         {at30(20, 10, kBlack), at30(20, 0, kBlack), at30(0, 20, kBlack), at30(20, 40, kBlack),
          at30(20, 30, kBlack)},
         {at30(34, 34, kBlack), at30(20, -6, kBlack), at30(10, 20, kBlack)}},
        {"ANGLEARC under 30 degrees: a quarter of the turned circle from its centre",
         [](const Append& append, EMFHANDLES* eht) {
             append(selectobject_set(U_BLACK_PEN, eht));
             append(U_EMRSETWORLDTRANSFORM_set(kThirty));
             append(U_EMRMOVETOEX_set(pointl_set(20, 20)));
             // From the current point at the centre, a line runs to the start (40, 20) and the arc
             // sweeps 90 degrees up to (20, 0); its middle is (34.1, 5.9), 14.1 off the centre on
             // each axis.
             append(U_EMRANGLEARC_set(pointl_set(20, 20), 20, 0.0f, 90.0f));
         },
         {},
         "",
         {at30(34.1, 5.9, kBlack), at30(30, 20, kBlack), at30(20, 0, kBlack)},
         {at30(5.9, 34.1, kBlack), at30(34.1, 34.1, kBlack), at30(20, -6, kBlack)}},
        {"PIE in a path: its outline becomes the path's figure",
         [](const Append& append, EMFHANDLES* eht) {
             solid(append, eht, 0, 0, 255);
             append(U_EMRBEGINPATH_set());
             // Centre (50, 50), radius 40; the quarter right of and below the centre is left out,
             // so (70, 70) stays white, and (12, 12) lies 53.7 from the centre, outside the
             // circle.
             append(U_EMRPIE_set(box(10, 10, 90, 90), pointl_set(100, 50), pointl_set(50, 100)));
             append(U_EMRENDPATH_set());
             append(U_EMRFILLPATH_set(box(10, 10, 90, 90)));
         },
         {{30, 30, kBlue}, {30, 70, kBlue}, {70, 30, kBlue}, {70, 70, kWhite}, {12, 12, kWhite}},
         ""},
        {"ARC in a path, stroked",
         [](const Append& append, EMFHANDLES* eht) {
             append(selectobject_set(U_BLACK_PEN, eht));
             append(U_EMRBEGINPATH_set());
             append(U_EMRARC_set(box(10, 10, 90, 90), pointl_set(100, 50), pointl_set(50, 100)));
             append(U_EMRENDPATH_set());
             // Stroked, the path is the open arc alone: (78, 78) lies on the circle but in the
             // quarter left out, and the centre gets no radial lines.
             append(U_EMRSTROKEPATH_set(box(10, 10, 90, 90)));
         },
         {},
         "",
         {{50, 10, kBlack}, {10, 50, kBlack}, {89, 50, kBlack}},
         {{78, 78, kBlack}, {70, 70, kBlack}, {50, 50, kBlack}}},
    };
    for (const Row& row : rows)
        check(row);
}

TEST(ForeignFamilies, AHalfTurnTurnsTheText)
{
    // Text whose reference point (30, 40) lands at (70, 60): upright it
    // would run right and down from there, half turned it runs left and up.
    for (const uint32_t mode : {U_GM_COMPATIBLE, U_GM_ADVANCED}) {
        // Each graphics mode plays its own metafile, so a mode that ignored the half turn would
        // fail on its own.
        const Play p = play(metafile([&](const Append& append, EMFHANDLES* eht) {
            arial(append, eht, 20);
            blueText(append);
            append(U_EMRSETWORLDTRANSFORM_set(xform_set(-1, 0, 0, -1, 100, 100)));
            text(append, 30, 40, u"HHHH", {12, 12, 12, 12}, U_ETO_NONE, box(0, 0, -1, -1), mode);
        }));
        expectWhole(p, "half turn");
        const QRect ink = inkBox(p, kBlue);
        EXPECT_FALSE(ink.isEmpty()) << mode;
        // Ink must stay at or left of and above the landing point (70, 60), give or take a pixel.
        EXPECT_LE(ink.right(), 71) << mode;
        EXPECT_LE(ink.bottom(), 61) << mode;
        // Four advances of 12 cover 48 pixels, so text running left from x = 70 reaches about 22;
        // text running right would never come left of 40.
        EXPECT_LT(ink.left(), 40) << mode;
    }
}

// A colour by its palette entry (PALETTEINDEX).
U_COLORREF paletteIndex(int i)
{
    // The index's low byte goes in Red and its next byte in Green, and Reserved set to 1 marks the
    // colour as a palette index: paletteIndex(3) gives Red 3, Green 0. Bits above 15 are dropped.
    U_COLORREF c{};
    c.Red = static_cast<uint8_t>(i & 0xFF);
    c.Green = static_cast<uint8_t>(i >> 8);
    c.Reserved = 1;
    return c;
}

// A logical palette of the colours made (CREATEPALETTE, written here with
// its entries as the reference device writes them: red, green, blue,
// flags) and selected.
void selectPalette(const Append& append, EMFHANDLES* eht, const std::vector<QColor>& colours)
{
    // The handle is taken from the table first, so the create, select and later records all name
    // the same object.
    uint32_t ih = 0;
    htable_insert(&ih, eht);
    const auto n = static_cast<uint32_t>(colours.size());
    // Eight bytes of record header, four of handle, two of version and two of count, then four per
    // entry: three colours make 28 bytes.
    const uint32_t size = 16 + 4 * n;
    // calloc zeroes every byte, so each entry's flags byte, which the loop never writes, is 0.
    char* rec = static_cast<char*>(std::calloc(size, 1));
    const U_EMR emr{U_EMR_CREATEPALETTE, size};
    const uint16_t version = 0x300, count = static_cast<uint16_t>(n);
    std::memcpy(rec, &emr, sizeof(emr));
    std::memcpy(rec + 8, &ih, 4);
    std::memcpy(rec + 12, &version, 2);
    std::memcpy(rec + 14, &count, 2);
    for (uint32_t i = 0; i < n; ++i) {
        rec[16 + 4 * i] = static_cast<char>(colours[i].red());
        rec[17 + 4 * i] = static_cast<char>(colours[i].green());
        rec[18 + 4 * i] = static_cast<char>(colours[i].blue());
    }
    append(rec);
    // Selecting and then realizing the palette is what later palette colours are looked up in.
    append(U_EMRSELECTPALETTE_set(ih));
    append(U_EMRREALIZEPALETTE_set());
}

// A 2 x 1 bitmap of 8 bits per pixel whose colour table names palette
// entries 1 and 0 (DIB_PAL_COLORS): its left pixel is entry 1, its right
// one entry 0.
struct PaletteBitmap {
    // Two RGBQUADs give eight bytes, of which the first four hold two 16-bit palette indices, the
    // form a DIB_PAL_COLORS table takes.
    std::vector<U_RGBQUAD> table = std::vector<U_RGBQUAD>(2);
    // One row of two 8-bit pixels, 0 and 1, padded to four bytes because DIB rows are whole 32-bit
    // words.
    std::vector<char> bits = {0, 1, 0, 0};
    PU_BITMAPINFO bmi;
    PaletteBitmap()
    {
        // Table slot 0 names palette entry 1 and slot 1 names entry 0, so pixel value 0 becomes
        // entry 1.
        const uint16_t entries[2] = {1, 0};
        std::memcpy(table.data(), entries, sizeof(entries));
        bmi =
            bitmapinfo_set(bitmapinfoheader_set(2, 1, 1, 8, U_BI_RGB, 4, 0, 0, 2, 0), table.data());
    }
    // The object owns bmi, so copying is deleted: a copy would free the same block twice.
    ~PaletteBitmap() { std::free(bmi); }
    PaletteBitmap(const PaletteBitmap&) = delete;
    PaletteBitmap& operator=(const PaletteBitmap&) = delete;
};

TEST(ForeignFamilies, PaletteColoursAreLookedUpInTheSelectedPalette)
{
    // The olive probe expects entry 3 of the default palette to be (128, 128, 0).
    const QColor kOlive(128, 128, 0);
    const auto fill = [](const Append& append, EMFHANDLES* eht, U_COLORREF colour) {
        uint32_t ih = 0;
        append(createbrushindirect_set(&ih, eht, logbrush_set(U_BS_SOLID, colour, 0)));
        append(selectobject_set(ih, eht));
        append(U_EMRRECTANGLE_set(box(0, 0, 50, 50)));
    };
    const Row rows[] = {
        {"PALETTEINDEX without a palette: the default palette's entry",
         [&](const Append& append, EMFHANDLES* eht) { fill(append, eht, paletteIndex(3)); },
         {{20, 20, kOlive}, {70, 70, kWhite}},
         ""},
        {"PALETTEINDEX brush, pen, text background and pixel through a selected palette",
         [&](const Append& append, EMFHANDLES* eht) {
             // Green, blue and red become entries 0, 1 and 2, which each colour below names.
             selectPalette(append, eht, {kGreen, kBlue, kRed});
             uint32_t ih = 0;
             append(
                 createpen_set(&ih, eht, logpen_set(U_PS_SOLID, point_set(1, 0), paletteIndex(2))));
             append(selectobject_set(ih, eht));
             fill(append, eht, paletteIndex(1));
             append(U_EMRSETPIXELV_set(pointl_set(80, 80), paletteIndex(0)));
             // An entry beyond the palette's end: its first.
             append(U_EMRSETPIXELV_set(pointl_set(90, 90), paletteIndex(7)));
             append(U_EMRSETBKCOLOR_set(paletteIndex(2)));
             // An empty string with ETO_OPAQUE only paints the box in the background colour, entry
             // 2, so (75, 20) is red.
             text(append, 60, 10, u"", {}, U_ETO_OPAQUE, box(60, 10, 90, 30));
         },
         {{20, 20, kBlue}, {0, 20, kRed}, {80, 80, kGreen}, {90, 90, kGreen}, {75, 20, kRed}},
         ""},
        {"colours selected before their palette: looked up again when it is selected",
         [&](const Append& append, EMFHANDLES* eht) {
             uint32_t ih = 0;
             append(
                 createpen_set(&ih, eht, logpen_set(U_PS_SOLID, point_set(1, 0), paletteIndex(2))));
             append(selectobject_set(ih, eht));
             append(U_EMRSETBKCOLOR_set(paletteIndex(2)));
             uint32_t brush = 0;
             append(createbrushindirect_set(&brush, eht,
                                            logbrush_set(U_BS_SOLID, paletteIndex(1), 0)));
             append(selectobject_set(brush, eht));
             // The pen, background and brush were chosen before any palette existed; the probes
             // need them to take the entries of this one once it is selected.
             selectPalette(append, eht, {kGreen, kBlue, kRed});
             append(U_EMRRECTANGLE_set(box(0, 0, 50, 50)));
             text(append, 60, 10, u"", {}, U_ETO_OPAQUE, box(60, 10, 90, 30));
         },
         {{20, 20, kBlue}, {0, 20, kRed}, {75, 20, kRed}},
         ""},
        {"a DIB_PAL_COLORS bitmap through the selected palette",
         [](const Append& append, EMFHANDLES* eht) {
             selectPalette(append, eht, {kGreen, kBlue});
             PaletteBitmap b;
             // The 2 x 1 bitmap is stretched over 100 x 100, so its left half shows entry 1 (blue)
             // and its right half entry 0 (green).
             append(U_EMRSTRETCHDIBITS_set(box(0, 0, 99, 99), pointl_set(0, 0),
                                           pointl_set(100, 100), pointl_set(0, 0), pointl_set(2, 1),
                                           U_DIB_PAL_COLORS, U_SRCCOPY, b.bmi, 4, b.bits.data()));
         },
         {{25, 50, kBlue}, {75, 50, kGreen}},
         ""},
        {"a DIB_PAL_COLORS bitmap without a palette: the default palette",
         [](const Append& append, EMFHANDLES*) {
             PaletteBitmap b;
             // Without a selected palette, entry 1 of the default palette gives (128, 0, 0) and
             // entry 0 gives black.
             append(U_EMRSTRETCHDIBITS_set(box(0, 0, 99, 99), pointl_set(0, 0),
                                           pointl_set(100, 100), pointl_set(0, 0), pointl_set(2, 1),
                                           U_DIB_PAL_COLORS, U_SRCCOPY, b.bmi, 4, b.bits.data()));
         },
         {{25, 50, QColor(128, 0, 0)}, {75, 50, kBlack}},
         ""},
        {"a DIB_PAL_COLORS pattern brush through the selected palette",
         [](const Append& append, EMFHANDLES* eht) {
             selectPalette(append, eht, {kGreen, kBlue});
             PaletteBitmap b;
             uint32_t ih = 0;
             // As a pattern the 2 x 1 bitmap repeats every two pixels: even columns blue, odd ones
             // green, on every row.
             append(
                 createdibpatternbrushpt_set(&ih, eht, U_DIB_PAL_COLORS, b.bmi, 4, b.bits.data()));
             append(selectobject_set(ih, eht));
             append(U_EMRRECTANGLE_set(box(0, 0, 50, 50)));
         },
         {{0, 0, kBlue}, {1, 0, kGreen}, {2, 0, kBlue}, {1, 1, kGreen}, {70, 70, kWhite}},
         ""},
    };
    for (const Row& row : rows)
        check(row);
}

// A 16 x 16 picture of four 8 x 8 squares: red, blue (top), green, black.
QColor quarters(int x, int y)
{
    // quarters(3, 12) is green: y is 8 or more and x is under 8.
    return y < 8 ? (x < 8 ? kRed : kBlue) : (x < 8 ? kGreen : kBlack);
}

// A pattern brush of the picture, selected, filling (0, 0, 64, 64).
void patternFill(const Append& append, EMFHANDLES* eht, RgbBitmap& picture)
{
    uint32_t ih = 0;
    // The byte count is the vector's size, so the record carries all the picture's bits.
    append(createdibpatternbrushpt_set(&ih, eht, U_DIB_RGB_COLORS, picture.bmi,
                                       static_cast<uint32_t>(picture.bits.size()),
                                       picture.bits.data()));
    append(selectobject_set(ih, eht));
    append(U_EMRRECTANGLE_set(box(0, 0, 64, 64)));
}

TEST(ForeignFamilies, PatternBrushesRepeatWholeAndMonochromeOnesTakeTheColoursOfTheirDrawing)
{
    const Row rows[] = {
        {"a 16 x 16 pattern brush repeats whole",
         [](const Append& append, EMFHANDLES* eht) {
             // (20, 20) falls at (4, 4) of the second tile and (28, 44) at (12, 12), so red and
             // black show there again.
             RgbBitmap p(16, 16, quarters);
             patternFill(append, eht, p);
         },
         {{4, 4, kRed},
          {12, 4, kBlue},
          {4, 12, kGreen},
          {12, 12, kBlack},
          {20, 20, kRed},
          {28, 44, kBlack},
          {70, 70, kWhite}},
         ""},
        {"a 3 x 1 pattern brush repeats every 3 pixels",
         [](const Append& append, EMFHANDLES* eht) {
             // Column 8 is 2 past a multiple of 3 and so blue, column 9 starts a repeat and is
             // red.
             RgbBitmap p(3, 1, [](int x, int) { return x == 0 ? kRed : x == 1 ? kGreen : kBlue; });
             patternFill(append, eht, p);
         },
         {{0, 5, kRed},
          {1, 5, kGreen},
          {2, 5, kBlue},
          {8, 5, kBlue},
          {9, 5, kRed},
          {10, 9, kGreen}},
         ""},
        {"a 16 x 16 pattern brush at a brush origin of (4, 0)",
         [](const Append& append, EMFHANDLES* eht) {
             // With the brush origin at (4, 0), tile column 0 lies at x = 4: (11, 4) is column 7,
             // red; (12, 4) is column 8, blue; (0, 4) is column 12, blue; (20, 12) is column 0 of
             // row 12, green.
             append(U_EMRSETBRUSHORGEX_set(pointl_set(4, 0)));
             RgbBitmap p(16, 16, quarters);
             patternFill(append, eht, p);
         },
         {{4, 4, kRed}, {11, 4, kRed}, {12, 4, kBlue}, {0, 4, kBlue}, {20, 12, kGreen}},
         ""},
        {"a pattern of over 256 x 256 pixels is cut to that, counted",
         [](const Append& append, EMFHANDLES* eht) {
             // Red covers only columns 0..7, and the report must count the cut exactly once.
             RgbBitmap p(300, 300, [](int x, int) { return x < 8 ? kRed : kBlue; });
             patternFill(append, eht, p);
         },
         {{4, 4, kRed}, {12, 4, kBlue}, {60, 60, kBlue}},
         "EMR_CREATEDIBPATTERNBRUSHPT pattern cut to 256 x 256 pixels x 1"},
        {"a monochrome brush draws in the colours in force when it draws",
         [](const Append& append, EMFHANDLES* eht) {
             append(U_EMRSETTEXTCOLOR_set(U_RGB(255, 0, 0)));
             append(U_EMRSETBKCOLOR_set(U_RGB(0, 255, 0)));
             // The brush is made while red and green are in force; the probes below expect blue
             // and black, the colours in force when it draws.
             monoBrush(append, eht, 8);
             append(U_EMRSETTEXTCOLOR_set(U_RGB(0, 0, 255)));
             append(U_EMRSETBKCOLOR_set(U_RGB(0, 0, 0)));
             append(U_EMRRECTANGLE_set(box(0, 0, 50, 50)));
             // Back to the colours before, with the brush they had then.
             append(U_EMRSAVEDC_set());
             append(U_EMRSETTEXTCOLOR_set(U_RGB(255, 255, 0)));
             // The restore brings back the blue text colour, so the second rectangle draws blue
             // and black again: (57, 57) and (61, 57) fall at 1 and 5 of the 8-pixel repeat, like
             // (1, 1) and (5, 1).
             append(U_EMRRESTOREDC_set(-1));
             append(U_EMRRECTANGLE_set(box(50, 50, 100, 100)));
         },
         {{1, 1, kBlue}, {5, 1, kBlack}, {9, 30, kBlue}, {57, 57, kBlue}, {61, 57, kBlack}},
         ""},
        {"a 16 x 8 monochrome brush repeats whole",
         [](const Append& append, EMFHANDLES* eht) {
             append(U_EMRSETTEXTCOLOR_set(U_RGB(0, 0, 255)));
             append(U_EMRSETBKCOLOR_set(U_RGB(255, 0, 0)));
             // (20, 9) falls at (4, 1) of the 16 x 8 repeat and (28, 9) at (12, 1), so the whole
             // width repeats.
             monoBrush(append, eht, 16);
             append(U_EMRRECTANGLE_set(box(0, 0, 50, 50)));
         },
         {{4, 1, kBlue}, {12, 1, kRed}, {20, 9, kBlue}, {28, 9, kRed}},
         ""},
    };
    for (const Row& row : rows)
        check(row);
}

// The file played into the metafile device, and the recording played back.
Play recordedAndPlayedBack(const std::string& bytes)
{
    // The directory lives until the function returns, so the recorded file still exists while it
    // is read back.
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("recorded.emf")).toStdString();
    {
        EmfRecorder recorder(file, QSize(100, 100), std::nullopt, u"",
                             {QSize(100, 100), QSize(100, 100)});
        EXPECT_TRUE(recorder.ok());
        fw::DC dc(&recorder, QSize(100, 100));
        dc.setYBase(99);
        // The foreign bytes are played into the recorder through dc, so the recording holds what
        // this player drew.
        EXPECT_TRUE(playEnhancedMetafile(bytes, dc, QRect(0, 0, 100, 100)));
        EXPECT_TRUE(recorder.finish()) << recorder.error();
    }
    QFile in(QString::fromStdString(file));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray recorded = in.readAll();
    // The recording is played like any foreign file, so its pixels can be set beside the direct
    // play's.
    return play(std::string(recorded.constData(), std::size_t(recorded.size())));
}

TEST(ForeignFamilies, PatternsAndTurnedBitmapsAreRecordedAsDrawn)
{
    // Played into the metafile device and the recording played back: the
    // pixels of the direct play.
    const struct {
        const char* name;
        std::function<void(const Append&, EMFHANDLES*)> body;
    } cases[] = {
        {"a 16 x 16 pattern brush",
         [](const Append& append, EMFHANDLES* eht) {
             RgbBitmap p(16, 16, quarters);
             patternFill(append, eht, p);
         }},
        {"STRETCHDIBITS under a quarter turn",
         [](const Append& append, EMFHANDLES*) {
             append(U_EMRSETWORLDTRANSFORM_set(kQuarter));
             squares(append, 20, 20, 40);
         }},
        {"STRETCHBLT under 30 degrees",
         [](const Append& append, EMFHANDLES*) {
             append(U_EMRSETWORLDTRANSFORM_set(kThirty));
             const Pixel red(255, 0, 0);
             pixel(append, red, 0, 0, 40);
         }},
    };
    for (const auto& c : cases) {
        const std::string bytes = metafile(c.body);
        const Play direct = play(bytes), back = recordedAndPlayedBack(bytes);
        expectWhole(back, c.name);
        // The recorded and replayed image must match the direct one pixel for pixel.
        EXPECT_TRUE(back.img == direct.img) << c.name;
        // Red ink must exist, so the match above is not two blank images.
        EXPECT_NE(inkBox(direct, kRed), QRect()) << c.name;
    }
}

// A region of the rectangles filled with a blue brush (FILLRGN), or made
// the clip (EXTSELECTCLIPRGN) and filled over in blue.
void region(const Append& append, EMFHANDLES* eht, std::vector<U_RECTL> rects, bool clip)
{
    // The region's bounds are always the whole surface, whatever its rectangles.
    const U_RECTL bounds = box(0, 0, 100, 100);
    PU_RGNDATA rd =
        rgndata_set(rgndataheader_set(static_cast<uint32_t>(rects.size()), bounds), rects.data());
    uint32_t ih = 0;
    append(createbrushindirect_set(&ih, eht, logbrush_set(U_BS_SOLID, U_RGB(0, 0, 255), 0)));
    // For clip, the region becomes the clip and a rectangle one pixel past every side is filled
    // through it, so only the region turns blue.
    if (clip) {
        append(U_EMREXTSELECTCLIPRGN_set(U_RGN_COPY, rd));
        append(selectobject_set(ih, eht));
        append(U_EMRRECTANGLE_set(box(0, 0, 101, 101)));
    } else {
        append(U_EMRFILLRGN_set(bounds, ih, rd));
    }
    // rd is freed here, after both records that take it have been built.
    std::free(rd);
}

// One-pixel squares in every other column: 50 x 100 = 5000 rectangles.
std::vector<U_RECTL> everyOtherColumn()
{
    std::vector<U_RECTL> rects;
    // x steps by 2 over 0..98, so each rectangle covers one even column of one row.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; x += 2)
            rects.push_back(box(x, y, x + 1, y + 1));
    return rects;
}

// 200 000 squares of 50 overlapping each other along the diagonal.
std::vector<U_RECTL> overlapping()
{
    std::vector<U_RECTL> rects;
    // Offsets run 0..39 and repeat, so each of the 40 squares is given 5000 times; their union
    // spans 0..89 on the diagonal.
    for (int i = 0; i < 200000; ++i)
        rects.push_back(box(i % 40, i % 40, i % 40 + 50, i % 40 + 50));
    return rects;
}

TEST(ForeignFamilies, LargeRegionsSingularTransformsAndDeepSavesAreDrawnRightOrCounted)
{
    const Row rows[] = {
        {"FILLRGN of 5000 rectangles: each of them, not their bounding box",
         [](const Append& append, EMFHANDLES* eht) {
             region(append, eht, everyOtherColumn(), false);
         },
         {{0, 0, kBlue}, {1, 0, kWhite}, {50, 50, kBlue}, {51, 50, kWhite}, {98, 99, kBlue}},
         ""},
        {"EXTSELECTCLIPRGN of 5000 rectangles: each of them, not their bounding box",
         [](const Append& append, EMFHANDLES* eht) {
             region(append, eht, everyOtherColumn(), true);
         },
         {{0, 0, kBlue}, {1, 0, kWhite}, {50, 50, kBlue}, {51, 50, kWhite}, {98, 99, kBlue}},
         ""},
        {"FILLRGN of rectangles out of order and overlapping: their union",
         [](const Append& append, EMFHANDLES* eht) {
             // Not in order, and the first two overlap at (55, 55); (65, 20) lies in the gap
             // between the second and third.
             region(append, eht, {box(50, 50, 90, 90), box(10, 10, 60, 60), box(70, 5, 95, 30)},
                    false);
         },
         {{30, 30, kBlue},
          {70, 70, kBlue},
          {55, 55, kBlue},
          {80, 20, kBlue},
          {80, 40, kWhite},
          {20, 80, kWhite},
          {65, 20, kWhite}},
         ""},
        {"FILLRGN of 200 000 overlapping rectangles: their union",
         [](const Append& append, EMFHANDLES* eht) { region(append, eht, overlapping(), false); },
         {{0, 0, kBlue}, {88, 88, kBlue}, {0, 60, kWhite}, {60, 0, kWhite}, {89, 89, kWhite}},
         ""},
        {"EXTSELECTCLIPRGN of 200 000 overlapping rectangles: their union",
         [](const Append& append, EMFHANDLES* eht) { region(append, eht, overlapping(), true); },
         {{0, 0, kBlue}, {88, 88, kBlue}, {0, 60, kWhite}, {60, 0, kWhite}, {89, 89, kWhite}},
         ""},
        {"a singular world transform is refused and counted; the one before stays",
         [](const Append& append, EMFHANDLES* eht) {
             solid(append, eht, 255, 0, 0);
             // This scale of 2 must stay in force after the two singular records.
             append(U_EMRSETWORLDTRANSFORM_set(xform_set(2, 0, 0, 2, 0, 0)));
             // An all-zero matrix cannot be inverted, so it is refused.
             append(U_EMRSETWORLDTRANSFORM_set(xform_set(0, 0, 0, 0, 10, 10)));
             // Left-multiplying by a matrix whose rows are equal gives a singular result, so it is
             // refused too.
             append(U_EMRMODIFYWORLDTRANSFORM_set(xform_set(1, 1, 1, 1, 0, 0), U_MWT_LEFTMULTIPLY));
             // Under the scale of 2 the rectangle 5..20 lands at 10..40, which the probes at (11,
             // 11), (38, 38), (8, 8) and (41, 41) bound.
             append(U_EMRRECTANGLE_set(box(5, 5, 20, 20)));
         },
         {{11, 11, kRed}, {38, 38, kRed}, {41, 41, kWhite}, {8, 8, kWhite}},
         "EMR_SETWORLDTRANSFORM x 1, EMR_MODIFYWORLDTRANSFORM x 1"},
        {"levels saved beyond those kept are counted; a restore below them lands right",
         [](const Append& append, EMFHANDLES* eht) {
             solid(append, eht, 255, 0, 0);
             append(U_EMRSAVEDC_set()); // level 1: red
             solid(append, eht, 0, 0, 255);
             for (int i = 0; i < 1099; ++i)
                 append(U_EMRSAVEDC_set());
             // Going back 1100 levels reaches level 1, where red was selected.
             append(U_EMRRESTOREDC_set(-1100));
             append(U_EMRRECTANGLE_set(box(0, 0, 50, 50)));
         },
         {{20, 20, kRed}},
         "EMR_SAVEDC x 76"},
        {"a level not kept is not restored (counted), the depth still goes back",
         [](const Append& append, EMFHANDLES* eht) {
             solid(append, eht, 255, 0, 0);
             // The expected count of 6 with 1030 saves means levels past 1024 are not kept.
             for (int i = 0; i < 1030; ++i)
                 append(U_EMRSAVEDC_set());
             solid(append, eht, 0, 0, 255);
             // Level 1030 was not kept, so blue stays selected; only the depth drops to 1029.
             append(U_EMRRESTOREDC_set(-1)); // level 1030, not kept
             append(U_EMRRECTANGLE_set(box(0, 0, 50, 50)));
             // From depth 1029, going back 1029 levels reaches level 1, where red was selected.
             append(U_EMRRESTOREDC_set(-1029)); // level 1: red
             append(U_EMRRECTANGLE_set(box(50, 50, 100, 100)));
         },
         {{20, 20, kBlue}, {70, 70, kRed}},
         "EMR_SAVEDC x 6, EMR_RESTOREDC x 1"},
    };
    for (const Row& row : rows)
        check(row);
}

// A blue brush selected, the whole surface filled through the clip in force.
void fillThroughClip(const Append& append, EMFHANDLES* eht)
{
    solid(append, eht, 0, 0, 255);
    // The fill rectangle is drawn unturned and past every edge, so only the clip, kept from under
    // the earlier transform, decides where blue lands.
    append(U_EMRSETWORLDTRANSFORM_set(kIdentity));
    append(U_EMRRECTANGLE_set(box(-5, -5, 105, 105)));
}

TEST(ForeignFamilies, ClipRectanglesAndFilledRegionsTurnWithTheTransform)
{
    // The square (0, 0)-(40, 40) under 30 degrees: a diamond whose corners
    // land at (50, 20), (84.6, 40), (64.6, 74.6) and (30, 54.6); the box
    // around it reaches (35, 25), (80, 70) and (75, 25), which lie outside.
    const std::vector<Probe> in = {at30(20, 20, kBlue), at30(3, 3, kBlue), at30(37, 37, kBlue)};
    const std::vector<Probe> out = {{35, 25, kWhite}, {80, 70, kWhite}, {75, 25, kWhite}};
    // Concatenates two probe lists, taking the first by value so it can be extended and returned.
    const auto both = [](std::vector<Probe> a, const std::vector<Probe>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Swaps blue and white, so EXCLUDECLIPRECT can reuse the INTERSECTCLIPRECT probes.
    const auto inverted = [](std::vector<Probe> probes) {
        for (Probe& p : probes)
            p.colour = p.colour == kBlue ? kWhite : kBlue;
        return probes;
    };
    // Squares overlapping along the diagonal, many times over: each crosses
    // about 70 rows of the surface turned.
    const auto squares = [](int n) {
        std::vector<U_RECTL> rects;
        for (int i = 0; i < n; ++i)
            rects.push_back(box(i % 10, i % 10, i % 10 + 30, i % 10 + 30));
        return rects;
    };
    // Squares larger than the surface turned: each crosses all its rows.
    const auto large = [](int n) { return std::vector<U_RECTL>(n, box(-200, -200, 200, 200)); };
    const Row rows[] = {
        {"INTERSECTCLIPRECT under 30 degrees: the turned square, not the box around it",
         [](const Append& append, EMFHANDLES* eht) {
             append(U_EMRSETWORLDTRANSFORM_set(kThirty));
             append(U_EMRINTERSECTCLIPRECT_set(box(0, 0, 40, 40)));
             fillThroughClip(append, eht);
         },
         both(in, out), ""},
        {"EXCLUDECLIPRECT under 30 degrees: all but the turned square",
         [](const Append& append, EMFHANDLES* eht) {
             append(U_EMRSETWORLDTRANSFORM_set(kThirty));
             append(U_EMREXCLUDECLIPRECT_set(box(0, 0, 40, 40)));
             fillThroughClip(append, eht);
         },
         inverted(both(in, out)), ""},
        {"EXTSELECTCLIPRGN under 30 degrees: its rectangles are device pixels, not turned",
         [](const Append& append, EMFHANDLES* eht) {
             append(U_EMRSETWORLDTRANSFORM_set(kThirty));
             U_RECTL r = box(10, 10, 30, 30);
             PU_RGNDATA rd = rgndata_set(rgndataheader_set(1, r), &r);
             append(U_EMREXTSELECTCLIPRGN_set(U_RGN_COPY, rd));
             // rd is freed after its record has been built and before the fill.
             std::free(rd);
             fillThroughClip(append, eht);
         },
         {{10, 10, kBlue}, {29, 29, kBlue}, {30, 30, kWhite}, {57, 47, kWhite}},
         ""},
        {"FILLRGN under 30 degrees: the turned square, not the box around it",
         [](const Append& append, EMFHANDLES* eht) {
             append(U_EMRSETWORLDTRANSFORM_set(kThirty));
             region(append, eht, {box(0, 0, 40, 40)}, false);
         },
         both(in, out), ""},
        {"FILLRGN of overlapping rectangles under 30 degrees: the union of the turned ones",
         [](const Append& append, EMFHANDLES* eht) {
             append(U_EMRSETWORLDTRANSFORM_set(kThirty));
             region(append, eht, {box(0, 0, 40, 20), box(10, 10, 30, 40)}, false);
         },
         {at30(35, 5, kBlue), at30(20, 15, kBlue), at30(20, 35, kBlue), at30(35, 32, kWhite),
          at30(4, 32, kWhite)},
         ""},
        {"FILLRGN under a quarter turn: turned, not where it stands unturned",
         [](const Append& append, EMFHANDLES* eht) {
             append(U_EMRSETWORLDTRANSFORM_set(kQuarter));
             // Under the quarter turn, x 10..30 and y 20..60 become device x 40..80 and y 10..30;
             // (20, 40) is where the rectangle stands unturned.
             region(append, eht, {box(10, 20, 30, 60)}, false);
         },
         {{45, 15, kBlue}, {75, 25, kBlue}, {20, 40, kWhite}, {35, 20, kWhite}},
         ""},
        {"FILLRGN of 50 000 overlapping rectangles under 30 degrees: their turned union",
         [&](const Append& append, EMFHANDLES* eht) {
             append(U_EMRSETWORLDTRANSFORM_set(kThirty));
             region(append, eht, squares(50000), false);
         },
         {at30(2, 2, kBlue), at30(37, 37, kBlue), at30(2, 37, kWhite), at30(37, 2, kWhite)},
         ""},
        {"FILLRGN of rectangles turned across more rows than the fill takes: counted, not drawn",
         [&](const Append& append, EMFHANDLES* eht) {
             append(U_EMRSETWORLDTRANSFORM_set(kThirty));
             region(append, eht, large(50000), false);
         },
         {at30(2, 2, kWhite), at30(20, 20, kWhite)},
         "EMR_FILLRGN x 1"},
    };
    for (const Row& row : rows)
        check(row);
}

} // namespace
