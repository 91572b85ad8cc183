// Text records as other programs write them: 8-bit text in the code page of
// the font's character set, SMALLTEXTOUT in both widths, text under a
// mirroring world transform and clipped text under a turning one.
#include "tests/graphics/pictures/foreign_metafile.h"

#include <gtest/gtest.h>

#include <QPointF>
#include <QTransform>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace foreign_emf;

// The number of pixels of a colour.
int count(const Play& p, const QColor& colour)
{
    int n = 0;
    for (int y = 0; y < p.img.height(); ++y)
        for (int x = 0; x < p.img.width(); ++x)
            n += p.at(x, y) == colour;
    return n;
}

TEST(ForeignText, EightBitTextIsReadInTheCodePageOfTheFontsCharacterSet)
{
    // Each row: a character set, bytes in its code page, the same text in
    // UTF-16 (from the code page's published table) with its advances: 12
    // per byte, so a character of two bytes advances by 24. The bytes drawn
    // must look like the UTF-16 text, and unlike the bytes read as Latin-1.
    const struct {
        const char* name;
        uint8_t charSet;
        std::string bytes;
        std::u16string wide;
        std::vector<uint32_t> wideDx;
    } rows[] = {
        {"ANSI: euro, quotes", U_ANSI_CHARSET, "\x80\x93\x94", u"\u20AC\u201C\u201D", {12, 12, 12}},
        {"ANSI: ellipsis", U_ANSI_CHARSET, "\x85", u"\u2026", {12}},
        {"DEFAULT: dashes", U_DEFAULT_CHARSET, "\x96\x97", u"\u2013\u2014", {12, 12}},
        {"EASTEUROPE 1250", U_EASTEUROPE_CHARSET, "\x8A\xB9", u"\u0160\u0105", {12, 12}},
        {"RUSSIAN 1251", U_RUSSIAN_CHARSET, "\xCF\xF0\xE8", u"\u041F\u0440\u0438", {12, 12, 12}},
        {"GREEK 1253", U_GREEK_CHARSET, "\xC1\xE2", u"\u0391\u03B2", {12, 12}},
        {"TURKISH 1254", U_TURKISH_CHARSET, "\xD0\xFD\xDE", u"\u011E\u0131\u015E", {12, 12, 12}},
        {"HEBREW 1255: sheqel, times", U_HEBREW_CHARSET, "\xA4\xAA", u"\u20AA\u00D7", {12, 12}},
        {"ARABIC 1256", U_ARABIC_CHARSET, "\xC7\xC8", u"\u0627\u0628", {12, 12}},
        {"BALTIC 1257", U_BALTIC_CHARSET, "\xD0\xE8", u"\u0160\u010D", {12, 12}},
        {"VIETNAMESE 1258: euro, tilde", 163, "\x80\xDE", u"\u20AC\u0303", {12, 12}},
        {"THAI 874", U_THAI_CHARSET, "\xA1\xA2", u"\u0E01\u0E02", {12, 12}},
        {"SHIFTJIS 932: 2 bytes, 1", U_SHIFTJIS_CHARSET, "\x82\xA0\xB1", u"\u3042\uFF71", {24, 12}},
        {"GB2312 936", U_GB2312_CHARSET, "\xC4\xE3", u"\u4F60", {24}},
        {"HANGUL 949", U_HANGUL_CHARSET, "\xB0\xA1", u"\uAC00", {24}},
        {"CHINESEBIG5 950", U_CHINESEBIG5_CHARSET, "\xA4\xA4", u"\u4E2D", {24}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto draw = [&](const std::function<void(const Append&)>& record) {
            return play(metafile([&](const Append& append, EMFHANDLES* eht) {
                arial(append, eht, -24, true, row.charSet);
                blueText(append);
                record(append);
            }));
        };
        const std::vector<uint32_t> dx(row.bytes.size(), 12);
        const Play narrow = draw([&](const Append& a) { narrowText(a, 10, 30, row.bytes, dx); });
        const Play wide = draw([&](const Append& a) { text(a, 10, 30, row.wide, row.wideDx); });
        std::u16string latin1(row.bytes.begin(), row.bytes.end());
        for (char16_t& c : latin1)
            c = static_cast<unsigned char>(c);
        const Play asLatin1 = draw([&](const Append& a) { text(a, 10, 30, latin1, dx); });
        expectWhole(narrow, row.name);
        EXPECT_GT(count(narrow, kBlue), 5);
        EXPECT_TRUE(narrow.img == wide.img);
        // The row tells the code page from Latin-1.
        EXPECT_FALSE(wide.img == asLatin1.img);
    }
}

TEST(ForeignText, EightBitTextInACharacterSetWithoutACodePageIsCounted)
{
    // Symbol fonts map bytes to their own pictures: the characters are not
    // drawn, the opaque rectangle is, and the report names the record.
    const Play p = play(metafile([](const Append& append, EMFHANDLES* eht) {
        arial(append, eht, -24, true, U_SYMBOL_CHARSET);
        blueText(append);
        append(U_EMRSETBKCOLOR_set(U_RGB(0, 255, 0)));
        narrowText(append, 20, 20, "ab", {16, 16}, U_ETO_OPAQUE, box(20, 20, 60, 40));
    }));
    EXPECT_EQ(p.report.skippedText(), "EMR_EXTTEXTOUTA character set without a code page x 1");
    EXPECT_EQ(inkBox(p, kGreen), QRect(20, 20, 40, 20));
    EXPECT_EQ(count(p, kBlue), 0);
}

// SMALLTEXTOUT of the UTF-16 text s at (x, y), 8-bit (the units below 256
// in a byte each) when small, with its options and rectangle.
void smallText(const Append& append, int x, int y, const std::u16string& s, bool small,
               uint32_t options, U_RECTL rect = box(0, 0, -1, -1),
               uint32_t graphicsMode = U_GM_COMPATIBLE)
{
    std::string bytes;
    for (char16_t c : s) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        if (!small)
            bytes.push_back(static_cast<char>(c >> 8));
    }
    append(U_EMRSMALLTEXTOUT_set(pointl_set(x, y), static_cast<U_NUM_STR>(s.size()),
                                 options | (small ? U_ETO_SMALL_CHARS : 0), graphicsMode, 1, 1,
                                 rect, bytes.data()));
}

TEST(ForeignText, SmallTextIsDrawnInBothWidths)
{
    const struct {
        const char* name;
        uint32_t options;
        U_RECTL rect;
        std::function<void(const Play&)> check;
    } rows[] = {
        {"without a rectangle", U_ETO_NO_RECT, box(0, 0, -1, -1),
         [](const Play& p) {
             const QRect ink = inkBox(p, kBlue);
             EXPECT_GT(count(p, kBlue), 40);
             EXPECT_GE(ink.left(), 10);
             EXPECT_GE(ink.top(), 30);
             EXPECT_LE(ink.bottom(), 30 + 30);
         }},
        {"opaque: the rectangle in the background colour behind it", U_ETO_OPAQUE,
         box(5, 25, 95, 70),
         [](const Play& p) {
             EXPECT_EQ(inkBox(p, kGreen), QRect(5, 25, 90, 45));
             EXPECT_GT(count(p, kBlue), 40);
         }},
        {"clipped: cut by the rectangle", U_ETO_CLIPPED, box(0, 0, 30, 100),
         [](const Play& p) {
             EXPECT_GT(count(p, kBlue), 10);
             EXPECT_LE(inkBox(p, kBlue).right(), 29);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto draw = [&](bool small) {
            return play(metafile([&](const Append& append, EMFHANDLES* eht) {
                arial(append, eht, -24);
                blueText(append);
                append(U_EMRSETBKCOLOR_set(U_RGB(0, 255, 0)));
                smallText(append, 10, 30, u"H\u00E9\u00DF!", small, row.options, row.rect);
            }));
        };
        const Play narrow = draw(true), wide = draw(false);
        expectWhole(narrow, "8-bit");
        expectWhole(wide, "16-bit");
        EXPECT_TRUE(narrow.img == wide.img);
        row.check(narrow);
    }
}

// The share of the ink of a that lies on ink of b (1 for equal ink).
double sharedInk(const QImage& a, const QImage& b, const QColor& ink)
{
    int inA = 0, both = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (QColor(a.pixel(x, y)) == ink) {
                ++inA;
                both += QColor(b.pixel(x, y)) == ink;
            }
    return inA ? double(both) / inA : 0.0;
}

TEST(ForeignText, AMirroringWorldTransformMirrorsTheText)
{
    // Text in the advanced graphics mode under a transform that mirrors the
    // page: it looks like the unmirrored text in a mirror (the whole
    // picture mirrored), both the character by character drawing (with
    // advances) and the drawing in one piece (SMALLTEXTOUT), background
    // cell included.
    const struct {
        const char* name;
        U_XFORM mirror;
        bool horizontal, vertical;
    } mirrors[] = {
        {"left for right", xform_set(-1, 0, 0, 1, 100, 0), true, false},
        {"top for bottom", xform_set(1, 0, 0, -1, 0, 100), false, true},
    };
    const struct {
        const char* name;
        std::function<void(const Append&)> record;
    } records[] = {
        {"EXTTEXTOUTW with advances",
         [](const Append& a) {
             text(a, 12, 20, u"FLR", {18, 14, 18}, U_ETO_NONE, box(0, 0, -1, -1), U_GM_ADVANCED);
         }},
        {"SMALLTEXTOUT",
         [](const Append& a) {
             smallText(a, 12, 20, u"FLR", true, U_ETO_NO_RECT, box(0, 0, -1, -1), U_GM_ADVANCED);
         }},
    };
    for (const auto& m : mirrors)
        for (const auto& r : records) {
            SCOPED_TRACE(std::string(m.name) + ", " + r.name);
            auto draw = [&](bool mirrored) {
                return play(metafile([&](const Append& append, EMFHANDLES* eht) {
                    if (mirrored)
                        append(U_EMRSETWORLDTRANSFORM_set(m.mirror));
                    arial(append, eht, -30);
                    append(U_EMRSETTEXTCOLOR_set(U_RGB(0, 0, 255)));
                    append(U_EMRSETBKCOLOR_set(U_RGB(0, 255, 0)));
                    r.record(append);
                }));
            };
            const Play plain = draw(false), mirrored = draw(true);
            expectWhole(mirrored, "mirrored");
            const QImage expected = plain.img.mirrored(m.horizontal, m.vertical);
            ASSERT_GT(count(plain, kBlue), 80);
            // Mirrored glyphs are filled as outlines, unhinted: their strokes
            // may be a pixel wider than the upright glyphs' (about a tenth
            // of the ink); text run the wrong way shares almost none.
            EXPECT_GT(sharedInk(mirrored.img, expected, kBlue), 0.85);
            EXPECT_GT(sharedInk(expected, mirrored.img, kBlue), 0.85);
            EXPECT_GT(sharedInk(mirrored.img, expected, kGreen), 0.9);
            EXPECT_GT(sharedInk(expected, mirrored.img, kGreen), 0.9);
        }
}

TEST(ForeignText, LargeGlyphsKeepTheirSize)
{
    // U+2588 FULL BLOCK of DejaVu Sans fills its glyph box, x -20 .. 1595
    // and y -512 .. 1921 of the face's 2048 units per em, at any size: each
    // side lies there from the baseline reference point, also at sizes
    // whose text is filled from outlines. Each side is drawn near the
    // middle of the surface and found along its middle row or column: the
    // first or last pixel whose centre the glyph covers (a pixel of
    // allowance for hinting at the small size).
    struct Side {
        const char* name;
        double units; // across (x) or down (y, baseline 0) from the reference point
        bool across;  // a left or right side, found along the middle row
        bool first;   // the glyph's first pixel (left, top) or its last (right, bottom)
    };
    const Side sides[] = {
        {"left", -20, true, true},
        {"right", 1595, true, false},
        {"top", -1921, false, true},
        {"bottom", 512, false, false},
    };
    constexpr int kMid = 50;
    for (int px : {100, 1000, 5000}) {
        const double unit = px / 2048.0;
        for (const Side& side : sides) {
            SCOPED_TRACE(std::to_string(px) + " px, " + side.name);
            const double at = side.units * unit;
            // The side near the middle, the glyph box centred on the other axis.
            const int ref = kMid - static_cast<int>(std::floor(at));
            const int x = side.across ? ref : kMid - static_cast<int>(std::lround(1575 * unit / 2));
            const int y = side.across ? kMid + static_cast<int>(std::lround(1409 * unit / 2)) : ref;
            const Play p = play(metafile([&](const Append& append, EMFHANDLES* eht) {
                uint16_t face[U_LF_FACESIZE] = {'D', 'e', 'j', 'a', 'V', 'u',
                                                ' ', 'S', 'a', 'n', 's', 0};
                const U_LOGFONT lf =
                    logfont_set(-px, 0, 0, 0, 400, 0, 0, 0, U_ANSI_CHARSET, 0, 0, 3, 0, face);
                uint32_t ih = 0;
                append(extcreatefontindirectw_set(&ih, eht, reinterpret_cast<const char*>(&lf),
                                                  nullptr));
                append(selectobject_set(ih, eht));
                append(U_EMRSETTEXTALIGN_set(U_TA_BASELINE));
                blueText(append);
                text(append, x, y, u"\u2588", {static_cast<uint32_t>(std::lround(1575 * unit))});
            }));
            expectWhole(p, side.name);
            std::vector<int> inked;
            for (int i = 0; i < 100; ++i)
                if ((side.across ? p.at(i, kMid) : p.at(kMid, i)) == kBlue)
                    inked.push_back(i);
            ASSERT_FALSE(inked.empty());
            const double edge = (side.across ? x : y) + at;
            const double want = side.first ? std::ceil(edge - 0.5) : std::floor(edge - 0.5);
            EXPECT_NEAR(side.first ? inked.front() : inked.back(), want, 1.0);
        }
    }
}

TEST(ForeignText, ClippedTextUnderATurningTransformStaysInsideTheTurnedRectangle)
{
    // Turned by 30 degrees; the clipping rectangle cuts the text's right
    // end and its lower half. Every ink pixel lies in the turned rectangle
    // (its centre at most a pixel outside: the corners land on whole
    // pixels), not merely in the box around it.
    const double a = 30.0 * std::numbers::pi / 180.0;
    const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    const U_RECTL cut = box(-40, -4, 30, 10);
    const Play p = play(metafile([&](const Append& append, EMFHANDLES* eht) {
        append(U_EMRSETWORLDTRANSFORM_set(xform_set(c, s, -s, c, 45, 30)));
        arial(append, eht, -22);
        blueText(append);
        text(append, -40, -4, u"WWWWW", {20, 20, 20, 20, 20}, U_ETO_CLIPPED, cut, U_GM_ADVANCED);
    }));
    expectWhole(p, "turned clipped text");
    const QTransform back = QTransform(c, s, -s, c, 45, 30).inverted();
    int ink = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            if (p.at(x, y) != kBlue)
                continue;
            ++ink;
            const QPointF l = back.map(QPointF(x + 0.5, y + 0.5));
            outside += l.x() < cut.left - 1.0 || l.x() > cut.right + 1.0 || l.y() < cut.top - 1.0 ||
                       l.y() > cut.bottom + 1.0;
        }
    EXPECT_GT(ink, 100);
    EXPECT_EQ(outside, 0);
}

} // namespace

TEST(ForeignText, ClippedTurnedTextsInkWhereAClipPathOfTheirRectangleLetsThem)
{
    // A text cut to its rectangle under a turning transform takes the
    // pixels whose centres the turned rectangle holds, as a clip path of
    // its corners does: with its rectangle inside the surface, or a sliver
    // reaching far beyond it on either side; on a transparent background or
    // an opaque one behind the characters' cells; on the surface and on a
    // taller one, where the rectangle crosses many more rows than the text.
    const double a = 30.0 * std::numbers::pi / 180.0;
    const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    const struct {
        const char* name;
        U_RECTL cut;
    } rects[] = {
        {"inside", box(-40, -4, 30, 10)},
        {"a sliver far beyond the surface", box(-40000, -2, 40000, 6)},
    };
    for (const auto& r : rects)
        for (const bool opaque : {false, true})
            for (const QSize size : {QSize(100, 100), QSize(100, 3000)}) {
                SCOPED_TRACE(std::string(r.name) + (opaque ? ", opaque" : ", transparent") + ", " +
                             std::to_string(size.height()) + " rows");
                const auto file = [&](bool byPath) {
                    return metafileOf(size, [&](const Append& append, EMFHANDLES* eht) {
                        append(U_EMRSETWORLDTRANSFORM_set(xform_set(c, s, -s, c, 45, 30)));
                        if (byPath) {
                            const U_RECTL& k = r.cut;
                            const U_POINTL rest[] = {
                                {k.right, k.top}, {k.right, k.bottom}, {k.left, k.bottom}};
                            append(U_EMRBEGINPATH_set());
                            append(U_EMRMOVETOEX_set(pointl_set(k.left, k.top)));
                            append(U_EMRPOLYLINETO_set(box(0, 0, 100, 100), 3, rest));
                            append(U_EMRCLOSEFIGURE_set());
                            append(U_EMRENDPATH_set());
                            append(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
                        }
                        arial(append, eht, -22);
                        blueText(append);
                        if (opaque) {
                            append(U_EMRSETBKCOLOR_set(U_RGB(255, 255, 0)));
                            append(U_EMRSETBKMODE_set(U_OPAQUE));
                        }
                        text(append, -40, -4, u"WgWgW", {20, 20, 20, 20, 20},
                             byPath ? U_ETO_NONE : U_ETO_CLIPPED, r.cut, U_GM_ADVANCED);
                    });
                };
                const Play cut = countedPlay(file(false), size).play;
                const Play path = countedPlay(file(true), size).play;
                expectWhole(cut, "cut by its rectangle");
                expectWhole(path, "under a clip path");
                EXPECT_GT(count(cut, kBlue), 100);
                EXPECT_EQ(cut.img, path.img);
            }
}
