// Font mapping: families named explicitly, and the Qt font of a logical
// font; text under a clip of many rectangles.
#include "tests/platform/fw/dc_testing.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QRegion>

namespace {

using namespace dctest;

TEST(DcFonts, FontFamiliesAreExplicit)
{
    EXPECT_EQ(fw::mapFontFamily("Arial", 0), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(fw::mapFontFamily("times new roman", 0), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(fw::mapFontFamily("Courier New", 0), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(fw::mapFontFamily("", 32), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(fw::mapFontFamily("", 16), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(fw::mapFontFamily("", 48), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(fw::mapFontFamily("Some Face", 0), QStringLiteral("Some Face"));
    fw::LogFont lf;
    lf.height = -20;
    lf.weight = 700;
    lf.italic = true;
    const QFont f = fw::toQFont(lf);
    EXPECT_EQ(f.pixelSize(), 20);
    EXPECT_TRUE(f.bold());
    EXPECT_TRUE(f.italic());
    EXPECT_EQ(QFontInfo(f).family(), QStringLiteral("Liberation Sans"));
}

TEST(DcFonts, TextUnderAClipOfManyRectanglesIsTheTextKeptWithinIt)
{
    // Antialiased text, its cell opaque or not, upright or turned, marks
    // stacked above and below its letters far beyond its cell, under a
    // checkerboard of 3-pixel cells, under stripes and under two
    // rectangles (which the painter takes): each pixel inside the clip as
    // the text draws it without a clip, glyph edges and marks included;
    // every other pixel as it was.
    const QSize size(90, 60);
    QImage before(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            before.setPixel(x, y, qRgb(x * 2, 255 - y * 3, (x ^ y) * 4));
    QRegion checkers, stripes;
    for (int y = 0; y < size.height(); y += 3)
        for (int x = (y / 3) % 2 * 3; x < size.width(); x += 6)
            checkers += QRect(x, y, 3, 3);
    for (int x = 1; x < size.width(); x += 4)
        stripes += QRect(x, 5 + x % 7, 2, 40);
    const QRegion halves = QRegion(0, 0, 44, size.height()) + QRegion(47, 2, 40, 55);
    // Letters under stacks of marks (acute, circumflex, tilde, dot below,
    // grave and acute below), which reach far above and below the cell.
    const char* const marked = "a\u0301\u0301\u0301\u0301\u0301\u0301 e\u0302\u0303\u0301\u0323"
                               "x\u0316\u0317\u0318\u0319\u0316\u0317";
    struct Case {
        const char* name;
        int bkMode;
        int escapement = 0;
        bool italic = false, underline = false, mirrored = false;
        const char* text = "Wave & jig";
        int height = -26;
    };
    const Case cases[] = {
        {"transparent", fw::BKMODE_TRANSPARENT},
        {"opaque", fw::BKMODE_OPAQUE},
        {"turned", fw::BKMODE_TRANSPARENT, 300},
        {"italic, underlined", fw::BKMODE_TRANSPARENT, 0, true, true},
        {"mirrored, turned", fw::BKMODE_OPAQUE, 1500, false, false, true},
        {"stacked marks", fw::BKMODE_TRANSPARENT, 0, false, false, false, marked, -14},
        {"stacked marks, opaque, turned", fw::BKMODE_OPAQUE, 200, false, false, false, marked, -14},
    };
    for (const Case& c : cases)
        for (const QRegion& clip : {checkers, stripes, halves}) {
            SCOPED_TRACE(::testing::Message()
                         << c.name << ", " << clip.rectCount() << " rectangles");
            const auto text = [&](fw::DC& dc) {
                fw::LogFont lf;
                lf.height = c.height;
                lf.escapement = c.escapement;
                lf.faceName = c.text == marked ? "Verdana" : "Arial";
                lf.italic = c.italic;
                lf.underline = c.underline;
                dc.selectFont(lf);
                dc.setBkMode(c.bkMode);
                dc.setBkColor(RGB(250, 240, 40));
                dc.setTextColor(RGB(20, 30, 200));
                dc.textOut(c.mirrored ? 40 : 4, c.mirrored ? 30 : 50 - (c.text == marked) * 15,
                           c.text, c.mirrored);
            };
            fw::DC whole(before), clipped(before);
            text(whole);
            clipped.selectClipRegion(clip);
            text(clipped);
            int wrong = 0, inked = 0;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    const bool inside = clip.contains(QPoint(x, y));
                    const QRgb want = inside ? whole.image()->pixel(x, y) : before.pixel(x, y);
                    wrong += clipped.image()->pixel(x, y) != want;
                    inked += inside && want != before.pixel(x, y);
                }
            EXPECT_EQ(wrong, 0);
            EXPECT_GT(inked, 50);
        }
}

} // namespace
