// Curved figures, device polygons, markers, ring text, curves and the
// drawn-button halos, drawn through the context on fake devices and probed
// pixel by pixel (y-up: probe::at(img, x, y)).
#include "graphics/context/graphics.h"
#include "graphics/shapes/shape_curves.h"
#include "graphics/shapes/shape_devpolygon.h"
#include "testing/fake_device.h"
#include "tests/graphics/memory.h"
#include "tests/graphics/probe.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using fw::RGB;
constexpr fw::COLORREF kWhite = RGB(255, 255, 255);
constexpr fw::COLORREF kBlack = RGB(0, 0, 0);
constexpr fw::COLORREF kRed = RGB(255, 0, 0);

class Figures : public ::testing::Test {
protected:
    void SetUp() override { SETCOLORARRAY(); }
};

TEST_F(Figures, EllipseAnchors)
{
    Memory a;
    a.g.SETLINECOLOR(12).SETFILLCOLOR(12).PAINTELLIPSE(100, 100, 40, 20, 1, 0);
    EXPECT_EQ(probe::at(a.img(), 140, 120), kRed); // centre of the 80 x 40 box
    EXPECT_EQ(probe::at(a.img(), 101, 101), kWhite);
    const QRect box = probe::changedBox(a.img(), kWhite);
    EXPECT_NEAR(box.left(), 100, 1);
    EXPECT_NEAR(box.bottom(), 140, 1); // top edge of the y-up box
    EXPECT_NEAR(box.width(), 80, 1);

    Memory c;
    c.g.SETLINECOLOR(12).SETFILLCOLOR(12).PAINTELLIPSE(100, 100, 40, 20, 1);
    EXPECT_EQ(probe::at(c.img(), 100, 100), kRed);
    EXPECT_EQ(probe::at(c.img(), 100, 123), kWhite);
    EXPECT_EQ(probe::at(c.img(), 143, 100), kWhite);
    const QRect centred = probe::changedBox(c.img(), kWhite);
    EXPECT_NEAR(centred.center().x(), 100, 1);
    EXPECT_NEAR(centred.center().y(), 100, 1);
}

TEST_F(Figures, WideLinesInkEveryPixelNearAnEllipsesOutline)
{
    // PAINTELLIPSE centred on (100, 100) under lines wider than its turn:
    // every pixel within half the line width of the outline is inked (a
    // circle under a line wider than it is a disk, not a ring), none
    // farther. The box of radius r covers columns 100 - r .. 99 + r and
    // image rows 99 - r .. 98 + r; the outline runs through the centres of
    // its outermost pixels.
    struct Case {
        double radius;
        int width;
    };
    const Case cases[] = {{10, 30}, {50, 200}, {60, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Memory m;
        m.g.SETLINEWIDTH(c.width).SETLINECOLOR(12).PAINTELLIPSE(100, 100, c.radius, c.radius);
        const double a = c.radius - 0.5;
        const probe::StrokeBand band =
            probe::ellipseStrokeBand(m.img(), kRed, QPointF(100, 99), a, a, c.width / 2.0);
        EXPECT_EQ(band.missing, 0);
        EXPECT_EQ(band.stray, 0);
    }
}

TEST_F(Figures, SectorsCoverTheirBearings)
{
    struct Case {
        double a1, a2;
        bool ur, ul, ll, lr; // upper-right .. lower-right quarter filled
    };
    const Case cases[] = {
        {0, 90, true, false, false, false},    {90, 0, false, true, true, true},
        {0, 360, true, true, true, true},      {90, 180, false, false, false, true},
        {270, 360, false, true, false, false}, {45, 45.0000001, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a1) + " -> " + std::to_string(c.a2));
        Memory m;
        m.g.SETLINECOLOR(12).SETFILLCOLOR(12).PAINTELLIPSESECTOR(100, 100, 50, 50, c.a1, c.a2, 1);
        EXPECT_EQ(probe::at(m.img(), 125, 125) == kRed, c.ur);
        EXPECT_EQ(probe::at(m.img(), 75, 125) == kRed, c.ul);
        EXPECT_EQ(probe::at(m.img(), 75, 75) == kRed, c.ll);
        EXPECT_EQ(probe::at(m.img(), 125, 75) == kRed, c.lr);
    }
    // Radii beyond the radial points' 1000 units still give the right part.
    Memory big(QSize(600, 600));
    big.g.SETFILLCOLOR(12).PAINTELLIPSESECTOR(300, 300, 1500, 1500, 0, 90, 1);
    EXPECT_EQ(probe::at(big.img(), 400, 400), kRed);
    EXPECT_EQ(probe::at(big.img(), 200, 400), kWhite);
    EXPECT_EQ(probe::at(big.img(), 400, 200), kWhite);

    // A full disc reaches its rim on every side.
    Memory m;
    m.g.SETLINECOLOR(12).SETFILLCOLOR(12).PAINTELLIPSESECTOR(100, 100, 50, 50, 0, 360, 1);
    EXPECT_EQ(probe::at(m.img(), 100, 60), kRed);
    EXPECT_EQ(probe::at(m.img(), 140, 100), kRed);
}

TEST_F(Figures, ArcChordAndFillCodes)
{
    // The arc is the curve only; the chord closes with a straight edge.
    Memory arc, chord;
    arc.g.SETFILLCOLOR(12).PAINTELLIPSECURVE(100, 100, 50, 50, 0, 90);
    EXPECT_EQ(probe::at(arc.img(), 120, 120), kWhite);
    EXPECT_EQ(probe::colours(arc.img(), QRect(75, 75, 20, 20)), std::set<fw::COLORREF>{kWhite});
    EXPECT_NE(probe::changedBox(arc.img(), kWhite), QRect());
    chord.g.SETFILLCOLOR(12).PAINTELLIPSESEGMENT(100, 100, 50, 50, 0, 90, 1);
    EXPECT_EQ(probe::at(chord.img(), 130, 130), kRed);   // beyond the chord, inside the rim
    EXPECT_EQ(probe::at(chord.img(), 110, 110), kWhite); // the triangle towards the centre

    // Filled 1 with FILL_NONE: the outline only; an unknown code: no brush.
    for (int code : {int(FILL_NONE), 0x10}) {
        SCOPED_TRACE(code);
        Memory m;
        m.g.SETFILLHATCH(code).SETFILLCOLOR(12).PAINTELLIPSE(100, 100, 40, 40, 1);
        EXPECT_EQ(probe::at(m.img(), 100, 100), kWhite);
        EXPECT_EQ(probe::at(m.img(), 60, 100), kBlack);
    }
    // 0x82: hatch lines, gaps untouched; 0x02: gaps in the fill colour.
    Memory t, o;
    t.g.SETFILLHATCH(0x82).SETFILLCOLOR(12).SETFILLHATCHCOLOR(16).PAINTELLIPSE(100, 100, 40, 40, 1);
    o.g.SETFILLHATCH(0x02).SETFILLCOLOR(12).SETFILLHATCHCOLOR(16).PAINTELLIPSE(100, 100, 40, 40, 1);
    EXPECT_EQ(probe::colours(t.img(), QRect(90, 90, 20, 20)),
              (std::set<fw::COLORREF>{kBlack, kWhite}));
    EXPECT_EQ(probe::colours(o.img(), QRect(90, 90, 20, 20)),
              (std::set<fw::COLORREF>{kBlack, kRed}));
}

TEST_F(Figures, RoundedRectangleIsCentredByAnchorTen)
{
    Memory m;
    m.g.SETFILLCOLOR(12).PAINTRECTANGLEROUNDED(100, 100, 60, 40, 10, 10, 1, 10);
    EXPECT_EQ(probe::at(m.img(), 100, 100), kRed);
    EXPECT_EQ(probe::at(m.img(), 69, 100), kWhite);
    EXPECT_EQ(probe::at(m.img(), 131, 100), kWhite);
    // The corners are cut: the box corner stays white, the edge middles are drawn.
    const QRect box = probe::changedBox(m.img(), kWhite);
    EXPECT_EQ(probe::at(m.img(), box.left(), box.top()), kWhite);
    EXPECT_EQ(probe::at(m.img(), box.left(), 100), kBlack);
    EXPECT_NEAR(box.width(), 62, 1); // one unit beyond the right side
}

TEST_F(Figures, DevicePolygonsAndLines)
{
    // Three parts of 4, 5 and 6 points in one buffer draw three separate squares.
    std::vector<QPoint> pts;
    for (int part = 0; part < 3; ++part) {
        const int x0 = 10 + 60 * part, n = 4 + part;
        const QPoint sq[] = {{x0, 10}, {x0 + 40, 10}, {x0 + 40, 50}, {x0, 50}, {x0, 10}, {x0, 10}};
        pts.insert(pts.end(), sq, sq + n);
    }
    const std::vector<std::int32_t> counts{4, 5, 6};
    Memory m;
    m.g.SETFILLCOLOR(12).SETFILLHATCH(FILL_NONE);
    OBJECTPOLYGONGROUPDEV group(m.g, pts, counts, 1);
    m.g.drawShape(group);
    for (int part = 0; part < 3; ++part)
        EXPECT_EQ(probe::at(m.img(), 30 + 60 * part, 30), kRed) << part; // 0xA0 fills solid
    EXPECT_EQ(probe::at(m.img(), 55, 30), kWhite);                       // no edge joins the parts
    EXPECT_EQ(pts.size(), 15u); // the caller's buffer is untouched

    // The parts are filled together by alternate filling: a square inside
    // a square leaves a hole.
    const std::vector<QPoint> nested{{10, 10}, {90, 10}, {90, 90}, {10, 90},
                                     {30, 30}, {70, 30}, {70, 70}, {30, 70}};
    const std::vector<std::int32_t> fours{4, 4};
    Memory ring;
    ring.g.SETFILLCOLOR(12);
    OBJECTPOLYGONGROUPDEV holed(ring.g, nested, fours, 1);
    ring.g.drawShape(holed);
    EXPECT_EQ(probe::at(ring.img(), 20, 50), kRed);
    EXPECT_EQ(probe::at(ring.img(), 50, 50), kWhite);

    // Counts beyond the buffer draw nothing.
    Memory bad;
    const std::vector<std::int32_t> tooMany{4, 5, 7};
    OBJECTPOLYGONGROUPDEV broken(bad.g, pts, tooMany, 1);
    bad.g.drawShape(broken);
    EXPECT_EQ(probe::changedBox(bad.img(), kWhite), QRect());

    // Outline only with fill 0; a wide flat-ended line leaves nothing beyond its ends.
    Memory line;
    line.g.SETLINEWIDTH(5);
    const std::vector<QPoint> run{{20, 100}, {100, 100}, {100, 150}};
    OBJECTLINEDEV polyline(line.g, run, 1);
    line.g.drawShape(polyline);
    EXPECT_EQ(probe::at(line.img(), 60, 100), kBlack);
    EXPECT_EQ(probe::at(line.img(), 17, 100), kWhite);
    EXPECT_EQ(probe::at(line.img(), 100, 153), kWhite);
}

TEST_F(Figures, MarkersOfEveryType)
{
    // Size 5.67 points at 96 dpi: half size whole(3.78) = 4, diagonal
    // whole(2.67) = 3; arrows double them (8 and 5). Lines leave out their
    // end pixels.
    struct Case {
        int type;
        QRect box; // changed pixels around the centre (100, 100), y-up
    };
    const Case cases[] = {
        {1, {100, 100, 1, 1}},
        {2, {96, 96, 8, 8}},
        {3, {97, 98, 6, 6}},
        {4, {96, 96, 8, 8}},
        {5, {96, 97, 8, 8}},
        {6, {96, 97, 8, 8}},
        {7, {97, 97, 7, 7}},
        {8, {97, 97, 7, 7}},
        {9, {96, 100, 8, 1}},
        {10, {100, 96, 1, 8}},
        {11, {93, 96, 8, 9}},
        {12, {100, 96, 8, 9}},
        {13, {96, 93, 9, 8}},
        {14, {96, 100, 9, 8}},
        {0, {}},
        {15, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Memory m;
        m.g.SETMARKERSURFACE(c.type).SETLINECOLOR(12).SETFILLCOLOR(10).PAINTMARKER(100, 100);
        const QRect box = probe::changedBox(m.img(), kWhite);
        if (c.box.isNull()) {
            EXPECT_EQ(box, QRect());
            continue;
        }
        EXPECT_NEAR(box.left(), c.box.left(), 1);
        EXPECT_NEAR(box.top(), c.box.top(), 1);
        EXPECT_NEAR(box.width(), c.box.width(), 1);
        EXPECT_NEAR(box.height(), c.box.height(), 1);
        const bool filled = c.type == 6 || c.type == 8;
        EXPECT_EQ(probe::at(m.img(), 100, 100) == RGB(0, 255, 0), filled);
    }
}

TEST_F(Figures, MarkerGroups)
{
    POINTARRAY ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back({10.0 + 7 * i, 20.0 + 3 * i});
    Memory px;
    px.g.SETMARKERSURFACE(1).SETLINECOLOR(12).PAINTMARKERGROUP(ten);
    EXPECT_EQ(probe::count(px.img(), kRed), 10);
    EXPECT_EQ(probe::count(px.img(), kWhite), 200 * 200 - 10);

    // Colours carry over to the rows after; offsets move every marker.
    Memory col;
    col.g.SETMARKERSURFACE(1).SETLINECOLOR(16);
    col.g.PAINTMARKERGROUP({{10, 10}, {20, 10, 12}, {30, 10}, {40, 10, 10}}, 5, 5);
    EXPECT_EQ(probe::at(col.img(), 15, 15), kBlack);
    EXPECT_EQ(probe::at(col.img(), 25, 15), kRed);
    EXPECT_EQ(probe::at(col.img(), 35, 15), kRed);
    EXPECT_EQ(probe::at(col.img(), 45, 15), RGB(0, 255, 0));

    // A tiny size keeps half sizes of one pixel: the plus covers 3 x 3 less
    // its end pixels.
    Memory tiny;
    tiny.g.SETMARKERSURFACE(2).SETMARKERSIZE(0.1).PAINTMARKER(50, 50);
    EXPECT_EQ(probe::changedBox(tiny.img(), kWhite), QRect(49, 49, 2, 2));

    // Arrows exist only for single markers.
    Memory arrows;
    arrows.g.SETMARKERSURFACE(11).PAINTMARKERGROUP(ten);
    EXPECT_EQ(probe::changedBox(arrows.img(), kWhite), QRect());
}

TEST_F(Figures, RingTextLaysOutAtMostTwoHundredCharacters)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += static_cast<char>('a' + i % 26);
    Memory two(QSize(600, 600)), more(QSize(600, 600));
    two.g.SETSTRINGFONT(32, 4, 6).PAINTSTRINGRING(300, 300, 250, 0, 0, 3, text);
    more.g.SETSTRINGFONT(32, 4, 6).PAINTSTRINGRING(300, 300, 250, 0, 0, 3, text + "W");
    EXPECT_NE(probe::changedBox(two.img(), kWhite), QRect());
    EXPECT_TRUE(two.img() == more.img());

    // Nothing for an empty text or a radius below the widest character.
    Memory empty, small;
    empty.g.PAINTSTRINGRING(100, 100, 50, 0, 2, 3, "");
    small.g.SETSTRINGFONT(32, 20, 30).PAINTSTRINGRING(100, 100, 5, 0, 2, 3, "MW");
    EXPECT_EQ(probe::changedBox(empty.img(), kWhite), QRect());
    EXPECT_EQ(probe::changedBox(small.img(), kWhite), QRect());

    // Starting at bearing 0 the first character stands below the centre; the
    // other direction sets the text inwards.
    Memory start;
    start.g.SETSTRINGFONT(32, 8, 12).PAINTSTRINGRING(100, 100, 60, 0, 0, 3, "H");
    const QRect h = probe::changedBox(start.img(), kWhite);
    EXPECT_GE(h.left(), 100);
    EXPECT_LE(h.left(), 104);
    EXPECT_NEAR(h.top(), 40, 2); // the baseline on the circle
    Memory inward;
    inward.g.SETSTRINGFONT(32, 8, 12).PAINTSTRINGRING(100, 100, 60, 180, 0, 0, "H");
    const QRect in = probe::changedBox(inward.img(), kWhite);
    EXPECT_GT(in.top(), 100);
    EXPECT_LE(in.top() + in.height(), 163); // no further out than the descent
}

TEST_F(Figures, SplineDrawsFromTheCanvasEdgeAndNotBackwards)
{
    // The first knot at device x 0 is drawn (the check starts below every x).
    Memory edge;
    edge.g.PAINTSPLINE({{0, 100}, {50, 140}, {100, 90}, {150, 160}, {199, 120}});
    const QRect box = probe::changedBox(edge.img(), kWhite);
    EXPECT_EQ(box.left(), 0);
    EXPECT_GE(box.right(), 197);
    EXPECT_EQ(probe::at(edge.img(), 50, 140), kBlack); // through the knots
    // Right to left: nothing.
    Memory back;
    back.g.PAINTSPLINE({{150, 100}, {100, 120}, {50, 100}});
    EXPECT_EQ(probe::changedBox(back.img(), kWhite), QRect());
    // Collinear knots with smoothing: their straight line.
    Memory line;
    line.g.PAINTSPLINE({{10, 10}, {60, 60}, {110, 110}, {160, 160}}, 5.0);
    EXPECT_EQ(probe::at(line.img(), 85, 85), kBlack);
    EXPECT_EQ(probe::count(line.img(), kBlack), 150);
}

TEST_F(Figures, BezierControlPoints)
{
    auto pts = [](std::initializer_list<QPoint> l) { return std::vector<QPoint>(l); };
    EXPECT_TRUE(bezierControlPoints(pts({{0, 0}, {1, 1}, {2, 2}}), false).empty());
    EXPECT_EQ(
        bezierControlPoints(pts({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}), true).size(),
        4u);
    // Seven points, smooth: P5 = 2 P4 - P3.
    const auto seven = bezierControlPoints(
        pts({{0, 0}, {10, 20}, {20, 20}, {30, 0}, {99, 99}, {50, 20}, {60, 0}}), true);
    ASSERT_EQ(seven.size(), 7u);
    EXPECT_EQ(seven[4], QPoint(40, -20));
    EXPECT_EQ(seven[1], QPoint(10, 20)); // open chain: P2 kept
    // Closed chain: P2 = 2 P1 - P6 as well.
    const auto closed = bezierControlPoints(
        pts({{0, 0}, {10, 20}, {20, 20}, {30, 0}, {99, 99}, {5, -7}, {0, 0}}), true);
    EXPECT_EQ(closed[1], QPoint(-5, 7));
    EXPECT_EQ(closed[4], QPoint(40, -20));

    // Drawn: fill mode 1 fills the closed figure, FILL_NONE leaves it open.
    const POINTARRAY lens{{20, 100}, {60, 180}, {140, 180}, {180, 100},
                          {140, 20}, {60, 20},  {20, 100}};
    Memory filled, open;
    filled.g.SETFILLCOLOR(12).PAINTBEZIER(lens, false, 1);
    open.g.SETFILLCOLOR(12).SETFILLHATCH(FILL_NONE).PAINTBEZIER(lens, false, 1);
    EXPECT_EQ(probe::at(filled.img(), 100, 100), kRed);
    EXPECT_EQ(probe::at(open.img(), 100, 100), kWhite);
    EXPECT_NE(probe::changedBox(open.img(), kWhite), QRect());
}

TEST_F(Figures, DrawnButtonHalosOfFormsZeroToTwo)
{
    for (int form : {0, 1, 2}) {
        SCOPED_TRACE(form);
        FakeDevice dev(DEVICE_WINDOW, QSize(200, 120));
        GRAPHICS g(&dev);
        g.SETFILLCOLOR(12).PAINTCONTROL(80, 50, 40, 20, form, 1);
        const QImage& img = *g.refreshImage();
        EXPECT_EQ(probe::at(img, 100, 60), kRed); // the control's centre
        const QRect box = probe::changedBox(img, g.state().NBACKGRCOLOR_);
        EXPECT_LT(box.left(), 80); // the halo reaches beyond the control
        EXPECT_GT(box.right(), 120);
        if (form == 2) {
            EXPECT_NEAR(box.width(), box.height(), 2); // a circle
        }
    }
}

} // namespace
