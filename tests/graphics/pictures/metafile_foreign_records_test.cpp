// Records other programs write often: extended pens, arcs from the current
// position, point-typed figures, gradients, alpha blending, filled regions
// and the common raster operations, one family per row, each probed at
// pixels and checked against the play report; and a clip region of many
// rectangles, cut against once.
#include "tests/graphics/pictures/foreign_metafile.h"

#include <gtest/gtest.h>

#include <QRegion>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace foreign_emf;

// A POLYDRAW16 record, written here: libUEMF's writer gives it a size
// that is not a multiple of four and writes its padding beyond the record
// it allocated.
char* polyDraw16(const U_RECTL& bounds, std::vector<U_POINT16> pts, std::vector<uint8_t> types)
{
    // The record is built by hand: an 8-byte header of type and size, the 16-byte bounds at offset
    // 8, the point count at 24, n 16-bit points (4 bytes each) from 28, then one type byte per
    // point. The returned buffer comes from calloc and is handed to the caller.
    const auto n = static_cast<uint32_t>(pts.size());
    // The record size is rounded up to a multiple of four. For the seven points below: 8 + 16 + 4
    // + 5 * 7 = 63 bytes, and (63 + 3) / 4 * 4 = 64, leaving one byte of padding.
    const uint32_t size = (sizeof(U_EMR) + sizeof(U_RECTL) + 4 + 5 * n + 3) / 4 * 4;
    // calloc zeroes the buffer, so the padding bytes after the type bytes are zero, not left
    // uninitialised.
    char* rec = static_cast<char*>(std::calloc(size, 1));
    const U_EMR emr{U_EMR_POLYDRAW16, size};
    std::memcpy(rec, &emr, sizeof(emr));
    std::memcpy(rec + 8, &bounds, sizeof(bounds));
    std::memcpy(rec + 24, &n, 4);
    std::memcpy(rec + 28, pts.data(), 4 * n);
    std::memcpy(rec + 28 + 4 * n, types.data(), n);
    return rec;
}

// An extended pen, selected.
void extPen(const Append& append, EMFHANDLES* eht, uint32_t style, uint32_t width,
            uint32_t brushStyle, U_COLORREF colour, int32_t hatch,
            std::vector<U_STYLEENTRY> entries = {}, PU_BITMAPINFO bmi = nullptr,
            std::vector<char> bits = {})
{
    // extlogpen_set allocates the pen description; it is freed below, once the create and select
    // records have been appended.
    PU_EXTLOGPEN elp = extlogpen_set(style, width, brushStyle, colour, hatch,
                                     static_cast<U_NUM_STYLEENTRY>(entries.size()), entries.data());
    uint32_t ih = 0;
    // With no bitmap, bmi is null and bits is empty, so the size passed is 0. A pattern pen passes
    // its bitmap header and the bytes of its bits.
    append(extcreatepen_set(&ih, eht, bmi, static_cast<uint32_t>(bits.size()), bits.data(), elp));
    append(selectobject_set(ih, eht));
    std::free(elp);
}

// Moving first and then drawing leaves the current position at (x2, y2), so records that follow
// start there.
void line(const Append& append, int x1, int y1, int x2, int y2)
{
    append(U_EMRMOVETOEX_set(pointl_set(x1, y1)));
    append(U_EMRLINETO_set(pointl_set(x2, y2)));
}

// A bitmap stretched onto a square of 10 at (x, y) by a raster operation;
// without a bitmap (pixel null) the operation on the brush or destination.
void blit(const Append& append, int x, int y, uint32_t rop, const Pixel* pixel)
{
    // One source pixel, at (0, 0) and 1 by 1, is stretched onto a 10 by 10 destination at (x, y).
    // The 4 bytes are that one 32-bit pixel. With pixel null, no bitmap and no bits are passed,
    // for operations that read only the brush or the destination.
    append(U_EMRSTRETCHBLT_set(box(x, y, x + 9, y + 9), pointl_set(x, y), pointl_set(10, 10),
                               pointl_set(0, 0), pointl_set(1, 1), kIdentity, U_RGB(0, 0, 0),
                               U_DIB_RGB_COLORS, rop, pixel ? pixel->bmi : nullptr, pixel ? 4 : 0,
                               pixel ? const_cast<char*>(pixel->bits.data()) : nullptr));
}

// One pixel to check: the colour expected at (x, y), compared channel by channel in the test loop.
struct Probe {
    int x, y;
    QColor colour;
    // The allowed absolute difference in each of red, green and blue; 0 asks for an exact match.
    int tolerance = 0; // per colour part
};

// The number of pixels of a colour around (x, y), radius 2: for figures
// whose exact pixels depend on rounding.
int near(const Play& p, int x, int y, const QColor& c)
{
    // Counts over the 5 by 5 square centred on (x, y), so the result runs from 0 to 25. A figure
    // passes if any pixel near the point is inked, whatever the rounding.
    int n = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            n += p.at(x + dx, y + dy) == c;
    return n;
}

// One case of the table: a body that writes records, then checks on the played picture. An empty
// vector skips that kind of check. The skipped text must match the report exactly, so "" means
// nothing was skipped.
struct Row {
    const char* name;
    std::function<void(const Append&, EMFHANDLES*)> body;
    std::vector<Probe> probes;
    std::vector<QPoint> inked; // black pixels within 2 of each
    std::vector<QPoint> clean; // no black pixel within 2 of each
    std::string skipped;       // the play report's text
};

// Each row is played on its own metafile and must play to the end without a broken record, list
// exactly the skipped records it names, and pass its probes, inked points and clean points.
TEST(ForeignRecords, EachFamilyDrawsOrIsCounted)
{
    // Expected mixes: kRedBlue is halfway along a red-to-blue gradient (about 127 red, 128 blue).
    // kPale is red at constant alpha 128 over green: red 255 * 128 / 255 = 128, green 255 * 127 /
    // 255 = 127.
    const QColor kRedBlue(127, 0, 128), kPale(128, 127, 0);
    const Row rows[] = {
        {"user style {10, 6}, cosmetic",
         [](const Append& append, EMFHANDLES* eht) {
             // Dashes of 10 on and 6 off repeat every 16 pixels from the line's start. Black
             // covers 0..9, 16..25 and 32..41; white covers 10..15 and 42. The probes sit on those
             // edges.
             extPen(append, eht, U_PS_COSMETIC | U_PS_USERSTYLE, 1, U_BS_SOLID, U_RGB(0, 0, 0), 0,
                    {10, 6});
             line(append, 0, 50, 99, 50);
         },
         {{0, 50, kBlack},
          {9, 50, kBlack},
          {10, 50, kWhite},
          {15, 50, kWhite},
          {16, 50, kBlack},
          {32, 50, kBlack},
          {42, 50, kWhite}},
         {},
         {},
         ""},
        {"user style {10, 6}, geometric 4 wide, flat ends",
         [](const Append& append, EMFHANDLES* eht) {
             // The probes expect the same 16-pixel period at width 4: black at 2 and 20, white at
             // 12 and 28. The entries are not multiplied by the width.
             extPen(append, eht, U_PS_GEOMETRIC | U_PS_USERSTYLE | U_PS_ENDCAP_FLAT, 4, U_BS_SOLID,
                    U_RGB(0, 0, 0), 0, {10, 6});
             line(append, 0, 50, 99, 50);
         },
         {{2, 50, kBlack}, {12, 50, kWhite}, {20, 50, kBlack}, {28, 50, kWhite}},
         {},
         {},
         ""},
        {"alternate: every other pixel",
         [](const Append& append, EMFHANDLES* eht) {
             // Every other pixel from the start: even columns black, odd ones white, so 51 is
             // white and 52 black.
             extPen(append, eht, U_PS_COSMETIC | U_PS_ALTERNATE, 1, U_BS_SOLID, U_RGB(0, 0, 0), 0);
             line(append, 0, 50, 99, 50);
         },
         {{0, 50, kBlack}, {1, 50, kWhite}, {2, 50, kBlack}, {51, 50, kWhite}, {52, 50, kBlack}},
         {},
         {},
         ""},
        {"hatched pen: the hatch fills the stroke, gaps in the background colour",
         [](const Append& append, EMFHANDLES* eht) {
             // The background colour is set before the pen. The probes expect it in the gaps of
             // the hatch within the stroke, so a hatched stroke is opaque there.
             append(U_EMRSETBKCOLOR_set(U_RGB(0, 255, 0)));
             extPen(append, eht, U_PS_GEOMETRIC | U_PS_ENDCAP_FLAT, 10, U_BS_HATCHED,
                    U_RGB(255, 0, 0), U_HS_VERTICAL);
             line(append, 0, 50, 99, 50);
         },
         {{8, 50, kRed}, {16, 47, kRed}, {9, 50, kGreen}, {12, 53, kGreen}, {9, 30, kWhite}},
         {},
         {},
         ""},
        {"pattern pen: the bitmap fills the stroke",
         [](const Append& append, EMFHANDLES* eht) {
             // The probes read the pattern's colours at fixed pixels within the 10-wide stroke
             // (rows 45 to 54). The pixel at (5, 30), off the stroke, stays white.
             Squares sq;
             extPen(append, eht, U_PS_GEOMETRIC | U_PS_ENDCAP_FLAT, 10, U_BS_DIBPATTERNPT,
                    U_RGB(0, 0, 0), U_DIB_RGB_COLORS, {}, sq.bmi, sq.bits);
             line(append, 0, 50, 99, 50);
         },
         {{1, 50, kRed}, {5, 50, kBlue}, {1, 53, kGreen}, {5, 53, kBlack}, {5, 30, kWhite}},
         {},
         {},
         ""},
        {"ARCTO: a line to the arc, the arc, the position at its end",
         [](const Append& append, EMFHANDLES* eht) {
             // The line runs from (10, 10) to the arc's start (80, 50), passing (45, 30). The
             // counter-clockwise quarter passes (71, 29), about 30 / sqrt 2 from the centre (50,
             // 50). The final line from the arc's end (50, 20) passes (50, 60) and (50, 90). The
             // clean points are the 45-degree points of the other three quarters.
             extPen(append, eht, U_PS_COSMETIC, 1, U_BS_SOLID, U_RGB(0, 0, 0), 0);
             append(U_EMRMOVETOEX_set(pointl_set(10, 10)));
             // From the right (0 degrees) to the top: a quarter to the upper right.
             append(U_EMRARCTO_set(box(20, 20, 80, 80), pointl_set(100, 50), pointl_set(50, 0)));
             append(U_EMRLINETO_set(pointl_set(50, 95)));
         },
         {},
         {{45, 30}, {71, 29}, {50, 60}, {50, 90}},
         {{29, 71}, {29, 29}, {71, 71}},
         ""},
        {"ARC clockwise after SETARCDIRECTION: three quarters",
         [](const Append& append, EMFHANDLES* eht) {
             // Clockwise from 0 degrees to the top goes down through the bottom and left. The arc
             // inks the lower-right, lower-left and upper-left 45-degree points and leaves (71,
             // 29) clean.
             extPen(append, eht, U_PS_COSMETIC, 1, U_BS_SOLID, U_RGB(0, 0, 0), 0);
             append(U_EMRSETARCDIRECTION_set(U_AD_CLOCKWISE));
             append(U_EMRARC_set(box(20, 20, 80, 80), pointl_set(100, 50), pointl_set(50, 0)));
         },
         {},
         {{29, 71}, {29, 29}, {71, 71}},
         {{71, 29}},
         ""},
        {"ANGLEARC: by its sweep, whatever the arc direction",
         [](const Append& append, EMFHANDLES* eht) {
             extPen(append, eht, U_PS_COSMETIC, 1, U_BS_SOLID, U_RGB(0, 0, 0), 0);
             append(U_EMRSETARCDIRECTION_set(U_AD_CLOCKWISE));
             append(U_EMRMOVETOEX_set(pointl_set(50, 50)));
             // Centre (50, 50), radius 30, starting at 0 degrees and sweeping 90. A line runs from
             // the current position to (80, 50), passing (65, 50). The arc goes up to (50, 20)
             // through (71, 29), despite the clockwise setting. The next line then starts at (50,
             // 20) and passes (30, 20) on its way to (10, 20).
             append(U_EMRANGLEARC_set(pointl_set(50, 50), 30, 0.0f, 90.0f));
             append(U_EMRLINETO_set(pointl_set(10, 20)));
         },
         {},
         {{65, 50}, {71, 29}, {30, 20}},
         {{29, 71}, {71, 71}, {29, 29}},
         ""},
        {"POLYDRAW16: moves, lines, a closed figure and a Bezier run",
         [](const Append& append, EMFHANDLES* eht) {
             extPen(append, eht, U_PS_COSMETIC, 1, U_BS_SOLID, U_RGB(0, 0, 0), 0);
             // The first figure is a triangle (10, 10), (90, 10), (90, 60), closed back to the
             // start. Its closing edge passes (50, 35), since 10 + 40 * 40 / 80 = 30 + 5. The
             // second figure is a move to (10, 90) and one Bezier of three points ending at (80,
             // 90). (45, 68) lies on the curve; (45, 85) under it stays clean.
             const U_POINT16 pts[7] = {{10, 10}, {90, 10}, {90, 60}, {10, 90},
                                       {30, 60}, {60, 60}, {80, 90}};
             const uint8_t types[7] = {U_PT_MOVETO,  U_PT_LINETO,   U_PT_LINETO | U_PT_CLOSEFIGURE,
                                       U_PT_MOVETO,  U_PT_BEZIERTO, U_PT_BEZIERTO,
                                       U_PT_BEZIERTO};
             append(polyDraw16(box(10, 10, 90, 90), {std::begin(pts), std::end(pts)},
                               {std::begin(types), std::end(types)}));
         },
         {},
         {{50, 10}, {90, 35}, {50, 35}, {45, 68}},
         {{50, 50}, {45, 85}},
         ""},
        {"lists the reference device refuses: not drawn, counted",
         [](const Append& append, EMFHANDLES* eht) {
             // Both records are malformed. The Bezier run has two points where runs come in
             // threes, and the gradient indexes vertex 5 of two. Each must draw nothing, so the
             // points along their shapes stay clean, and each must appear once in the report.
             extPen(append, eht, U_PS_COSMETIC, 1, U_BS_SOLID, U_RGB(0, 0, 0), 0);
             // A Bezier run of two points.
             const U_POINT16 pts[3] = {{10, 50}, {50, 10}, {90, 50}};
             const uint8_t types[3] = {U_PT_MOVETO, U_PT_BEZIERTO, U_PT_BEZIERTO};
             append(polyDraw16(box(10, 10, 90, 50), {std::begin(pts), std::end(pts)},
                               {std::begin(types), std::end(types)}));
             // A rectangle whose corner index lies beyond the corners.
             U_TRIVERTEX rect[2] = {{10, 10, 0xFF00, 0, 0, 0}, {90, 90, 0, 0, 0xFF00, 0}};
             const uint32_t index[2] = {0, 5};
             append(U_EMRGRADIENTFILL_set(box(10, 10, 90, 90), 2, 1, U_GRADIENT_FILL_RECT_V, rect,
                                          index));
         },
         {{50, 50, kWhite}, {30, 30, kWhite}},
         {},
         {{30, 30}, {50, 12}, {70, 30}},
         "EMR_POLYDRAW16 x 1, EMR_GRADIENTFILL x 1"},
        {"GRADIENTFILL: a rectangle across and a triangle",
         [](const Append& append, EMFHANDLES*) {
             // The horizontal gradient runs red at x = 10 to blue at x = 89, so x = 50 is about
             // half of each. The triangle's corners are red, green and blue. Its centroid, (50,
             // 56.7), takes about a third of each, 85, which is the probe at (50, 57) with a wide
             // tolerance. (12, 41) lies near the red corner.
             U_TRIVERTEX rect[2] = {{10, 10, 0xFF00, 0, 0, 0}, {90, 30, 0, 0, 0xFF00, 0}};
             const uint32_t rectIndex[2] = {0, 1};
             append(U_EMRGRADIENTFILL_set(box(10, 10, 90, 30), 2, 1, U_GRADIENT_FILL_RECT_H, rect,
                                          rectIndex));
             U_TRIVERTEX tri[3] = {
                 {10, 40, 0xFF00, 0, 0, 0}, {90, 40, 0, 0xFF00, 0, 0}, {50, 90, 0, 0, 0xFF00, 0}};
             const uint32_t triIndex[3] = {0, 1, 2};
             append(U_EMRGRADIENTFILL_set(box(10, 40, 90, 90), 3, 1, U_GRADIENT_FILL_TRIANGLE, tri,
                                          triIndex));
         },
         {{10, 20, kRed, 2},
          {50, 20, kRedBlue, 4},
          {89, 20, kBlue, 4},
          {9, 20, kWhite},
          {50, 35, kWhite},
          {50, 57, QColor(85, 85, 85), 12},
          {12, 41, kRed, 20}},
         {},
         {},
         ""},
        {"ALPHABLEND: pixel alpha and constant alpha over what is there",
         [](const Append& append, EMFHANDLES* eht) {
             // The surface is painted green first, so both blends show what the source mixes with.
             solid(append, eht, 0, 255, 0);
             paintSurface(append);
             // Two pixels, premultiplied: red opaque, blue at half.
             std::vector<char> bits = {0, 0, char(255), char(255), char(128), 0, 0, char(128)};
             // The 2 by 1 source is stretched to 40 by 20, so each source pixel covers 20 columns.
             // x = 20 takes the first pixel and x = 40 the second. Half blue over green gives (0,
             // 127, 128).
             PU_BITMAPINFO bmi = bitmapinfo_set(
                 bitmapinfoheader_set(2, 1, 1, 32, U_BI_RGB, 8, 0, 0, 0, 0), nullptr);
             // A constant alpha of 255 with source alpha set means only each pixel's own alpha
             // weighs the blend.
             const U_BLEND perPixel{0, 0, 255, U_AC_SRC_ALPHA};
             append(U_EMRALPHABLEND_set(box(10, 10, 49, 29), pointl_set(10, 10), pointl_set(40, 20),
                                        pointl_set(0, 0), pointl_set(2, 1), kIdentity,
                                        U_RGB(0, 0, 0), U_DIB_RGB_COLORS, perPixel, bmi, 8,
                                        bits.data()));
             // bmi is freed once the record has been appended.
             std::free(bmi);
             // Red at a constant half.
             const Pixel red(255, 0, 0);
             // No source-alpha flag: the constant 128 weighs the whole opaque red pixel, giving
             // kPale over green.
             const U_BLEND constant{0, 0, 128, 0};
             append(U_EMRALPHABLEND_set(box(10, 60, 49, 79), pointl_set(10, 60), pointl_set(40, 20),
                                        pointl_set(0, 0), pointl_set(1, 1), kIdentity,
                                        U_RGB(0, 0, 0), U_DIB_RGB_COLORS, constant, red.bmi, 4,
                                        const_cast<char*>(red.bits.data())));
         },
         {{20, 20, kRed}, {40, 20, QColor(0, 127, 128), 2}, {30, 70, kPale, 2}, {5, 5, kGreen}},
         {},
         {},
         ""},
        {"FILLRGN at a brush origin",
         [](const Append& append, EMFHANDLES* eht) {
             // A pattern brush made from the Squares bitmap (64 bytes of bits). The brush origin
             // (4, 4) sets where the pattern's phase starts.
             Squares sq;
             uint32_t ih = 0;
             append(createdibpatternbrushpt_set(&ih, eht, U_DIB_RGB_COLORS, sq.bmi, 64,
                                                sq.bits.data()));
             append(U_EMRSETBRUSHORGEX_set(pointl_set(4, 4)));
             // The region has two rectangles with right and bottom edges exclusive. (39, 39) is
             // filled and (40, 40) is not. (50, 50), between them, stays white.
             U_RECTL parts[2] = {box(10, 10, 40, 40), box(60, 60, 90, 90)};
             PU_RGNDATA rd = rgndata_set(rgndataheader_set(2, box(10, 10, 90, 90)), parts);
             append(U_EMRFILLRGN_set(box(10, 10, 90, 90), ih, rd));
             std::free(rd);
         },
         {{12, 12, kRed},
          {16, 12, kBlue},
          {12, 16, kGreen},
          {16, 16, kBlack},
          {76, 68, kRed},
          {50, 50, kWhite},
          {39, 39, kRed},
          {40, 40, kWhite}},
         {},
         {},
         ""},
        {"hatched brush at a brush origin: drawn at its own phase, counted",
         [](const Append& append, EMFHANDLES* eht) {
             // The origin is set before the hatch brush is created. The probe expects a hatch line
             // at column 8, the hatch's own phase, and the report counts the origin record.
             append(U_EMRSETBRUSHORGEX_set(pointl_set(3, 0)));
             uint32_t ih = 0;
             append(createbrushindirect_set(
                 &ih, eht, logbrush_set(U_BS_HATCHED, U_RGB(255, 0, 0), U_HS_VERTICAL)));
             append(selectobject_set(ih, eht));
             append(U_EMRRECTANGLE_set(box(0, 0, 50, 50)));
         },
         {{8, 20, kRed}},
         {},
         {},
         "EMR_SETBRUSHORGEX x 1"},
        {"blits by raster operation",
         [](const Append& append, EMFHANDLES* eht) {
             // The destination (200, 100, 50) everywhere.
             solid(append, eht, 200, 100, 50);
             // Every blit below combines with this same destination colour, so each expected
             // colour can be written as a bitwise formula of the two colours.
             paintSurface(append);
             const Pixel source(60, 180, 240);
             blit(append, 0, 0, U_SRCAND, &source);
             blit(append, 10, 0, U_SRCPAINT, &source);
             blit(append, 20, 0, U_SRCINVERT, &source);
             blit(append, 30, 0, U_NOTSRCCOPY, &source);
             // DSTINVERT reads only the destination, so it takes no bitmap and gives 255 minus
             // each destination part.
             blit(append, 40, 0, U_DSTINVERT, nullptr);
             // The pattern for PATCOPY and PATINVERT is this blue brush. PATINVERT XORs it with
             // the destination: only blue changes, to 50 ^ 255.
             solid(append, eht, 0, 0, 255);
             blit(append, 50, 0, U_PATCOPY, nullptr);
             blit(append, 60, 0, U_PATINVERT, nullptr);
             // MERGEPAINT is the inverted source ORed with the destination, masked to 8 bits in
             // the expected colour.
             blit(append, 70, 0, U_MERGEPAINT, &source);
             // A raster operation not drawn (source and pattern): counted.
             blit(append, 80, 0, U_MERGECOPY, &source);
         },
         {{5, 5, QColor(200 & 60, 100 & 180, 50 & 240)},
          {15, 5, QColor(200 | 60, 100 | 180, 50 | 240)},
          {25, 5, QColor(200 ^ 60, 100 ^ 180, 50 ^ 240)},
          {35, 5, QColor(255 - 60, 255 - 180, 255 - 240)},
          {45, 5, QColor(255 - 200, 255 - 100, 255 - 50)},
          {55, 5, kBlue},
          {65, 5, QColor(200, 100, 50 ^ 255)},
          {75, 5, QColor((~60 | 200) & 255, (~180 | 100) & 255, (~240 | 50) & 255)},
          {85, 5, QColor(200, 100, 50)},
          {5, 15, QColor(200, 100, 50)}},
         {},
         {},
         "EMR_STRETCHBLT x 1"},
    };
    // Each row is played independently, and its name is attached to every failure.
    for (const Row& row : rows) {
        const Play p = play(metafile(row.body));
        EXPECT_TRUE(p.played) << row.name;
        // A record the player could not parse would end the play early; each row must reach its
        // end.
        EXPECT_FALSE(p.report.stoppedAtBrokenRecord) << row.name;
        EXPECT_EQ(p.report.skippedText(), row.skipped) << row.name;
        for (const Probe& probe : row.probes) {
            // The colours are compared part by part against the probe's tolerance, and the actual
            // colour is printed on failure.
            const QColor c = p.at(probe.x, probe.y);
            EXPECT_LE(std::abs(c.red() - probe.colour.red()), probe.tolerance)
                << row.name << " at " << probe.x << ", " << probe.y << ": "
                << c.name().toStdString();
            EXPECT_LE(std::abs(c.green() - probe.colour.green()), probe.tolerance)
                << row.name << " at " << probe.x << ", " << probe.y << ": "
                << c.name().toStdString();
            EXPECT_LE(std::abs(c.blue() - probe.colour.blue()), probe.tolerance)
                << row.name << " at " << probe.x << ", " << probe.y << ": "
                << c.name().toStdString();
        }
        // Inked points need at least one black pixel within 2; clean points need none. Only black
        // pens are checked this way.
        for (const QPoint& q : row.inked)
            EXPECT_GT(near(p, q.x(), q.y(), kBlack), 0)
                << row.name << " at " << q.x() << ", " << q.y();
        for (const QPoint& q : row.clean)
            EXPECT_EQ(near(p, q.x(), q.y(), kBlack), 0)
                << row.name << " at " << q.x() << ", " << q.y();
    }
}

// The bands of an ellipse inside (cx - rx, cy - ry) .. (cx + rx, cy + ry),
// one pixel high each.
std::vector<U_RECTL> ellipseBands(int cx, int cy, int rx, int ry)
{
    // Builds one-pixel-high rows from cy - ry up to cy + ry - 1. Each row's half-width is taken at
    // the row's centre line. For (50, 50, 45, 40), row 10 has v = -39.5 / 40, and 45 * sqrt(1 - v
    // * v) truncates to 7, giving the band 43..57.
    std::vector<U_RECTL> bands;
    for (int y = cy - ry; y < cy + ry; ++y) {
        const double v = (y + 0.5 - cy) / ry;
        // Truncating toward zero keeps each band inside the ellipse at that row's centre.
        const int half = static_cast<int>(rx * std::sqrt(std::max(0.0, 1 - v * v)));
        // Rows whose half-width truncates to 0 add no band, so no empty rectangle enters the
        // region.
        if (half > 0)
            bands.push_back(box(cx - half, y, cx + half, y + 1));
    }
    return bands;
}

// Each of the three ways of writing the curve must give a picture equal pixel for pixel to the
// POLYBEZIER one, at width 1 and at width 9.
TEST(ForeignRecords, ACurveBetweenThePixelsRunsThroughItsPointsWhereverItStarts)
{
    // Seven units to three pixels: the points fall between the pixels. A
    // Bezier run given its start (POLYBEZIER), from the position a move left
    // (MOVETOEX, POLYBEZIERTO) and as POLYDRAW16's move and run draws the
    // one curve, through the points where they fall, in a wide pen and a
    // thin one.
    const std::vector<U_POINTL> pts = {pointl_set(23, 209), pointl_set(69, 138),
                                       pointl_set(139, 138), pointl_set(186, 209)};
    // The same four points as 16-bit values for the POLYDRAW16 record.
    const std::vector<U_POINT16> pts16 = {{23, 209}, {69, 138}, {139, 138}, {186, 209}};
    const std::vector<std::function<void(const Append&)>> ways = {
        [&](const Append& a) { a(U_EMRPOLYBEZIER_set(box(0, 0, 233, 233), 4, pts.data())); },
        [&](const Append& a) {
            a(U_EMRMOVETOEX_set(pts[0]));
            a(U_EMRPOLYBEZIERTO_set(box(0, 0, 233, 233), 3, pts.data() + 1));
        },
        [&](const Append& a) {
            a(polyDraw16(box(0, 0, 233, 233), pts16,
                         {U_PT_MOVETO, U_PT_BEZIERTO, U_PT_BEZIERTO, U_PT_BEZIERTO}));
        },
    };
    for (const int width : {1, 9}) {
        SCOPED_TRACE(width);
        std::vector<Play> plays;
        for (const auto& way : ways) {
            plays.push_back(play(metafile([&](const Append& append, EMFHANDLES* eht) {
                // The anisotropic map scales 700 window units to 300 pixels, 3/7 of a pixel per
                // unit. (23, 209) lands at about (9.86, 89.57), between pixel centres.
                append(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
                append(U_EMRSETWINDOWEXTEX_set(sizel_set(700, 700)));
                append(U_EMRSETVIEWPORTEXTEX_set(sizel_set(300, 300)));
                selectPen(append, eht, U_PS_SOLID, width, U_RGB(0, 0, 0));
                way(append);
            })));
            expectWhole(plays.back(), "curve");
        }
        // The curve spans about 9.9 to 79.7 pixels across, so a wide ink box shows the first way
        // drew it and the comparisons are not between blank pictures.
        EXPECT_GT(inkBox(plays[0], kBlack).width(), 60);
        for (std::size_t i = 1; i < plays.size(); ++i) {
            int differ = 0;
            // Counts the pixels that differ from the first way's picture over the whole 100 by 100
            // picture. Any difference fails.
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 100; ++x)
                    differ += plays[i].at(x, y) != plays[0].at(x, y);
            EXPECT_EQ(differ, 0) << i;
        }
    }
}

// Plays the same figures with and without a clip region of one-pixel bands. Inside the region the
// two pictures must agree, and outside it the clipped one must be white.
TEST(ForeignRecords, ARegionOfManyRectanglesClipsEveryFigureAsEachRectangleWould)
{
    // Figures of every kind of stroke and fill: solid and hatched brushes,
    // dashed and wide pens, a stretched bitmap, text (on its background, an
    // opaque rectangle without characters, text cut by its rectangle), a
    // mix mode after the text.
    const auto figures = [](const Append& append, EMFHANDLES* eht) {
        solid(append, eht, 255, 0, 0);
        // A five-pointed star whose edges cross, filled with the red brush just selected.
        const U_POINTL star[5] = {{50, 5}, {78, 90}, {5, 35}, {95, 35}, {22, 90}};
        append(U_EMRPOLYGON_set(box(5, 5, 95, 90), 5, star));
        uint32_t ih = 0;
        append(createbrushindirect_set(
            &ih, eht, logbrush_set(U_BS_HATCHED, U_RGB(0, 0, 255), U_HS_DIAGCROSS)));
        append(selectobject_set(ih, eht));
        append(U_EMRELLIPSE_set(box(20, 10, 80, 60)));
        extPen(append, eht, U_PS_COSMETIC | U_PS_DASH, 1, U_BS_SOLID, U_RGB(0, 128, 0), 0);
        line(append, 0, 3, 99, 97);
        extPen(append, eht, U_PS_GEOMETRIC | U_PS_ENDCAP_ROUND, 7, U_BS_SOLID, U_RGB(0, 0, 0), 0);
        line(append, 0, 80, 99, 20);
        const Pixel source(60, 180, 240);
        append(U_EMRSTRETCHBLT_set(box(30, 30, 69, 49), pointl_set(30, 30), pointl_set(40, 20),
                                   pointl_set(0, 0), pointl_set(1, 1), kIdentity, U_RGB(0, 0, 0),
                                   U_DIB_RGB_COLORS, U_SRCCOPY, source.bmi, 4,
                                   const_cast<char*>(source.bits.data())));
        arial(append, eht, -20);
        append(U_EMRSETTEXTCOLOR_set(U_RGB(0, 0, 255)));
        append(U_EMRSETBKCOLOR_set(U_RGB(0, 255, 0)));
        text(append, 8, 20, u"WMWMWM", {14, 14, 14, 14, 14, 14});
        text(append, 0, 0, u"", {}, U_ETO_OPAQUE, box(55, 70, 96, 86));
        text(append, 2, 62, u"MWMWMW", {16, 16, 16, 16, 16, 16}, U_ETO_CLIPPED, box(6, 64, 80, 76));
        append(U_EMRSETROP2_set(U_R2_XORPEN));
        solid(append, eht, 255, 255, 0);
        append(U_EMRRECTANGLE_set(box(10, 60, 90, 95)));
    };
    // The bands span rows 10 to 89 and columns 5 to 95, matching the region bounds given below.
    std::vector<U_RECTL> bands = ellipseBands(50, 50, 45, 40);
    const Play clipped = play(metafile([&](const Append& append, EMFHANDLES* eht) {
        PU_RGNDATA rd = rgndata_set(
            rgndataheader_set(static_cast<U_NUM_RECTL>(bands.size()), box(5, 10, 95, 90)),
            bands.data());
        // RGN_COPY replaces any clip with the bands before any figure is drawn.
        append(U_EMREXTSELECTCLIPRGN_set(U_RGN_COPY, rd));
        std::free(rd);
        figures(append, eht);
    }));
    // The same figures without a clip, as the reference for the pixels inside the region.
    const Play whole = play(metafile(figures));
    // Clipping by many rectangles must not make the player skip any record.
    EXPECT_EQ(clipped.report.skippedText(), "");
    // Each band's right and bottom are exclusive, so the inclusive QRect ends one pixel short of
    // them, as in the filled region.
    QRegion region;
    for (const U_RECTL& b : bands)
        region += QRect(QPoint(b.left, b.top), QPoint(b.right - 1, b.bottom - 1));
    int differing = 0, inside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool in = region.contains(QPoint(x, y));
            // Counts reference ink inside the region, so the test fails if the figures barely
            // reach it. The ellipse covers about pi * 45 * 40, near 5650 pixels.
            inside += in && whole.at(x, y) != kWhite;
            // Inside the region the clipped pixel must equal the unclipped one; outside it must be
            // white.
            differing += clipped.at(x, y) != (in ? whole.at(x, y) : kWhite);
        }
    // More than 1000 inked pixels inside the region means the comparison covers real drawing
    // rather than background.
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(differing, 0);
}

} // namespace
