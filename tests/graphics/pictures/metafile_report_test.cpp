// The play report names what a metafile asks for and the player draws
// otherwise: fonts beyond the largest size drawn, and stretch modes that a
// turning world transform leaves to the nearest pixel.
#include "tests/graphics/pictures/foreign_metafile.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace foreign_emf;

// Plays small metafiles built record by record and checks the skipped-text line of their play
// report, in two tests. The first selects a font of a given height, width and mapping and draws
// two block characters. The second sets a world transform and stretch modes and then stretches a
// 40 x 40 bitmap. Each case builds its file through metafile(), whose lambda gets a record
// appender and a handle table, and plays it through play(), whose result says whether it played
// and carries the report. A case passes only when the report text equals the expected string
// exactly, an empty string meaning nothing is named.
TEST(MetafilePlayReport, AFontHeldToTheLargestSizeDrawnIsNamed)
{
    // Sizes in pixels on the surface: logical units at one pixel each, or
    // at a hundred under an anisotropic mapping.
    struct Case {
        const char* name;
        // A negative height asks for the character height and a positive one for the cell height,
        // as in LOGFONT, and the table covers both; a large width beside a small height is held as
        // well.
        int height, width;
        // Written as the viewport extent over a window extent of 1 x 1, so each logical unit spans
        // this many pixels: 100 units at 100 is 10 000 px and is held, while 80 units is 8 000 px
        // and is not.
        int pixelsPerUnit;
        bool smallText; // SMALLTEXTOUT instead of EXTTEXTOUTW
        const char* report;
    };
    const Case cases[] = {
        {"character height of 5 000", -5000, 0, 1, false, ""},
        {"character height of 8 192: the largest drawn as it is", -8192, 0, 1, false, ""},
        {"character height of 10 000", -10000, 0, 1, false,
         "EMR_EXTTEXTOUTW font size held at 8192 px x 1"},
        {"cell height of 10 000", 10000, 0, 1, false,
         "EMR_EXTTEXTOUTW font size held at 8192 px x 1"},
        {"width of 10 000 beside a small height", -20, 10000, 1, false,
         "EMR_EXTTEXTOUTW font size held at 8192 px x 1"},
        {"100 units at 100 pixels a unit", -100, 0, 100, false,
         "EMR_EXTTEXTOUTW font size held at 8192 px x 1"},
        {"80 units at 100 pixels a unit", -80, 0, 100, false, ""},
        {"SMALLTEXTOUT of 10 000", -10000, 0, 1, true,
         "EMR_SMALLTEXTOUT font size held at 8192 px x 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Play p = play(metafile([&](const Append& append, EMFHANDLES* eht) {
            // Mapping records are written only for scaled cases, so the others play under the
            // default one-to-one mapping.
            if (c.pixelsPerUnit != 1) {
                append(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
                append(U_EMRSETWINDOWEXTEX_set(sizel_set(1, 1)));
                append(U_EMRSETVIEWPORTEXTEX_set(sizel_set(c.pixelsPerUnit, c.pixelsPerUnit)));
            }
            uint16_t face[U_LF_FACESIZE] = {'A', 'r', 'i', 'a', 'l', 0};
            const U_LOGFONT lf = logfont_set(c.height, c.width, 0, 0, 400, 0, 0, 0, U_ANSI_CHARSET,
                                             0, 0, 0, 0, face);
            // Receives the handle-table slot that the font record takes, so the select record that
            // follows refers to the same font.
            uint32_t ih = 0;
            append(
                extcreatefontindirectw_set(&ih, eht, reinterpret_cast<const char*>(&lf), nullptr));
            append(selectobject_set(ih, eht));
            blueText(append);
            // Two full-block characters, so any glyph drawn at all leaves ink.
            const std::u16string block(2, u'\u2588');
            if (c.smallText) {
                const std::vector<char16_t> units(block.begin(), block.end());
                // The character count is the number of UTF-16 units in the vector, and the record
                // reads them from units.data().
                append(U_EMRSMALLTEXTOUT_set(pointl_set(0, 0), static_cast<U_NUM_STR>(units.size()),
                                             U_ETO_NONE, U_GM_COMPATIBLE, 1, 1, box(0, 0, -1, -1),
                                             reinterpret_cast<const char*>(units.data())));
            } else {
                // Passes a vector of 1s, one per character of the block.
                text(append, 0, 0, block, std::vector<uint32_t>(block.size(), 1));
            }
        }));
        EXPECT_TRUE(p.played);
        EXPECT_FALSE(p.report.stoppedAtBrokenRecord);
        // Whole-string comparison, so a case that should name nothing also fails if any other skip
        // is reported.
        EXPECT_EQ(p.report.skippedText(), c.report);
        // Held or not, the text is drawn.
        EXPECT_GE(p.report.work.drawnCharacters, 1u);
    }
}

TEST(MetafilePlayReport, AStretchModeLeftToTheNearestPixelByATurnIsNamed)
{
    // A bitmap of 40 x 40 pixels (lines every 8 pixels) stretched onto a
    // rectangle of the given size, turned by 30 degrees or not. Under a
    // turn each target pixel takes the nearest source pixel: a mode that
    // would keep more of a shrinking bitmap is named, once per record.
    const float cos30 = 0.8660254f, sin30 = 0.5f;
    // The matrix terms (cos, sin, -sin, cos) give the turn, and (50, 20) is the offset added after
    // it.
    const U_XFORM thirty = xform_set(cos30, sin30, -sin30, cos30, 50, 20);
    enum class Blit { Stretch, StretchDib };
    struct Case {
        const char* name;
        // Written in this order, so the last one is in force: COLORONCOLOR after HALFTONE expects
        // nothing named.
        std::vector<uint32_t> modes; // SETSTRETCHBLTMODE records, in order
        bool turned;
        // Below 40 the bitmap shrinks: 39 is named under a turn, while 40 and 80 are not.
        int size; // the target rectangle's side, logical units
        Blit kind;
        // The STRETCHDIBITS case uses SRCAND, so the naming does not depend on a plain copy.
        uint32_t rop;
        const char* report;
    };
    const Case cases[] = {
        {"HALFTONE, shrunk and turned",
         {U_HALFTONE},
         true,
         10,
         Blit::Stretch,
         U_SRCCOPY,
         "EMR_STRETCHBLT HALFTONE under a turning transform x 1"},
        {"HALFTONE, STRETCHDIBITS mixed in",
         {U_HALFTONE},
         true,
         10,
         Blit::StretchDib,
         U_SRCAND,
         "EMR_STRETCHDIBITS HALFTONE under a turning transform x 1"},
        {"BLACKONWHITE, shrunk and turned",
         {U_BLACKONWHITE},
         true,
         10,
         Blit::Stretch,
         U_SRCCOPY,
         "EMR_STRETCHBLT BLACKONWHITE under a turning transform x 1"},
        {"WHITEONBLACK, shrunk and turned",
         {U_WHITEONBLACK},
         true,
         10,
         Blit::Stretch,
         U_SRCCOPY,
         "EMR_STRETCHBLT WHITEONBLACK under a turning transform x 1"},
        {"HALFTONE, shrunk by one pixel",
         {U_HALFTONE},
         true,
         39,
         Blit::Stretch,
         U_SRCCOPY,
         "EMR_STRETCHBLT HALFTONE under a turning transform x 1"},
        {"HALFTONE, turned at its own size", {U_HALFTONE}, true, 40, Blit::Stretch, U_SRCCOPY, ""},
        {"HALFTONE, grown and turned", {U_HALFTONE}, true, 80, Blit::Stretch, U_SRCCOPY, ""},
        {"HALFTONE, shrunk upright", {U_HALFTONE}, false, 10, Blit::Stretch, U_SRCCOPY, ""},
        {"COLORONCOLOR, shrunk and turned",
         {U_COLORONCOLOR},
         true,
         10,
         Blit::Stretch,
         U_SRCCOPY,
         ""},
        {"no mode set, shrunk and turned", {}, true, 10, Blit::Stretch, U_SRCCOPY, ""},
        {"COLORONCOLOR after HALFTONE",
         {U_HALFTONE, U_COLORONCOLOR},
         true,
         10,
         Blit::Stretch,
         U_SRCCOPY,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Play p = play(metafile([&](const Append& append, EMFHANDLES*) {
            // The transform precedes the mode records and the blit, so it is in force when the
            // blit plays.
            if (c.turned)
                append(U_EMRSETWORLDTRANSFORM_set(thirty));
            for (uint32_t mode : c.modes)
                append(U_EMRSETSTRETCHBLTMODE_set(mode));
            RgbBitmap drawing(
                40, 40, [](int x, int y) { return x % 8 == 3 || y % 8 == 3 ? kBlack : kWhite; });
            // Inclusive bounds: a size of 10 gives 0 .. 9.
            const U_RECTL bounds = box(0, 0, c.size - 1, c.size - 1);
            // Destination at the origin with side c.size and source the whole 40 x 40 bitmap;
            // kIdentity fills the record's own source transform, which is separate from the world
            // transform set above.
            if (c.kind == Blit::Stretch)
                append(U_EMRSTRETCHBLT_set(bounds, pointl_set(0, 0), pointl_set(c.size, c.size),
                                           pointl_set(0, 0), pointl_set(40, 40), kIdentity,
                                           U_RGB(0, 0, 0), U_DIB_RGB_COLORS, c.rop, drawing.bmi,
                                           drawing.size(), drawing.data()));
            else
                append(U_EMRSTRETCHDIBITS_set(bounds, pointl_set(0, 0), pointl_set(c.size, c.size),
                                              pointl_set(0, 0), pointl_set(40, 40),
                                              U_DIB_RGB_COLORS, c.rop, drawing.bmi, drawing.size(),
                                              drawing.data()));
        }));
        EXPECT_TRUE(p.played);
        EXPECT_FALSE(p.report.stoppedAtBrokenRecord);
        EXPECT_EQ(p.report.skippedText(), c.report);
    }
}

} // namespace
