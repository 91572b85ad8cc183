// What a metafile record costs to play, against the surface it draws on:
// gradient fills and text of any size or reach, on the 100 x 100 surface,
// each drawn where the picture shows it and worked out over the visible
// pixels alone (the work the play report counts), however far the shape
// reaches or however large its font.
#include "tests/graphics/pictures/foreign_metafile.h"

#include "fuzz/drawing_bound.h"
#include "platform/fw/fw_polyfill.h"

#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace foreign_emf;

constexpr int kSide = 100; // the surface's width and height
// The most a triangle's row costs beyond its inside pixels: its run's end
// solved for each of its three edges.
constexpr std::uint64_t kTriangleRowTests = 3;

struct Probe {
    int x, y;
    QColor colour;
    int tolerance = 0; // per colour part
};

void expectProbes(const Play& p, const std::vector<Probe>& probes)
{
    for (const Probe& pr : probes) {
        const QColor c = p.at(pr.x, pr.y);
        EXPECT_LE(std::abs(c.red() - pr.colour.red()), pr.tolerance) << pr.x << "," << pr.y;
        EXPECT_LE(std::abs(c.green() - pr.colour.green()), pr.tolerance) << pr.x << "," << pr.y;
        EXPECT_LE(std::abs(c.blue() - pr.colour.blue()), pr.tolerance) << pr.x << "," << pr.y;
    }
}

U_TRIVERTEX corner(int x, int y, const QColor& c)
{
    return {x,
            y,
            static_cast<uint16_t>(c.red() << 8),
            static_cast<uint16_t>(c.green() << 8),
            static_cast<uint16_t>(c.blue() << 8),
            0};
}

// count copies of one gradient shape (its corners in order) in one record.
void gradient(const Append& append, uint32_t mode, const std::vector<U_TRIVERTEX>& shape, int count)
{
    std::vector<U_TRIVERTEX> v;
    std::vector<uint32_t> index;
    for (int i = 0; i < count; ++i)
        for (const U_TRIVERTEX& c : shape) {
            index.push_back(static_cast<uint32_t>(v.size()));
            v.push_back(c);
        }
    append(U_EMRGRADIENTFILL_set(box(0, 0, kSide, kSide), static_cast<uint32_t>(v.size()),
                                 static_cast<uint32_t>(count), mode, v.data(), index.data()));
}

// count gradient rectangles (mode U_GRADIENT_FILL_RECT_H or
// U_GRADIENT_FILL_RECT_V) from a red corner to a blue one.
void rectangles(const Append& append, uint32_t mode, U_POINTL from, U_POINTL to, int count = 1)
{
    gradient(append, mode, {corner(from.x, from.y, kRed), corner(to.x, to.y, kBlue)}, count);
}

// count triangles with red, green and blue corners at a, b, c.
void triangles(const Append& append, U_POINTL a, U_POINTL b, U_POINTL c, int count = 1)
{
    gradient(append, U_GRADIENT_FILL_TRIANGLE,
             {corner(a.x, a.y, kRed), corner(b.x, b.y, kGreen), corner(c.x, c.y, kBlue)}, count);
}

TEST(ForeignMetafileCost, AFilledFigureIsHeldToThePixelsItsPenLays)
{
    // A filled zig-zag of 2 992 points in the default pen, its edges nearly
    // flat and ten times as wide as the frame: on a low wide surface every
    // edge crosses the whole of it, and the pen walks each one over a box
    // of a few rows (a campaign found it 35 and 41 times the bound on
    // 790 x 137 and 934 x 98, where the figure was held to its box alone).
    // The pen's pixels are held to what it lays, as an outline's alone.
    QFile seed(QStringLiteral(
        LSX_SOURCE_DIR "/fuzz/seeds/metafile/filled_zigzag_of_flat_edges_far_past_the_frame.emf"));
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    const std::string bytes = seed.readAll().toStdString();
    ASSERT_GT(bytes.size(), 20000u);
    for (const QSize size : {QSize(790, 137), QSize(934, 98), QSize(1600, 40)}) {
        SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height());
        fw::resetDrawingTally();
        const CountedPlay run = countedPlay(bytes, size);
        EXPECT_TRUE(run.play.played);
        const drawingbound::Measured m = drawingbound::measured(bytes.size());
        EXPECT_TRUE(m.workHolds()) << m.describe();
        // The pen's walk counted: some hundreds of pixels an edge.
        EXPECT_GT(m.tally.work, 2992LL * 100) << m.describe();
    }
}

TEST(ForeignMetafileCost, GradientFillsCostTheirVisiblePixels)
{
    // Shapes reaching a little, far and as far as a point can beyond the
    // picture, several in one record. A rectangle's colour follows its
    // columns (across) or rows (down): worked out once a column or a row. A
    // triangle's pixels are tested only near its edges (the ends of its
    // inside run in each row). Colours from the corners' weights by hand:
    // a rectangle symmetric about the picture's middle is half red, half
    // blue there; in a triangle with its apex far above and its base far
    // below, the middle of the picture lies halfway down, where the apex
    // weighs 1/2 and each base corner 1/4.
    const QColor kHalf(127, 0, 127), kApexHalf(127, 63, 63);
    constexpr int kExtreme = 2147483647;
    struct Case {
        const char* name;
        std::function<void(const Append&)> body;
        std::vector<Probe> probes;
        std::uint64_t mostPixels; // shadedPixels at the most
        std::uint64_t mostRows;   // shadedRows at the most
    };
    const auto across = [](int reach, int count) {
        return [=](const Append& a) {
            rectangles(a, U_GRADIENT_FILL_RECT_H, pointl_set(-reach, 0),
                       pointl_set(kSide + reach, kSide), count);
        };
    };
    const auto down = [](int reach, int count) {
        return [=](const Append& a) {
            rectangles(a, U_GRADIENT_FILL_RECT_V, pointl_set(0, -reach),
                       pointl_set(kSide, kSide + reach), count);
        };
    };
    const auto apexUp = [](int reach, int count) {
        return [=](const Append& a) {
            triangles(a, pointl_set(50, 50 - reach), pointl_set(50 + reach, 50 + reach),
                      pointl_set(50 - reach, 50 + reach), count);
        };
    };
    const std::uint64_t side = kSide, area = side * side;
    const std::vector<Case> cases = {
        {"rectangle across, inside",
         [](const Append& a) {
             rectangles(a, U_GRADIENT_FILL_RECT_H, pointl_set(10, 10), pointl_set(90, 30));
         },
         {{10, 20, kRed}, {50, 20, QColor(127, 0, 128), 1}, {89, 20, kBlue, 4}, {9, 20, kWhite}},
         80,
         20},
        {"rectangle across, reaching 10^3", across(1000, 1), {{50, 50, kHalf, 1}}, side, side},
        {"60 rectangles across, reaching 10^6",
         across(1000000, 60),
         {{50, 50, kHalf, 1}},
         60 * side,
         60 * side},
        {"rectangle across, reaching as far as a point can",
         across(kExtreme - kSide, 1),
         {{50, 50, kHalf, 1}, {0, 0, kHalf, 1}, {99, 99, kHalf, 1}},
         side,
         side},
        {"rectangle down, reaching 10^6", down(1000000, 1), {{50, 50, kHalf, 1}}, side, side},
        {"60 rectangles down, reaching as far as a point can",
         down(kExtreme - kSide, 60),
         {{50, 50, kHalf, 1}},
         60 * side,
         60 * side},
        {"triangle, inside",
         [](const Append& a) {
             triangles(a, pointl_set(10, 40), pointl_set(90, 40), pointl_set(50, 90));
         },
         {{12, 41, kRed, 20}, {50, 57, QColor(85, 85, 85), 12}, {50, 35, kWhite}, {5, 80, kWhite}},
         51 * 41 + 51 * kTriangleRowTests, // 51 rows of 41 pixels or so
         51},
        {"triangle reaching 10^3",
         apexUp(1000, 1),
         {{50, 50, kApexHalf, 2}},
         area + side * kTriangleRowTests,
         side},
        {"60 triangles reaching 10^6",
         apexUp(1000000, 60),
         {{50, 50, kApexHalf, 2}},
         60 * (area + side * kTriangleRowTests),
         60 * side},
        {"triangle reaching as far as a point can",
         apexUp(kExtreme / 2, 1),
         {{50, 50, kApexHalf, 2}},
         area + side * kTriangleRowTests,
         side},
        // A sliver along the diagonal: its box is the whole picture, its
        // inside a pixel or two a row (at (98, 97) weights of about 0.01,
        // 0.49 and 0.50 by hand).
        {"sliver across the picture",
         [](const Append& a) {
             triangles(a, pointl_set(0, 0), pointl_set(99, 99), pointl_set(99, 97));
         },
         {{98, 97, QColor(2, 124, 127), 2}, {10, 60, kWhite}, {60, 10, kWhite}},
         3 * side + side * kTriangleRowTests,
         side},
        {"sliver reaching 10^6 beyond the picture's corners",
         [](const Append& a) {
             triangles(a, pointl_set(-1000000, -1000000), pointl_set(1000100, 1000100),
                       pointl_set(1000100, 1000098));
         },
         {{10, 60, kWhite}, {60, 10, kWhite}},
         3 * side + side * kTriangleRowTests,
         side},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Play p = play(metafile([&](const Append& append, EMFHANDLES*) { c.body(append); }));
        expectWhole(p, c.name);
        expectProbes(p, c.probes);
        EXPECT_LE(p.report.work.shadedPixels, c.mostPixels);
        EXPECT_LE(p.report.work.shadedRows, c.mostRows);
    }
}

// A gradient triangle as its definition draws it on a white surface, pixel
// by pixel: inside where no corner's weight at the pixel's centre is below
// 0 (each weight the opposite edge's signed area over the whole, in whole
// numbers), each colour part the weighted mean of the corners' 16-bit parts
// over 256, rounded down.
QImage exactTriangle(const std::array<U_TRIVERTEX, 3>& t)
{
    QImage img(kSide, kSide, QImage::Format_RGB32);
    img.fill(Qt::white);
    using Wide = __int128;
    const auto area = [](const U_TRIVERTEX& a, const U_TRIVERTEX& b, Wide x, Wide y) {
        return (Wide{b.x} - a.x) * (y - a.y) - (Wide{b.y} - a.y) * (x - a.x);
    };
    const Wide whole = area(t[0], t[1], t[2].x, t[2].y);
    if (whole == 0)
        return img;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            Wide e[3];
            bool inside = true;
            for (int k = 0; k < 3; ++k) {
                e[k] = area(t[(k + 1) % 3], t[(k + 2) % 3], x, y) * (whole < 0 ? -1 : 1);
                inside = inside && e[k] >= 0;
            }
            if (!inside)
                continue;
            const auto part = [&](uint16_t U_TRIVERTEX::*c) {
                const Wide n = e[0] * (t[0].*c) + e[1] * (t[1].*c) + e[2] * (t[2].*c);
                return static_cast<int>(n / (256 * (whole < 0 ? -whole : whole)));
            };
            img.setPixel(
                x, y,
                qRgb(part(&U_TRIVERTEX::Red), part(&U_TRIVERTEX::Green), part(&U_TRIVERTEX::Blue)));
        }
    return img;
}

TEST(ForeignMetafileCost, GradientTrianglesTakeTheExactMeanOfTheirCorners)
{
    // Random triangles with random colour parts, each played alone: every
    // pixel as worked out slowly from the definition, the inside and each
    // part exact at the edges and at the steps between levels. Small ones
    // on the surface, ones whose parts are whole levels (multiples of 256,
    // where a pixel's exact part is often a whole number), thin ones (the
    // third corner a pixel or a few off the line of the others), flat ones,
    // and ones with a corner on the surface and the others far beyond it,
    // as far as a device point reaches.
    struct Case {
        const char* name;
        int reach;    // the other corners within +-reach of the surface
        int thinness; // 0, or the most the third corner lies off the line (-1: on it)
        int partStep; // 1, or 256 for whole levels
        int count;
    };
    const std::vector<Case> cases = {
        {"small", 60, 0, 1, 60},
        {"on the surface, whole levels", 0, 0, 256, 40},
        {"small, whole levels", 60, 0, 256, 40},
        {"thin", 60, 3, 1, 40},
        {"flat", 60, -1, 1, 10},
        {"reaching 10^3", 1000, 0, 1, 30},
        {"thin, reaching 10^6", 1000000, 2, 1, 30},
        {"reaching 10^6", 1000000, 0, 1, 30},
        {"reaching 2^29", (1 << 29) - 2 * kSide, 0, 1, 30},
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uniform_int_distribution<int> onSurface(0, kSide - 1), far(-c.reach, kSide + c.reach),
            off(-std::max(c.thinness, 0), std::max(c.thinness, 0)), level(0, 0xffff / c.partStep);
        const auto part = [&] { return static_cast<uint16_t>(level(random) * c.partStep); };
        const auto at = [&](int x, int y) { return U_TRIVERTEX{x, y, part(), part(), part(), 0}; };
        for (int i = 0; i < c.count; ++i) {
            std::array<U_TRIVERTEX, 3> t;
            t[0] = at(onSurface(random), onSurface(random));
            t[1] = at(far(random), far(random));
            if (c.thinness == 0) {
                t[2] = at(far(random), far(random));
            } else {
                // On the line from t[0] through t[1], at a whole point of
                // it, then moved off it (a flat one: not moved).
                const int dx = t[1].x - t[0].x, dy = t[1].y - t[0].y;
                const int g = std::max(std::gcd(dx, dy), 1);
                const int steps = std::uniform_int_distribution<int>(-g, 2 * g)(random);
                const int move = c.thinness < 0 ? 0 : 1;
                t[2] = at(t[0].x + dx / g * steps + move * off(random),
                          t[0].y + dy / g * steps + move * off(random));
            }
            const Play p = play(metafile([&](const Append& append, EMFHANDLES*) {
                gradient(append, U_GRADIENT_FILL_TRIANGLE, {t[0], t[1], t[2]}, 1);
            }));
            expectWhole(p, c.name);
            const QImage expected = exactTriangle(t);
            int differing = 0;
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x)
                    differing += p.img.pixel(x, y) != expected.pixel(x, y);
            EXPECT_EQ(differing, 0) << "corners (" << t[0].x << "," << t[0].y << ") (" << t[1].x
                                    << "," << t[1].y << ") (" << t[2].x << "," << t[2].y << ")";
        }
    }
}

// A metafile of size pixels played onto a surface of that size.
Play playOn(QSize size, const std::function<void(const Append&)>& body)
{
    Play p;
    fw::DC dc(size);
    p.played =
        playEnhancedMetafile(metafileOf(size, [&](const Append& a, EMFHANDLES*) { body(a); }), dc,
                             QRect(QPoint(0, 0), size), &p.report);
    p.img = *dc.image();
    return p;
}

TEST(ForeignMetafileCost, GradientTrianglesOfARecordShadeEachPixelOnce)
{
    // Triangles of one record, overlapping: the later one's pixels replace
    // the earlier one's, so the record leaves what the same triangles leave
    // played one record each, in order. Its work is the surface's pixels
    // once, and for each triangle its rows (the ends of its run solved, and
    // a stretch of it set up beyond the first where later triangles cut it),
    // however many triangles cover a pixel: 60 triangles each covering a
    // surface of 1000 x 1000 once cost 60 times its pixels.
    struct Case {
        const char* name;
        QSize size;
        std::vector<std::array<U_TRIVERTEX, 3>> triangles;
        std::vector<QRect> clip; // device rectangles; none: no clip
    };
    std::mt19937 random(11);
    std::uniform_int_distribution<int> level(0, 0xffff);
    const auto at = [&](int x, int y) {
        return U_TRIVERTEX{x,
                           y,
                           static_cast<uint16_t>(level(random)),
                           static_cast<uint16_t>(level(random)),
                           static_cast<uint16_t>(level(random)),
                           0};
    };
    const auto covering = [&](int side, int count) {
        std::vector<std::array<U_TRIVERTEX, 3>> t;
        for (int i = 0; i < count; ++i)
            t.push_back({at(-1 - i, -1), at(2 * side + i, -1 - i), at(-1, 2 * side + i)});
        return t;
    };
    const auto scattered = [&](int side, int reach, int count) {
        std::uniform_int_distribution<int> place(-reach, side + reach);
        std::vector<std::array<U_TRIVERTEX, 3>> t;
        for (int i = 0; i < count; ++i)
            t.push_back({at(place(random), place(random)), at(place(random), place(random)),
                         at(place(random), place(random))});
        return t;
    };
    // A triangle over the whole surface, then thin ones down across it that
    // cut each row of it into many stretches.
    const auto cutAcross = [&](int side, int count) {
        std::vector<std::array<U_TRIVERTEX, 3>> t = covering(side, 1);
        for (int i = 0; i < count; ++i) {
            const int x = i * side / count;
            t.push_back({at(x, -5), at(x + 2, -5), at(x + 1 + i % 3, side + 5)});
        }
        return t;
    };
    const auto small = [&](int side, int count) {
        std::uniform_int_distribution<int> place(0, side), near(-8, 8);
        std::vector<std::array<U_TRIVERTEX, 3>> t;
        for (int i = 0; i < count; ++i) {
            const int x = place(random), y = place(random);
            t.push_back({at(x, y), at(x + near(random), y + near(random)),
                         at(x + near(random), y + near(random))});
        }
        return t;
    };
    std::vector<Case> cases = {
        {"60 covering a surface of 1000 x 1000", QSize(1000, 1000), covering(1000, 60), {}},
        {"40 scattered, reaching beyond the surface", QSize(100, 100), scattered(100, 60, 40), {}},
        {"40 small ones, then 40 larger", QSize(100, 100), small(100, 40), {}},
        {"a covering one cut by thin ones after it", QSize(100, 100), cutAcross(100, 30), {}},
        {"scattered, in a clip of two rectangles",
         QSize(100, 100),
         scattered(100, 20, 30),
         {QRect(10, 10, 30, 60), QRect(50, 30, 40, 40)}},
    };
    for (const auto& t : scattered(100, 0, 40))
        cases[2].triangles.push_back(t);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto clipped = [&](const Append& a) {
            if (c.clip.empty())
                return;
            std::vector<U_RECTL> parts;
            for (const QRect& r : c.clip)
                parts.push_back(box(r.left(), r.top(), r.right() + 1, r.bottom() + 1));
            PU_RGNDATA rd =
                rgndata_set(rgndataheader_set(static_cast<uint32_t>(parts.size()),
                                              box(0, 0, c.size.width(), c.size.height())),
                            parts.data());
            a(U_EMREXTSELECTCLIPRGN_set(U_RGN_COPY, rd));
            std::free(rd);
        };
        const auto record = [&](const Append& a, std::size_t from, std::size_t to) {
            std::vector<U_TRIVERTEX> v;
            std::vector<uint32_t> index;
            for (std::size_t i = from; i < to; ++i)
                for (const U_TRIVERTEX& corner : c.triangles[i]) {
                    index.push_back(static_cast<uint32_t>(v.size()));
                    v.push_back(corner);
                }
            a(U_EMRGRADIENTFILL_set(box(0, 0, c.size.width(), c.size.height()),
                                    static_cast<uint32_t>(v.size()),
                                    static_cast<uint32_t>(to - from), U_GRADIENT_FILL_TRIANGLE,
                                    v.data(), index.data()));
        };
        const Play together = playOn(c.size, [&](const Append& a) {
            clipped(a);
            record(a, 0, c.triangles.size());
        });
        const Play apart = playOn(c.size, [&](const Append& a) {
            clipped(a);
            for (std::size_t i = 0; i < c.triangles.size(); ++i)
                record(a, i, i + 1);
        });
        expectWhole(together, c.name);
        ASSERT_EQ(together.img.size(), apart.img.size());
        int differing = 0;
        for (int y = 0; y < c.size.height(); ++y)
            for (int x = 0; x < c.size.width(); ++x)
                differing += together.img.pixel(x, y) != apart.img.pixel(x, y);
        EXPECT_EQ(differing, 0);
        const std::uint64_t pixels = std::uint64_t(c.size.width()) * std::uint64_t(c.size.height()),
                            rows = std::uint64_t(c.size.height()) * c.triangles.size();
        EXPECT_LE(together.report.work.shadedPixels, pixels + rows * (kTriangleRowTests + 1));
        EXPECT_LE(together.report.work.shadedRows, rows);
    }
}

TEST(ForeignMetafileCost, GradientFillsKeepToAClipOfSeveralRectangles)
{
    // A clip region of two rectangles, then a rectangle and a triangle over
    // the whole picture: drawn inside the two alone, the same pixels there
    // as without the clip.
    const auto draw = [](bool clipped) {
        return play(metafile([&](const Append& append, EMFHANDLES*) {
            if (clipped) {
                U_RECTL parts[2] = {box(10, 10, 40, 40), box(60, 50, 90, 80)};
                PU_RGNDATA rd = rgndata_set(rgndataheader_set(2, box(10, 10, 90, 80)), parts);
                append(U_EMREXTSELECTCLIPRGN_set(U_RGN_COPY, rd));
                std::free(rd);
            }
            rectangles(append, U_GRADIENT_FILL_RECT_H, pointl_set(0, 0), pointl_set(100, 50));
            triangles(append, pointl_set(0, 50), pointl_set(100, 50), pointl_set(50, 150));
        }));
    };
    const Play whole = draw(false), clipped = draw(true);
    expectWhole(clipped, "clipped");
    const QRegion inside = QRegion(10, 10, 30, 30) + QRegion(60, 50, 30, 30);
    int differing = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const QColor expected = inside.contains(QPoint(x, y)) ? whole.at(x, y) : kWhite;
            differing += clipped.at(x, y) != expected;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_NE(whole.at(20, 20), kWhite);
    EXPECT_NE(whole.at(75, 60), kWhite);
}

TEST(ForeignMetafileCost, GradientRectanglesUnderARegionOfStripsCountThePixelsTheyLay)
{
    // A clip region of 25 strips 2 pixels wide down the whole picture: a
    // rectangle over the picture is walked a row for each strip, and the
    // pixels it lays there are counted, so that the rows walked stay
    // within them.
    std::vector<U_RECTL> strips;
    for (int x = 0; x < kSide; x += 4)
        strips.push_back(box(x, 0, x + 2, kSide));
    const std::uint64_t laid = std::uint64_t{strips.size()} * 2 * kSide;
    for (const uint32_t mode : {U_GRADIENT_FILL_RECT_H, U_GRADIENT_FILL_RECT_V}) {
        SCOPED_TRACE(mode == U_GRADIENT_FILL_RECT_H ? "across" : "down");
        const Play p = play(metafile([&](const Append& append, EMFHANDLES*) {
            PU_RGNDATA rd = rgndata_set(
                rgndataheader_set(static_cast<uint32_t>(strips.size()), box(0, 0, kSide, kSide)),
                strips.data());
            append(U_EMREXTSELECTCLIPRGN_set(U_RGN_COPY, rd));
            std::free(rd);
            rectangles(append, mode, pointl_set(0, 0), pointl_set(kSide, kSide));
        }));
        expectWhole(p, "strips");
        EXPECT_NE(p.at(1, 50), kWhite);
        EXPECT_EQ(p.at(2, 50), kWhite);
        EXPECT_GE(p.report.work.shadedPixels, laid);
        EXPECT_LE(p.report.work.shadedRows, p.report.work.shadedPixels);
    }
}

TEST(ForeignMetafileCost, TextCostsTheCharactersOnTheSurface)
{
    // 200 full blocks (U+2588, ink over the whole cell) from the picture's
    // middle in blue, or 200 characters no installed font covers, in fonts
    // of a small, a huge and the largest height and width a file can give,
    // with advances or the font's own, turned or not. Only the characters
    // whose cells can reach the surface are handed to it; those show what
    // the whole text shows. The cell hangs below its top-left corner at the
    // reference point and runs along the escapement (counter-clockwise as
    // seen: at 90 degrees up the page, with the cell's foot to the right).
    constexpr int kMost = 2147483647;
    const std::u16string blocks(200, u'\u2588');
    std::u16string uncovered;
    for (int i = 0; i < 200; ++i)
        uncovered.push_back(static_cast<char16_t>(0xE000 + 7 * i));
    struct Case {
        const char* name;
        int height, width, escapement;
        const std::u16string* text;
        bool advances;
        std::vector<Probe> probes;
        std::uint64_t mostCharacters;
    };
    const std::vector<Case> cases = {
        // 10 units a block: 5 blocks of the 200 on the surface, and a few
        // beyond it that a cell's reach could bring onto it. Each font
        // above shows one character or two. A font of 2 * 10^9 is drawn at
        // the largest size the font engine measures (8192 pixels): its
        // block's top lies 40 pixels beyond its cell's.
        {"blocks of 10, advances",
         -10,
         0,
         0,
         &blocks,
         true,
         {{55, 55, kBlue}, {95, 55, kBlue}, {45, 55, kWhite}, {55, 45, kWhite}},
         20},
        {"blocks of 2 * 10^3, advances",
         -2000,
         0,
         0,
         &blocks,
         true,
         {{75, 75, kBlue}, {25, 75, kWhite}, {75, 25, kWhite}},
         12},
        {"blocks of 2 * 10^9, own advances",
         -2000000000,
         0,
         0,
         &blocks,
         false,
         {{75, 75, kBlue}, {25, 75, kWhite}, {75, 5, kWhite}},
         12},
        {"blocks of 2 * 10^9 turned up the page",
         -2000000000,
         kMost,
         900,
         &blocks,
         true,
         {{75, 25, kBlue}, {5, 25, kWhite}, {75, 75, kWhite}},
         12},
        {"uncovered characters, largest font, turned", -kMost, kMost, 450, &uncovered, true, {}, 4},
        {"uncovered characters, largest font, own advances",
         kMost,
         kMost,
         1350,
         &uncovered,
         false,
         {},
         12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Play p = play(metafile([&](const Append& append, EMFHANDLES* eht) {
            uint16_t face[U_LF_FACESIZE] = {'A', 'r', 'i', 'a', 'l', 0};
            const U_LOGFONT lf = logfont_set(c.height, c.width, c.escapement, c.escapement, 400, 0,
                                             0, 0, U_ANSI_CHARSET, 0, 0, 0, 0, face);
            uint32_t ih = 0;
            append(
                extcreatefontindirectw_set(&ih, eht, reinterpret_cast<const char*>(&lf), nullptr));
            append(selectobject_set(ih, eht));
            blueText(append);
            if (c.advances) {
                const int advance = std::min(std::abs(c.height), 1 << 20);
                foreign_emf::text(append, 50, 50, *c.text,
                                  std::vector<uint32_t>(c.text->size(), uint32_t(advance)));
            } else {
                // SMALLTEXTOUT, which has no advances: the font's own.
                const std::vector<char16_t> units(c.text->begin(), c.text->end());
                append(U_EMRSMALLTEXTOUT_set(pointl_set(50, 50),
                                             static_cast<U_NUM_STR>(units.size()), U_ETO_NONE,
                                             U_GM_COMPATIBLE, 1, 1, box(0, 0, -1, -1),
                                             reinterpret_cast<const char*>(units.data())));
            }
        }));
        EXPECT_TRUE(p.played);
        EXPECT_FALSE(p.report.stoppedAtBrokenRecord);
        expectProbes(p, c.probes);
        EXPECT_LE(p.report.work.drawnCharacters, c.mostCharacters);
        EXPECT_GE(p.report.work.drawnCharacters, 1u);
    }
}

TEST(ForeignMetafileCost, HugeTurnedCharactersCostNoPictureOfTheirGlyphs)
{
    // A sign of the Telugu script (U+0C00, four times) in the largest font a
    // file can give, turned by 45 degrees, with the font's own advances: a
    // picture of one such glyph takes tens of megabytes, whatever of it the
    // surface shows. Their outlines are filled instead. The file is one a
    // fuzzer found (reduced to that one character): it took more than a
    // second and 200 MB. (Not a fuzz seed: loading the fallback font takes
    // longer than a seed may.)
    std::ifstream in(LSX_TEST_DATA_DIR "/graphics/huge_turned_telugu_sign.emf", std::ios::binary);
    ASSERT_TRUE(in);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const long before = peakMiB();
    const Play p = play(bytes);
    EXPECT_TRUE(p.played);
    EXPECT_GE(p.report.work.drawnCharacters, 1u);
    EXPECT_LT(peakMiB() - before, 48);
}

// Clips of many rectangles over a surface, as a file selects them and as
// the region of pixels they leave: the path of a 1 000-point zig-zag that
// crosses itself (x at either edge in turn, y stepping 377 rows modulo the
// height; its inside by the alternate rule), a checkerboard (vertical
// stripes XOR horizontal ones, 40 a side), and 2 000 one-pixel stripes in
// two rows.
struct ManyRectangles {
    const char* name;
    bool path; // selected as the zig-zag's path, else as the region's rectangles
    std::function<QRegion(QSize)> region;
};

std::vector<QPoint> clipZigzag(QSize size)
{
    std::vector<QPoint> pts;
    for (int i = 0; i < 1000; ++i)
        pts.emplace_back(i % 2 ? size.width() - 1 : 0, (377 * i) % size.height());
    return pts;
}

std::vector<ManyRectangles> manyRectangles()
{
    return {
        {"zig-zag clip path", true,
         [](QSize size) {
             const std::vector<QPoint> pts = clipZigzag(size);
             const int count = static_cast<int>(pts.size());
             return fw::polygonRegion(QRect(QPoint(0, 0), size), pts, {&count, 1}, false)
                 .value_or(QRegion());
         }},
        {"checkerboard", false,
         [](QSize size) {
             QRegion across, down;
             for (int i = 0; i < 40; i += 2) {
                 across +=
                     QRect(i * size.width() / 40, 0,
                           (i + 1) * size.width() / 40 - i * size.width() / 40, size.height());
                 down += QRect(0, i * size.height() / 40, size.width(),
                               (i + 1) * size.height() / 40 - i * size.height() / 40);
             }
             return across ^ down;
         }},
        {"2 000 stripes", false,
         [](QSize size) {
             QRegion stripes;
             for (int i = 0; i < 2000; ++i) {
                 const int half = i / 1000;
                 stripes += QRect((i % 1000) * size.width() / 1000 + half, half * size.height() / 2,
                                  1, size.height() / 2);
             }
             return stripes;
         }},
    };
}

void selectManyRectangles(const Append& append, const ManyRectangles& clip, QSize size)
{
    if (clip.path) {
        std::vector<U_POINTL> pts;
        for (const QPoint& p : clipZigzag(size))
            pts.push_back(pointl_set(p.x(), p.y()));
        append(U_EMRBEGINPATH_set());
        append(U_EMRPOLYGON_set(box(0, 0, size.width(), size.height()),
                                static_cast<uint32_t>(pts.size()), pts.data()));
        append(U_EMRENDPATH_set());
        append(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
        return;
    }
    std::vector<U_RECTL> parts;
    for (const QRect& r : clip.region(size))
        parts.push_back(box(r.left(), r.top(), r.right() + 1, r.bottom() + 1));
    PU_RGNDATA rd = rgndata_set(rgndataheader_set(static_cast<uint32_t>(parts.size()),
                                                  box(0, 0, size.width(), size.height())),
                                parts.data());
    append(U_EMREXTSELECTCLIPRGN_set(U_RGN_COPY, rd));
    std::free(rd);
}

// Figures that ink most of their box, drawn on a surface of size: a line
// of text, and a picture stretched over the whole surface by STRETCHDIBITS
// with SRCINVERT (no pixel of it black, so that it turns every pixel).
struct BoxInking {
    const char* name;
    std::function<void(const Append&, EMFHANDLES*, QSize)> draw;
};

std::vector<BoxInking> boxInkings()
{
    return {
        {"text",
         [](const Append& append, EMFHANDLES* eht, QSize size) {
             const int height = std::max(size.height() / 25, 10);
             arial(append, eht, -height);
             blueText(append);
             const std::u16string s = u"Grid shifts & lattice";
             text(append, size.width() / 20, size.height() / 2, s,
                  std::vector<uint32_t>(s.size(), static_cast<uint32_t>(height * 3 / 5)));
         }},
        {"STRETCHDIBITS SRCINVERT",
         [](const Append& append, EMFHANDLES*, QSize size) {
             RgbBitmap bitmap(64, 48,
                              [](int x, int y) { return QColor(4 * x + 1, 5 * y + 2, 200); });
             append(U_EMRSTRETCHDIBITS_set(
                 box(0, 0, size.width() - 1, size.height() - 1), pointl_set(0, 0),
                 pointl_set(size.width(), size.height()), pointl_set(0, 0), pointl_set(64, 48),
                 U_DIB_RGB_COLORS, U_SRCINVERT, bitmap.bmi, bitmap.size(), bitmap.data()));
         }},
    };
}

// The pixels of a picture that differ from white, and their box.
std::pair<long long, QRect> inked(const QImage& img)
{
    long long n = 0;
    QRect box;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        int first = -1, last = -1;
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0xFFFFFFu) != 0xFFFFFFu) {
                ++n;
                first = first < 0 ? x : first;
                last = x;
            }
        if (first >= 0)
            box |= QRect(first, y, last - first + 1, 1);
    }
    return {n, box};
}

TEST(ForeignMetafileCost, TextAndPicturesUnderAClipOfManyRectanglesCostWhatTheyInk)
{
    // On a page (2480 x 3508), under each clip: the work counted is bounded
    // by the figure's rows, the pixels it inks and the clip's rectangles
    // on those rows, however many rectangles the clip holds elsewhere; the
    // picture makes no picture of its stretched part. On 200 x 200 the
    // pixels are those the figure leaves unclipped, put through the clip
    // by the painter.
    // A glyph inks about a third of its box, which a text's layer costs
    // twice (taken from the surface, put back within the clip).
    constexpr long long kWorkPerUnit = 16;
    // The peak memory grows by less than a page's picture (the old road
    // made one of the visible area per figure: 17 MiB and more). The
    // sanitizer build holds freed blocks back, so there every block the
    // play takes counts towards the peak.
#ifdef __SANITIZE_ADDRESS__
    constexpr long kMostPeakGrowth = 48;
#else
    constexpr long kMostPeakGrowth = 16;
#endif
    for (const ManyRectangles& clip : manyRectangles())
        for (const BoxInking& figure : boxInkings()) {
            SCOPED_TRACE(::testing::Message() << figure.name << " under the " << clip.name);
            const auto file = [&](QSize size, bool clipped) {
                return metafileOf(size, [&](const Append& append, EMFHANDLES* eht) {
                    if (clipped)
                        selectManyRectangles(append, clip, size);
                    figure.draw(append, eht, size);
                });
            };
            {
                const QSize page(2480, 3508);
                const QRegion region = clip.region(page);
                // The clip alone first, so that the growth of the peak
                // memory while the figure plays is the figure's own.
                // Its work, selecting the clip, is the clip's own.
                const long long clipWork =
                    countedPlay(metafileOf(page,
                                           [&](const Append& append, EMFHANDLES*) {
                                               selectManyRectangles(append, clip, page);
                                           }),
                                page)
                        .work;
                const CountedPlay cost = countedPlay(file(page, true), page);
                expectWhole(cost.play, figure.name);
                const auto [pixels, box] = inked(cost.play.img);
                const auto rects = std::count_if(region.begin(), region.end(),
                                                 [&](const QRect& r) { return r.intersects(box); });
                EXPECT_GT(pixels, 0);
                EXPECT_LE(cost.work - clipWork, kWorkPerUnit * (box.height() + pixels + rects))
                    << "rows " << box.height() << ", pixels " << pixels << ", rectangles " << rects;
                EXPECT_LT(cost.peakGrowth, kMostPeakGrowth);
            }
            const QSize small(200, 200);
            const CountedPlay cost = countedPlay(file(small, true), small);
            QImage expected(small, QImage::Format_RGB32);
            expected.fill(Qt::white);
            {
                QPainter p(&expected);
                p.setClipRegion(clip.region(small));
                p.drawImage(0, 0, countedPlay(file(small, false), small).play.img);
            }
            int differing = 0;
            for (int y = 0; y < small.height(); ++y)
                for (int x = 0; x < small.width(); ++x)
                    differing += cost.play.img.pixel(x, y) != expected.pixel(x, y);
            EXPECT_EQ(differing, 0);
        }
}

// Files of many figures or records under a clip of many rectangles on a
// frame of 1000 x 1000 units, each road a family of them once took past
// the clip's area: outlines of a wide pen and of a one-pixel hatched pen,
// clip paths ANDed in with the state saved and restored around them, and
// single pixels. The clip: the zig-zag's path, or a checkerboard of
// one-unit stripes (500 columns XOR 500 rows, 250 000 rectangles).
struct ClippedRecords {
    const char* name;
    bool checkerboard;
    std::function<void(const Append&, EMFHANDLES*)> records;
    // Pixels in which the clipped play may differ from the unclipped one
    // put through the clip: on the page a hatched pen is a few pixels
    // wide, and its pieces round a pixel here and there along the curves
    // otherwise than the painter's stroke (measured: 208 of its 100 905).
    long long mostDiffering = 0;
    // How far the clip is moved once selected (OFFSETCLIPRGN), in the
    // frame's units: past the surface's edges, what is handed on is the
    // clip cut to the surface.
    QPoint clipMoved = {};
};

constexpr int kFrameSide = 1000;

void selectFrameClip(const Append& append, bool checkerboard, QPoint moved = {})
{
    if (!moved.isNull()) {
        selectFrameClip(append, checkerboard);
        append(U_EMROFFSETCLIPRGN_set(pointl_set(moved.x(), moved.y())));
        return;
    }
    if (!checkerboard) {
        selectManyRectangles(append, manyRectangles().front(), QSize(kFrameSide, kFrameSide));
        return;
    }
    for (const bool across : {true, false}) {
        std::vector<U_RECTL> parts;
        for (int i = 0; i < kFrameSide; i += 2)
            parts.push_back(across ? box(i, 0, i + 1, kFrameSide) : box(0, i, kFrameSide, i + 1));
        PU_RGNDATA rd = rgndata_set(rgndataheader_set(static_cast<uint32_t>(parts.size()),
                                                      box(0, 0, kFrameSide, kFrameSide)),
                                    parts.data());
        append(U_EMREXTSELECTCLIPRGN_set(across ? U_RGN_COPY : U_RGN_XOR, rd));
        std::free(rd);
    }
}

// 400 rectangles, each under a triangle's path ANDed into the clip with
// the state saved before and restored after.
void savedTriangles(const Append& append, EMFHANDLES* eht)
{
    uint32_t ih = 0;
    append(createbrushindirect_set(&ih, eht, logbrush_set(U_BS_SOLID, U_RGB(0, 128, 0), 0)));
    append(selectobject_set(ih, eht));
    for (int i = 0; i < 400; ++i) {
        const int x = (i * 97) % (kFrameSide - 40), y = (i * 61) % (kFrameSide - 40);
        const U_POINTL triangle[] = {pointl_set(x, y), pointl_set(x + 40, y + 8),
                                     pointl_set(x + 12, y + 40)};
        append(U_EMRSAVEDC_set());
        append(U_EMRBEGINPATH_set());
        append(U_EMRPOLYGON_set(box(x, y, x + 40, y + 40), 3, triangle));
        append(U_EMRENDPATH_set());
        append(U_EMRSELECTCLIPPATH_set(U_RGN_AND));
        append(U_EMRRECTANGLE_set(box(x, y, x + 40, y + 40)));
        append(U_EMRRESTOREDC_set(-1));
    }
}

std::vector<ClippedRecords> clippedRecords()
{
    const auto pageSized = [](int i) {
        return box(i % 50, i % 37, kFrameSide - 1 - i % 43, kFrameSide - 1 - i % 29);
    };
    return {
        {"500 rectangle outlines of a 3-unit pen", false,
         [=](const Append& append, EMFHANDLES* eht) {
             append(selectobject_set(U_NULL_BRUSH, eht));
             uint32_t ih = 0;
             append(createpen_set(&ih, eht,
                                  logpen_set(U_PS_SOLID, point_set(3, 3), U_RGB(20, 40, 160))));
             append(selectobject_set(ih, eht));
             for (int i = 0; i < 500; ++i)
                 append(U_EMRRECTANGLE_set(pageSized(i)));
         }},
        {"500 ellipse outlines of a one-unit hatched pen", false,
         [=](const Append& append, EMFHANDLES* eht) {
             append(selectobject_set(U_NULL_BRUSH, eht));
             PU_EXTLOGPEN elp = extlogpen_set(U_PS_GEOMETRIC | U_PS_SOLID, 1, U_BS_HATCHED,
                                              U_RGB(160, 20, 40), U_HS_DIAGCROSS, 0, nullptr);
             uint32_t ih = 0;
             append(extcreatepen_set(&ih, eht, nullptr, 0, nullptr, elp));
             append(selectobject_set(ih, eht));
             std::free(elp);
             for (int i = 0; i < 500; ++i)
                 append(U_EMRELLIPSE_set(pageSized(i)));
         },
         300},
        {"400 rectangles each under a triangle's path ANDed in, the state saved around it", false,
         savedTriangles},
        // Each level restored brings back the whole clip, reaching past the
        // surface: once cut to the surface at every restore.
        {"400 rectangles each under a triangle's path ANDed in, the state saved around it, "
         "the clip moved past the surface's left and bottom edges",
         false, savedTriangles, 0, QPoint(-50, 31)},
        // A text takes no pen: the clip's rectangles within a wide pen's
        // reach of it (all of them, for one beside the clip or off the
        // surface) are none of its cost.
        {"300 texts with a 200-unit pen selected, a third of them off the surface", false,
         [](const Append& append, EMFHANDLES* eht) {
             uint32_t ih = 0;
             append(createpen_set(&ih, eht,
                                  logpen_set(U_PS_SOLID, point_set(200, 200), U_RGB(0, 0, 0))));
             append(selectobject_set(ih, eht));
             arial(append, eht, -20);
             blueText(append);
             const std::u16string s = u"Lattice";
             for (int i = 0; i < 300; ++i) {
                 const int x = i % 3 ? (i * 97) % (kFrameSide + 100) - 50 : -5000 - i;
                 text(append, x, (i * 61) % (kFrameSide + 100) - 50, s,
                      std::vector<uint32_t>(s.size(), 12));
             }
         }},
        // A picture under a turning transform goes to the surface a row at
        // a time; each row meets a few of the clip's rectangles, and was
        // once put through the clip as far as the wide pen selected (which
        // the picture does not take) could reach.
        {"300 pictures turned, a 200-unit mitred pen selected", false,
         [](const Append& append, EMFHANDLES* eht) {
             PU_EXTLOGPEN elp = extlogpen_set(U_PS_GEOMETRIC | U_PS_SOLID | U_PS_JOIN_MITER, 200,
                                              U_BS_SOLID, U_RGB(0, 0, 255), 0, 0, nullptr);
             uint32_t ih = 0;
             append(extcreatepen_set(&ih, eht, nullptr, 0, nullptr, elp));
             append(selectobject_set(ih, eht));
             std::free(elp);
             append(U_EMRSETWORLDTRANSFORM_set(xform_set(0.8f, 0.6f, -0.6f, 0.8f, 0, 0)));
             RgbBitmap bitmap(4, 2, [](int x, int y) { return QColor(40 * x + 20, 90 * y, 60); });
             for (int i = 0; i < 300; ++i) {
                 const int x = 200 + (i * 37) % 500, y = -200 + (i * 53) % 400;
                 append(U_EMRSTRETCHDIBITS_set(box(x, y, x + 5, y + 3), pointl_set(x, y),
                                               pointl_set(6, 4), pointl_set(0, 0), pointl_set(4, 2),
                                               U_DIB_RGB_COLORS, U_SRCCOPY, bitmap.bmi,
                                               bitmap.size(), bitmap.data()));
             }
         }},
        {"3 000 SETPIXELV", true,
         [](const Append& append, EMFHANDLES*) {
             for (int i = 0; i < 3000; ++i)
                 append(U_EMRSETPIXELV_set(
                     pointl_set((i * 37) % kFrameSide, (i * 53 + i / 3) % kFrameSide),
                     U_RGB(i % 256, 40, 160)));
         }},
    };
}

// The whole frame filled black, without a pen.
void fillFrameBlack(const Append& append, EMFHANDLES* eht)
{
    uint32_t ih = 0;
    append(createbrushindirect_set(&ih, eht, logbrush_set(U_BS_SOLID, U_RGB(0, 0, 0), 0)));
    append(selectobject_set(ih, eht));
    append(selectobject_set(U_NULL_PEN, eht));
    append(U_EMRRECTANGLE_set(box(-1, -1, kFrameSide + 1, kFrameSide + 1)));
}

// The frame filled black under the checkerboard clip: the pixels the
// clip holds.
QImage checkerboardPixels()
{
    const QSize frame(kFrameSide, kFrameSide);
    return countedPlay(metafileOf(frame,
                                  [&](const Append& a, EMFHANDLES* eht) {
                                      selectFrameClip(a, true);
                                      fillFrameBlack(a, eht);
                                  }),
                       frame)
        .play.img;
}

// The file played on the frame whole, its drawing work within the bound
// the fuzz target holds every playing to.
Play playedWithinBound(const std::string& bytes, const char* what)
{
    fw::resetDrawingTally();
    const CountedPlay run = countedPlay(bytes, QSize(kFrameSide, kFrameSide));
    const drawingbound::Measured m = drawingbound::measured(bytes.size());
    expectWhole(run.play, what);
    EXPECT_TRUE(m.workHolds()) << m.describe();
    return run.play;
}

// The frame under the checkerboard clip with nothing drawn.
QImage checkerboardBackground()
{
    const QSize frame(kFrameSide, kFrameSide);
    return countedPlay(
               metafileOf(frame, [&](const Append& a, EMFHANDLES*) { selectFrameClip(a, true); }),
               frame)
        .play.img;
}

// EXTSELECTCLIPRGN of one rectangle (l, t) .. (r, b) by mode.
void combineClipWith(const Append& append, int l, int t, int r, int b, std::uint32_t mode)
{
    U_RECTL rect = box(l, t, r, b);
    PU_RGNDATA rd = rgndata_set(rgndataheader_set(1, rect), &rect);
    append(U_EMREXTSELECTCLIPRGN_set(mode, rd));
    std::free(rd);
}

// The region of the pixels of an image that differ from white: the runs
// of each row.
QRegion inkRegion(const QImage& img)
{
    std::vector<QRect> runs;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width();) {
            if ((line[x] & 0xFFFFFFu) == 0xFFFFFFu) {
                ++x;
                continue;
            }
            const int from = x;
            while (x < img.width() && (line[x] & 0xFFFFFFu) != 0xFFFFFFu)
                ++x;
            runs.emplace_back(from, y, x - from, 1);
        }
    }
    QRegion region;
    if (!runs.empty())
        region.setRects(runs.data(), int(runs.size()));
    return region;
}

TEST(ForeignMetafileCost, RecordsUnderAClipOfManyRectanglesCostTheirRowsOnEverySurface)
{
    // Each file on a window of its own frame's size and on a printed page
    // (2480 x 3508, the frame scaled onto it): the work counted beyond the
    // clip's own selection is bounded by the file's bytes, the pixels it
    // inks and the clip's rectangles on the rows inked, whatever the clip
    // holds (on the page up to 1.7 million rectangles, which the old roads
    // copied or handed the painter with each record); and the pixels are
    // those the records leave without the clip (the painter's), put through
    // the clip (its pixels: a black fill of the whole frame under it).
    // The clip's rectangles in a row an outline crosses are looked up
    // again by each figure (by galloping: twice the logarithm of their
    // count, up to 18 for the zig-zag's 500 a row).
    constexpr long long kWorkPerUnit = 32;
    for (const ClippedRecords& c : clippedRecords())
        for (const QSize surface : {QSize(kFrameSide, kFrameSide), QSize(2480, 3508)}) {
            SCOPED_TRACE(::testing::Message()
                         << c.name << " on " << surface.width() << " x " << surface.height());
            const QSize frame(kFrameSide, kFrameSide);
            const std::string file = metafileOf(frame, [&](const Append& a, EMFHANDLES* eht) {
                selectFrameClip(a, c.checkerboard, c.clipMoved);
                c.records(a, eht);
            });
            const QImage clipPixels =
                countedPlay(metafileOf(frame,
                                       [&](const Append& a, EMFHANDLES* eht) {
                                           selectFrameClip(a, c.checkerboard, c.clipMoved);
                                           fillFrameBlack(a, eht);
                                       }),
                            surface)
                    .play.img;
            const QRegion clip = inkRegion(clipPixels);
            ASSERT_GT(clip.rectCount(), 1000);
            const CountedPlay cost = countedPlay(file, surface);
            expectWhole(cost.play, c.name);
            const QRegion ink = inkRegion(cost.play.img);
            long long pixels = 0;
            for (const QRect& r : ink)
                pixels += r.width();
            ASSERT_GT(pixels, 0);
            std::vector<bool> inkedRow(std::size_t(surface.height()), false);
            for (const QRect& r : ink)
                inkedRow[std::size_t(r.top())] = true;
            const long long rects = std::count_if(clip.begin(), clip.end(), [&](const QRect& r) {
                for (int y = r.top(); y <= r.bottom(); ++y)
                    if (inkedRow[std::size_t(y)])
                        return true;
                return false;
            });
            // What the records cost under a clip of two rectangles, the
            // frame's halves a unit apart: the pixels they write, each
            // figure's rows.
            const CountedPlay halves = countedPlay(
                metafileOf(
                    frame,
                    [&](const Append& a, EMFHANDLES* eht) {
                        std::vector<U_RECTL> parts{box(0, 0, kFrameSide / 2 - 1, kFrameSide),
                                                   box(kFrameSide / 2, 0, kFrameSide, kFrameSide)};
                        PU_RGNDATA rd = rgndata_set(
                            rgndataheader_set(2, box(0, 0, kFrameSide, kFrameSide)), parts.data());
                        a(U_EMREXTSELECTCLIPRGN_set(U_RGN_COPY, rd));
                        std::free(rd);
                        c.records(a, eht);
                    }),
                surface);
            // Selecting the clip is its own work, counted alone first.
            const long long clipWork =
                countedPlay(metafileOf(frame,
                                       [&](const Append& a, EMFHANDLES*) {
                                           selectFrameClip(a, c.checkerboard, c.clipMoved);
                                       }),
                            surface)
                    .work;
            EXPECT_LE(cost.work - clipWork,
                      kWorkPerUnit * (std::ssize(file) + pixels + rects) + 2 * halves.work)
                << "bytes " << file.size() << ", pixels " << pixels << ", rectangles " << rects
                << ", the records' work under two rectangles " << halves.work
                << ", the clip's selection " << clipWork;
            const CountedPlay unclipped = countedPlay(metafileOf(frame, c.records), surface);
            // Put through the clip pixel by pixel: the painter's clip of the
            // rows of a page's runs would write past its buffers.
            long long differing = 0;
            for (int y = 0; y < surface.height(); ++y) {
                const auto* got = reinterpret_cast<const QRgb*>(cost.play.img.constScanLine(y));
                const auto* inside = reinterpret_cast<const QRgb*>(clipPixels.constScanLine(y));
                const auto* drawn =
                    reinterpret_cast<const QRgb*>(unclipped.play.img.constScanLine(y));
                for (int x = 0; x < surface.width(); ++x)
                    differing +=
                        got[x] != ((inside[x] & 0xFFFFFFu) == 0 ? drawn[x] : qRgb(255, 255, 255));
            }
            EXPECT_LE(differing, c.mostDiffering);
        }
}

// A path of Bezier runs in the frame's units: a start, then three points a
// run, closed.
void curveFigure(const Append& append, const std::vector<U_POINTL>& pts)
{
    append(U_EMRMOVETOEX_set(pts.front()));
    append(U_EMRPOLYBEZIERTO_set(box(0, 0, kFrameSide, kFrameSide),
                                 static_cast<uint32_t>(pts.size() - 1), pts.data() + 1));
    append(U_EMRCLOSEFIGURE_set());
}

// A figure of straight lines in the frame's units, closed.
void lineFigure(const Append& append, const std::vector<U_POINTL>& pts)
{
    append(U_EMRMOVETOEX_set(pts.front()));
    append(U_EMRPOLYLINETO_set(box(0, 0, kFrameSide, kFrameSide),
                               static_cast<uint32_t>(pts.size() - 1), pts.data() + 1));
    append(U_EMRCLOSEFIGURE_set());
}

TEST(ForeignMetafileCost, CurvedClipPathsCostTheirRowsOnEverySurface)
{
    // Clip paths of Bezier runs, on a small window, a window of the
    // frame's size and a page (the frame scaled onto each, the points
    // between the pixels): selecting the clip costs what the drawing bound
    // holds it to, the file's bytes, the rectangles of the clip made and
    // the rows they cover and the path's outline within the work area (K
    // 32), not the pixels of the curve's box within the work area, three
    // times the surface each way (the old road filled masks of them: on a
    // page 78 million pixels for a curve reaching far away). Where the
    // figures cancel by the fill rule the clip holds next to nothing, and
    // the walk of their rows is held to their outline alone. The clip lets a fill of the whole frame through
    // at the pixels FILLPATH of the path sets: for a lone curve the
    // painter's own fill of the curve (its flattening), for figures with
    // curves and lines the curves cut into lines. A figure reaching far
    // beyond the surface is filled by the drawing layer cut to the surface
    // (a lone curve flattened a half pixel coarser), its clip cut to the
    // work area: the same lines with other ends, the pixels they pass
    // within the rounding (or the coarser flattening) of may differ, those
    // at the edge alone.
    const int k = kFrameSide;
    const auto oval = [k](const Append& a) {
        curveFigure(a, {pointl_set(100, k / 2), pointl_set(100, 40), pointl_set(900, 40),
                        pointl_set(900, k / 2), pointl_set(900, 960), pointl_set(100, 960),
                        pointl_set(100, k / 2)});
    };
    const auto twiceRound = [](const Append& a) {
        // Twice round the middle, the second time closer in: its middle
        // is inside by winding only.
        std::vector<U_POINTL> runs = {pointl_set(900, 500)};
        for (const int r : {400, 200}) {
            const int q = static_cast<int>(std::lround(0.5523 * r)), c = 500;
            for (const U_POINTL p :
                 {pointl_set(c + r, c + q), pointl_set(c + q, c + r), pointl_set(c, c + r),
                  pointl_set(c - q, c + r), pointl_set(c - r, c + q), pointl_set(c - r, c),
                  pointl_set(c - r, c - q), pointl_set(c - q, c - r), pointl_set(c, c - r),
                  pointl_set(c + q, c - r), pointl_set(c + r, c - q), pointl_set(c + r, c)})
                runs.push_back(p);
            if (r == 400)
                runs.insert(runs.end(),
                            {pointl_set(830, 500), pointl_set(770, 500), pointl_set(700, 500)});
        }
        curveFigure(a, runs);
    };
    // Out to a billion units right and back, up and down: the pixels near
    // the frame are those of its runs' ends there.
    constexpr int kFar = 1000000000;
    const auto farOut = [](const Append& a) {
        curveFigure(a, {pointl_set(100, 100), pointl_set(kFar, -kFar), pointl_set(kFar, kFar),
                        pointl_set(900, 900), pointl_set(500, 1100), pointl_set(-100, 600),
                        pointl_set(100, 100)});
    };
    const auto square = [](const Append& a) {
        a(U_EMRMOVETOEX_set(pointl_set(300, 300)));
        const U_POINTL corners[3] = {pointl_set(700, 300), pointl_set(700, 700),
                                     pointl_set(300, 700)};
        a(U_EMRPOLYLINETO_set(box(300, 300, 700, 700), 3, corners));
        a(U_EMRCLOSEFIGURE_set());
    };
    // Clip paths whose figures cancel (or nearly) by alternation: the walk
    // still crosses the rows of every figure, held to their outline. On
    // the frame-sized surface the points are whole and the polygon fill's
    // own walk takes them.
    const auto triangles = [](int count) {
        return [count](const Append& a) {
            for (int i = 0; i < count; ++i)
                lineFigure(a, {pointl_set(200, 150), pointl_set(850, 400), pointl_set(350, 900)});
        };
    };
    constexpr int kFarOff = 40000; // forty frames: far beyond the work area every way
    const auto overWorkArea = [](const Append& a) {
        lineFigure(a, {pointl_set(500, -kFarOff), pointl_set(kFarOff, kFarOff),
                       pointl_set(-kFarOff, kFarOff)});
        a(U_EMRELLIPSE_set(box(-kFarOff + 50, -kFarOff + 50, kFarOff + 50, kFarOff + 50)));
    };
    // Out beyond the work area's left side and to and fro there, from far
    // above it to far below, two hundred times.
    const auto toAndFro = [](const Append& a) {
        std::vector<U_POINTL> pts = {pointl_set(600, 200)};
        for (int i = 0; i < 200; ++i)
            pts.push_back(pointl_set(-kFarOff - 10 * i, i % 2 ? kFarOff : -kFarOff));
        pts.push_back(pointl_set(300, 800));
        pts.push_back(pointl_set(900, 600));
        lineFigure(a, pts);
    };
    struct Case {
        const char* name;
        std::function<void(const Append&)> path;
        bool winding = false;
        bool farBeyond = false; // cut otherwise by FILLPATH and the clip
        bool empty = false;     // nothing inside on the surface
    };
    const Case cases[] = {
        {"oval of two runs", oval},
        {"curve twice round by winding", twiceRound, true},
        {"curve twice round by alternation", twiceRound},
        {"curve out to a billion units and back", farOut, false, true},
        {"oval and a square", [&](const Append& a) { oval(a), square(a); }},
        {"curve out to a billion units and a square",
         [&](const Append& a) { farOut(a), square(a); }, false, true},
        {"a triangle 500 times by alternation", triangles(500), false, false, true},
        {"a triangle 501 times by alternation", triangles(501)},
        {"a triangle and an ellipse over the whole work area", overWorkArea, false, true, true},
        {"a polygon to and fro beyond the work area", toAndFro, false, true},
    };
    const QSize frame(kFrameSide, kFrameSide);
    for (const Case& c : cases)
        for (const QSize surface : {QSize(64, 48), frame, QSize(2480, 3508)}) {
            SCOPED_TRACE(::testing::Message()
                         << c.name << " on " << surface.width() << " x " << surface.height());
            const auto path = [&](const Append& a) {
                a(U_EMRSETPOLYFILLMODE_set(c.winding ? U_WINDING : U_ALTERNATE));
                a(U_EMRBEGINPATH_set());
                c.path(a);
                a(U_EMRENDPATH_set());
            };
            const std::string clipOnly = metafileOf(frame, [&](const Append& a, EMFHANDLES*) {
                path(a);
                a(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
            });
            fw::DC dc(surface);
            MetafilePlayReport report;
            fw::resetDrawingTally();
            ASSERT_TRUE(playEnhancedMetafile(clipOnly, dc, QRect(QPoint(0, 0), surface), &report));
            const drawingbound::Measured m = drawingbound::measured(clipOnly.size());
            EXPECT_TRUE(m.workHolds()) << m.describe();
            const Play clipped = countedPlay(metafileOf(frame,
                                                        [&](const Append& a, EMFHANDLES* eht) {
                                                            path(a);
                                                            a(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
                                                            fillFrameBlack(a, eht);
                                                        }),
                                             surface)
                                     .play;
            const Play filled = countedPlay(metafileOf(frame,
                                                       [&](const Append& a, EMFHANDLES* eht) {
                                                           path(a);
                                                           solid(a, eht, 0, 0, 0);
                                                           a(U_EMRSELECTOBJECT_set(U_NULL_PEN));
                                                           a(U_EMRFILLPATH_set(box(0, 0, k, k)));
                                                       }),
                                            surface)
                                    .play;
            expectWhole(clipped, c.name);
            expectWhole(filled, c.name);
            // Black inside the clip, white outside.
            const auto inAt = [&](int x, int y) {
                return x >= 0 && y >= 0 && x < surface.width() && y < surface.height() &&
                       (clipped.img.pixel(x, y) & 0xFFFFFFu) == 0;
            };
            long long inside = 0, differing = 0, near = 0;
            for (int y = 0; y < surface.height(); ++y) {
                const auto* got = reinterpret_cast<const QRgb*>(clipped.img.constScanLine(y));
                const auto* want = reinterpret_cast<const QRgb*>(filled.img.constScanLine(y));
                for (int x = 0; x < surface.width(); ++x) {
                    inside += (got[x] & 0xFFFFFFu) == 0;
                    if (got[x] == want[x])
                        continue;
                    ++differing;
                    // Beside a pixel of the other kind: at the curve.
                    bool edge = false;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            edge |= inAt(x + dx, y + dy) != inAt(x, y);
                    near += edge;
                }
            }
            if (c.empty)
                EXPECT_EQ(inside, 0);
            else
                EXPECT_GT(inside, 0);
            if (c.farBeyond)
                EXPECT_EQ(near, differing);
            else
                EXPECT_EQ(differing, 0);
        }
}

} // namespace

TEST(ForeignMetafileCost, ARunOfClipRecordsCostsTheClipOnceAndClipsAsEachRecordWould)
{
    // Under the checkerboard (a quarter of a million rectangles on the
    // frame), 200 squares of two rows taken out of the clip one record
    // after another, then 200 ORed back in, then the frame filled black. A
    // run of them is combined at once when the next record of another kind
    // comes, so the run costs the clip once and holds the drawing bound;
    // the same records played one combination at a time (another record
    // between each two) give the same pixels and hold it too.
    constexpr int kSquares = 200;
    const QSize frame(kFrameSide, kFrameSide);
    const auto file = [&](bool apart) {
        return metafileOf(frame, [&](const Append& a, EMFHANDLES* eht) {
            selectFrameClip(a, true);
            for (int i = 0; i < 2 * kSquares; ++i) {
                const int x = (i * 379) % (kFrameSide - 40), y = (i * 613) % (kFrameSide - 40);
                if (i < kSquares) {
                    a(U_EMREXCLUDECLIPRECT_set(box(x, y, x + 2, y + 2)));
                } else {
                    combineClipWith(a, x + 1, y + 1, x + 3, y + 3, U_RGN_OR);
                }
                if (apart)
                    a(U_EMRSETBKMODE_set(U_TRANSPARENT));
            }
            fillFrameBlack(a, eht);
        });
    };
    const std::string gathered = file(false), apart = file(true);
    fw::resetDrawingTally();
    const CountedPlay run = countedPlay(gathered, frame);
    const drawingbound::Measured m = drawingbound::measured(gathered.size());
    expectWhole(run.play, "the run");
    EXPECT_TRUE(m.workHolds()) << m.describe();
    fw::resetDrawingTally();
    const CountedPlay oneByOne = countedPlay(apart, frame);
    const drawingbound::Measured oneByOneMeasured = drawingbound::measured(apart.size());
    EXPECT_EQ(run.play.img, oneByOne.play.img);
    // One at a time, each rebuilds the clip's chunks on its rows only, the
    // rest shared: the bound holds as well.
    EXPECT_TRUE(oneByOneMeasured.workHolds()) << oneByOneMeasured.describe();
}

TEST(ForeignMetafileCost, ClipCombinationsBetweenFiguresThatLeaveTheClipCostItsRows)
{
    // Under the checkerboard (a quarter of a million rectangles on the
    // frame), 200 times a combination, then a pixel set beside it: a record
    // that leaves the clip as it was (a pixel the clip holds ORed in, or
    // one it misses taken out) costs the clip's rows it reaches, not a copy of the clip, so the drawing bound
    // holds with a figure after each; the pixels are those the clip alone
    // gives the same figures.
    constexpr int kTimes = 200;
    const QSize frame(kFrameSide, kFrameSide);
    const QImage clipPixels = checkerboardPixels();
    const auto held = [&](int x, int y) { return (clipPixels.pixel(x, y) & 0xFFFFFFu) == 0; };
    // The i-th place of a spread that the clip holds (or misses).
    const auto place = [&](int i, bool inside) {
        for (int step = 0;; ++step) {
            const int x = (i * 379 + step) % (kFrameSide - 4) + 2;
            const int y = (i * 613) % (kFrameSide - 4) + 2;
            if (held(x, y) == inside)
                return QPoint(x, y);
        }
    };
    struct Case {
        const char* name;
        std::uint32_t mode;
        bool inside; // a pixel the clip holds, or one it misses
    };
    for (const Case& c : {Case{"OR of a pixel the clip holds", U_RGN_OR, true},
                          Case{"DIFF of a pixel the clip misses", U_RGN_DIFF, false}}) {
        SCOPED_TRACE(c.name);
        const auto file = [&](bool combined) {
            return metafileOf(frame, [&](const Append& a, EMFHANDLES*) {
                selectFrameClip(a, true);
                for (int i = 0; i < kTimes; ++i) {
                    const QPoint p = place(i, c.inside);
                    if (combined)
                        combineClipWith(a, p.x(), p.y(), p.x() + 1, p.y() + 1, c.mode);
                    for (const QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1)})
                        a(U_EMRSETPIXELV_set(pointl_set(p.x() + d.x(), p.y() + d.y()),
                                             U_RGB(i % 256, 40, 160)));
                }
            });
        };
        const std::string bytes = file(true);
        const Play played = playedWithinBound(bytes, c.name);
        EXPECT_EQ(played.img, countedPlay(file(false), frame).play.img);
    }
}

TEST(ForeignMetafileCost, ClipCombinationsBetweenFiguresThatChangeTheClipCostItsRows)
{
    // Under the checkerboard (a quarter of a million rectangles on the
    // frame), 200 times a new two-pixel square combined with the clip, then
    // three pixels set, one inside the square and two beside it, or a small
    // rectangle filled over it and beside it: each
    // record changes the clip, and costs the clip's rows it reaches and the
    // handles of the clip's blocks, not a copy of the clip, so the drawing
    // bound holds with a figure after each. The pixels are those of the
    // clip worked out pixel by pixel, the squares applied in turn.
    constexpr int kTimes = 200;
    const QSize frame(kFrameSide, kFrameSide);
    const QImage clipPixels = checkerboardPixels();
    const QImage background = checkerboardBackground();
    const auto held = [&](QPoint p) { return (clipPixels.pixel(p) & 0xFFFFFFu) == 0; };
    const auto place = [](int i) {
        return QPoint((i * 379) % (kFrameSide - 8) + 2, (i * 613) % (kFrameSide - 8) + 2);
    };
    const QPoint beside[] = {QPoint(0, 0), QPoint(2, 0), QPoint(1, 3)};
    // A black rectangle filled from a pixel up and left of a place, and
    // the pixels it covers from the place, as the player fills it without
    // a clip.
    const auto blackBrush = [](const Append& a, EMFHANDLES* eht) {
        uint32_t ih = 0;
        a(createbrushindirect_set(&ih, eht, logbrush_set(U_BS_SOLID, U_RGB(0, 0, 0), 0)));
        a(selectobject_set(ih, eht));
        a(selectobject_set(U_NULL_PEN, eht));
    };
    const auto rectangleAt = [](const Append& a, QPoint p) {
        a(U_EMRRECTANGLE_set(box(p.x() - 1, p.y() - 1, p.x() + 3, p.y() + 3)));
    };
    std::vector<QPoint> covered;
    const QRegion alone = inkRegion(countedPlay(metafileOf(frame,
                                                           [&](const Append& a, EMFHANDLES* eht) {
                                                               blackBrush(a, eht);
                                                               rectangleAt(a, QPoint(20, 20));
                                                           }),
                                                frame)
                                        .play.img);
    for (const QRect& r : alone)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                covered.push_back(QPoint(x, y) - QPoint(20, 20));
    ASSERT_FALSE(covered.empty());
    struct Case {
        const char* name;
        std::uint32_t mode; // U_RGN_*, or 0 for a rectangle excluded
    };
    for (const bool rectangles : {false, true})
        for (const Case& c : {Case{"XOR of a square", U_RGN_XOR}, Case{"OR of a square", U_RGN_OR},
                              Case{"DIFF of a square", U_RGN_DIFF}, Case{"a square excluded", 0}}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(rectangles ? "rectangles" : "pixels");
            const std::string bytes = metafileOf(frame, [&](const Append& a, EMFHANDLES* eht) {
                selectFrameClip(a, true);
                if (rectangles)
                    blackBrush(a, eht);
                for (int i = 0; i < kTimes; ++i) {
                    const QPoint p = place(i);
                    if (c.mode == 0)
                        a(U_EMREXCLUDECLIPRECT_set(box(p.x(), p.y(), p.x() + 2, p.y() + 2)));
                    else
                        combineClipWith(a, p.x(), p.y(), p.x() + 2, p.y() + 2, c.mode);
                    if (rectangles)
                        rectangleAt(a, p);
                    else
                        for (const QPoint d : beside)
                            a(U_EMRSETPIXELV_set(pointl_set(p.x() + d.x(), p.y() + d.y()),
                                                 U_RGB(i % 256, 40, 160)));
                }
            });
            const Play played = playedWithinBound(bytes, c.name);
            // The reference: whether the clip holds a pixel after the first
            // `upTo` squares, each applied to it as its mode says.
            const auto heldAfter = [&](QPoint q, int upTo) {
                bool in = held(q);
                for (int j = 0; j < upTo; ++j) {
                    if (!QRect(place(j), QSize(2, 2)).contains(q))
                        continue;
                    in = c.mode == U_RGN_XOR ? !in : c.mode == U_RGN_OR ? true : false;
                }
                return in;
            };
            QImage expected = background.copy();
            for (int i = 0; i < kTimes; ++i)
                for (const QPoint d : rectangles ? std::span<const QPoint>(covered)
                                                 : std::span<const QPoint>(beside))
                    if (const QPoint q = place(i) + d; heldAfter(q, i + 1))
                        expected.setPixelColor(q, rectangles ? QColor(0, 0, 0)
                                                             : QColor(i % 256, 40, 160));
            EXPECT_EQ(played.img, expected);
        }
}

TEST(ForeignMetafileCost, FiguresAfterAClipChangedBetweenThemReadItsRowsAlone)
{
    // Under the checkerboard (a quarter of a million rectangles on the
    // frame), in each cell of a 20 x 20 grid a new square ORed into the
    // clip, then a figure a few rows high in the cell: the clip, changed
    // between figures, is read by each figure's rows on every road (a line
    // walked, a wide or dashed pen, a hatched fill, text, a picture, a
    // gradient), never built whole for it, so the drawing bound holds with
    // a figure after each change (built whole for each: 206 M work, the
    // bound about 93 M). The pixels are those of the figures played without a clip,
    // kept where the clip holds them.
    constexpr int kCells = 20, kCell = kFrameSide / kCells;
    const QSize frame(kFrameSide, kFrameSide);
    const QImage clipPixels = checkerboardPixels();
    const QImage background = checkerboardBackground();
    const auto cellAt = [](int i) { return QPoint(i % kCells * kCell, i / kCells * kCell); };
    const auto square = [&](int i) { return QRect(cellAt(i) + QPoint(20, 14), QSize(6, 6)); };
    struct Case {
        const char* name;
        std::function<void(const Append&, EMFHANDLES*)> setup;
        std::function<void(const Append&, QPoint)> figure;
    };
    const auto zigzag = [](const Append& a, QPoint at) {
        std::vector<U_POINTL> pts;
        for (int k = 0; k < 6; ++k)
            pts.push_back(pointl_set(at.x() + 4 + k * 8, at.y() + (k % 2 ? 20 : 12)));
        a(U_EMRPOLYLINE_set(box(at.x(), at.y(), at.x() + kCell, at.y() + kCell),
                            static_cast<uint32_t>(pts.size()), pts.data()));
    };
    const Case cases[] = {
        {"one-pixel lines",
         [](const Append& a, EMFHANDLES* eht) { selectPen(a, eht, U_PS_SOLID, 1, U_RGB(0, 0, 0)); },
         [](const Append& a, QPoint at) {
             a(U_EMRMOVETOEX_set(pointl_set(at.x() + 2, at.y() + 12)));
             a(U_EMRLINETO_set(pointl_set(at.x() + 46, at.y() + 21)));
         }},
        {"a pen five units wide",
         [](const Append& a, EMFHANDLES* eht) {
             selectGeometricPen(a, eht, U_PS_SOLID | U_PS_JOIN_MITER, 5, U_RGB(200, 0, 0));
         },
         zigzag},
        {"a dashed pen",
         [](const Append& a, EMFHANDLES* eht) {
             selectPen(a, eht, U_PS_DASH, 1, U_RGB(0, 0, 160));
         },
         zigzag},
        {"ellipses of a hatched brush",
         [](const Append& a, EMFHANDLES* eht) {
             uint32_t ih = 0;
             a(createbrushindirect_set(
                 &ih, eht, logbrush_set(U_BS_HATCHED, U_RGB(0, 120, 0), U_HS_DIAGCROSS)));
             a(selectobject_set(ih, eht));
             selectPen(a, eht, U_PS_SOLID, 1, U_RGB(0, 0, 0));
         },
         [](const Append& a, QPoint at) {
             a(U_EMRELLIPSE_set(box(at.x() + 3, at.y() + 10, at.x() + 46, at.y() + 22)));
         }},
        {"text",
         [](const Append& a, EMFHANDLES* eht) {
             arial(a, eht, -11);
             blueText(a);
         },
         [](const Append& a, QPoint at) {
             const std::u16string s = u"Grid";
             text(a, at.x() + 4, at.y() + 10, s, std::vector<uint32_t>(s.size(), 8));
         }},
        {"pictures", [](const Append&, EMFHANDLES*) {},
         [](const Append& a, QPoint at) {
             RgbBitmap bitmap(8, 2, [](int x, int y) { return QColor(30 * x, 90 * y, 200); });
             a(U_EMRSTRETCHDIBITS_set(box(at.x() + 2, at.y() + 12, at.x() + 42, at.y() + 20),
                                      pointl_set(at.x() + 2, at.y() + 12), pointl_set(40, 8),
                                      pointl_set(0, 0), pointl_set(8, 2), U_DIB_RGB_COLORS,
                                      U_SRCCOPY, bitmap.bmi, bitmap.size(), bitmap.data()));
         }},
        {"gradients", [](const Append&, EMFHANDLES*) {},
         [](const Append& a, QPoint at) {
             U_TRIVERTEX v[] = {corner(at.x() + 3, at.y() + 12, kRed),
                                corner(at.x() + 44, at.y() + 21, kBlue)};
             uint32_t index[] = {0, 1};
             a(U_EMRGRADIENTFILL_set(box(at.x(), at.y(), at.x() + kCell, at.y() + kCell), 2, 1,
                                     U_GRADIENT_FILL_RECT_H, v, index));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = [&](bool clipped) {
            return metafileOf(frame, [&](const Append& a, EMFHANDLES* eht) {
                if (clipped) {
                    selectFrameClip(a, true);
                    // A square beside the frame: the clip reaches beyond the
                    // surface, which is handed the part on it.
                    combineClipWith(a, kFrameSide + 10, 10, kFrameSide + 16, 16, U_RGN_OR);
                }
                c.setup(a, eht);
                for (int i = 0; i < kCells * kCells; ++i) {
                    if (const QRect q = square(i); clipped)
                        combineClipWith(a, q.left(), q.top(), q.right() + 1, q.bottom() + 1,
                                        U_RGN_OR);
                    c.figure(a, cellAt(i));
                }
            });
        };
        const std::string bytes = file(true);
        const Play played = playedWithinBound(bytes, c.name);
        const QImage unclipped = countedPlay(file(false), frame).play.img;
        QImage expected = background.copy();
        for (int y = 0; y < kFrameSide; ++y)
            for (int x = 0; x < kFrameSide; ++x) {
                const QPoint q(x, y);
                const int i = y / kCell * kCells + x / kCell;
                if ((clipPixels.pixel(q) & 0xFFFFFFu) == 0 || square(i).contains(q))
                    expected.setPixel(q, unclipped.pixel(q));
            }
        EXPECT_EQ(played.img, expected);
    }
}

TEST(ForeignMetafileCost, AClipRestoredAndCutOrReplacedReadsTheRowsItChanges)
{
    // A clip changed by a square ORed in (held in chunks) and saved; then
    // 200 times a square ANDed into it or put in its place, a pixel set in
    // and beside the square, and the clip restored: each ANDed square
    // looks at the clip's rows it reaches and a square put in its place at
    // none of them, so the drawing bound holds (built whole for each: 102 M
    // work, the bound about 18 M).
    constexpr int kTimes = 200;
    const QSize frame(kFrameSide, kFrameSide);
    const QImage clipPixels = checkerboardPixels();
    const QImage background = checkerboardBackground();
    const auto place = [](int i) {
        return QPoint((i * 379) % (kFrameSide - 40) + 20, (i * 613) % (kFrameSide - 40) + 20);
    };
    const QRect first(2, 2, 4, 4);
    for (const std::uint32_t mode : {U_RGN_AND, U_RGN_COPY}) {
        SCOPED_TRACE(mode == U_RGN_AND ? "AND" : "COPY");
        const std::string bytes = metafileOf(frame, [&](const Append& a, EMFHANDLES*) {
            selectFrameClip(a, true);
            combineClipWith(a, first.left(), first.top(), first.right() + 1, first.bottom() + 1,
                            U_RGN_OR);
            for (int i = 0; i < kTimes; ++i) {
                const QPoint p = place(i);
                a(U_EMRSAVEDC_set());
                combineClipWith(a, p.x(), p.y(), p.x() + 3, p.y() + 3, mode);
                for (const QPoint d : {QPoint(0, 0), QPoint(1, 2), QPoint(4, 1)})
                    a(U_EMRSETPIXELV_set(pointl_set(p.x() + d.x(), p.y() + d.y()),
                                         U_RGB(i % 256, 40, 160)));
                a(U_EMRRESTOREDC_set(-1));
            }
        });
        const Play played = playedWithinBound(bytes, "records");
        QImage expected = background.copy();
        for (int i = 0; i < kTimes; ++i)
            for (const QPoint d : {QPoint(0, 0), QPoint(1, 2), QPoint(4, 1)}) {
                const QPoint q = place(i) + d;
                const bool inSquare = QRect(place(i), QSize(3, 3)).contains(q);
                const bool held = (clipPixels.pixel(q) & 0xFFFFFFu) == 0 || first.contains(q);
                if (inSquare && (mode == U_RGN_COPY || held))
                    expected.setPixelColor(q, QColor(i % 256, 40, 160));
            }
        EXPECT_EQ(played.img, expected);
    }
}

TEST(ForeignMetafileCost, AClipMovedPartlyOffTheSurfaceIsHandedOnByTheRowsEachChangeReaches)
{
    // The checkerboard moved a sixth of the frame to the right, so that
    // every row of the clip reaches beyond the surface, then 200 times a
    // new square ORed in and three pixels set in and beside it: the surface
    // is handed the clip cut to it once, and after each change that cut
    // combined with the square alone (cut again whole after each: 189 M
    // work, the bound about 53 M; 40 times the bound on 300 x 300 in a
    // campaign's input).
    constexpr int kTimes = 200, kMoved = kFrameSide / 6;
    const QSize frame(kFrameSide, kFrameSide);
    const QImage clipPixels = checkerboardPixels();
    const auto place = [](int i) {
        return QPoint((i * 379) % (kFrameSide - 40) + 20, (i * 613) % (kFrameSide - 40) + 20);
    };
    const QPoint beside[] = {QPoint(0, 0), QPoint(1, 2), QPoint(4, 1)};
    const std::string bytes = metafileOf(frame, [&](const Append& a, EMFHANDLES*) {
        selectFrameClip(a, true);
        a(U_EMROFFSETCLIPRGN_set(pointl_set(kMoved, 0)));
        for (int i = 0; i < kTimes; ++i) {
            const QPoint p = place(i);
            combineClipWith(a, p.x(), p.y(), p.x() + 3, p.y() + 3, U_RGN_OR);
            for (const QPoint d : beside)
                a(U_EMRSETPIXELV_set(pointl_set(p.x() + d.x(), p.y() + d.y()),
                                     U_RGB(i % 256, 40, 160)));
        }
    });
    const Play played = playedWithinBound(bytes, "records");
    QImage expected(frame, QImage::Format_RGB32);
    expected.fill(Qt::white);
    const auto heldAfter = [&](QPoint q, int upTo) {
        if (q.x() >= kMoved && (clipPixels.pixel(q - QPoint(kMoved, 0)) & 0xFFFFFFu) == 0)
            return true;
        for (int j = 0; j < upTo; ++j)
            if (QRect(place(j), QSize(3, 3)).contains(q))
                return true;
        return false;
    };
    for (int i = 0; i < kTimes; ++i)
        for (const QPoint d : beside)
            if (const QPoint q = place(i) + d; heldAfter(q, i + 1))
                expected.setPixelColor(q, QColor(i % 256, 40, 160));
    EXPECT_EQ(played.img.convertToFormat(QImage::Format_RGB32), expected);
}
