// Figures reaching far beyond the picture as other programs write them (or
// as a fuzzer makes them): outlines, fills, curves, wide and dashed pens,
// paths. Each family is played at a reach just beyond the picture, far
// beyond it and at the player's limit: the work done follows the surface and
// the number of points, never the reach, and where the picture shows
// anything a far figure draws what the near one draws.
#include "platform/fw/fw_dc.h"
#include "tests/graphics/pictures/foreign_metafile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace foreign_emf;

// The player's points are held within +-2^29; a multiple of 24 (the dash
// periods below) just inside it.
constexpr int kLimitReach = (((1 << 29) - 200) / 24) * 24;

// The reaches a family is played at: just beyond the picture (or inside it
// for the pens whose dashes start at the figure's first point), far beyond,
// at the player's limit. All alike modulo 24, so that dashes along the
// figures below meet the picture in the same phase.
constexpr int kNear = 72, kFar = 72 + 24 * 2000, kExtreme = kLimitReach + 72;

std::vector<U_POINTL> band(int r)
{
    // A band between two 45-degree lines through (50, 20) and (50, 60),
    // closed by vertical edges r left and right of the middle.
    return {pointl_set(50 - r, 20 - r), pointl_set(50 + r, 20 + r), pointl_set(50 + r, 60 + r),
            pointl_set(50 - r, 60 - r)};
}

void pen(const Append& append, EMFHANDLES* eht, uint32_t style, int width)
{
    selectPen(append, eht, style, width, U_RGB(0, 0, 255));
}

void geometricPen(const Append& append, EMFHANDLES* eht, uint32_t style, int width)
{
    selectGeometricPen(append, eht, style, static_cast<uint32_t>(width), U_RGB(0, 0, 255));
}

// A blue geometric pen with dashes of its own (device pixels: on, off, ...)
// and the given ends, selected.
void userDashedPen(const Append& append, EMFHANDLES* eht, uint32_t ends, uint32_t width,
                   std::vector<U_STYLEENTRY> dashes)
{
    PU_EXTLOGPEN elp =
        extlogpen_set(U_PS_GEOMETRIC | U_PS_USERSTYLE | ends, width, U_BS_SOLID, U_RGB(0, 0, 255),
                      0, static_cast<U_NUM_STYLEENTRY>(dashes.size()), dashes.data());
    uint32_t ih = 0;
    append(extcreatepen_set(&ih, eht, nullptr, 0, nullptr, elp));
    append(selectobject_set(ih, eht));
    std::free(elp);
}

struct Family {
    const char* name;
    std::function<void(const Append&, EMFHANDLES*, int reach)> body;
    enum class Picture {
        Same,       // every reach draws the near one's picture
        DashesTied, // the same dashes, but their ends fall on pixel centres
        Some,       // some ink of the pen's colour
    };
    Picture picture = Picture::Same;
};

// The runs of ink along each row, as their first and last columns.
std::vector<std::vector<std::pair<int, int>>> runs(const Play& p)
{
    std::vector<std::vector<std::pair<int, int>>> rows(100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (p.at(x, y) != kWhite) {
                if (x == 0 || p.at(x - 1, y) == kWhite)
                    rows[y].emplace_back(x, x);
                rows[y].back().second = x;
            }
    return rows;
}

// Whether two pictures of dashes along rows agree but for the ends of a
// dash that fall exactly on a pixel centre, which the painter may round
// either way: the same dashes, each end within a pixel of the other's.
bool sameDashes(const Play& a, const Play& b)
{
    const auto ra = runs(a), rb = runs(b);
    for (int y = 0; y < 100; ++y) {
        if (ra[y].size() != rb[y].size())
            return false;
        for (std::size_t i = 0; i < ra[y].size(); ++i)
            if (std::abs(ra[y][i].first - rb[y][i].first) > 1 ||
                std::abs(ra[y][i].second - rb[y][i].second) > 1)
                return false;
    }
    return true;
}

std::vector<Family> families()
{
    const auto polygon = [](const Append& append, int r) {
        const auto pts = band(r);
        append(U_EMRPOLYGON_set(box(0, 0, 100, 100), 4, pts.data()));
    };
    const auto polyline = [](const Append& append, int r) {
        auto pts = band(r);
        pts.push_back(pts.front());
        append(U_EMRPOLYLINE_set(box(0, 0, 100, 100), 5, pts.data()));
    };
    const auto across = [](const Append& append, int r) {
        const U_POINTL pts[2] = {pointl_set(50 - r, 50), pointl_set(50 + r, 50)};
        append(U_EMRPOLYLINE_set(box(0, 0, 100, 100), 2, pts));
    };
    const auto row = [](const Append& append, int r) {
        // A row through the picture and a 45-degree line under it.
        const U_POINTL a[2] = {pointl_set(50 - r, 50), pointl_set(50 + r, 50)};
        const U_POINTL b[2] = {pointl_set(50 - r, 80 - r), pointl_set(50 + r, 80 + r)};
        append(U_EMRPOLYLINE_set(box(0, 0, 100, 100), 2, a));
        append(U_EMRPOLYLINE_set(box(0, 0, 100, 100), 2, b));
    };
    return {
        {"polygon, one-pixel pen",
         [=](const Append& a, EMFHANDLES* eht, int r) {
             pen(a, eht, U_PS_SOLID, 1);
             solid(a, eht, 255, 0, 0);
             polygon(a, r);
         }},
        {"polygon, null pen",
         [=](const Append& a, EMFHANDLES* eht, int r) {
             solid(a, eht, 255, 0, 0);
             polygon(a, r);
         }},
        {"polygon, hatch brush and XOR",
         [=](const Append& a, EMFHANDLES* eht, int r) {
             pen(a, eht, U_PS_SOLID, 1);
             uint32_t ih = 0;
             a(createbrushindirect_set(&ih, eht,
                                       logbrush_set(U_BS_HATCHED, U_RGB(255, 0, 0), U_HS_CROSS)));
             a(selectobject_set(ih, eht));
             a(U_EMRSETROP2_set(U_R2_XORPEN));
             polygon(a, r);
         }},
        {"poly-polygon, winding",
         [=](const Append& a, EMFHANDLES* eht, int r) {
             pen(a, eht, U_PS_SOLID, 1);
             solid(a, eht, 255, 0, 0);
             a(U_EMRSETPOLYFILLMODE_set(U_WINDING));
             auto pts = band(r);
             const auto more = band(r + 10);
             pts.insert(pts.end(), more.begin(), more.end());
             const uint32_t counts[2] = {4, 4};
             a(U_EMRPOLYPOLYGON_set(box(0, 0, 100, 100), 2, counts, 8, pts.data()));
         }},
        {"polyline, one-pixel pen", [=](const Append& a, EMFHANDLES* eht,
                                        int r) { pen(a, eht, U_PS_SOLID, 1), polyline(a, r); }},
        {"polyline, dashed one-pixel pen",
         [=](const Append& a, EMFHANDLES* eht, int r) { pen(a, eht, U_PS_DASH, 1), row(a, r); }},
        {"polyline, wide pen",
         [=](const Append& a, EMFHANDLES* eht, int r) { pen(a, eht, U_PS_SOLID, 5), row(a, r); }},
        {"polyline, dashed geometric pen",
         [=](const Append& a, EMFHANDLES* eht, int r) {
             geometricPen(a, eht, U_PS_DASH | U_PS_ENDCAP_FLAT, 3);
             const U_POINTL pts[2] = {pointl_set(50 - r, 50), pointl_set(50 + r, 50)};
             a(U_EMRPOLYLINE_set(box(0, 0, 100, 100), 2, pts));
         },
         Family::Picture::DashesTied},
        // Pens with dashes a few pixels long: a figure far beyond the
        // picture has hundreds of thousands of them. Far wider than the
        // picture each dash is a band across it; the gaps take the
        // background in its opaque mode (here over a red picture).
        {"row, dashes of 4 pixels, 40 000 wide, flat ends",
         [=](const Append& a, EMFHANDLES* eht, int r) {
             userDashedPen(a, eht, U_PS_ENDCAP_FLAT, 40000, {4, 4});
             across(a, r);
         }},
        {"row, dashes of 4 pixels, 40 000 wide, flat ends, opaque gaps",
         [=](const Append& a, EMFHANDLES* eht, int r) {
             solid(a, eht, 255, 0, 0);
             paintSurface(a);
             a(U_EMRSETBKMODE_set(U_OPAQUE));
             userDashedPen(a, eht, U_PS_ENDCAP_FLAT, 40000, {4, 4});
             across(a, r);
         }},
        {"row, dashes of 4 pixels, 40 000 wide, flat ends, transparent gaps",
         [=](const Append& a, EMFHANDLES* eht, int r) {
             solid(a, eht, 255, 0, 0);
             paintSurface(a);
             a(U_EMRSETBKMODE_set(U_TRANSPARENT));
             userDashedPen(a, eht, U_PS_ENDCAP_FLAT, 40000, {4, 4});
             across(a, r);
         }},
        {"band, dashes of 2 and 6 pixels, 2^32 - 1 wide, square ends, mitred",
         [=](const Append& a, EMFHANDLES* eht, int r) {
             userDashedPen(a, eht, U_PS_ENDCAP_SQUARE | U_PS_JOIN_MITER, 0xFFFFFFFFu, {2, 6});
             polyline(a, r);
         }},
        {"row of dots, 9 wide, round ends",
         [=](const Append& a, EMFHANDLES* eht, int r) {
             userDashedPen(a, eht, U_PS_ENDCAP_ROUND, 9, {2, 10});
             across(a, r);
         }},
        {"corners in the picture, 30 wide, flat ends, mitred",
         [=](const Append& a, EMFHANDLES* eht, int r) {
             userDashedPen(a, eht, U_PS_ENDCAP_FLAT | U_PS_JOIN_MITER, 30, {5, 3});
             const U_POINTL pts[4] = {pointl_set(50 - r, 30), pointl_set(30, 30),
                                      pointl_set(60, 70), pointl_set(50 + r, 70)};
             a(U_EMRPOLYLINE_set(box(0, 0, 100, 100), 4, pts));
         }},
        {"wide pen round a polygon",
         [=](const Append& a, EMFHANDLES* eht, int r) {
             pen(a, eht, U_PS_SOLID, 7);
             solid(a, eht, 255, 0, 0);
             polygon(a, r);
         }},
        {"rectangle, wide pen",
         [=](const Append& a, EMFHANDLES* eht, int r) {
             pen(a, eht, U_PS_SOLID, 5);
             solid(a, eht, 255, 0, 0);
             a(U_EMRRECTANGLE_set(box(50 - r, 20, 50 + r, 80)));
         }},
        {"ellipse round the picture",
         [=](const Append& a, EMFHANDLES* eht, int r) {
             pen(a, eht, U_PS_SOLID, 3);
             solid(a, eht, 255, 0, 0);
             a(U_EMRELLIPSE_set(box(50 - r, 50 - r, 50 + r, 50 + r)));
         }},
        {"path stroked and filled",
         [=](const Append& a, EMFHANDLES* eht, int r) {
             pen(a, eht, U_PS_SOLID, 1);
             solid(a, eht, 255, 0, 0);
             const auto pts = band(r);
             a(U_EMRBEGINPATH_set());
             a(U_EMRMOVETOEX_set(pts[0]));
             a(U_EMRPOLYLINETO_set(box(0, 0, 100, 100), 3, pts.data() + 1));
             a(U_EMRCLOSEFIGURE_set());
             a(U_EMRENDPATH_set());
             a(U_EMRSTROKEANDFILLPATH_set(box(0, 0, 100, 100)));
         }},
        {"Bezier along a diagonal",
         [=](const Append& a, EMFHANDLES* eht, int r) {
             pen(a, eht, U_PS_SOLID, 1);
             const U_POINTL pts[4] = {
                 pointl_set(50 - r, 50 - r), pointl_set(50 - r / 3, 50 - r / 3),
                 pointl_set(50 + r / 3, 50 + r / 3), pointl_set(50 + r, 50 + r)};
             a(U_EMRPOLYBEZIER_set(box(0, 0, 100, 100), 4, pts));
         },
         Family::Picture::Some},
    };
}

// What one play costs in figure work, and what it draws.
struct Cost {
    Play play;
    long long work;
};

Cost played(const Family& f, int reach)
{
    const std::string bytes =
        metafile([&](const Append& append, EMFHANDLES* eht) { f.body(append, eht, reach); });
    fw::resetFigureWork();
    Cost c{play(bytes), 0};
    c.work = fw::figureWork();
    return c;
}

TEST(ForeignMetafileReach, FarFiguresCostTheSurfaceAndDrawAsNearOnes)
{
    // The bound: a few times the picture's pixels for each of the handful of
    // points in these files (a figure walked pixel by pixel over its reach
    // costs tens of thousands of pixels an edge at the far reach).
    constexpr long long kBound = 8 * 100 * 100;
    for (const Family& f : families()) {
        SCOPED_TRACE(f.name);
        const Cost nearby = played(f, kNear);
        expectWhole(nearby.play, f.name);
        for (const int reach : {kFar, kExtreme}) {
            SCOPED_TRACE(reach);
            const Cost far = played(f, reach);
            expectWhole(far.play, f.name);
            EXPECT_LT(far.work, kBound);
            switch (f.picture) {
            case Family::Picture::Same: EXPECT_EQ(far.play.img, nearby.play.img); break;
            case Family::Picture::DashesTied: EXPECT_TRUE(sameDashes(far.play, nearby.play)); break;
            case Family::Picture::Some: EXPECT_NE(inkBox(far.play, kBlue), QRect()); break;
            }
        }
    }
}

TEST(ForeignMetafileReach, ManyEdgesPassingJustBelowThePicture)
{
    // A zig-zag polygon in 16-bit points whose long edges pass just below
    // the picture, stretched by a world transform to the player's limit: it
    // draws nothing, and costs what its points and the surface cost.
    for (const int points : {120, 1000}) {
        SCOPED_TRACE(points);
        std::vector<U_POINT16> zig;
        for (int i = 0; i < points; ++i)
            zig.push_back(point16_set(static_cast<int16_t>(i % 2 ? 30000 : -30000),
                                      static_cast<int16_t>(101 + (i % 7))));
        const std::string bytes = metafile([&](const Append& append, EMFHANDLES* eht) {
            pen(append, eht, U_PS_SOLID, 1);
            solid(append, eht, 255, 0, 0);
            append(U_EMRSETWORLDTRANSFORM_set(xform_set(32768, 0, 0, 1, 0, 0)));
            append(U_EMRPOLYGON16_set(box(0, 0, 100, 100), static_cast<uint32_t>(zig.size()),
                                      zig.data()));
        });
        fw::resetFigureWork();
        const Play p = play(bytes);
        expectWhole(p, "zig-zag");
        EXPECT_LT(fw::figureWork(), 100LL * points);
        EXPECT_EQ(inkBox(p, kWhite), QRect(0, 0, 100, 100));
    }
}

TEST(ForeignMetafileReach, DashesOfAPenFarWiderThanThePicture)
{
    // Figures through the picture stroked with a pen 2^16 pixels wide (the
    // widest drawn) whose dashes are a few pixels long: a zig-zag of long
    // edges has millions of dashes, a rectangle or an ellipse reaching just
    // beyond the picture tens of thousands, of which only those beside the
    // picture show. Each costs what its points and the picture cost, in
    // work and in memory (the painter made every dash: minutes and
    // gigabytes for the zig-zag, a second and 180 MB for the ellipse).
    std::vector<U_POINT16> zig;
    for (int i = 0; i < 120; ++i)
        zig.push_back(point16_set(static_cast<int16_t>(i % 2 ? 30000 : -30000),
                                  static_cast<int16_t>(-30000 + 500 * i)));
    struct Row {
        const char* name;
        uint32_t ends;
        std::vector<U_STYLEENTRY> dashes;
        std::function<void(const Append&)> figure;
    };
    const auto zigzag = [&](const Append& a) {
        a(U_EMRPOLYGON16_set(box(0, 0, 100, 100), static_cast<uint32_t>(zig.size()), zig.data()));
    };
    const auto rectangle = [](const Append& a) {
        a(U_EMRRECTANGLE_set(box(-10000, -10000, 10000, 10000)));
    };
    const auto ellipse = [](const Append& a) {
        a(U_EMRELLIPSE_set(box(-10000, -10000, 10000, 10000)));
    };
    const Row rows[] = {
        {"zig-zag, flat ends", U_PS_ENDCAP_FLAT, {1, 2}, zigzag},
        {"zig-zag, square ends", U_PS_ENDCAP_SQUARE | U_PS_JOIN_MITER, {2, 1}, zigzag},
        {"zig-zag, round ends", U_PS_ENDCAP_ROUND, {1, 1, 3, 2}, zigzag},
        {"rectangle, flat ends", U_PS_ENDCAP_FLAT, {1, 1}, rectangle},
        {"ellipse, round ends", U_PS_ENDCAP_ROUND, {1, 1}, ellipse},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string bytes = metafile([&](const Append& append, EMFHANDLES* eht) {
            userDashedPen(append, eht, row.ends, 0xFFFFFF04u, row.dashes);
            solid(append, eht, 255, 0, 0);
            row.figure(append);
        });
        const long before = peakMiB();
        fw::resetFigureWork();
        const Play p = play(bytes);
        expectWhole(p, row.name);
        EXPECT_LT(fw::figureWork(), 100LL * 100 * 100);
        EXPECT_LT(peakMiB() - before, 48);
        EXPECT_NE(inkBox(p, kBlue), QRect());
    }
}

} // namespace
