// Metafiles as other programs write them, built record by record with
// libUEMF's writers (not through our recorder): one file per family of
// records, played onto a 100 x 100 surface at scale 1 and probed at known
// pixels (device rows from the top, as the metafiles count them).
#include "tests/graphics/pictures/foreign_metafile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace foreign_emf;

// Two nested SAVEDC levels, then RESTOREDC with a negative count, which counts back from the
// latest save. Here -2 skips the inner state (blue brush, origin -50) and returns to the outer one
// (red brush, origin 0), so the last rectangle shows both changes undone at once.
TEST(ForeignMetafile, SaveAndRestoreTheState)
{
    const Play p = play(metafile([](const Append& append, EMFHANDLES* eht) {
        solid(append, eht, 255, 0, 0);
        append(U_EMRSAVEDC_set());
        solid(append, eht, 0, 0, 255);
        // Window origin -50 maps logical x 0 to device x 50, so box(0, 0, 20, 20) lands on device
        // columns 50 and up.
        append(U_EMRSETWINDOWORGEX_set(pointl_set(-50, 0)));
        append(U_EMRSAVEDC_set());
        append(U_EMRSETBKCOLOR_set(U_RGB(0, 255, 0)));
        append(U_EMRRECTANGLE_set(box(0, 0, 20, 20))); // blue, moved right by 50
        append(U_EMRRESTOREDC_set(-2));                // back to red, no move
        append(U_EMRRECTANGLE_set(box(0, 40, 20, 60)));
    }));
    expectWhole(p, "save/restore");
    // (60, 10) is inside the moved blue square; white at (10, 10) shows the first rectangle was
    // not also drawn at its logical place.
    EXPECT_EQ(p.at(60, 10), kBlue);
    EXPECT_EQ(p.at(10, 10), kWhite);
    EXPECT_EQ(p.at(10, 50), kRed);
    // White at (60, 50) shows the -50 origin was undone. A restore of only one level would keep
    // the blue brush and the moved origin, so a blue square would appear there instead.
    EXPECT_EQ(p.at(60, 50), kWhite);
}

// Bitmaps of the palette depths and run-length codings, each 4 x 2 pixels:
// left half red, right half blue (top row), green and black (bottom row).
struct Bitmap {
    std::vector<U_RGBQUAD> palette;
    std::vector<char> bits;
    int bitCount;
    uint32_t compression;
};

// The switch maps uncompressed depths to themselves (1, 4, 8) and RLE8 and RLE4 to 108 and 104,
// values chosen only so they cannot collide with a bit count. Any other combination matches no
// case and leaves bits empty.
Bitmap bitmapOf(int bitCount, uint32_t compression)
{
    Bitmap b;
    b.bitCount = bitCount;
    b.compression = compression;
    // Palette: 0 red, 1 blue, 2 green, 3 black (1-bit: 0 red, 1 blue).
    b.palette = {rgbquad_set(255, 0, 0, 0), rgbquad_set(0, 0, 255, 0)};
    // With one bit per pixel only indices 0 and 1 exist, so two entries make the palette complete.
    // Deeper bitmaps add green and black as entries 2 and 3.
    if (bitCount > 1) {
        b.palette.push_back(rgbquad_set(0, 255, 0, 0));
        b.palette.push_back(rgbquad_set(0, 0, 0, 0));
    }
    // Rows bottom-up; indices: top row 0 0 1 1, bottom row 2 2 3 3
    // (1-bit: bottom row 1 1 0 0).
    switch (compression == U_BI_RGB ? bitCount : compression == U_BI_RLE8 ? 108 : 104) {
    // Each uncompressed row is padded to four bytes. The first stored row, 0xC0, is the bottom row
    // 1 1 0 0; the second, 0x30, is the top row 0 0 1 1.
    case 1: b.bits = {char(0xC0), 0, 0, 0, char(0x30), 0, 0, 0}; break;
    // Two pixels per byte, high nibble first. 0x22 0x33 is the bottom row 2 2 3 3, then 0x00 0x11
    // is the top row 0 0 1 1, each padded by two zero bytes.
    case 4: b.bits = {0x22, 0x33, 0, 0, 0x00, 0x11, 0, 0}; break;
    // One byte per pixel fills a four-pixel row exactly, so no padding is needed.
    case 8: b.bits = {2, 2, 3, 3, 0, 0, 1, 1}; break;
    case 108: // runs of two, end of row, end of picture
        // Pairs of count and index: two of 2, two of 3, then 0 0 ends the bottom row. Then two of
        // 0, two of 1, and 0 1 ends the bitmap.
        b.bits = {2, 2, 2, 3, 0, 0, 2, 0, 2, 1, 0, 0, 0, 1};
        break;
    case 104: // a run of four alternating 2 and 3 would not do: two runs
        // An RLE4 run paints its byte's high and low nibbles in turn. Each byte here repeats one
        // index (0x22, 0x33, 0x00, 0x11), so a run of two gives two equal pixels.
        b.bits = {2, 0x22, 2, 0x33, 0, 0, 2, 0x00, 2, 0x11, 0, 1};
        break;
    }
    return b;
}

// The header's image size is the real byte count of bits, which matters for the shorter RLE data,
// and its colours-used count is the palette size. The caller releases the result with std::free.
PU_BITMAPINFO infoOf(Bitmap& b, int w = 4, int h = 2)
{
    return bitmapinfo_set(bitmapinfoheader_set(w, h, 1, b.bitCount, b.compression,
                                               static_cast<uint32_t>(b.bits.size()), 0, 0,
                                               static_cast<uint32_t>(b.palette.size()), 0),
                          b.palette.data());
}

// Each case plays one bitmap-transfer record and probes the image's four corner pixels, scaled by
// 10 for the stretching records. It also probes one pixel just past the right edge and one just
// below the bottom.
TEST(ForeignMetafile, BitmapsOfEveryDepthThroughEveryTransfer)
{
    const U_XFORM identity = xform_set(1, 0, 0, 1, 0, 0);
    const struct {
        const char* name;
        int bitCount;
        uint32_t compression;
        int record;
    } cases[] = {
        {"BITBLT 1-bit", 1, U_BI_RGB, U_EMR_BITBLT},
        {"STRETCHBLT 4-bit", 4, U_BI_RGB, U_EMR_STRETCHBLT},
        {"SETDIBITSTODEVICE 8-bit", 8, U_BI_RGB, U_EMR_SETDIBITSTODEVICE},
        {"STRETCHDIBITS RLE8", 8, U_BI_RLE8, U_EMR_STRETCHDIBITS},
        {"STRETCHDIBITS RLE4", 4, U_BI_RLE4, U_EMR_STRETCHDIBITS},
    };
    for (const auto& c : cases) {
        const Play p = play(metafile([&](const Append& append, EMFHANDLES*) {
            Bitmap b = bitmapOf(c.bitCount, c.compression);
            PU_BITMAPINFO bmi = infoOf(b);
            const auto n = static_cast<uint32_t>(b.bits.size());
            // Stretched records: the 4 x 2 bitmap onto 40 x 20 at (10, 10);
            // the others at their own size at (10, 10).
            switch (c.record) {
            case U_EMR_BITBLT:
                // The bounds 10..13 by 10..11 cover exactly the 4 x 2 destination at (10, 10),
                // which receives the whole bitmap from source origin (0, 0).
                append(U_EMRBITBLT_set(box(10, 10, 13, 11), pointl_set(10, 10), pointl_set(4, 2),
                                       pointl_set(0, 0), identity, U_RGB(0, 0, 0), U_DIB_RGB_COLORS,
                                       U_SRCCOPY, bmi, n, b.bits.data()));
                break;
            case U_EMR_STRETCHBLT:
                append(U_EMRSTRETCHBLT_set(box(10, 10, 49, 29), pointl_set(10, 10),
                                           pointl_set(40, 20), pointl_set(0, 0), pointl_set(4, 2),
                                           identity, U_RGB(0, 0, 0), U_DIB_RGB_COLORS, U_SRCCOPY,
                                           bmi, n, b.bits.data()));
                break;
            case U_EMR_SETDIBITSTODEVICE:
                // Start scan 0 and two scan lines, so both rows of the bitmap are transferred.
                append(U_EMRSETDIBITSTODEVICE_set(box(10, 10, 13, 11), pointl_set(10, 10),
                                                  pointl_set(0, 0), pointl_set(4, 2),
                                                  U_DIB_RGB_COLORS, 0, 2, bmi, n, b.bits.data()));
                break;
            default:
                append(U_EMRSTRETCHDIBITS_set(
                    box(10, 10, 49, 29), pointl_set(10, 10), pointl_set(40, 20), pointl_set(0, 0),
                    pointl_set(4, 2), U_DIB_RGB_COLORS, U_SRCCOPY, bmi, n, b.bits.data()));
                break;
            }
            // bmi is released here, after the record is built; the bits stay in b until the lambda
            // returns.
            std::free(bmi);
        }));
        expectWhole(p, c.name);
        const bool stretched = c.record == U_EMR_STRETCHBLT || c.record == U_EMR_STRETCHDIBITS;
        // 40 / 4 and 20 / 2 both give a scale of 10 for the stretched records.
        const int sx = stretched ? 10 : 1, sy = stretched ? 10 : 1;
        const bool mono = c.bitCount == 1;
        EXPECT_EQ(p.at(10, 10), kRed) << c.name;
        // For STRETCHBLT, bitmap column 3 starts at device x 40, so (40, 10) must be blue.
        EXPECT_EQ(p.at(10 + 3 * sx, 10), kBlue) << c.name;
        // The bitmap is stored bottom-up, so device row 10 shows the last stored row (0 0 1 1) and
        // the next row shows the first. In the 1-bit case that first row is 1 1 0 0, so blue then
        // red appear instead of green then black.
        EXPECT_EQ(p.at(10, 10 + sy), mono ? kBlue : kGreen) << c.name;
        EXPECT_EQ(p.at(10 + 3 * sx, 10 + sy), mono ? kRed : kBlack) << c.name;
        // Past the right edge (x 14, or 50 when stretched) and below the bottom, the surface stays
        // white, so the image is not drawn beyond its destination.
        EXPECT_EQ(p.at(10 + 4 * sx, 10), kWhite) << c.name;
        EXPECT_EQ(p.at(10, 10 + 2 * sy), kWhite) << c.name;
    }

    // BITBLT without a bitmap: the brush (PATCOPY), black, white.
    const Play fill = play(metafile([&](const Append& append, EMFHANDLES* eht) {
        solid(append, eht, 0, 0, 255);
        // With no bitmap, PATCOPY paints the selected blue brush over 60 x 60. BLACKNESS and
        // WHITENESS then overwrite parts of it whatever the brush.
        append(U_EMRBITBLT_set(box(0, 0, 60, 60), pointl_set(0, 0), pointl_set(60, 60),
                               pointl_set(0, 0), identity, U_RGB(0, 0, 0), U_DIB_RGB_COLORS,
                               U_PATCOPY, nullptr, 0, nullptr));
        append(U_EMRBITBLT_set(box(0, 0, 20, 20), pointl_set(0, 0), pointl_set(20, 20),
                               pointl_set(0, 0), identity, U_RGB(0, 0, 0), U_DIB_RGB_COLORS,
                               U_BLACKNESS, nullptr, 0, nullptr));
        append(U_EMRBITBLT_set(box(40, 40, 50, 50), pointl_set(40, 40), pointl_set(10, 10),
                               pointl_set(0, 0), identity, U_RGB(0, 0, 0), U_DIB_RGB_COLORS,
                               U_WHITENESS, nullptr, 0, nullptr));
    }));
    expectWhole(fill, "BITBLT fills");
    EXPECT_EQ(fill.at(30, 30), kBlue);
    EXPECT_EQ(fill.at(10, 10), kBlack);
    // (45, 45) lies inside the blue area, so white there can only come from WHITENESS. (70, 70) is
    // outside all three records.
    EXPECT_EQ(fill.at(45, 45), kWhite);
    EXPECT_EQ(fill.at(70, 70), kWhite);
}

TEST(ForeignMetafile, ClipRectanglesAndRegionsOfSeveralRectangles)
{
    // Two rectangles of a region: the gap between them stays unpainted
    // (not their bounding box).
    const Play region = play(metafile([](const Append& append, EMFHANDLES* eht) {
        U_RECTL parts[2] = {box(0, 0, 30, 30), box(60, 60, 90, 90)};
        // Two rectangles whose header bounds are their joint box 0..90.
        PU_RGNDATA rd = rgndata_set(rgndataheader_set(2, box(0, 0, 90, 90)), parts);
        // U_RGN_COPY replaces whatever clip is in force with this region.
        append(U_EMREXTSELECTCLIPRGN_set(U_RGN_COPY, rd));
        std::free(rd);
        solid(append, eht, 255, 0, 0);
        append(U_EMRRECTANGLE_set(box(0, 0, 100, 100)));
        // A line across both: drawn in both, with nothing in the gap.
        append(U_EMRSELECTOBJECT_set(U_BLACK_PEN));
        append(U_EMRMOVETOEX_set(pointl_set(0, 15)));
        // From (0, 15) to (99, 75) the line crosses both squares and the gap. At x 95 it is near y
        // 72.6, so white at (95, 72) shows the line clipped outside the second square.
        append(U_EMRLINETO_set(pointl_set(99, 75)));
    }));
    expectWhole(region, "region");
    EXPECT_EQ(region.at(15, 25), kRed);
    EXPECT_EQ(region.at(75, 85), kRed);
    EXPECT_EQ(region.at(45, 45), kWhite);
    EXPECT_EQ(region.at(95, 72), kWhite);
    // Counts black pixels in a rectangle, with both right and bottom edges included.
    auto black = [&](const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += region.at(x, y) == kBlack;
        return n;
    };
    const int first = black(QRect(0, 0, 30, 30)), second = black(QRect(60, 60, 30, 30));
    EXPECT_GT(first, 10);
    EXPECT_GT(second, 10);
    // The whole-surface count equals the two squares' counts, so no line pixel lies in the gap or
    // anywhere else outside the region.
    EXPECT_EQ(black(QRect(0, 0, 100, 100)), first + second);

    // Intersect with a rectangle, then cut a hole out of it.
    const Play rects = play(metafile([](const Append& append, EMFHANDLES* eht) {
        // The clip becomes 10..90; the exclusion then removes 40..60 from it, leaving a frame.
        append(U_EMRINTERSECTCLIPRECT_set(box(10, 10, 90, 90)));
        append(U_EMREXCLUDECLIPRECT_set(box(40, 40, 60, 60)));
        solid(append, eht, 0, 0, 255);
        append(U_EMRRECTANGLE_set(box(0, 0, 100, 100)));
    }));
    expectWhole(rects, "intersect/exclude");
    EXPECT_EQ(rects.at(5, 5), kWhite);
    EXPECT_EQ(rects.at(15, 15), kBlue);
    EXPECT_EQ(rects.at(50, 50), kWhite);
    // (85, 50) lies in the frame's right side; (95, 50) lies beyond the intersected rectangle.
    EXPECT_EQ(rects.at(85, 50), kBlue);
    EXPECT_EQ(rects.at(95, 50), kWhite);
}

TEST(ForeignMetafile, PolygonFillModes)
{
    // A five-pointed star drawn in one stroke: its centre is inside by the
    // winding rule and outside by the alternate rule.
    auto star = [](uint32_t mode) {
        return play(metafile([mode](const Append& append, EMFHANDLES* eht) {
            solid(append, eht, 255, 0, 0);
            append(U_EMRSETPOLYFILLMODE_set(mode));
            // Each vertex joins the next but one, so the pentagon around the centre is wound
            // twice. A winding count of 2 is nonzero and fills it, while even-odd alternation
            // leaves it empty.
            const U_POINTL pts[5] = {{50, 5}, {78, 90}, {5, 35}, {95, 35}, {22, 90}};
            append(U_EMRPOLYGON_set(box(5, 5, 95, 90), 5, pts));
        }));
    };
    const Play winding = star(U_WINDING), alternate = star(U_ALTERNATE);
    expectWhole(winding, "winding");
    EXPECT_EQ(winding.at(50, 50), kRed);
    EXPECT_EQ(alternate.at(50, 50), kWhite);
    // The outline surrounds a tip only once, so both rules fill it.
    EXPECT_EQ(winding.at(50, 15), kRed); // a point of the star
    EXPECT_EQ(alternate.at(50, 15), kRed);
}

TEST(ForeignMetafile, EightBitTextDrawsAsItsWideForm)
{
    // Builds the same bold text either as EXTTEXTOUTA with one byte per character or as
    // EXTTEXTOUTW with two. Fixed 14-unit advances make both forms place the characters alike.
    auto text = [](bool wide) {
        return play(metafile([wide](const Append& append, EMFHANDLES* eht) {
            uint16_t face[U_LF_FACESIZE] = {'A', 'r', 'i', 'a', 'l', 0};
            // A negative height asks for a character height of 24 logical units rather than a cell
            // height; weight 700 is bold.
            const U_LOGFONT lf = logfont_set(-24, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 3, 0, face);
            // extcreatefontindirectw_set writes the new object's index in eht into ih, which
            // selectobject_set then selects.
            uint32_t ih = 0;
            append(
                extcreatefontindirectw_set(&ih, eht, reinterpret_cast<const char*>(&lf), nullptr));
            append(selectobject_set(ih, eht));
            append(U_EMRSETTEXTCOLOR_set(U_RGB(0, 0, 255)));
            uint32_t dx[4] = {14, 14, 14, 14};
            const char narrow[] = "Gr\xFC\xDF"; // "Grüß" in Latin-1
            const uint16_t wideChars[] = {'G', 'r', 0xFC, 0xDF, 0};
            // Reference point (10, 30), four characters of 2 or 1 bytes each. With U_ETO_NONE the
            // rectangle argument is not used.
            char* et = emrtext_set(pointl_set(10, 30), 4, wide ? 2 : 1,
                                   wide ? static_cast<void*>(const_cast<uint16_t*>(wideChars))
                                        : static_cast<void*>(const_cast<char*>(narrow)),
                                   U_ETO_NONE, box(0, 0, -1, -1), dx);
            append(wide ? U_EMREXTTEXTOUTW_set(box(10, 30, 80, 60), U_GM_COMPATIBLE, 1, 1,
                                               reinterpret_cast<PU_EMRTEXT>(et))
                        : U_EMREXTTEXTOUTA_set(box(10, 30, 80, 60), U_GM_COMPATIBLE, 1, 1,
                                               reinterpret_cast<PU_EMRTEXT>(et)));
            // et was allocated by emrtext_set and is released once the record is built.
            std::free(et);
        }));
    };
    const Play a = text(false), w = text(true);
    expectWhole(a, "EXTTEXTOUTA");
    int blue = 0;
    for (int y = 30; y < 60; ++y)
        for (int x = 10; x < 90; ++x)
            blue += QColor(a.img.pixel(x, y)) == kBlue;
    // The narrow form must draw something, or two empty images would compare equal.
    EXPECT_GT(blue, 50);
    // Pixel-for-pixel equality means the bytes 0xFC and 0xDF were read as the same code points the
    // wide form carries.
    EXPECT_TRUE(a.img == w.img);
}

TEST(ForeignMetafile, TextOptionsPositionsAndFonts)
{
    // Each case builds a metafile, checks the picture, and names the report text it expects.
    // skipped defaults to empty for cases that must play in full.
    const struct {
        const char* name;
        std::function<void(const Append&, EMFHANDLES*)> body;
        std::function<void(const Play&)> check;
        const char* skipped = ""; // the report's text
    } cases[] = {
        {"an opaque rectangle without characters fills it with the background colour",
         [](const Append& append, EMFHANDLES*) {
             append(U_EMRSETBKCOLOR_set(U_RGB(0, 255, 0)));
             // Empty string, no advances: only the opaque rectangle is drawn, over 20..59 by
             // 20..39.
             text(append, 20, 20, u"", {}, U_ETO_OPAQUE, box(20, 20, 60, 40));
         },
         [](const Play& p) { EXPECT_EQ(inkBox(p, kGreen), QRect(20, 20, 40, 20)); }},
        {"an opaque rectangle lies behind the text, whatever the background mode",
         [](const Append& append, EMFHANDLES* eht) {
             arial(append, eht, -24);
             blueText(append);
             append(U_EMRSETBKCOLOR_set(U_RGB(0, 255, 0)));
             // The green area must stay exactly the opaque rectangle with all blue inside it, so
             // the text is drawn over the fill, not under it.
             text(append, 25, 22, u"II", {10, 10}, U_ETO_OPAQUE, box(20, 20, 60, 50));
         },
         [](const Play& p) {
             EXPECT_EQ(inkBox(p, kGreen), QRect(20, 20, 40, 30));
             EXPECT_TRUE(QRect(20, 20, 40, 30).contains(inkBox(p, kBlue)));
             EXPECT_FALSE(inkBox(p, kBlue).isEmpty());
         }},
        {"a clipped text stays inside its rectangle",
         [](const Append& append, EMFHANDLES* eht) {
             arial(append, eht, -24);
             blueText(append);
             // Six W's at advances of 20 run to about x 130, far past the clip rectangle's right
             // edge at 40.
             text(append, 10, 30, u"WWWWWW", {20, 20, 20, 20, 20, 20}, U_ETO_CLIPPED,
                  box(10, 30, 40, 60));
         },
         [](const Play& p) {
             const QRect ink = inkBox(p, kBlue);
             EXPECT_FALSE(ink.isEmpty());
             EXPECT_TRUE(QRect(10, 30, 30, 30).contains(ink)) << ink.x() << "," << ink.right();
         }},
        {"the advances place each character",
         [](const Append& append, EMFHANDLES* eht) {
             arial(append, eht, -24);
             blueText(append);
             text(append, 10, 30, u"II", {50, 10});
         },
         [](const Play& p) {
             EXPECT_FALSE(inkBox(p, kBlue).intersected(QRect(10, 0, 10, 100)).isEmpty());
             EXPECT_FALSE(inkBox(p, kBlue).intersected(QRect(60, 0, 10, 100)).isEmpty());
             // ASSERT stops this check at the first blue pixel instead of reporting every one.
             for (int x = 25; x < 55; ++x)
                 for (int y = 0; y < 100; ++y)
                     ASSERT_NE(p.at(x, y), kBlue) << x << "," << y;
         }},
        {"text at the current position moves it on",
         [](const Append& append, EMFHANDLES* eht) {
             arial(append, eht, -24);
             blueText(append);
             // With U_TA_UPDATECP the text's own point (0, 0) is ignored. Each string starts at
             // the current position and moves it by its advances: 10 + 40 = 50, then 90.
             append(U_EMRSETTEXTALIGN_set(U_TA_UPDATECP));
             append(U_EMRMOVETOEX_set(pointl_set(10, 30)));
             text(append, 0, 0, u"I", {40});
             text(append, 0, 0, u"I", {40});
             append(U_EMRSELECTOBJECT_set(U_BLACK_PEN));
             // The line starts wherever the text left the current position, so black at (90, 60)
             // proves that position reached 90.
             append(U_EMRLINETO_set(pointl_set(90, 90))); // from (90, 30)
         },
         [](const Play& p) {
             const QRect ink = inkBox(p, kBlue);
             EXPECT_GE(ink.left(), 10);
             EXPECT_GE(ink.top(), 30);
             EXPECT_FALSE(ink.intersected(QRect(50, 0, 10, 100)).isEmpty());
             EXPECT_EQ(p.at(90, 60), kBlack);
         }},
        {"right-aligned text at the current position moves it back",
         [](const Append& append, EMFHANDLES* eht) {
             arial(append, eht, -24);
             blueText(append);
             // With U_TA_RIGHT the current position is each string's right end, and it moves left:
             // 90 - 40 = 50, then 10.
             append(U_EMRSETTEXTALIGN_set(U_TA_UPDATECP | U_TA_RIGHT));
             append(U_EMRMOVETOEX_set(pointl_set(90, 30)));
             text(append, 0, 0, u"I", {40});
             text(append, 0, 0, u"I", {40});
             append(U_EMRSELECTOBJECT_set(U_BLACK_PEN));
             append(U_EMRLINETO_set(pointl_set(10, 90))); // from (10, 30)
         },
         [](const Play& p) {
             const QRect ink = inkBox(p, kBlue);
             EXPECT_GE(ink.left(), 10);
             EXPECT_LT(ink.right(), 90);
             EXPECT_FALSE(ink.intersected(QRect(10, 0, 10, 100)).isEmpty());
             EXPECT_EQ(p.at(10, 60), kBlack);
         }},
        {"a font made before the mapping changes is sized by the mapping it draws in",
         [](const Append& append, EMFHANDLES* eht) {
             // The font is created and selected in the default mapping, but the text is drawn
             // after the mapping changes.
             arial(append, eht, -40);
             append(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
             append(U_EMRSETWINDOWEXTEX_set(sizel_set(200, 200)));
             // Window 200 to viewport 100 halves logical sizes, so the 40-unit font draws 20
             // pixels tall.
             append(U_EMRSETVIEWPORTEXTEX_set(sizel_set(100, 100)));
             blueText(append);
             text(append, 40, 40, u"I", {20});
         },
         [](const Play& p) {
             // A 20-pixel font: its capital about 14 pixels tall.
             const QRect ink = inkBox(p, kBlue);
             // 11 to 17 pixels brackets the 14-pixel capital; a font kept at 40 pixels would be
             // far taller.
             EXPECT_GE(ink.height(), 11);
             EXPECT_LE(ink.height(), 17);
         }},
        {"a font made in a mapping put back by RESTOREDC is sized by the one in force",
         [](const Append& append, EMFHANDLES* eht) {
             // The font is created while window 50 to viewport 100 doubles sizes, which would make
             // it 40 pixels. RESTOREDC then brings back the 1:1 mapping before selection and
             // drawing, so only a 20-pixel font passes.
             append(U_EMRSAVEDC_set());
             append(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
             append(U_EMRSETWINDOWEXTEX_set(sizel_set(50, 50)));
             append(U_EMRSETVIEWPORTEXTEX_set(sizel_set(100, 100)));
             uint16_t face[U_LF_FACESIZE] = {'A', 'r', 'i', 'a', 'l', 0};
             const U_LOGFONT lf = logfont_set(-20, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 3, 0, face);
             uint32_t ih = 0;
             append(
                 extcreatefontindirectw_set(&ih, eht, reinterpret_cast<const char*>(&lf), nullptr));
             append(U_EMRRESTOREDC_set(-1));
             append(selectobject_set(ih, eht));
             blueText(append);
             text(append, 20, 20, u"I", {20});
         },
         [](const Play& p) {
             const QRect ink = inkBox(p, kBlue);
             EXPECT_GE(ink.height(), 11);
             EXPECT_LE(ink.height(), 17);
         }},
        {"a turning world transform turns the text",
         [](const Append& append, EMFHANDLES* eht) {
             arial(append, eht, -16);
             blueText(append);
             // The matrix sends (x, y) to (60 - y, x + 10). The advance along x runs down the page
             // from (60, 10), and glyph pixels below the reference point land at or left of x 60.
             append(U_EMRSETWORLDTRANSFORM_set(xform_set(0, 1, -1, 0, 60, 10)));
             text(append, 0, 0, u"IIII", {15, 15, 15, 15});
         },
         [](const Play& p) {
             // Down the page from (60, 10), the letters' tops to the right.
             const QRect ink = inkBox(p, kBlue);
             // Four advances of 15 span about 60 pixels down the page, against fewer than 20
             // across.
             EXPECT_GT(ink.height(), 40);
             EXPECT_LT(ink.width(), 20);
             EXPECT_GE(ink.top(), 10);
             EXPECT_LE(ink.right(), 60);
         }},
        {"a stock font replaces the font selected before",
         [](const Append& append, EMFHANDLES* eht) {
             arial(append, eht, -60);
             // The stock font replaces the 60-unit Arial; a capital of at most 13 pixels proves
             // the large font is no longer in effect.
             append(U_EMRSELECTOBJECT_set(U_ANSI_VAR_FONT));
             blueText(append);
             text(append, 20, 20, u"I", {20});
         },
         [](const Play& p) {
             const QRect ink = inkBox(p, kBlue);
             EXPECT_FALSE(ink.isEmpty());
             EXPECT_LE(ink.height(), 13);
         }},
        {"glyph indices are not drawn but counted; the opaque rectangle is filled",
         [](const Append& append, EMFHANDLES* eht) {
             arial(append, eht, -24);
             blueText(append);
             append(U_EMRSETBKCOLOR_set(U_RGB(0, 255, 0)));
             // With U_ETO_GLYPH_INDEX the values are font indices, not characters. The player
             // reports them once, still fills the opaque rectangle, and draws no blue.
             text(append, 20, 20, u"\x2C\x2C", {20, 20}, U_ETO_GLYPH_INDEX | U_ETO_OPAQUE,
                  box(20, 20, 60, 40));
         },
         [](const Play& p) {
             EXPECT_EQ(inkBox(p, kGreen), QRect(20, 20, 40, 20));
             EXPECT_EQ(inkBox(p, kBlue), QRect());
         },
         "EMR_EXTTEXTOUTW glyph indices x 1"},
        {"text in a path is counted",
         [](const Append& append, EMFHANDLES* eht) {
             arial(append, eht, -24);
             blueText(append);
             // Text between BEGINPATH and ENDPATH would add outlines to the path; it is reported
             // once and the filled path shows no blue.
             append(U_EMRBEGINPATH_set());
             text(append, 20, 20, u"II", {20, 20});
             append(U_EMRENDPATH_set());
             append(U_EMRFILLPATH_set(box(0, 0, 100, 100)));
         },
         [](const Play& p) { EXPECT_EQ(inkBox(p, kBlue), QRect()); },
         "EMR_EXTTEXTOUTW text in a path x 1"},
    };
    for (const auto& c : cases) {
        // Labels every failure below with the case's name.
        SCOPED_TRACE(c.name);
        const Play p = play(metafile(c.body));
        EXPECT_TRUE(p.played);
        EXPECT_FALSE(p.report.stoppedAtBrokenRecord);
        // The report must match the expected text exactly, and be empty where nothing is passed
        // over.
        EXPECT_EQ(p.report.skippedText(), c.skipped);
        c.check(p);
    }
}

TEST(ForeignMetafile, DrawingInEmfPlusRecordsAloneIsCounted)
{
    // EMF+ records travel in comments: a header (flag 1: the file draws in
    // both formats) and one fill record.
    auto file = [](std::uint16_t headerFlags) {
        return play(metafile([headerFlags](const Append& append, EMFHANDLES* eht) {
            auto plus = [&](std::uint16_t type, std::uint16_t flags) {
                // One comment record carries one EMF+ record. The words are the comment
                // identifier, then the type in the low 16 bits with flags in the high 16, a size
                // of 12 bytes (this header alone), and no data.
                std::uint32_t data[4] = {U_EMR_COMMENT_EMFPLUSRECORD,
                                         type | std::uint32_t{flags} << 16, 12, 0};
                append(U_EMRCOMMENT_set(sizeof(data), reinterpret_cast<const char*>(data)));
            };
            // Flag 1 says the file also draws in plain EMF records, so the EMF+ fill can be
            // ignored without loss.
            plus(0x4001, headerFlags);
            plus(0x400A, 0); // fill rectangles
            solid(append, eht, 255, 0, 0);
            // The plain EMF drawing is the same in both files.
            append(U_EMRRECTANGLE_set(box(10, 10, 50, 50)));
        }));
    };
    const Play dual = file(1), plusOnly = file(0);
    expectWhole(dual, "both formats");
    // With flag 0 the fill record is named once as skipped, while the header is not counted. The
    // plain EMF rectangle is still drawn.
    EXPECT_EQ(plusOnly.report.skippedText(), "EMR_COMMENT EMF+ records x 1");
    EXPECT_EQ(plusOnly.at(30, 30), kRed);
}

// Each case sets a mapping, fills a logical rectangle with red, and compares the red pixels'
// bounding box with the device rectangle the mapping should give.
TEST(ForeignMetafile, MappingModesWindowsAndViewports)
{
    const struct {
        const char* name;
        std::function<void(const Append&)> mapping;
        U_RECTL figure;
        QRect covered; // device pixels the red rectangle covers
    } cases[] = {
        {"text mode ignores extents",
         [](const Append& append) {
             // In the default text mode the extents are set but unused, so logical units equal
             // device pixels.
             append(U_EMRSETWINDOWEXTEX_set(sizel_set(1000, 1000)));
             append(U_EMRSETVIEWPORTEXTEX_set(sizel_set(100, 100)));
         },
         box(10, 10, 40, 40), QRect(10, 10, 30, 30)},
        {"anisotropic",
         [](const Append& append) {
             append(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
             // X scale 100 / 1000 = 0.1, y scale 100 / 500 = 0.2. box(100, 50, 400, 200) maps to
             // 10..40 on both axes.
             append(U_EMRSETWINDOWEXTEX_set(sizel_set(1000, 500)));
             append(U_EMRSETVIEWPORTEXTEX_set(sizel_set(100, 100)));
         },
         box(100, 50, 400, 200), QRect(10, 10, 30, 30)},
        {"isotropic keeps the smaller scale",
         [](const Append& append) {
             append(U_EMRSETMAPMODE_set(U_MM_ISOTROPIC));
             // Isotropic uses the smaller scale, 0.1, on both axes, so box(100, 100, 400, 400)
             // maps to 10..40. With 0.2 vertically it would run to 80.
             append(U_EMRSETWINDOWEXTEX_set(sizel_set(1000, 500)));
             append(U_EMRSETVIEWPORTEXTEX_set(sizel_set(100, 100)));
         },
         box(100, 100, 400, 400), QRect(10, 10, 30, 30)},
        {"origins move the picture",
         [](const Append& append) {
             append(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
             // Scale 0.5, and device = (logical - window origin) * 0.5 + viewport origin. So x
             // 20..80 gives 30..60 and y 20..80 gives 40..70.
             append(U_EMRSETWINDOWEXTEX_set(sizel_set(200, 200)));
             append(U_EMRSETVIEWPORTEXTEX_set(sizel_set(100, 100)));
             append(U_EMRSETWINDOWORGEX_set(pointl_set(20, 20)));
             append(U_EMRSETVIEWPORTORGEX_set(pointl_set(30, 40)));
         },
         box(20, 20, 80, 80), QRect(30, 40, 30, 30)},
        {"a metric mode turns y up (0.01 mm units at 1000 px over 254 mm)",
         [](const Append& append) {
             // One unit is 0.01 mm, 1/25.4 pixel here, and y grows upward from device row 100. So
             // x 254..1016 gives 10..40 and y 762..254 gives rows 70..90.
             append(U_EMRSETMAPMODE_set(U_MM_HIMETRIC));
             append(U_EMRSETVIEWPORTORGEX_set(pointl_set(0, 100)));
         },
         box(254, 762, 1016, 254), QRect(10, 70, 30, 20)},
    };
    for (const auto& c : cases) {
        const Play p = play(metafile([&](const Append& append, EMFHANDLES* eht) {
            c.mapping(append);
            solid(append, eht, 255, 0, 0);
            append(U_EMRRECTANGLE_set(c.figure));
        }));
        expectWhole(p, c.name);
        QRect red;
        // The union of every red pixel's 1 x 1 rectangle is their bounding box.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if (p.at(x, y) == kRed)
                    red |= QRect(x, y, 1, 1);
        // A rectangle without a pen leaves out its right column and bottom
        // row.
        EXPECT_EQ(red, c.covered.adjusted(0, 0, -1, -1)) << c.name;
    }
}

TEST(ForeignMetafile, WorldTransforms)
{
    // Scaled by 2 and moved by (10, 0), then moved by (0, 10) before it
    // (left multiply): the square (5, 5)-(15, 15) covers (20, 30)-(40, 50);
    // moved after it (right multiply) it would cover (20, 20)-(40, 40).
    const Play moved = play(metafile([](const Append& append, EMFHANDLES* eht) {
        append(U_EMRSETWORLDTRANSFORM_set(xform_set(2, 0, 0, 2, 10, 0)));
        // Left multiply applies the move first in logical space: (5, 5) becomes (5, 15), then
        // scaling and moving give (20, 30).
        append(U_EMRMODIFYWORLDTRANSFORM_set(xform_set(1, 0, 0, 1, 0, 10), U_MWT_LEFTMULTIPLY));
        solid(append, eht, 0, 0, 255);
        append(U_EMRRECTANGLE_set(box(5, 5, 15, 15)));
    }));
    expectWhole(moved, "scale and move");
    // Probes just inside the expected square's corners, then just left of it and just above it.
    EXPECT_EQ(moved.at(21, 31), kBlue);
    EXPECT_EQ(moved.at(38, 48), kBlue);
    EXPECT_EQ(moved.at(18, 40), kWhite);
    EXPECT_EQ(moved.at(30, 25), kWhite);

    // Turned by 45 degrees about (50, 50): the square becomes a diamond,
    // its corners empty, its tips on the axes.
    const Play turned = play(metafile([](const Append& append, EMFHANDLES* eht) {
        const float c = 0.70710678f;
        // (x, y) goes to (cx - cy + 50, cx + cy + 50). Corner (-25, -25) lands near (50, 14.6),
        // the top tip, and (25, 25) near (50, 85.4).
        append(U_EMRSETWORLDTRANSFORM_set(xform_set(c, c, -c, c, 50, 50)));
        solid(append, eht, 0, 0, 255);
        append(U_EMRRECTANGLE_set(box(-25, -25, 25, 25)));
        // U_MWT_IDENTITY resets the world transform whatever matrix is passed, so the red square
        // lands unturned at device 0..5.
        append(U_EMRMODIFYWORLDTRANSFORM_set(xform_set(1, 0, 0, 1, 0, 0), U_MWT_IDENTITY));
        solid(append, eht, 255, 0, 0);
        append(U_EMRRECTANGLE_set(box(0, 0, 5, 5)));
    }));
    expectWhole(turned, "turn");
    EXPECT_EQ(turned.at(50, 50), kBlue);
    EXPECT_EQ(turned.at(50, 18), kBlue);  // tip above
    // The diamond's upper-left edge lies on x + y = 64.6 and its lower-right edge on x + y =
    // 135.4. (22, 22) sums to 44 and (76, 76) to 152, both outside.
    EXPECT_EQ(turned.at(22, 22), kWhite); // corner of the unturned square
    EXPECT_EQ(turned.at(76, 76), kWhite);
    EXPECT_EQ(turned.at(2, 2), kRed); // identity again
}

TEST(ForeignMetafile, PathsOfSeveralFiguresOfLinesAndCurves)
{
    // Figure 1: a triangle of lines; figure 2: a closed Bezier lens.
    auto figures = [](const Append& append) {
        append(U_EMRBEGINPATH_set());
        append(U_EMRMOVETOEX_set(pointl_set(10, 10)));
        const U_POINTL tri[2] = {{40, 10}, {10, 40}};
        append(U_EMRPOLYLINETO_set(box(10, 10, 40, 40), 2, tri));
        append(U_EMRCLOSEFIGURE_set());
        append(U_EMRMOVETOEX_set(pointl_set(50, 70)));
        const U_POINTL lens[6] = {{60, 50}, {80, 50}, {90, 70}, {80, 90}, {60, 90}, {50, 70}};
        append(U_EMRPOLYBEZIERTO_set(box(50, 50, 90, 90), 6, lens));
        append(U_EMRCLOSEFIGURE_set());
        append(U_EMRENDPATH_set());
    };
    const Play fill = play(metafile([&](const Append& append, EMFHANDLES* eht) {
        solid(append, eht, 255, 0, 0);
        figures(append);
        append(U_EMRFILLPATH_set(box(10, 10, 90, 90)));
    }));
    expectWhole(fill, "fill path");
    EXPECT_EQ(fill.at(18, 18), kRed);
    EXPECT_EQ(fill.at(70, 70), kRed);
    // The long side lies on x + y = 50, so (35, 35), summing to 70, is outside. (45, 45) lies
    // between the two figures.
    EXPECT_EQ(fill.at(35, 35), kWhite); // beyond the triangle's long side
    EXPECT_EQ(fill.at(45, 45), kWhite);

    const Play stroke = play(metafile([&](const Append& append, EMFHANDLES* eht) {
        solid(append, eht, 255, 0, 0);
        // Black pen for the outlines; the red brush stays selected, but STROKEPATH must not fill
        // with it.
        append(U_EMRSELECTOBJECT_set(U_BLACK_PEN));
        figures(append);
        append(U_EMRSTROKEPATH_set(box(10, 10, 90, 90)));
    }));
    expectWhole(stroke, "stroke path");
    EXPECT_EQ(stroke.at(25, 10), kBlack); // the triangle's top side
    EXPECT_EQ(stroke.at(10, 25), kBlack); // its left side
    EXPECT_EQ(stroke.at(18, 18), kWhite); // not filled
    EXPECT_EQ(stroke.at(70, 70), kWhite);

    const Play both = play(metafile([&](const Append& append, EMFHANDLES* eht) {
        solid(append, eht, 255, 0, 0);
        append(U_EMRSELECTOBJECT_set(U_BLACK_PEN));
        figures(append);
        // Outlines with the pen and fills with the brush in one record, so both black and red must
        // appear.
        append(U_EMRSTROKEANDFILLPATH_set(box(10, 10, 90, 90)));
    }));
    expectWhole(both, "stroke and fill path");
    EXPECT_EQ(both.at(25, 10), kBlack);
    EXPECT_EQ(both.at(18, 18), kRed);
    EXPECT_EQ(both.at(70, 70), kRed);

    // The path as the clip: a full-surface fill shows only its figures.
    const Play clip = play(metafile([&](const Append& append, EMFHANDLES* eht) {
        figures(append);
        // U_RGN_COPY makes the path the whole clip; the full-surface rectangle then paints only
        // inside the figures.
        append(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
        solid(append, eht, 0, 0, 255);
        append(U_EMRRECTANGLE_set(box(0, 0, 100, 100)));
    }));
    expectWhole(clip, "clip path");
    EXPECT_EQ(clip.at(18, 18), kBlue);
    EXPECT_EQ(clip.at(70, 70), kBlue);
    EXPECT_EQ(clip.at(45, 45), kWhite);
    EXPECT_EQ(clip.at(95, 5), kWhite);
}

TEST(ForeignMetafile, PatternAndMonochromeBrushes)
{
    // A pattern of the squares.
    const Play pattern = play(metafile([](const Append& append, EMFHANDLES* eht) {
        Squares sq;
        uint32_t ih = 0;
        // ih receives the new pattern brush's index in eht, which selectobject_set then selects.
        append(createdibpatternbrushpt_set(&ih, eht, U_DIB_RGB_COLORS, sq.bmi, 64, sq.bits.data()));
        append(selectobject_set(ih, eht));
        append(U_EMRRECTANGLE_set(box(0, 0, 50, 50)));
    }));
    expectWhole(pattern, "pattern brush");
    // The pattern's top left at device (0, 0), repeated every 8 pixels.
    EXPECT_EQ(pattern.at(1, 1), kRed);
    EXPECT_EQ(pattern.at(5, 1), kBlue);
    EXPECT_EQ(pattern.at(1, 5), kGreen);
    EXPECT_EQ(pattern.at(5, 5), kBlack);
    // 17 and 25 are each 1 past a multiple of 8, so they fall on the same red quarter as (1, 1);
    // likewise (45, 45) matches (5, 5).
    EXPECT_EQ(pattern.at(17, 25), kRed);
    EXPECT_EQ(pattern.at(45, 45), kBlack);
    // (60, 60) lies beyond the filled rectangle.
    EXPECT_EQ(pattern.at(60, 60), kWhite);

    // A monochrome brush: bits 0 in the text colour, bits 1 in the
    // background colour (vertical stripes 4 pixels wide).
    const Play mono = play(metafile([](const Append& append, EMFHANDLES* eht) {
        append(U_EMRSETTEXTCOLOR_set(U_RGB(0, 0, 255)));
        append(U_EMRSETBKCOLOR_set(U_RGB(255, 0, 0)));
        monoBrush(append, eht, 8);
        append(U_EMRRECTANGLE_set(box(0, 0, 50, 50)));
    }));
    EXPECT_TRUE(mono.played);
    // x 1 is blue, x 5 red, and x 9, one 8-pixel period on, blue again.
    EXPECT_EQ(mono.at(1, 1), kBlue);
    EXPECT_EQ(mono.at(5, 1), kRed);
    EXPECT_EQ(mono.at(9, 30), kBlue);
}

TEST(ForeignMetafile, BrushStylesTheRecordCannotCarryAreCounted)
{
    const Play p = play(metafile([](const Append& append, EMFHANDLES* eht) {
        // Both brushes use styles that this record is counted for rather than drawn with. The
        // count is 2, and neither rectangle under them paints.
        for (const U_LOGBRUSH lb : {logbrush_set(U_BS_PATTERN, U_RGB(255, 0, 0), 0),
                                    logbrush_set(U_BS_HATCHED, U_RGB(255, 0, 0), 9)}) {
            uint32_t ih = 0;
            append(createbrushindirect_set(&ih, eht, lb));
            append(selectobject_set(ih, eht));
            append(U_EMRRECTANGLE_set(box(10, 10, 90, 90)));
        }
    }));
    EXPECT_EQ(p.report.skippedText(), "EMR_CREATEBRUSHINDIRECT x 2");
    // No fallback brush fills the rectangle.
    EXPECT_EQ(p.at(50, 50), kWhite);
}

TEST(ForeignMetafile, RecordsItCannotDrawArePassedOverAndNamed)
{
    const Play p = play(metafile([](const Append& append, EMFHANDLES* eht) {
        solid(append, eht, 255, 0, 0);
        U_RECTL part = box(0, 0, 20, 20);
        // One-rectangle region, used by both records before it is freed.
        PU_RGNDATA rd = rgndata_set(rgndataheader_set(1, part), &part);
        append(U_EMRINVERTRGN_set(rd));
        append(U_EMRINVERTRGN_set(rd));
        std::free(rd);
        // Reported as passed over; drawing goes on after it.
        append(U_EMRSETLAYOUT_set(1));
        append(U_EMRRECTANGLE_set(box(60, 60, 90, 90)));
    }));
    EXPECT_TRUE(p.played);
    EXPECT_FALSE(p.report.stoppedAtBrokenRecord);
    // Two distinct record types are skipped; skipped is keyed by type, and INVERTRGN counts its
    // two occurrences.
    EXPECT_EQ(p.report.skippedTypes(), 2u);
    EXPECT_EQ(p.report.skipped.at(U_EMR_INVERTRGN), 2);
    // Each skipped type is listed with its count.
    EXPECT_EQ(p.report.skippedText(), "EMR_INVERTRGN x 2, EMR_SETLAYOUT x 1");
    // The rectangle after the skipped records still draws in the red brush chosen before them.
    EXPECT_EQ(p.at(75, 75), kRed); // what follows is drawn
}

} // namespace
