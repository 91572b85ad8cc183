// Figures under a clip of many rectangles on the context's own image: each
// cut to the clip by the region's rows, so that it costs its rows, its
// pixels and the clip's rectangles on its rows, never the clip's area; and
// the pixels the painter draws under the same clip.
#include "platform/fw/fw_bandedclip.h"
#include "platform/fw/fw_dc.h"
#include "platform/fw/fw_dc_impl.h"
#include "platform/fw/fw_polyfill.h"
#include "testing/clipfigures.h"
#include "tests/platform/fw/dc_testing.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QRegion>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <vector>

namespace {

using namespace dctest;
using clipfigures::stripes;
using clipfigures::zigzag;

// The clips: the pixels inside a thousand-point self-crossing zig-zag (as a
// clip path on a surface of pixels becomes), a checkerboard (vertical
// stripes XOR horizontal ones) and a stripe in every other column.
struct Clip {
    const char* name;
    std::function<QRegion(QSize)> make;
};

const Clip kClips[] = {
    {"zig-zag clip path",
     [](QSize size) {
         const std::vector<QPoint> ring = zigzag(size, 1000);
         const int counts[] = {int(ring.size())};
         return *fw::polygonRegion(QRect(QPoint(), size), ring, counts, false);
     }},
    {"checkerboard", [](QSize size) { return stripes(size, 24, true) ^ stripes(size, 24, false); }},
    {"stripes", [](QSize size) { return stripes(size, 2, true); }},
};

// The figures, drawn across a surface of this size (y up from its bottom
// row); the pixels in which each may differ from the painter's under a
// clip: a wide pen's pieces round a pixel at a join or an end otherwise
// than the painter's stroke, as a dashed pen's do. On a curve the painter
// offsets each curve by half the pen and flattens the offset curves, where
// the pen's pieces lie along the flattened curve, joined at its points:
// the two edges part by a fraction of a pixel along the whole curve, and
// the centres between them (measured: 14 to 41 of the several hundred to a thousand pixels
// on the edges of these wide curves, about one in thirty) fall the other
// way. A one-pixel outline over a curve's inside moves a few pixels (alone
// it is the painter's, as the one-pixel curves' test below shows). A hatch
// under XOR is
// mixed through a layer on a surface of pixels, as the painter does not
// mix it: drawn in copy mode alone. A one-pixel textured pen is stroked
// by the painter, which moves the pixels of a line it cuts at a clip's
// edge (by up to a pixel along the rest of the segment): such a figure is
// held to the painter's pixels drawn without the clip and put through it
// (where a polygon's ring closes, the painter's stroke of its path sets a
// pixel or two otherwise than the walk along its segments).
// The figures of the page's table come first.
struct Figure {
    const char* name;
    std::function<void(fw::DC&, QSize)> draw;
    int mostDiffering = 0;
    bool underXor = true;
    bool throughClip = false;
};
constexpr std::size_t kPageFigures = 14;

const Figure kFigures[] = {
    {"ellipse outline",
     [](fw::DC& dc, QSize s) {
         dc.selectPen({fw::PS_SOLID, 1, kBlack});
         dc.selectBrush(fw::Brush::null());
         dc.ellipse(0, 0, s.width() - 1, s.height() - 1);
     }},
    {"one-pixel diagonal line",
     [](fw::DC& dc, QSize s) {
         dc.selectPen({fw::PS_SOLID, 1, kBlack});
         dc.moveTo(0, 1);
         dc.lineTo(s.width() - 1, s.height() - 2);
     }},
    {"one-pixel polyline",
     [](fw::DC& dc, QSize s) {
         dc.selectPen({fw::PS_SOLID, 1, RGB(20, 90, 200)});
         std::vector<QPoint> pts;
         for (int i = 0; i <= 40; ++i)
             pts.emplace_back(s.width() * (i % 2 ? 9 : 1) / 10, s.height() * i / 41);
         dc.polyline(pts);
     }},
    {"20-pixel solid polyline",
     [](fw::DC& dc, QSize s) {
         dc.selectPen({fw::PS_GEOMETRIC | fw::PS_ENDCAP_ROUND | fw::PS_JOIN_ROUND, 20, kRed});
         const QPoint pts[] = {{s.width() / 10, s.height() / 8},
                               {s.width() * 8 / 10, s.height() / 3},
                               {s.width() / 4, s.height() * 7 / 8},
                               {s.width() * 9 / 10, s.height() * 9 / 10}};
         dc.polyline(pts);
     },
     2},
    {"filled polygon",
     [](fw::DC& dc, QSize s) {
         dc.selectPen({fw::PS_NULL, 1, 0});
         dc.selectBrush(fw::Brush::solid(RGB(200, 60, 20)));
         const QPoint star[] = {{s.width() / 2, 0},
                                {s.width() * 4 / 5, s.height() - 1},
                                {0, s.height() / 3},
                                {s.width() - 1, s.height() / 3},
                                {s.width() / 5, s.height() - 1}};
         dc.polygon(star);
     }},
    {"wide ellipse outline",
     [](fw::DC& dc, QSize s) {
         dc.selectPen({fw::PS_SOLID, 12, RGB(20, 90, 200)});
         dc.selectBrush(fw::Brush::null());
         dc.ellipse(s.width() / 10, s.height() / 12, s.width() * 9 / 10, s.height() * 11 / 12);
     },
     41},
    {"filled ellipse",
     [](fw::DC& dc, QSize s) {
         dc.selectPen({fw::PS_NULL, 1, 0});
         dc.selectBrush(fw::Brush::solid(RGB(200, 60, 20)));
         dc.ellipse(s.width() / 7, s.height() / 5, s.width() * 6 / 7, s.height() * 4 / 5);
     },
     0},
    {"pie",
     [](fw::DC& dc, QSize s) {
         dc.selectPen({fw::PS_GEOMETRIC | fw::PS_JOIN_ROUND, 5, kBlack});
         dc.selectBrush(fw::Brush::solid(RGB(0, 160, 0)));
         dc.pie(0, 0, s.width() - 1, s.height() - 1, s.width(), s.height() / 3, s.width() / 4, 0);
     },
     32},
    {"one-pixel dashed ellipse",
     [](fw::DC& dc, QSize s) {
         dc.selectPen({fw::PS_DASHDOT, 1, RGB(20, 90, 200)});
         dc.selectBrush(fw::Brush::null());
         dc.setBkMode(fw::BKMODE_OPAQUE);
         dc.setBkColor(RGB(250, 240, 100));
         dc.ellipse(s.width() / 9, s.height() / 7, s.width() - 1, s.height() * 6 / 7);
     }},
    {"3-pixel rectangle outline",
     [](fw::DC& dc, QSize s) {
         dc.selectPen({fw::PS_SOLID, 3, RGB(20, 90, 200)});
         dc.selectBrush(fw::Brush::null());
         dc.rectangle(2, 1, s.width() - 3, s.height() - 2);
     },
     1},
    {"one-pixel hatched pen ellipse",
     [](fw::DC& dc, QSize s) {
         dc.selectPen({fw::PS_GEOMETRIC | fw::PS_SOLID,
                       1,
                       0,
                       {},
                       fw::Brush::hatched(fw::HS_DIAGCROSS, RGB(160, 20, 40))});
         dc.selectBrush(fw::Brush::null());
         dc.ellipse(0, 0, s.width() - 1, s.height() - 1);
     },
     0, true, true},
    {"filled rectangle of a 6-pixel geometric outline",
     [](fw::DC& dc, QSize s) {
         dc.selectPen({fw::PS_GEOMETRIC | fw::PS_JOIN_MITER, 6, kBlack});
         dc.selectBrush(fw::Brush::solid(RGB(200, 60, 20)));
         dc.rectangle(s.width() / 7, s.height() / 9, s.width() * 6 / 7, s.height() * 5 / 6);
     },
     6},
    {"one-pixel diagonal line under XOR, a hatch brush selected",
     [](fw::DC& dc, QSize s) {
         // A line takes nothing of the brush: drawn as any line, not
         // through a layer of its box as a hatch filled under XOR is.
         dc.selectPen({fw::PS_SOLID, 1, RGB(20, 90, 200)});
         dc.selectBrush(fw::Brush::hatched(fw::HS_DIAGCROSS, RGB(0, 160, 0)));
         dc.setROP2(fw::R2_XORPEN);
         dc.moveTo(0, s.height() - 2);
         dc.lineTo(s.width() - 1, 1);
     },
     0, false},
    {"7-pixel hatched pen line under XOR, a hatch brush selected",
     [](fw::DC& dc, QSize s) {
         // The pen's hatch (its gaps in the opaque background) mixed by
         // the mode pixel by pixel, as the painter mixes it. The painter
         // fills a textured stroke's outline, which takes a pixel here and
         // there along its edges that the pen's pieces leave (5 or 6 of
         // some 1 700).
         dc.selectPen({fw::PS_GEOMETRIC | fw::PS_SOLID | fw::PS_ENDCAP_FLAT,
                       7,
                       0,
                       {},
                       fw::Brush::hatched(fw::HS_CROSS, RGB(20, 90, 200))});
         dc.selectBrush(fw::Brush::hatched(fw::HS_DIAGCROSS, RGB(0, 160, 0)));
         dc.setBkMode(fw::BKMODE_OPAQUE);
         dc.setROP2(fw::R2_XORPEN);
         dc.moveTo(s.width() / 9, 2);
         dc.lineTo(s.width() * 8 / 9, s.height() - 3);
     },
     6, false},
    {"filled polygon with its outline",
     [](fw::DC& dc, QSize s) {
         dc.selectPen({fw::PS_SOLID, 1, RGB(20, 90, 200)});
         dc.selectBrush(fw::Brush::solid(RGB(200, 60, 20)));
         const QPoint pts[] = {{s.width() / 8, s.height() / 6},
                               {s.width() * 7 / 8, s.height() / 10},
                               {s.width() / 2, s.height() * 9 / 10}};
         dc.polygon(pts);
     }},
    {"rectangle of a hatch with a one-pixel outline",
     [](fw::DC& dc, QSize s) {
         dc.selectPen({fw::PS_SOLID, 1, RGB(20, 90, 200)});
         dc.selectBrush(fw::Brush::hatched(fw::HS_DIAGCROSS, RGB(0, 160, 0)));
         dc.rectangle(s.width() / 9, s.height() / 7, s.width() * 7 / 8, s.height() * 5 / 6);
     },
     0, false},
    {"rectangle without a pen",
     [](fw::DC& dc, QSize s) {
         dc.selectPen({fw::PS_NULL, 1, 0});
         dc.selectBrush(fw::Brush::solid(RGB(200, 60, 20)));
         dc.rectangle(s.width() / 5, s.height() / 9, s.width() * 3 / 4, s.height() * 7 / 8);
     }},
    {"one-pixel opaque hatched pen polygon",
     [](fw::DC& dc, QSize s) {
         dc.selectPen({fw::PS_GEOMETRIC | fw::PS_SOLID,
                       1,
                       0,
                       {},
                       fw::Brush::hatched(fw::HS_CROSS, RGB(20, 90, 200))});
         dc.setBkMode(fw::BKMODE_OPAQUE);
         dc.setBkColor(RGB(250, 240, 100));
         dc.selectBrush(fw::Brush::null());
         const QPoint pts[] = {{s.width() / 8, s.height() / 6},
                               {s.width() * 7 / 8, s.height() / 10},
                               {s.width() / 2, s.height() * 9 / 10}};
         dc.polygon(pts);
     },
     2, true, true},
    {"one-pixel pattern pen round rectangle",
     [](fw::DC& dc, QSize s) {
         std::array<std::uint32_t, 64> cell{};
         for (std::size_t k = 0; k < cell.size(); ++k)
             cell[k] = k % 3 == 0 ? 0x0000C000u : k % 3 == 1 ? 0x00C00000u : 0x000000C0u;
         dc.selectPen({fw::PS_GEOMETRIC | fw::PS_SOLID, 1, 0, {}, fw::Brush::pattern(cell)});
         dc.selectBrush(fw::Brush::null());
         dc.roundRect(s.width() / 6, s.height() / 9, s.width() * 5 / 6, s.height() * 8 / 9,
                      s.width() / 3, s.height() / 4);
     },
     0, true, true},
    {"one-pixel rectangle outline a pixel high",
     [](fw::DC& dc, QSize s) {
         dc.selectPen({fw::PS_SOLID, 1, RGB(20, 90, 200)});
         dc.selectBrush(fw::Brush::solid(RGB(200, 60, 20)));
         dc.rectangle(s.width() / 9, s.height() / 2, s.width() * 7 / 8, s.height() / 2 + 1);
     }},
    {"arc",
     [](fw::DC& dc, QSize s) {
         dc.selectPen({fw::PS_SOLID, 1, RGB(20, 90, 200)});
         dc.arc(0, 0, s.width() - 1, s.height() - 1, s.width(), s.height() / 2, 0, s.height());
     }},
    {"chord outline",
     [](fw::DC& dc, QSize s) {
         dc.selectPen({fw::PS_SOLID, 1, RGB(20, 90, 200)});
         dc.selectBrush(fw::Brush::null());
         dc.chord(s.width() / 4, s.height() / 4, s.width() * 3 / 4, s.height() * 3 / 4, s.width(),
                  0, 0, s.height() / 3);
     }},
    {"chord of a hatch with a wide outline",
     [](fw::DC& dc, QSize s) {
         dc.selectPen({fw::PS_SOLID, 7, RGB(20, 90, 200)});
         dc.selectBrush(fw::Brush::hatched(fw::HS_DIAGCROSS, RGB(0, 160, 0)));
         dc.chord(s.width() / 8, s.height() / 6, s.width() * 7 / 8, s.height() * 5 / 6, 0,
                  s.height() / 4, s.width(), s.height() / 3);
     },
     40, false},
    {"filled round rectangle",
     [](fw::DC& dc, QSize s) {
         dc.selectPen({fw::PS_SOLID, 1, kBlack});
         dc.selectBrush(fw::Brush::solid(RGB(200, 60, 20)));
         dc.roundRect(s.width() / 6, s.height() / 9, s.width() * 5 / 6, s.height() * 8 / 9,
                      s.width() / 3, s.height() / 4);
     },
     5},
    {"wide Bezier run",
     [](fw::DC& dc, QSize s) {
         dc.selectPen({fw::PS_GEOMETRIC | fw::PS_ENDCAP_FLAT | fw::PS_JOIN_MITER, 9, kRed});
         const QPoint pts[] = {{s.width() / 10, s.height() / 10},
                               {s.width(), s.height() / 3},
                               {0, s.height() * 2 / 3},
                               {s.width() * 9 / 10, s.height() * 9 / 10}};
         dc.polyBezier(pts, false);
     },
     16},
};

// What a figure inks drawn without a clip (on a surface of a colour no
// figure draws with): its pixels and the rows they lie in.
struct Ink {
    long long pixels = 0;
    int top = INT_MAX, bottom = INT_MIN;
};

Ink inkOf(const Figure& figure, QSize size)
{
    constexpr QRgb kUnused = qRgb(1, 2, 3);
    fw::DC dc(size);
    dc.image()->fill(kUnused);
    figure.draw(dc, size);
    Ink ink;
    for (int y = 0; y < size.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(dc.image()->constScanLine(y));
        const auto inked =
            std::count_if(line, line + size.width(), [](QRgb c) { return c != kUnused; });
        if (inked > 0)
            ink.top = std::min(ink.top, y), ink.bottom = y;
        ink.pixels += inked;
    }
    return ink;
}

TEST(DcClipCost, FiguresUnderAClipOfManyRectanglesCostTheirInk)
{
    // On a printed page, every figure of the table under every clip: the
    // work follows its rows, its pixels and the clip's rectangles in its
    // rows (the clip's area is millions of pixels, its rectangles up to
    // hundreds of thousands).
    constexpr long long kPerUnit = 4;
    const QSize page(2480, 3508);
    const auto figures = std::span(kFigures).first(kPageFigures);
    std::vector<Ink> inks;
    for (const Figure& figure : figures)
        inks.push_back(inkOf(figure, page));
    for (const Clip& clip : kClips) {
        SCOPED_TRACE(clip.name);
        const QRegion region = clip.make(page);
        ASSERT_GT(region.rectCount(), 1000);
        for (std::size_t i = 0; i < figures.size(); ++i) {
            SCOPED_TRACE(figures[i].name);
            const Ink& ink = inks[i];
            ASSERT_GT(ink.pixels, 0);
            const long long rects =
                std::count_if(region.begin(), region.end(), [&](const QRect& r) {
                    return r.bottom() >= ink.top && r.top() <= ink.bottom;
                });
            fw::DC dc(page);
            ASSERT_TRUE(dc.selectClipRegion(region));
            fw::resetFigureWork();
            figures[i].draw(dc, page);
            const long long work = fw::figureWork();
            EXPECT_LE(work, kPerUnit * (ink.bottom - ink.top + 1 + ink.pixels + rects))
                << "rows " << ink.bottom - ink.top + 1 << ", pixels " << ink.pixels
                << ", rectangles " << rects;
        }
    }
}

TEST(DcClipCost, FiguresUnderAClipOfManyRectanglesDrawWhatThePainterDrawsUnderIt)
{
    // The same figures and clips on a small surface, on the context's own
    // image (cut to the clip by its rows) and through an outside painter
    // given the clip: the same pixels, copied and under XOR (a filled
    // figure's outline mixed over its inside, as the painter mixes it).
    const QSize size(200, 200);
    for (const Clip& clip : kClips) {
        SCOPED_TRACE(clip.name);
        const QRegion region = clip.make(size);
        for (const Figure& figure : kFigures) {
            SCOPED_TRACE(figure.name);
            for (const int rop : {fw::R2_COPYPEN, fw::R2_XORPEN}) {
                if (rop == fw::R2_XORPEN && !figure.underXor)
                    continue;
                SCOPED_TRACE(rop);
                TwoRoads roads(size);
                roads.draw([&](fw::DC& dc) {
                    if (!figure.throughClip || dc.image()) {
                        ASSERT_TRUE(dc.selectClipRegion(region));
                    }
                    dc.setROP2(rop);
                    figure.draw(dc, size);
                });
                if (figure.throughClip) {
                    QImage clipped(size, QImage::Format_RGB32);
                    clipped.fill(Qt::white);
                    QPainter p(&clipped);
                    p.setClipRegion(region);
                    p.drawImage(0, 0, roads.painted);
                    roads.painted = clipped;
                }
                long long wrong = 0;
                for (int y = 0; y < size.height(); ++y)
                    for (int x = 0; x < size.width(); ++x)
                        wrong += roads.direct.image()->pixel(x, y) != roads.painted.pixel(x, y);
                EXPECT_LE(wrong, figure.mostDiffering);
            }
        }
    }
}

// What the painter draws of figures: the context on a painter that records
// figures (which hands it each curve whole, to stroke itself), played onto
// a white image.
QImage paintedByThePainter(QSize size, const std::function<void(fw::DC&)>& draw)
{
    QPicture picture;
    {
        QPainter recorder(&picture);
        fw::DC dc(&recorder, size);
        draw(dc);
    }
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter player(&image);
    player.drawPicture(0, 0, picture);
    return image;
}

TEST(DcClipCost, OnePixelCurvesInkThePaintersPixels)
{
    // Outlines of curves in a one-pixel pen across a small surface, walked
    // through their flattened points on the context's own image, against
    // the painter stroking their curves, under the checkerboard and with
    // no clip: ellipses, round rectangles, arcs, pies and Bezier runs of
    // many sizes and places, pixel for pixel (the curves flattened as the
    // painter flattens them, the segments joined as it joins them).
    const QSize size(160, 120);
    const QRegion checkerboard = kClips[1].make(size);
    for (const bool clipped : {true, false}) {
        SCOPED_TRACE(clipped);
        long long inked = 0;
        for (int i = 0; i < 60; ++i) {
            const int x = (i * 37) % 90, y = (i * 53) % 70, w = 3 + (i * 71) % 110,
                      h = 2 + (i * 29) % 90;
            const auto draw = [&](fw::DC& dc) {
                if (clipped) {
                    ASSERT_TRUE(dc.selectClipRegion(checkerboard));
                }
                dc.selectPen({fw::PS_SOLID, 1, kBlack});
                dc.selectBrush(fw::Brush::null());
                switch (i % 5) {
                case 0: dc.ellipse(x, y, x + w, y + h); break;
                case 1: dc.roundRect(x, y, x + w, y + h, 1 + i % 23, 1 + i % 17); break;
                case 2: dc.arc(x, y, x + w, y + h, x + w, y + i % 13, x, y + h - i % 7); break;
                case 3: dc.pie(x, y, x + w, y + h, x + i % 11, y, x + w, y + h); break;
                default: {
                    const QPoint pts[] = {{x, y}, {x + w, y + h / 3}, {x, y + h}, {x + w, y + h}};
                    dc.polyBezier(pts, false);
                }
                }
            };
            fw::DC direct(size);
            draw(direct);
            const QImage painted = paintedByThePainter(size, draw);
            int differ = 0;
            for (int py = 0; py < size.height(); ++py)
                for (int px = 0; px < size.width(); ++px) {
                    inked += painted.pixel(px, py) != qRgb(255, 255, 255);
                    differ += direct.image()->pixel(px, py) != painted.pixel(px, py);
                }
            EXPECT_EQ(differ, 0) << "figure " << i;
        }
        EXPECT_GT(inked, 0);
    }
}

// Every clip of the table on a surface of this size, and a region of
// bands with gaps between them.
std::vector<QRegion> cursorRegions(QSize size)
{
    std::vector<QRegion> regions;
    for (const Clip& clip : kClips)
        regions.push_back(clip.make(size));
    regions.push_back(QRegion(10, 5, 30, 8) + QRegion(50, 5, 10, 8) + QRegion(0, 40, 120, 3) +
                      QRegion(70, 60, 9, 20));
    return regions;
}

TEST(DcClipCost, TheRegionsRowsHoldWhatTheRegionHolds)
{
    // Walks stepping a pixel at a time, jumping within a row and across
    // bands both ways; alone, and two in turn, as a ring's two sides are
    // walked: the rows hold a pixel exactly when the region does.
    const QSize size(120, 90);
    std::mt19937 random(7);
    for (const QRegion& region : cursorRegions(size))
        for (const int walks : {1, 2}) {
            fw::RegionRows rows(region);
            QPoint at[2] = {{size.width() / 4, size.height() / 2},
                            {size.width() * 3 / 4, size.height() / 2}};
            long long wrong = 0;
            for (int step = 0; step < 20000; ++step) {
                QPoint& walk = at[step % walks];
                const int move = int(random() % 10);
                if (move < 7)
                    walk += QPoint(int(random() % 3) - 1, int(random() % 3) - 1);
                else if (move < 9)
                    walk.setX(int(random() % unsigned(size.width() + 20)) - 10);
                else
                    walk.setY(int(random() % unsigned(size.height() + 20)) - 10);
                wrong += rows.holds(walk.x(), walk.y()) != region.contains(walk);
            }
            EXPECT_EQ(wrong, 0) << walks << " walks";
        }
}

TEST(DcClipCost, ARegionWrittenAsTheChangesBetweenItsRowsHoldsItsPixels)
{
    // As a document takes a region: the rectangles by which each band
    // differs from the row above, filled even-odd, where they are fewer
    // than the region's own. A checkerboard takes the cells of its first
    // band and one rectangle for each band below; rows alike but for a few
    // squares (as when squares are ORed into it) a few more; rows of
    // scattered dots, a single band, or bands apart from each other
    // (each is left again below it) would take as many as the region and
    // are handed on as they are.
    const QSize size(240, 180);
    QRegion dots;
    std::mt19937 random(5);
    for (int i = 0; i < 3000; ++i)
        dots += QRect(int(random() % 240u), int(random() % 180u), 1, 1);
    QRegion squared = stripes(size, 12, true) ^ stripes(size, 12, false);
    for (int i = 0; i < 20; ++i)
        squared += QRect(int(random() % 220u), int(random() % 160u), 7, 5);
    struct Case {
        const char* name;
        QRegion region;
        std::optional<int> mostRects; // none: handed on as it is
    };
    std::vector<Case> cases = {
        {"checkerboard", stripes(size, 24, true) ^ stripes(size, 24, false), 10 + 14},
        {"checkerboard with squares ORed in", squared, 300},
        {"scattered dots", dots, std::nullopt},
        {"one band of stripes", stripes(size, 2, true), std::nullopt},
    };
    const std::vector<QRegion> others = cursorRegions(size);
    cases.push_back({"zig-zag clip path", others[0], 2 * others[0].rectCount()});
    cases.push_back({"bands with gaps between them", others.back(), std::nullopt});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QPainterPath> path = fw::rowChangesPath(c.region);
        ASSERT_EQ(path.has_value(), c.mostRects.has_value());
        if (!path)
            continue;
        int rects = 0;
        for (int i = 0; i < path->elementCount(); ++i)
            rects += path->elementAt(i).isMoveTo();
        EXPECT_LT(rects, c.region.rectCount());
        EXPECT_LE(rects, *c.mostRects);
        QImage filled(size + QSize(10, 10), QImage::Format_RGB32);
        filled.fill(Qt::white);
        QPainter p(&filled);
        p.fillPath(*path, Qt::black);
        p.end();
        long long wrong = 0;
        for (int y = 0; y < filled.height(); ++y)
            for (int x = 0; x < filled.width(); ++x)
                wrong += (filled.pixel(x, y) == qRgb(0, 0, 0)) != c.region.contains(QPoint(x, y));
        EXPECT_EQ(wrong, 0);
    }
}

TEST(DcClipCost, TheRegionsRowsHandOnTheColumnsTheRegionHolds)
{
    // Rows drained as a mask drains them: down the surface, then up it,
    // then rows at random, each as runs of columns left to right, some a
    // pixel or two apart, some far apart (a ring's two sides): each run's
    // columns are those of the region's rectangles in the row, cut to it.
    const QSize size(400, 60);
    std::mt19937 random(11);
    for (const QRegion& region : cursorRegions(size)) {
        fw::RegionRows rows(region);
        long long wrong = 0;
        const auto drainRow = [&](int y) {
            for (int from = -5 + int(random() % 20); from < size.width() + 5;) {
                const int to = from + 1 + int(random() % 30);
                std::vector<std::pair<int, int>> got, want;
                rows.forEachWithin(y, from, to, [&](int a, int b) { got.emplace_back(a, b); });
                for (const QRect& r : region& QRect(from, y, to - from, 1))
                    want.emplace_back(r.left(), r.right() + 1);
                wrong += got != want;
                from = to + (random() % 3 ? int(random() % 3) : 80 + int(random() % 100));
            }
        };
        for (int y = -2; y < size.height() + 2; ++y)
            drainRow(y);
        for (int y = size.height() + 1; y >= -2; --y)
            drainRow(y);
        for (int i = 0; i < 100; ++i)
            drainRow(int(random() % unsigned(size.height() + 4)) - 2);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(DcClipCost, AClipHeldInChunksCombinesAndReadsAsTheRegionDoes)
{
    // The clips of the table on a surface of several hundred rows (many
    // chunks and nodes), and random regions, combined again and again with
    // small and large others by every mode, held in chunks beside the same
    // combinations by the region's own operations: after each, the same
    // pixels, the same rectangles inside random areas, the same counts on
    // random rows and a pixel held exactly where the region holds it; a
    // small square changing the clip costs its rows and the blocks' handles,
    // not a copy of the clip. Cut to a rectangle, it holds the region's
    // rectangles within it.
    const QSize size(700, 600);
    std::mt19937 random(11);
    const auto randomRect = [&](int most) {
        const int w = 1 + int(random() % unsigned(most)), h = 1 + int(random() % unsigned(most));
        return QRect(int(random() % unsigned(size.width() + 40)) - 20,
                     int(random() % unsigned(size.height() + 40)) - 20, w, h);
    };
    // The rectangles clips are cut to, apart from the steps' own.
    std::mt19937 cuts(13);
    std::vector<QRegion> regions = cursorRegions(size);
    for (int i = 0; i < 2; ++i) {
        QRegion scattered;
        for (int j = 0; j < 300; ++j)
            scattered ^= randomRect(40);
        regions.push_back(scattered);
    }
    regions.push_back(QRegion());
    {
        // A checkerboard of single pixels: over a quarter of a million
        // rectangles, held in larger blocks.
        std::vector<QRect> cells;
        for (int y = 0; y < 800; ++y)
            for (int x = y % 2; x < 800; x += 2)
                cells.emplace_back(x, y, 1, 1);
        regions.emplace_back().setRects(cells.data(), int(cells.size()));
    }
    const int modes[] = {fw::RGN_OR, fw::RGN_XOR, fw::RGN_DIFF};
    for (const QRegion& start : regions) {
        SCOPED_TRACE(::testing::Message() << start.rectCount() << " rectangles at first");
        QRegion reference = start;
        fw::BandedClip clip(start);
        for (int step = 0; step < 120; ++step) {
            QRegion other(randomRect(step % 10 == 0 ? 300 : 12));
            if (step % 7 == 0)
                other += randomRect(12);
            const int mode = modes[step % 3];
            const QRect box = other.boundingRect();
            const long long rowsBefore = clip.rectsOnRows(box.top(), box.bottom());
            const long long before = fw::drawingWork;
            clip = clip.combined(other, mode);
            const long long work = fw::drawingWork - before;
            reference = mode == fw::RGN_OR    ? reference | other
                        : mode == fw::RGN_XOR ? reference ^ other
                                              : reference - other;
            const QRegion whole = clip.toRegion();
            ASSERT_TRUE((whole ^ reference).isEmpty()) << "step " << step;
            EXPECT_EQ(clip.rectCount(), whole.rectCount());
            EXPECT_EQ(clip.isEmpty(), reference.isEmpty());
            EXPECT_EQ(clip.boundingRect(), reference.boundingRect());
            // The rectangles on the rows reached before and after, the
            // chunks beside them and a node's handles, and the nodes'.
            const long long rows =
                rowsBefore + whole.rectCount() -
                (whole - QRect(-1000, box.top(), 3000, box.height())).rectCount();
            const long long blocks = 2 * std::int64_t(clip.blockSize());
            EXPECT_LE(work, 4 * (rows + other.rectCount()) + 8 * blocks +
                                2 * whole.rectCount() / (blocks * blocks / 4))
                << "step " << step;
            for (int look = 0; look < 6; ++look) {
                const QRect area = randomRect(look % 2 ? 200 : 6);
                std::vector<QRect> flat, chunked;
                fw::forEachRectWithin(whole, area, [&](const QRect& r) { flat.push_back(r); });
                fw::forEachRectWithin(clip, area, [&](const QRect& r) { chunked.push_back(r); });
                EXPECT_EQ(chunked, flat);
                EXPECT_TRUE((fw::regionWithin(clip, area) ^ (reference & area)).isEmpty());
                EXPECT_EQ(fw::rectsOnRows(clip, area.top(), area.bottom()),
                          fw::rectsOnRows(whole, area.top(), area.bottom()));
                const QPoint p = area.topLeft();
                EXPECT_EQ(fw::regionHolds(clip, p), reference.contains(p));
            }
            // Cut to a rectangle (as to a surface smaller than the clip):
            // the region's rectangles within it, read alike.
            const QRect within(int(cuts() % 200) - 20, int(cuts() % 200) - 20,
                               1 + int(cuts() % (step % 2 ? 690u : 120u)),
                               1 + int(cuts() % (step % 2 ? 690u : 120u)));
            const fw::BandedClip cut = clip.cutTo(within);
            const QRegion kept = reference & within;
            ASSERT_TRUE((cut.toRegion() ^ kept).isEmpty()) << "step " << step;
            EXPECT_EQ(cut.boundingRect(), kept.boundingRect());
            EXPECT_EQ(cut.isEmpty(), kept.isEmpty());
            const QRect area = within.adjusted(-5, 10, 30, -10);
            EXPECT_TRUE((fw::regionWithin(cut, area) ^ (kept & area)).isEmpty());
        }
    }
}

TEST(DcClipCost, AClipCombinedByItsRowsHoldsWhatTheWholeCombinationHolds)
{
    // Each region of the table combined with small and large others (a
    // rectangle, a triangle's pixels, a region of its own, one reaching
    // beyond the surface, one above or below every row, an empty one) by
    // every mode, as the rows the other reaches: the same pixels as the
    // whole regions combined, and a pixel asked by halving held exactly
    // when the region holds it.
    const QSize size(160, 120);
    QRegion triangle;
    for (int y = 0; y < 30; ++y)
        triangle += QRect(40 + y / 2, 50 + y, 30 - y, 1);
    const QRegion others[] = {
        QRegion(30, 20, 25, 9),
        triangle,
        QRegion(10, 5, 30, 8) + QRegion(90, 7, 20, 30),
        QRegion(-20, -10, 400, 300),
        QRegion(5, -40, 30, 20),
        QRegion(5, 200, 30, 20),
        QRegion(),
    };
    std::mt19937 random(5);
    for (const QRegion& region : cursorRegions(size)) {
        for (const QRegion& other : others) {
            SCOPED_TRACE(::testing::Message()
                         << other.boundingRect().x() << "," << other.boundingRect().y() << " "
                         << other.rectCount() << " rectangles");
            EXPECT_TRUE((fw::regionAnd(region, other) ^ (region & other)).isEmpty());
            EXPECT_TRUE(
                (fw::regionCombined(region, other, fw::RGN_OR) ^ (region | other)).isEmpty());
            EXPECT_TRUE(
                (fw::regionCombined(region, other, fw::RGN_XOR) ^ (region ^ other)).isEmpty());
            EXPECT_TRUE(
                (fw::regionCombined(region, other, fw::RGN_DIFF) ^ (region - other)).isEmpty());
        }
        if (region.rectCount() > 1) {
            // A rectangle of its own ORed in leaves it as it was: the region
            // itself given back, its rectangles shared; XORed, taken out.
            const QRegion own(*region.begin());
            const QRegion ored = fw::regionCombined(region, own, fw::RGN_OR);
            EXPECT_EQ(ored.begin(), region.begin());
            EXPECT_TRUE((fw::regionCombined(region, own, fw::RGN_XOR) ^ (region - own)).isEmpty());
        }
        long long wrong = 0;
        for (int i = 0; i < 2000; ++i) {
            const QPoint p(int(random() % unsigned(size.width() + 20)) - 10,
                           int(random() % unsigned(size.height() + 20)) - 10);
            wrong += fw::regionHolds(region, p) != region.contains(p);
        }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
