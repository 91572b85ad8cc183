// Clip paths and regions as other programs write them: figures far larger
// than the picture cost what the surface costs and may be moved in later;
// a clip path takes the pixels FILLPATH fills, by the fill mode, for
// figures that cross themselves or run round a hole either way, and the
// pixels whose centres lie inside it where its points fall between the
// pixels; a region's rectangles may come in any order and overlap, their
// union (the player's own, tested directly) is the region's and costs what
// it is given and makes.
#include "fuzz/drawing_bound.h"
#include "graphics/pictures/emf/player.h"
#include "platform/fw/fw_work.h"
#include "tests/graphics/pictures/foreign_metafile.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace foreign_emf;

// A closed figure of the points, in the path bracket opened by the caller.
void figure(const Append& append, const std::vector<U_POINTL>& pts)
{
    append(U_EMRMOVETOEX_set(pts.front()));
    append(U_EMRPOLYLINETO_set(box(0, 0, 100, 100), static_cast<uint32_t>(pts.size() - 1),
                               pts.data() + 1));
    append(U_EMRCLOSEFIGURE_set());
}

TEST(ForeignMetafileClip, FarReachingClipPathsCostTheSurface)
{
    // Clip paths reaching far beyond the 100 x 100 picture, then a fill of
    // the whole picture: every pixel filled, and no path costs more than the
    // surface does (a region of the whole figure grows with the square of
    // its reach, minutes at 40 000 units).
    enum class Shape { Triangle, Ellipse, Curve };
    struct Case {
        const char* name;
        int reach;
        Shape shape;
    };
    const Case cases[] = {
        {"triangle of 1 000", 1000, Shape::Triangle},
        {"triangle of 40 000", 40000, Shape::Triangle},
        {"triangle of 10^6", 1000000, Shape::Triangle},
        {"ellipse of 1 000", 1000, Shape::Ellipse},
        {"ellipse of 40 000", 40000, Shape::Ellipse},
        {"ellipse of 10^6", 1000000, Shape::Ellipse},
        {"closed curve of 40 000", 40000, Shape::Curve},
        {"closed curve of 10^6", 1000000, Shape::Curve},
    };
    QElapsedTimer timer;
    timer.start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int r = c.reach;
        const Play p = play(metafile([&](const Append& append, EMFHANDLES* eht) {
            append(U_EMRBEGINPATH_set());
            switch (c.shape) {
            case Shape::Triangle:
                figure(append, {pointl_set(50, -r), pointl_set(r, r), pointl_set(-r, r)});
                break;
            case Shape::Ellipse:
                append(U_EMRELLIPSE_set(box(50 - r, 50 - r, 50 + r, 50 + r)));
                break;
            case Shape::Curve: {
                // Two Bezier runs, over the picture and under it.
                append(U_EMRMOVETOEX_set(pointl_set(-r, 50)));
                const U_POINTL runs[6] = {{-r, -r}, {r, -r}, {r, 50}, {r, r}, {-r, r}, {-r, 50}};
                append(U_EMRPOLYBEZIERTO_set(box(-r, -r, r, r), 6, runs));
                append(U_EMRCLOSEFIGURE_set());
                break;
            }
            }
            append(U_EMRENDPATH_set());
            append(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
            solid(append, eht, 255, 0, 0);
            append(U_EMRRECTANGLE_set(box(-10, -10, 110, 110)));
        }));
        expectWhole(p, c.name);
        EXPECT_EQ(inkBox(p, kRed), QRect(0, 0, 100, 100));
        EXPECT_EQ(inkBox(p, kWhite), QRect());
    }
    // A bound far above what the table takes (well under a second), far
    // below what a region of the whole figures took.
    EXPECT_LT(timer.elapsed(), 20000);
}

TEST(ForeignMetafileClip, ClipPathMovedLaterBringsInWhatLayBeyond)
{
    // A clip path reaching left of the picture, moved right by OFFSETCLIPRGN:
    // the part that lay beyond the surface comes in (the clip is kept beyond
    // the surface, not cut to it).
    const Play p = play(metafile([&](const Append& append, EMFHANDLES* eht) {
        append(U_EMRBEGINPATH_set());
        figure(append,
               {pointl_set(-60, 20), pointl_set(30, 20), pointl_set(30, 80), pointl_set(-60, 80)});
        append(U_EMRENDPATH_set());
        append(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
        append(U_EMROFFSETCLIPRGN_set(pointl_set(50, 0)));
        solid(append, eht, 255, 0, 0);
        append(U_EMRRECTANGLE_set(box(-10, -10, 110, 110)));
    }));
    const Play moved = play(metafile([&](const Append& append, EMFHANDLES* eht) {
        append(U_EMRBEGINPATH_set());
        figure(append,
               {pointl_set(-10, 20), pointl_set(80, 20), pointl_set(80, 80), pointl_set(-10, 80)});
        append(U_EMRENDPATH_set());
        solid(append, eht, 255, 0, 0);
        append(U_EMRFILLPATH_set(box(0, 0, 100, 100)));
    }));
    expectWhole(p, "moved clip path");
    EXPECT_EQ(p.img, moved.img);
    EXPECT_EQ(inkBox(p, kRed).left(), 0);
}

TEST(ForeignMetafileClip, ClipPathTakesTheFillPathsPixels)
{
    // Paths whose inside depends on the fill mode: a five-pointed star
    // drawn in one stroke (its middle is inside by winding only), a square
    // with a square hole drawn the other way round (a hole either way) and
    // the same way round (filled by winding), and a star and an ellipse
    // overlapping; and a closed curve. The clip path's pixels are those
    // FILLPATH fills.
    const std::vector<U_POINTL> star = {pointl_set(50, 5), pointl_set(77, 90), pointl_set(5, 37),
                                        pointl_set(95, 37), pointl_set(23, 90)};
    const std::vector<U_POINTL> outer = {pointl_set(10, 10), pointl_set(90, 10), pointl_set(90, 90),
                                         pointl_set(10, 90)};
    const std::vector<U_POINTL> innerOther = {pointl_set(30, 30), pointl_set(30, 70),
                                              pointl_set(70, 70), pointl_set(70, 30)};
    const std::vector<U_POINTL> innerSame = {pointl_set(30, 30), pointl_set(70, 30),
                                             pointl_set(70, 70), pointl_set(30, 70)};
    struct Case {
        const char* name;
        std::function<void(const Append&)> path;
        QPoint inside, outside; // pixels inside and outside by WINDING
        bool insideByAlternate; // whether inside is inside by ALTERNATE too
    };
    const auto curve = [](const Append& a) {
        // A figure of Bezier runs alone, which FILLPATH fills as a curve.
        a(U_EMRMOVETOEX_set(pointl_set(10, 50)));
        const U_POINTL runs[6] = {{10, 0}, {90, 0}, {90, 50}, {90, 100}, {10, 100}, {10, 50}};
        a(U_EMRPOLYBEZIERTO_set(box(0, 0, 100, 100), 6, runs));
        a(U_EMRCLOSEFIGURE_set());
    };
    const auto twice = [](const Append& a) {
        // A figure of Bezier runs alone twice round the centre, the second
        // time closer in: its middle is inside by winding only.
        std::vector<U_POINTL> runs;
        const auto loop = [&](int r) {
            const int k = static_cast<int>(std::lround(0.5523 * r)), c = 50;
            const std::vector<U_POINTL> q = {{c + r, c + k}, {c + k, c + r}, {c, c + r},
                                             {c - k, c + r}, {c - r, c + k}, {c - r, c},
                                             {c - r, c - k}, {c - k, c - r}, {c, c - r},
                                             {c + k, c - r}, {c + r, c - k}, {c + r, c}};
            runs.insert(runs.end(), q.begin(), q.end());
        };
        loop(40);
        runs.insert(runs.end(), {{83, 50}, {77, 50}, {70, 50}}); // in along a straight run
        loop(20);
        a(U_EMRMOVETOEX_set(pointl_set(90, 50)));
        a(U_EMRPOLYBEZIERTO_set(box(0, 0, 100, 100), static_cast<uint32_t>(runs.size()),
                                runs.data()));
        a(U_EMRCLOSEFIGURE_set());
    };
    const Case cases[] = {
        {"star", [&](const Append& a) { figure(a, star); }, {50, 50}, {5, 5}, false},
        {"closed curve", curve, {50, 50}, {5, 5}, true},
        {"curve twice round", twice, {50, 50}, {5, 5}, false},
        {"hole drawn the other way round",
         [&](const Append& a) {
             figure(a, outer);
             figure(a, innerOther);
         },
         {20, 20},
         {50, 50},
         true},
        {"hole drawn the same way round",
         [&](const Append& a) {
             figure(a, outer);
             figure(a, innerSame);
         },
         {50, 50},
         {5, 5},
         false},
        {"star over an ellipse",
         [&](const Append& a) {
             figure(a, star);
             a(U_EMRELLIPSE_set(box(30, 30, 98, 98)));
         },
         {50, 50},
         {5, 95},
         true},
    };
    for (const Case& c : cases) {
        for (const uint32_t mode : {uint32_t{U_WINDING}, uint32_t{U_ALTERNATE}}) {
            SCOPED_TRACE(std::string(c.name) + (mode == U_WINDING ? ", winding" : ", alternate"));
            const Play clip = play(metafile([&](const Append& append, EMFHANDLES* eht) {
                append(U_EMRSETPOLYFILLMODE_set(mode));
                append(U_EMRBEGINPATH_set());
                c.path(append);
                append(U_EMRENDPATH_set());
                append(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
                solid(append, eht, 255, 0, 0);
                append(U_EMRRECTANGLE_set(box(-10, -10, 110, 110)));
            }));
            const Play fill = play(metafile([&](const Append& append, EMFHANDLES* eht) {
                append(U_EMRSETPOLYFILLMODE_set(mode));
                append(U_EMRBEGINPATH_set());
                c.path(append);
                append(U_EMRENDPATH_set());
                solid(append, eht, 255, 0, 0);
                append(U_EMRFILLPATH_set(box(0, 0, 100, 100)));
            }));
            expectWhole(clip, "clip");
            expectWhole(fill, "fill");
            EXPECT_EQ(clip.img, fill.img);
            const bool in = mode == U_WINDING || c.insideByAlternate;
            EXPECT_EQ(clip.at(c.inside.x(), c.inside.y()), in ? kRed : kWhite);
            EXPECT_EQ(clip.at(c.outside.x(), c.outside.y()), kWhite);
        }
    }
}

// Whether a point lies within reach of a side of the rings.
bool nearASide(const std::vector<QPolygonF>& rings, QPointF p, double reach)
{
    for (const QPolygonF& ring : rings) {
        for (qsizetype i = 0; i < ring.size(); ++i) {
            const QPointF a = ring[i], d = ring[(i + 1) % ring.size()] - a;
            const double t =
                std::clamp(QPointF::dotProduct(p - a, d) / QPointF::dotProduct(d, d), 0.0, 1.0);
            const QPointF off = p - (a + t * d);
            if (std::hypot(off.x(), off.y()) <= reach)
                return true;
        }
    }
    return false;
}

// Figures whose corners fall between the pixels at seven units to three:
// a star crossing itself, and a square round a square.
struct BetweenPixels {
    const std::vector<U_POINTL> star = {pointl_set(117, 12), pointl_set(180, 211),
                                        pointl_set(12, 86), pointl_set(221, 86),
                                        pointl_set(53, 211)};
    const std::vector<U_POINTL> outer = {pointl_set(23, 23), pointl_set(211, 23),
                                         pointl_set(211, 211), pointl_set(23, 211)};
    const std::vector<U_POINTL> inner = {pointl_set(71, 71), pointl_set(163, 71),
                                         pointl_set(163, 163), pointl_set(71, 163)};
};

TEST(ForeignMetafileClip, ClipPathBetweenPixelsTakesThePixelsWhoseCentresLieInside)
{
    // Seven units to three pixels: the corners fall between the pixels. A
    // star drawn in one stroke (its middle inside by winding only) and a
    // square round a square drawn the same way round (filled by winding).
    // Every pixel whose centre lies clear of the sides is inside where its
    // centre is, by the fill mode; the centres a side passes within the
    // fill's sixty-fourths of a pixel are left to its rounding.
    constexpr double kScale = 3.0 / 7.0;
    const BetweenPixels shapes;
    const auto& [star, outer, inner] = shapes;
    const std::vector<std::pair<const char*, std::vector<std::vector<U_POINTL>>>> cases = {
        {"star", {star}}, {"square round a square", {outer, inner}}};
    for (const auto& [name, figures] : cases) {
        for (const uint32_t mode : {uint32_t{U_WINDING}, uint32_t{U_ALTERNATE}}) {
            SCOPED_TRACE(std::string(name) + (mode == U_WINDING ? ", winding" : ", alternate"));
            const Play p = play(metafile([&](const Append& append, EMFHANDLES* eht) {
                append(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
                append(U_EMRSETWINDOWEXTEX_set(sizel_set(700, 700)));
                append(U_EMRSETVIEWPORTEXTEX_set(sizel_set(300, 300)));
                append(U_EMRSETPOLYFILLMODE_set(mode));
                append(U_EMRBEGINPATH_set());
                for (const auto& f : figures)
                    figure(append, f);
                append(U_EMRENDPATH_set());
                append(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
                solid(append, eht, 255, 0, 0);
                append(U_EMRRECTANGLE_set(box(-10, -10, 250, 250)));
            }));
            expectWhole(p, "clip");
            QPainterPath inside;
            inside.setFillRule(mode == U_WINDING ? Qt::WindingFill : Qt::OddEvenFill);
            std::vector<QPolygonF> rings;
            for (const auto& f : figures) {
                QPolygonF ring;
                for (const U_POINTL& q : f)
                    ring << QPointF(q.x * kScale, q.y * kScale);
                inside.addPolygon(ring);
                inside.closeSubpath();
                rings.push_back(ring);
            }
            int clear = 0, wrong = 0;
            for (int y = 0; y < 100; ++y) {
                for (int x = 0; x < 100; ++x) {
                    if (nearASide(rings, QPointF(x, y), 1.0 / 32))
                        continue;
                    ++clear;
                    wrong += (p.at(x, y) == kRed) != inside.contains(QPointF(x, y));
                }
            }
            EXPECT_GT(clear, 9000);
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(ForeignMetafileClip, CurvedClipPathBetweenPixelsFollowsTheCurve)
{
    // An oval of two Bezier runs whose points fall between the pixels
    // (seven units to three): the clip takes the pixels whose centres lie
    // inside the curve through those points, not through them rounded to
    // whole pixels; the centres within a quarter of a pixel of the curve
    // are left to the fill's flattening.
    constexpr double kScale = 3.0 / 7.0;
    const U_POINTL start = pointl_set(20, 117);
    const U_POINTL runs[6] = {{20, 5}, {213, 5}, {213, 117}, {213, 229}, {20, 229}, {20, 117}};
    const Play p = play(metafile([&](const Append& append, EMFHANDLES* eht) {
        append(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
        append(U_EMRSETWINDOWEXTEX_set(sizel_set(700, 700)));
        append(U_EMRSETVIEWPORTEXTEX_set(sizel_set(300, 300)));
        append(U_EMRBEGINPATH_set());
        append(U_EMRMOVETOEX_set(start));
        append(U_EMRPOLYBEZIERTO_set(box(0, 0, 233, 233), 6, runs));
        append(U_EMRCLOSEFIGURE_set());
        append(U_EMRENDPATH_set());
        append(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
        solid(append, eht, 255, 0, 0);
        append(U_EMRRECTANGLE_set(box(-10, -10, 250, 250)));
    }));
    expectWhole(p, "clip");
    const auto at = [&](const U_POINTL& q) { return QPointF(q.x * kScale, q.y * kScale); };
    QPainterPath oval;
    oval.moveTo(at(start));
    oval.cubicTo(at(runs[0]), at(runs[1]), at(runs[2]));
    oval.cubicTo(at(runs[3]), at(runs[4]), at(runs[5]));
    oval.closeSubpath();
    // Finely flattened: within a thousandth of a pixel of the curve.
    const QPolygonF ring =
        QTransform::fromScale(1e-3, 1e-3).map(oval.toFillPolygon(QTransform::fromScale(1e3, 1e3)));
    int clear = 0, wrong = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            if (nearASide({ring}, QPointF(x, y), 0.25))
                continue;
            ++clear;
            wrong += (p.at(x, y) == kRed) != ring.containsPoint(QPointF(x, y), Qt::OddEvenFill);
        }
    }
    EXPECT_GT(clear, 9000);
    EXPECT_EQ(wrong, 0);
}

TEST(ForeignMetafileClip, FillPathBetweenPixelsTakesTheClipsPixels)
{
    // Seven units to three pixels: the corners fall between the pixels.
    // FILLPATH of a path takes the pixels a clip of the same path lets a
    // fill of everything through, by either fill mode, on its own and
    // within a region of two bands (where a figure is cut to the region).
    const BetweenPixels shapes;
    const auto& [star, outer, inner] = shapes;
    const std::vector<U_POINTL> upright = {pointl_set(31, 45), pointl_set(200, 45),
                                           pointl_set(200, 178), pointl_set(31, 178)};
    const auto oval = [](const Append& append) {
        append(U_EMRMOVETOEX_set(pointl_set(20, 117)));
        const U_POINTL runs[6] = {{20, 5}, {213, 5}, {213, 117}, {213, 229}, {20, 229}, {20, 117}};
        append(U_EMRPOLYBEZIERTO_set(box(0, 0, 233, 233), 6, runs));
        append(U_EMRCLOSEFIGURE_set());
    };
    // A lone curve is filled as the curve the drawing layer draws, which
    // under a region follows the rows of the curve flattened otherwise than
    // the painter flattens it: played on its own only.
    struct Case {
        const char* name;
        std::function<void(const Append&)> path;
        bool inBandsToo = true;
    };
    const Case cases[] = {
        {"star", [&](const Append& a) { figure(a, star); }},
        {"square round a square",
         [&](const Append& a) {
             figure(a, outer);
             figure(a, inner);
         }},
        {"upright rectangle", [&](const Append& a) { figure(a, upright); }},
        {"oval", oval, false},
        {"oval and a square",
         [&](const Append& a) {
             oval(a);
             figure(a, inner);
         }},
    };
    std::vector<U_RECTL> bands = {box(0, 0, 100, 40), box(0, 55, 100, 100)};
    for (const Case& c : cases) {
        for (const uint32_t mode : {uint32_t{U_WINDING}, uint32_t{U_ALTERNATE}}) {
            for (const bool inBands : {false, true}) {
                if (inBands && !c.inBandsToo)
                    continue;
                SCOPED_TRACE(std::string(c.name) +
                             (mode == U_WINDING ? ", winding" : ", alternate") +
                             (inBands ? ", in two bands" : ""));
                const auto played = [&](bool clip) {
                    return play(metafile([&](const Append& append, EMFHANDLES* eht) {
                        if (inBands) {
                            PU_RGNDATA rd = rgndata_set(rgndataheader_set(2, box(0, 0, 100, 100)),
                                                        bands.data());
                            append(U_EMREXTSELECTCLIPRGN_set(U_RGN_COPY, rd));
                            std::free(rd);
                        }
                        append(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
                        append(U_EMRSETWINDOWEXTEX_set(sizel_set(700, 700)));
                        append(U_EMRSETVIEWPORTEXTEX_set(sizel_set(300, 300)));
                        append(U_EMRSETPOLYFILLMODE_set(mode));
                        solid(append, eht, 255, 0, 0);
                        append(U_EMRBEGINPATH_set());
                        c.path(append);
                        append(U_EMRENDPATH_set());
                        if (clip) {
                            append(U_EMRSELECTCLIPPATH_set(U_RGN_AND));
                            append(U_EMRRECTANGLE_set(box(-10, -10, 250, 250)));
                        } else {
                            append(U_EMRFILLPATH_set(box(0, 0, 233, 233)));
                        }
                    }));
                };
                const Play clip = played(true), fill = played(false);
                expectWhole(clip, "clip");
                expectWhole(fill, "fill");
                int red = 0, differ = 0;
                for (int y = 0; y < 100; ++y)
                    for (int x = 0; x < 100; ++x) {
                        red += clip.at(x, y) == kRed;
                        differ += clip.at(x, y) != fill.at(x, y);
                    }
                EXPECT_GT(red, 1000);
                EXPECT_EQ(differ, 0);
            }
        }
    }
}

TEST(ForeignMetafileClip, RegionsOfRectanglesInAnyOrder)
{
    // Regions as a file may list them: rectangles overlapping, not sorted
    // by rows, and a grid of crossing strips (2 000 rectangles, a
    // million-odd pieces as a region); as the clip (then cut by a rectangle
    // left out) and filled. The pixels are those of the rectangles' union.
    struct Case {
        const char* name;
        std::vector<U_RECTL> parts;
    };
    std::vector<U_RECTL> grid;
    for (int i = 0; i < 1000; ++i) {
        grid.push_back(box(-5000 + 10 * i, -5000, -4997 + 10 * i, 5000)); // columns 3 wide
        grid.push_back(box(-5000, -5000 + 10 * i, 5000, -4996 + 10 * i)); // rows 4 wide
    }
    const Case cases[] = {
        {"overlapping, lower first",
         {box(40, 40, 90, 90), box(10, 10, 60, 60), box(5, 80, 20, 95)}},
        {"overlapping, upper first",
         {box(10, 10, 60, 60), box(40, 40, 90, 90), box(5, 80, 20, 95)}},
        {"a grid of crossing strips", grid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto in = [&](int x, int y) {
            for (const U_RECTL& r : c.parts)
                if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                    return true;
            return false;
        };
        const auto region = [&] {
            return rgndata_set(rgndataheader_set(static_cast<uint32_t>(c.parts.size()),
                                                 box(-5000, -5000, 5000, 5000)),
                               const_cast<U_RECTL*>(c.parts.data()));
        };
        const Play clip = play(metafile([&](const Append& append, EMFHANDLES* eht) {
            PU_RGNDATA rd = region();
            append(U_EMREXTSELECTCLIPRGN_set(U_RGN_COPY, rd));
            std::free(rd);
            append(U_EMREXCLUDECLIPRECT_set(box(0, 0, 12, 12)));
            solid(append, eht, 255, 0, 0);
            append(U_EMRRECTANGLE_set(box(-10, -10, 110, 110)));
        }));
        const Play fill = play(metafile([&](const Append& append, EMFHANDLES* eht) {
            uint32_t ih = 0;
            append(
                createbrushindirect_set(&ih, eht, logbrush_set(U_BS_SOLID, U_RGB(255, 0, 0), 0)));
            PU_RGNDATA rd = region();
            append(U_EMRFILLRGN_set(box(-5000, -5000, 5000, 5000), ih, rd));
            std::free(rd);
        }));
        expectWhole(clip, "clip");
        expectWhole(fill, "fill");
        int clipWrong = 0, fillWrong = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                clipWrong += (clip.at(x, y) == kRed) != (in(x, y) && (x >= 12 || y >= 12));
                fillWrong += (fill.at(x, y) == kRed) != in(x, y);
            }
        EXPECT_EQ(clipWrong, 0);
        EXPECT_EQ(fillWrong, 0);
    }
}

// The union a region's rectangles make within an area, rectangle by
// rectangle as the region's own operations make it.
QRegion straightUnion(const std::vector<QRect>& rects, const QRect& area)
{
    QRegion all;
    for (const QRect& r : rects)
        if (r.isValid())
            all |= QRegion(r & area);
    return all;
}

TEST(ForeignMetafileClip, UnionOfRectanglesIsTheRegionsUnion)
{
    // Rectangles as a file's region may give them, within areas that start
    // at the origin or not: the union has the same rectangles as the
    // region's own union (the same pixels, banded the same way).
    std::mt19937 random(20261216);
    const auto scattered = [&](int count, QRect within, int most) {
        std::uniform_int_distribution<int> x(within.left(), within.right()),
            y(within.top(), within.bottom()), side(0, most);
        std::vector<QRect> out;
        for (int i = 0; i < count; ++i)
            out.emplace_back(x(random), y(random), side(random), side(random));
        return out;
    };
    std::vector<QRect> strips; // one-pixel strips crossing, and one along another
    for (int i = 0; i < 20; ++i) {
        strips.emplace_back(3 * i, -5, 1, 80);
        strips.emplace_back(-5, 3 * i + 1, 80, 1);
    }
    strips.emplace_back(9, -5, 1, 80);
    std::vector<QRect> stacked; // touching above and below, same columns or not
    for (int i = 0; i < 10; ++i)
        stacked.emplace_back(10 + (i % 3 == 0 ? 0 : 2), 4 * i, 20, 4);
    struct Case {
        const char* name;
        QRect area;
        std::vector<QRect> rects;
    };
    const QRect area(0, 0, 64, 48), moved(-20, 7, 90, 60);
    const Case cases[] = {
        {"random, overlapping", area, scattered(40, area, 20)},
        {"random, many small", area, scattered(300, area, 4)},
        {"random, in an area away from the origin", moved, scattered(60, moved, 25)},
        {"random, reaching outside the area", area,
         scattered(50, area.adjusted(-30, -30, 30, 30), 40)},
        {"nested",
         area,
         {QRect(2, 2, 50, 40), QRect(10, 10, 20, 20), QRect(12, 12, 3, 3), QRect(0, 0, 64, 48)}},
        {"nested, the outer last",
         area,
         {QRect(12, 12, 3, 3), QRect(10, 10, 20, 20), QRect(2, 2, 50, 40)}},
        {"touching side by side",
         area,
         {QRect(0, 5, 10, 10), QRect(10, 5, 10, 10), QRect(20, 8, 5, 3)}},
        {"touching above and below", area, stacked},
        {"far apart", moved, {QRect(-20, 7, 1, 1), QRect(69, 66, 1, 1), QRect(30, 30, 2, 1)}},
        {"thin strips crossing", area, strips},
        {"the same rectangle twice, and one ending where another starts",
         area,
         {QRect(5, 5, 10, 10), QRect(5, 5, 10, 10), QRect(5, 15, 10, 10), QRect(5, 25, 3, 1)}},
        {"empty and invalid among them",
         area,
         {QRect(5, 5, 0, 3), QRect(10, 10, -3, 4), QRect(QPoint(30, 30), QPoint(20, 40)), QRect(),
          QRect(1, 1, 4, 4)}},
        {"only empty, invalid or outside",
         area,
         {QRect(5, 5, 0, 3), QRect(-10, -10, 5, 5), QRect(64, 0, 9, 9)}},
        {"none", area, {}},
        {"an empty area", QRect(10, 10, 0, 5), {QRect(0, 0, 64, 48)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRegion got = emf::unionWithin(c.rects, c.area);
        const QRegion expected = straightUnion(c.rects, c.area);
        EXPECT_TRUE(got.xored(expected).isEmpty());
        EXPECT_EQ(std::vector<QRect>(got.begin(), got.end()),
                  std::vector<QRect>(expected.begin(), expected.end()));
    }
}

TEST(ForeignMetafileClip, UnionOfRectanglesCostsWhatItIsGivenAndMakes)
{
    // The work of a union follows the rectangles given and made: the same
    // rectangles within a wider area cost the same, and rows where
    // rectangles start and end without changing the union's columns (small
    // rectangles inside long strips) cost no walk across the strips.
    std::vector<QRect> scattered; // a rectangle on each row, as a file's region of 113
    for (int i = 0; i < 113; ++i)
        scattered.emplace_back((i * 37) % 600, i, 1 + i % 30, 1);
    // 1 000 strips, each with a dot inside on a row of its own: rows enough
    // that going through the strips' columns at each would pass the bound.
    std::vector<QRect> strips;
    for (int i = 0; i < 1000; ++i) {
        strips.emplace_back(2 * i, 0, 1, 4000);
        strips.emplace_back(2 * i, 4 * i + 1, 1, 1);
    }
    struct Case {
        const char* name;
        const std::vector<QRect>& rects;
    };
    const Case cases[] = {{"a rectangle on each row", scattered}, {"dots inside strips", strips}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<long long> works;
        for (const int width : {2000, 200000, 20000000}) {
            const QRect area(-width / 2 + 1000, 0, width, 4000);
            const long long before = fw::drawingWork;
            const QRegion got = emf::unionWithin(c.rects, area);
            works.push_back(fw::drawingWork - before);
            EXPECT_EQ(got, straightUnion(c.rects, area));
            // Held as the seed runner holds a file's region: each rectangle
            // given is 16 bytes of the file, each made a clip rectangle.
            const long long measure = 16 * std::ssize(c.rects) + got.rectCount();
            EXPECT_LE(works.back(), drawingbound::kWorkPerMeasure * measure) << "width " << width;
        }
        EXPECT_EQ(works.front(), works.back());
    }
}

} // namespace
