// Clip paths as other programs write them: figures far larger than the
// picture cost what the surface costs, and a clip path takes the pixels
// FILLPATH fills, by the fill mode, for figures that cross themselves or
// run round a hole either way.
#include "tests/graphics/pictures/foreign_metafile.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <functional>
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
    struct Case {
        const char* name;
        int reach;
        bool ellipse;
    };
    const Case cases[] = {
        {"triangle of 1 000", 1000, false},   {"triangle of 40 000", 40000, false},
        {"triangle of 10^6", 1000000, false}, {"ellipse of 1 000", 1000, true},
        {"ellipse of 40 000", 40000, true},   {"ellipse of 10^6", 1000000, true},
    };
    QElapsedTimer timer;
    timer.start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int r = c.reach;
        const Play p = play(metafile([&](const Append& append, EMFHANDLES* eht) {
            append(U_EMRBEGINPATH_set());
            if (c.ellipse)
                append(U_EMRELLIPSE_set(box(50 - r, 50 - r, 50 + r, 50 + r)));
            else
                figure(append, {pointl_set(50, -r), pointl_set(r, r), pointl_set(-r, r)});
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

TEST(ForeignMetafileClip, ClipPathTakesTheFillPathsPixels)
{
    // Paths whose inside depends on the fill mode: a five-pointed star
    // drawn in one stroke (its middle is inside by winding only), a square
    // with a square hole drawn the other way round (a hole either way) and
    // the same way round (filled by winding), and a star and an ellipse
    // overlapping. The clip path's pixels are those FILLPATH fills.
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
    const Case cases[] = {
        {"star", [&](const Append& a) { figure(a, star); }, {50, 50}, {5, 5}, false},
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

} // namespace
