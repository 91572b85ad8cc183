// A clip path of one rectangle with sides along the axes, the clip a page
// is often drawn within: the pixels its region holds are those the same
// rectangle takes as any other polygon (drawn with one more point on a
// side), whichever way round and however it is mapped.
#include "tests/graphics/pictures/foreign_metafile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace foreign_emf;

// The rectangle from (l, t) to (r, b) as a closed figure of a clip path,
// from (l, t) across first or down first; when split, with one more point
// halfway along the longer of its first two sides (no longer four corners).
std::vector<U_POINTL> ring(int l, int t, int r, int b, bool acrossFirst, bool split)
{
    std::vector<U_POINTL> pts{pointl_set(l, t), acrossFirst ? pointl_set(r, t) : pointl_set(l, b),
                              pointl_set(r, b), acrossFirst ? pointl_set(l, b) : pointl_set(r, t)};
    if (split) {
        const auto length = [](U_POINTL a, U_POINTL c) {
            return std::abs(a.x - c.x) + std::abs(a.y - c.y);
        };
        const std::size_t side = length(pts[0], pts[1]) >= length(pts[1], pts[2]) ? 0 : 1;
        const U_POINTL a = pts[side], c = pts[side + 1];
        pts.insert(pts.begin() + std::ptrdiff_t(side) + 1,
                   pointl_set((a.x + c.x) / 2, (a.y + c.y) / 2));
    }
    return pts;
}

// The surface painted red through a clip path of the points, under a world
// transform when one is given.
Play clippedPaint(const std::vector<U_POINTL>& pts, const std::optional<U_XFORM>& world,
                  bool closingPoint)
{
    return play(metafile([&](const Append& append, EMFHANDLES* eht) {
        if (world) {
            append(U_EMRSETWORLDTRANSFORM_set(*world));
        }
        append(U_EMRBEGINPATH_set());
        append(U_EMRMOVETOEX_set(pts.front()));
        std::vector<U_POINTL> rest(pts.begin() + 1, pts.end());
        if (closingPoint)
            rest.push_back(pts.front());
        append(U_EMRPOLYLINETO_set(box(0, 0, 100, 100), static_cast<uint32_t>(rest.size()),
                                   rest.data()));
        append(U_EMRCLOSEFIGURE_set());
        append(U_EMRENDPATH_set());
        append(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
        if (world)
            append(U_EMRMODIFYWORLDTRANSFORM_set(kIdentity, U_MWT_IDENTITY));
        solid(append, eht, 255, 0, 0);
        paintSurface(append);
    }));
}

TEST(MetafileClipPath, UprightRectangleTakesThePolygonsPixels)
{
    struct Rect {
        const char* what;
        int l, t, r, b;
    };
    const Rect rects[] = {
        {"inside", 20, 30, 70, 60},
        {"corners given the other way", 70, 60, 20, 30},
        {"page-sized, beyond every side", -50, -60, 500, 400},
        {"the surface's edges", 0, 0, 99, 99},
        {"one unit wide", 10, 10, 11, 80},
        {"one unit tall", 5, 40, 90, 41},
        {"wholly off the surface", 150, 10, 190, 60},
    };
    struct World {
        const char* what;
        std::optional<U_XFORM> xform;
    };
    const World worlds[] = {
        {"no world transform", std::nullopt},
        {"scaled by 1.5", xform_set(1.5, 0, 0, 1.5, 0.25, 0.25)},
        {"mirrored left to right", xform_set(-1, 0, 0, 1, 99, 0)},
        {"upside down", xform_set(1, 0, 0, -1, 0, 99)},
        // The sides between the pixels, and a hair before the pixels'
        // centres, where the fill's walk rounds them onto the centres.
        {"seven units to three", xform_set(3.0f / 7, 0, 0, 3.0f / 7, 0.1f, 0.3f)},
        {"a hair before the centres", xform_set(1, 0, 0, 1, -0.003f, -0.003f)},
    };
    for (const World& w : worlds) {
        for (const Rect& r : rects) {
            for (const bool acrossFirst : {true, false}) {
                for (const bool closingPoint : {false, true}) {
                    SCOPED_TRACE(std::string(w.what) + ", " + r.what +
                                 (acrossFirst ? ", across first" : ", down first") +
                                 (closingPoint ? ", closing point" : ""));
                    const Play rect = clippedPaint(ring(r.l, r.t, r.r, r.b, acrossFirst, false),
                                                   w.xform, closingPoint);
                    const Play polygon = clippedPaint(ring(r.l, r.t, r.r, r.b, acrossFirst, true),
                                                      w.xform, closingPoint);
                    expectWhole(rect, "rectangle");
                    ASSERT_EQ(rect.img, polygon.img);
                }
            }
        }
    }
    // Worked by hand: the columns right of the left side up to the right
    // side, the rows below the top up to the bottom.
    const Play p = clippedPaint(ring(20, 30, 70, 60, true, false), std::nullopt, false);
    EXPECT_EQ(inkBox(p, kRed), QRect(QPoint(21, 31), QPoint(70, 60)));
    EXPECT_EQ(inkBox(p, kWhite), QRect(0, 0, 100, 100));
}

} // namespace
