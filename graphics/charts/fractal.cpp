// The fractal renderer: parameters, iteration, colourings, walks, view
// memory and the drawing of the points.
#include "graphics/charts/fractal.h"

#include "graphics/charts/charts.h"
#include "graphics/context/graphics.h"

#include "lib/eventloop.h"

#include <QRect>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

namespace {

// Reads slot i as a float and keeps it only when it lies in lo .. hi. Any other content is
// overwritten with def, whether it is a number out of range or not a number at all. The bool tells
// the caller whether the slot was accepted. Example with lo -3, hi 3 and def 1.1: 2.5 is kept,
// while 4 and an empty slot both become 1.1.
bool floatSlot(FractalParamArray& a, std::size_t i, float lo, float hi, float def, float& out)
{
    const ChartValue& v = a[i];
    if (v.isNumber()) {
        const float f = static_cast<float>(v.number());
        if (f >= lo && f <= hi) {
            out = f;
            return true;
        }
    }
    a[i] = static_cast<double>(def);
    out = def;
    return false;
}

// Works like floatSlot, but the number is made whole first, so the range test sees the whole
// value. With writeBack false a rejected slot is left untouched, so the caller can write its own
// replacement.
bool intSlot(FractalParamArray& a, std::size_t i, int lo, int hi, int def, int& out,
             bool writeBack = true)
{
    const ChartValue& v = a[i];
    if (v.isNumber()) {
        const int n = whole(v.number());
        if (n >= lo && n <= hi) {
            out = n;
            return true;
        }
    }
    if (writeBack)
        a[i] = def;
    out = def;
    return false;
}

float asFloat(double v)
{
    return static_cast<float>(v);
}

} // namespace

// Grows the array to kFractalSlots, then checks the slots in order and fills a FractalSettings.
// Rejected slots are rewritten in place, so the caller's array ends up showing the values the
// drawing actually uses.
FractalSettings validateFractalParams(FractalParamArray& a)
{
    if (a.size() < kFractalSlots)
        a.resize(kFractalSlots);
    FractalSettings s;
    floatSlot(a, 0, -3, 3, 1.1f, s.top);
    floatSlot(a, 1, -3, 3, -1.1f, s.bottom);
    floatSlot(a, 2, -3, 3, 0.5f, s.right);
    floatSlot(a, 3, -3, 3, -1.5f, s.left);
    intSlot(a, 4, 2, 256, 64, s.maxIterations);
    int v6 = 0;
    // Slot 6 is tested after slot 5 because its upper bound is the iteration limit just settled.
    // Example: a limit of 64 and slot 6 = 3 give a divisor of 4, so escaping points with fewer
    // than 64 / 4 = 16 iterations are left unpainted.
    if (intSlot(a, 5, 1, s.maxIterations, 0, v6, false)) {
        s.skipDivisor = v6 + 1;
    } else {
        // Every escaping point is painted; the slot receives a value out of
        // its own range, so the next drawing replaces it again.
        s.skipDivisor = s.maxIterations + 1;
        a[5] = s.maxIterations + 1;
    }
    floatSlot(a, 6, 0, 6, 4.0f, s.bound);
    floatSlot(a, 7, -6, 6, 2.0f, s.crossFactor);
    // Slots 9 and 10: a valid one fixes c; an invalid one counts as 0.
    {
        const ChartValue& v9 = a[8];
        if (v9.isNumber() && asFloat(v9.number()) >= -2 && asFloat(v9.number()) <= 2) {
            s.cr = asFloat(v9.number());
            s.cFollowsPoint = false;
        } else {
            // A number out of range becomes 0, which the next validation accepts as a fixed real
            // part. A non-number is cleared. In both cases s.cr and cFollowsPoint keep their
            // FractalSettings values for this call.
            a[8] = v9.isNumber() ? ChartValue(0.0) : ChartValue();
        }
        const ChartValue& v10 = a[9];
        if (v10.isNumber() && asFloat(v10.number()) >= -2 && asFloat(v10.number()) <= 2) {
            s.ci = asFloat(v10.number());
            s.cFollowsPoint = false;
        } else {
            // Slot 10 is rewritten after slot 9, so its fate depends on slot 9's new content. A
            // rejected number becomes 0 only when slot 9 is not nil.
            a[9] = (!v10.isNumber() || a[8].isNil()) ? ChartValue() : ChartValue(0.0);
        }
    }
    // These are the colouring slots: mode 0 .. 7, option bits 0 .. 7 and curve 0 .. 4. The first
    // three are for escaping points, the next three for points that stay within the bound.
    intSlot(a, 10, 0, 7, 3, s.outMode);
    intSlot(a, 11, 0, 7, 0, s.outOptions);
    intSlot(a, 12, 0, 4, 1, s.outCurve);
    intSlot(a, 13, 0, 7, 5, s.inMode);
    intSlot(a, 14, 0, 7, 0, s.inOptions);
    intSlot(a, 15, 0, 4, 1, s.inCurve);
    // Walk 0 .. 4 picks fractalWalk's order, and memory 0 .. 4 the view and zoom handling. Detail
    // 0 .. 2 picks the DetailSearch score, segments 2 .. 20 the segments per row, frame 1 the zoom
    // frame, and measure 0 .. 14 the escape measure.
    intSlot(a, 16, 0, 4, 0, s.walk);
    intSlot(a, 17, 0, 4, 0, s.memory);
    intSlot(a, 18, 0, 2, 0, s.detail);
    intSlot(a, 19, 2, 20, 5, s.segments);
    intSlot(a, 20, 0, 1, 0, s.frame);
    intSlot(a, 21, 0, 14, 0, s.measure);
    return s;
}

namespace {

// Measures the new iterate from its squared parts zr2 and zi2. The default, |z| squared, is the
// usual escape test against the bound. Example with zr2 4 and zi2 9: measure 0 gives 13, measure 5
// gives 2 + 3 = 5, measure 9 gives 16 + 81 = 97.
float measureOf(int measure, float& zr2, float zi2)
{
    const auto sq = [](float v) { return std::sqrt(static_cast<double>(v)); };
    switch (measure) {
    case 1: return zr2;
    case 2: return zi2;
    case 3: return asFloat(sq(zr2) + zi2);
    case 4: return asFloat(zr2 + sq(zi2));
    case 5: return asFloat(sq(zr2) + sq(zi2));
    case 6: return asFloat(sq(zr2 + zi2));
    case 7: return zr2 * zr2 + zi2;
    case 8: return zr2 + zi2 * zi2;
    case 9: return zr2 * zr2 + zi2 * zi2;
    case 10: return (zr2 + zi2) * (zr2 + zi2);
    case 11: return asFloat(sq(zr2) + zi2 * zi2);
    case 12: return asFloat(zr2 * zr2 + sq(zi2));
    case 13:
        // zr2 is a reference, so measures 13 and 14 raise the caller's zr2 to at least 0.000001
        // before taking the logarithm. The next iteration then computes its real part from that
        // raised value.
        zr2 = asFloat(std::max(static_cast<double>(zr2), 0.000001));
        return asFloat(std::abs(std::log10(static_cast<double>(zr2))) + zi2);
    case 14:
        zr2 = asFloat(std::max(static_cast<double>(zr2), 0.000001));
        return asFloat(std::sqrt(std::abs(std::log10(static_cast<double>(zr2)))) + zi2);
    default: return zr2 + zi2;
    }
}

} // namespace

// Iterates z -> ((zr² - zi²) + cr, crossFactor·zr·zi + ci), starting from the point itself. With
// crossFactor 2 and c following the point this is the Mandelbrot iteration; with c fixed it is a
// Julia one.
FractalPoint iterateFractal(const FractalSettings& s, float x, float y)
{
    const float cr = s.cFollowsPoint ? x : s.cr;
    const float ci = s.cFollowsPoint ? y : s.ci;
    float zr = x, zi = y;
    float zr2 = x * x, zi2 = y * y;
    float m = zr2 + zi2;
    // n counts the start point as iteration 1. The loop ends once n passes the limit or the
    // measure exceeds the bound, so escaping means n <= limit. Example: the point (3, 0) with
    // bound 4 has m = 9, never enters the loop and escapes with n = 1. The point 0 with c = 0
    // keeps m = 0 and ends inside with n = limit + 1.
    int n = 1;
    while (n <= s.maxIterations && m <= s.bound) {
        const float t = zr;
        zr = (zr2 - zi2) + cr;
        zi = (s.crossFactor * t) * zi + ci;
        zr2 = zr * zr;
        zi2 = zi * zi;
        m = measureOf(s.measure, zr2, zi2);
        ++n;
    }
    return {n, m, n <= s.maxIterations};
}

// Column 1 maps to left and column W to right, in W - 1 equal steps. Example: W 3, left -1.5 and
// right 0.5 give -1.5, -0.5 and 0.5. W must be at least 2, which DRAW checks.
float fractalPlaneX(const FractalSettings& s, int column, int W)
{
    return s.left + (s.right - s.left) * static_cast<float>(column - 1) / static_cast<float>(W - 1);
}

// The same mapping runs upward: row 1 lies at bottom and row H at top.
float fractalPlaneY(const FractalSettings& s, int row, int H)
{
    return s.bottom + (s.top - s.bottom) * static_cast<float>(row - 1) / static_cast<float>(H - 1);
}

// Only modes 3 to 5 need a base colour. Mode 5 starts from the background colour; modes 3 and 4
// start from the line colour, and mode 4 inverts it. COLORREF holds red in its low byte, and
// options below 4 saturate the base first. Example: line colour (200, 100, 50) saturates to (255,
// 0, 0), which mode 4 turns into (0, 255, 255).
FractalColouring prepareColouring(int mode, int options, int curve, COLORREF lineColour,
                                  COLORREF backgroundColour)
{
    FractalColouring c;
    c.mode = mode;
    c.options = options;
    c.curve = curve;
    if (mode < 3 || mode > 5)
        return c;
    const COLORREF src = mode == 5 ? backgroundColour : lineColour;
    int r = src & 0xFF, g = (src >> 8) & 0xFF, b = (src >> 16) & 0xFF;
    if (options < 4) {
        // Saturation: each test sees the channels already replaced, so ties
        // go to red, then green, and black becomes pure red.
        r = (r >= g && r >= b) ? 255 : 0;
        g = (g >= r && g >= b) ? 255 : 0;
        b = (b >= r && b >= g) ? 255 : 0;
    }
    if (mode == 4) {
        r = 255 - r;
        g = 255 - g;
        b = 255 - b;
    }
    c.base[0] = static_cast<std::uint8_t>(r);
    c.base[1] = static_cast<std::uint8_t>(g);
    c.base[2] = static_cast<std::uint8_t>(b);
    return c;
}

namespace {

// A colour channel through 16 bits, used as 8 bits.
std::uint8_t channel(float v)
{
    // The two casts wrap the whole value, so 256 comes out as 0.
    return static_cast<std::uint8_t>(static_cast<std::uint16_t>(whole(v)));
}

COLORREF rgb(int r, int g, int b)
{
    return fw::RGB(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                   static_cast<std::uint8_t>(b));
}

// Maps v across three bands of width w. The first band is blue with green rising, the second green
// with blue falling, the third red rising as green falls. Below 0 the colour is pure blue, above
// 3w pure red. Example with w 10: v 10 gives cyan (0, 255, 255) and v 20 pure green.
COLORREF rainbow(float v, float w)
{
    const float b1 = w, b2 = 2 * w, b3 = 3 * w;
    auto g = [&](float lower) { return channel((v - lower) / w * 255.0f); };
    if (v <= 0.0f)
        return rgb(0, 0, 255);
    if (v <= b1)
        return rgb(0, g(0.0f), 255);
    if (v <= b2)
        return rgb(0, 255, static_cast<std::uint8_t>(255 - g(b1)));
    if (v <= b3)
        return rgb(g(b2), static_cast<std::uint8_t>(255 - g(b2)), 0);
    return rgb(255, 0, 0);
}

} // namespace

// r is the point's fraction: iterations over the limit when escaping, measure over bound when
// inside. Mode 0 returns nothing, so the point stays unpainted. Mode 1 gives black, 2 the
// background, 6 a table row, 7 the rainbow, and 3 to 5 a gradient from the prepared base colour.
std::optional<COLORREF> fractalColour(const FractalSettings& s, FractalColouring& c,
                                      const FractalPoint& p, COLORREF backgroundColour)
{
    const float r =
        p.escaping ? static_cast<float>(p.n) / static_cast<float>(s.maxIterations) : p.m / s.bound;
    switch (c.mode) {
    case 0: return std::nullopt;
    case 1: return COLORREF{0};
    case 2: return backgroundColour;
    case 6: {
        const auto& table = COLORARRAY();
        if (table.empty())
            return COLORREF{0};
        const double N = static_cast<double>(table.size());
        // GINTEG's result is clamped to 1 .. N and used as a 1-based row number, so the index
        // always falls inside the table.
        const double index = std::clamp(GINTEG(static_cast<double>(r) * N), 1.0, N);
        const ColourRow& row = table[static_cast<std::size_t>(index) - 1];
        return rgb(row[0], row[1], row[2]);
    }
    case 7: {
        float v = 0.0f;
        if (p.escaping) {
            // c lives for the whole walk, so the band width is set by the first point that finds
            // remembered at 0. It is then kept while later values are non-zero. Example: a limit
            // of 60 gives band 20, and an escaping n = 40 lands at the end of the second band,
            // which is pure green.
            if (c.remembered == 0.0f)
                c.band = static_cast<float>(s.maxIterations) / 3.0f;
            v = static_cast<float>(p.n);
        } else {
            if (c.remembered == 0.0f)
                c.band = asFloat(std::abs(static_cast<double>(p.m / s.bound))) / 3.0f;
            v = p.m / s.bound;
            if (v < 0.0f)
                v = -v;
            // Inside values beyond the three bands are replaced by their reciprocal.
            if (v > 3.0f * c.band)
                v = 1.0f / v;
        }
        c.remembered = v;
        return rainbow(v, c.band);
    }
    default: break;
    }
    // Gradients from the base colour.
    float t = p.escaping ? r : std::min(r, 1.0f);
    // Curves 0 to 2 take the eighth root, fourth root and square root of t, which lifts low
    // values. Curve 4 squares t, and curve 3 leaves it unchanged. Option bit 2 reverses t.
    const double td = t;
    switch (c.curve) {
    case 0: t = asFloat(std::pow(td, 0.125)); break;
    case 1: t = asFloat(std::pow(td, 0.25)); break;
    case 2: t = asFloat(std::sqrt(td)); break;
    case 4: t = t * t; break;
    default: break;
    }
    if (c.options & 2)
        t = 1.0f - t;
    std::uint8_t out[3];
    // Option bit 1 darkens each channel towards 0 by t; without it the channel is lightened
    // towards 255. Example: base (255, 0, 0) with t = 1 gives white when lightening and black when
    // darkening.
    for (int i = 0; i < 3; ++i) {
        const std::uint8_t ch = c.base[i];
        if (c.options & 1)
            out[i] = static_cast<std::uint8_t>(
                ch - static_cast<std::uint16_t>(whole(static_cast<float>(ch) * t)));
        else
            out[i] = static_cast<std::uint8_t>(
                ch + static_cast<std::uint16_t>(whole(static_cast<float>(255 - ch) * t)));
    }
    return rgb(out[0], out[1], out[2]);
}

// Lists every cell of a W by H area once, as 0-based (row, col), in the order the walk chooses. It
// adds one forward flag per point, which DetailSearch uses to place a segment's centre. Sizes of 0
// or below give an empty walk.
FractalWalk fractalWalk(int walk, int W, int H, std::uint32_t seed)
{
    FractalWalk w;
    if (W <= 0 || H <= 0)
        return w;
    const std::size_t total = static_cast<std::size_t>(W) * static_cast<std::size_t>(H);
    w.points.reserve(total);
    // Walk 3 spirals out from the centre: rows grow, then columns grow, then rows shrink, then
    // columns shrink, with run lengths 1, 1, 2, 2, 3, 3 and so on. Steps off the area are taken
    // but not recorded, so the spiral goes on until all cells are listed. Example: a 3 by 3 area
    // starts at (1, 1) and ends at (2, 0) after nine points.
    if (walk == 3) {
        int row = H / 2, col = W / 2;
        const int dr[4] = {1, 0, -1, 0}, dc[4] = {0, 1, 0, -1};
        w.points.emplace_back(row, col);
        // A point's flag is the direction of the first move after it.
        bool flagDue = true;
        int dir = 0, run = 1, runsOfThisLength = 0;
        while (w.points.size() < total) {
            for (int step = 0; step < run && w.points.size() < total; ++step) {
                if (flagDue) {
                    w.forward.push_back(dir < 2);
                    flagDue = false;
                }
                row += dr[dir];
                col += dc[dir];
                if (row >= 0 && row < H && col >= 0 && col < W) {
                    w.points.emplace_back(row, col);
                    flagDue = true;
                }
            }
            dir = (dir + 1) % 4;
            if (++runsOfThisLength == 2) {
                runsOfThisLength = 0;
                ++run;
            }
        }
        // The last point's flag is added here because no move follows it.
        if (flagDue)
            w.forward.push_back(dir < 2);
        return w;
    }
    w.forward.assign(total, true);
    // Walk 4 makes H passes over the columns. Each pass gives every column one random row not yet
    // taken in it, so each column ends up with all H rows. A pick of H is stored as row 0.
    if (walk == 4) {
        std::vector<std::uint8_t> visited(total, 0);
        std::mt19937 generator(seed);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        for (int k = 0; k < H; ++k)
            for (int j = 0; j < W; ++j) {
                const std::size_t base = static_cast<std::size_t>(j) * static_cast<std::size_t>(H);
                const int p = static_cast<int>(uniform(generator) * H) + 1;
                // Cells base + 1 .. base + H; the first free at or after p,
                // else the nearest free before it.
                int cell = -1;
                for (int q = p; q <= H && cell < 0; ++q)
                    if (!visited[base + static_cast<std::size_t>(q - 1)])
                        cell = q;
                for (int q = p - 1; q >= 1 && cell < 0; --q)
                    if (!visited[base + static_cast<std::size_t>(q - 1)])
                        cell = q;
                // A column's H picks take H of its H cells, so a free cell is always found.
                visited[base + static_cast<std::size_t>(cell - 1)] = 1;
                w.points.emplace_back(cell % H, j);
            }
        return w;
    }
    // Walks 0 to 2 go row by row, columns left to right. Walk 0 takes rows from 0 upward and walk
    // 1 from H - 1 downward. Walk 2 takes every second row from the far end. Example: H 4 gives
    // rows 0, 2, 1, 3; H 5 gives 0, 4, 2, 3, 1.
    for (int k = 0; k < H; ++k) {
        int row = k;
        if (walk == 1) {
            row = H - 1 - k;
        } else if (walk == 2) {
            const int mirrored = (H - 1 - k) + (H % 2);
            if (k <= (H - 1) / 2)
                row = (k % 2 == 1) ? mirrored : k;
            else
                row = (k % 2 == 0) ? mirrored : k;
        }
        for (int j = 0; j < W; ++j)
            w.points.emplace_back(row, j);
    }
    return w;
}

// Points APARAM_ at the caller's array, or at own_ when none is given. The drawing yields only
// when asked to and only when drawing into a window. The seed defaults to the seconds since
// midnight.
OBJECTFRACTAL::OBJECTFRACTAL(GRAPHICS& context, double x, double y, double width, double height,
                             int anchor, FractalParamArray* param, bool yield,
                             std::optional<std::uint32_t> seed)
    : OBJECTSHAPE(context), FPOSX_(x), FPOSY_(y), FWIDTH_(width), FHEIGHT_(height),
      NANCHOR_(static_cast<std::uint16_t>(anchor)), APARAM_(param ? param : &own_),
      LYIELD_(yield && context.GETDEVICETYPE() == DEVICE_WINDOW),
      seed_(seed ? *seed : charts::secondsSinceMidnight())
{
    if (APARAM_->size() < kFractalSlots)
        APARAM_->resize(kFractalSlots);
}

// One table serves all drawings; registerRun treats a row with no window as free.
std::array<FractalRun, kFractalRuns>& FRACTALRUNARRAY()
{
    static std::array<FractalRun, kFractalRuns> runs;
    return runs;
}

namespace {

// Yielding drawings running, one inside the other.
int gYieldDepth = 0;

// A yielding drawing's row in the run table and its level in the nested
// event pumps, both given back (the row's cells freed) however the drawing
// ends.
struct RunRegistration {
    // row -1 means no row was taken, either because the drawing does not yield or because the
    // table was full.
    int row = -1;
    bool pumping = false;
    ~RunRegistration()
    {
        if (row >= 0)
            FRACTALRUNARRAY()[static_cast<std::size_t>(row)] = {};
        if (pumping)
            --gYieldDepth;
    }
};

// Registers a yielding drawing in the run table, stopping the older
// drawings into the same window.
void registerRun(RunRegistration& reg, fw::Device* window, OBJECTFRACTAL* drawing)
{
    // Older drawings are stopped before the new one is entered, so the new drawing never stops
    // itself. They see LSTOP_ once their pump returns.
    auto& runs = FRACTALRUNARRAY();
    for (FractalRun& r : runs)
        if (r.window == window && r.drawing)
            r.drawing->LSTOP_ = true;
    // When every row is taken, the drawing runs unregistered, and a later drawing into the same
    // window cannot stop it.
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (!runs[i].window) {
            runs[i] = {window, drawing};
            reg.row = static_cast<int>(i);
            break;
        }
    // Drawings started from inside the pump nest on one stack: beyond a few
    // levels a newer drawing runs to its end without yielding.
    if (gYieldDepth < kMaxFractalYieldDepth) {
        reg.pumping = true;
        ++gYieldDepth;
    }
}

// The plane rectangle drawn: the parameters' corners put in order, or the
// view a remembered zoom leaves (memory 2 and 3: the one proposed; 4: the
// one shown).
void chooseView(FractalSettings& s, const GraphicsState& g)
{
    // Corners given in either order are put in order first, for the mapping of fractalPlaneX and
    // fractalPlaneY.
    if (s.top < s.bottom)
        std::swap(s.top, s.bottom);
    if (s.right < s.left)
        std::swap(s.right, s.left);
    // A remembered top of 0 counts as nothing remembered.
    if ((s.memory == 2 || s.memory == 3) && g.R4TOP_ != 0.0f) {
        s.top = g.R4TOP_;
        s.bottom = g.R4BOTTOM_;
        s.left = g.R4LEFT_;
        s.right = g.R4RIGHT_;
    } else if (s.memory == 4 && g.R4TOPV_ != 0.0f) {
        s.top = g.R4TOPV_;
        s.bottom = g.R4BOTTOMV_;
        s.left = g.R4LEFTV_;
        s.right = g.R4RIGHTV_;
    }
}

// The search for the most detailed segment (memory 1 and 3): each row is
// cut into segments; the segment whose points change their count most
// (by the detail measure) gives the centre of the zoom proposed.
struct DetailSearch {
    // seg is the segment width in columns. score counts the current segment and best is the
    // highest finished one. lastCount and lastRow are the previous point's iteration count and
    // row.
    int seg = 0;
    int score = 0, best = 0, lastCount = 0, lastRow = -1;
    float cx = 0.0f, cy = 0.0f;

    void visit(const FractalSettings& s, const FractalWalk& walk, std::size_t i,
               const FractalPoint& p, int W)
    {
        const auto [row, col] = walk.points[i];
        // Starting a new row drops the unfinished segment's score.
        if (row != lastRow) {
            score = 0;
            lastRow = row;
        } else if (col == W - 1 || col == 0 || (seg != 0 && col % seg == 0)) {
            if (score > best) {
                cy = static_cast<float>(row);
                const bool fwd = walk.forward[i];
                cx = static_cast<float>(fwd ? (col != 0 ? col - seg / 2 : (W - 1) - seg / 2)
                                            : col + seg / 2);
                best = score;
            }
            score = 0;
        }
        // Only escaping points count. Detail 0 counts changes of n, 1 adds the new n, 2 adds the
        // jump. Example: counts 10 then 14 add 1, 14 or 4.
        if (p.n != lastCount && p.n <= s.maxIterations) {
            score += s.detail == 0 ? 1 : s.detail == 1 ? p.n : std::abs(lastCount - p.n);
            lastCount = p.n;
        }
    }
};

using Clock = std::chrono::steady_clock;

} // namespace

int fractalYieldDepth()
{
    return gYieldDepth;
}

// One drawing's walk: its area, colourings, surfaces and zoom search.
struct OBJECTFRACTAL::Walk {
    FractalSettings s;
    // ox and oy are the device position of cell (0, 0); W and H are the area's size in device
    // pixels.
    int ox = 0, oy = 0, W = 0, H = 0;
    // out colours escaping points and in colours the others; each keeps mode 7's band across the
    // walk.
    FractalColouring out, in;
    COLORREF background = 0;
    bool pumping = false;
    DetailSearch search;
    // The raster operation is set for the walk and put back at its end;
    // filled cells ignore it, the zoom frame uses it. A pumping drawing
    // keeps no surface across the pump (a resize there replaces them): it
    // fetches the refresh image's afresh for each cell.
    fw::DC* dcs[2] = {nullptr, nullptr};
    int savedRop[2] = {0, 0};
    // While pumping, the cells go into the refresh image only and the window
    // is told to show them at most every kUpdateEvery: a repaint per cell
    // would spend the drawing on repaints.
    static constexpr auto kUpdateEvery = std::chrono::milliseconds(16);
    Clock::time_point lastUpdate = Clock::now();
    QRect dirty;

    // setROP2 returns the previous mode, which is kept so putBackSurfaces can restore it. Surface
    // 1 is left out while pumping.
    void takeSurfaces(const OBJECTFRACTAL& drawing, int rop)
    {
        dcs[0] = pumping ? nullptr : drawing.SELECTDRAWDC(1);
        dcs[1] = drawing.SELECTDRAWDC(2);
        for (int i = 0; i < 2; ++i)
            if (dcs[i])
                savedRop[i] = dcs[i]->setROP2(rop);
    }
    void putBackSurfaces()
    {
        for (int i = 0; i < 2; ++i)
            if (dcs[i])
                dcs[i]->setROP2(savedRop[i]);
    }
    // Sends the cells painted since the last update to INTERNREFRESH and restarts the interval.
    void showDirty(GRAPHICS& context)
    {
        if (!dirty.isEmpty())
            context.INTERNREFRESH({dirty.left(), dirty.top(), dirty.width(), dirty.height()});
        dirty = {};
        lastUpdate = Clock::now();
    }
};

void OBJECTFRACTAL::DRAW()
{
    // The weak pointer is taken before any pumping, so after a pump its expiry shows that the
    // context was destroyed.
    const std::weak_ptr<const void> alive = OCONTEXT_->liveness();
    // reg is declared first, so its destructor frees the run row and the depth on every return
    // below.
    RunRegistration reg;
    if (LYIELD_)
        registerRun(reg, state().ODEVICE_, this);

    const GraphicsState& g = state();
    Walk w;
    w.s = validateFractalParams(*APARAM_);
    w.pumping = reg.pumping;
    // The position and size are scaled to device units and shifted by the context's offset; with
    // an anchor, GETORIGINPOINT then moves the origin.
    double x0 = whole(FPOSX_ * g.FFACTORX_) + g.NOFFSETX_;
    double y0 = whole(FPOSY_ * g.FFACTORY_) + g.NOFFSETY_;
    w.W = whole(FWIDTH_ * g.FFACTORX_);
    w.H = whole(FHEIGHT_ * g.FFACTORY_);
    if (NANCHOR_ > 0)
        g.GETORIGINPOINT(x0, y0, w.W, w.H, NANCHOR_);
    w.ox = whole(x0);
    w.oy = whole(y0);
    // An area of fewer than 2 columns or rows has no point spacing.
    if (w.W < 2 || w.H < 2)
        return;

    const FractalSettings& s = w.s;
    w.out = prepareColouring(s.outMode, s.outOptions, s.outCurve, g.NLINECOLOR_, g.NBACKGRCOLOR_);
    w.in = prepareColouring(s.inMode, s.inOptions, s.inCurve, g.NLINECOLOR_, g.NBACKGRCOLOR_);
    w.background = g.NBACKGRCOLOR_;
    chooseView(w.s, g);
    // The view is recorded after chooseView, so the record matches the rectangle drawn;
    // proposeZoom later records its proposal with true.
    OCONTEXT_->setFractalView(false, s.top, s.bottom, s.left, s.right);
    // Example: an area 400 wide with 5 segments gives segments of 80 columns.
    w.search.seg = w.W / s.segments;

    // Without pumping, the surfaces are held for the whole walk. A pumping drawing takes them only
    // after painting, for the zoom frame.
    if (!w.pumping)
        w.takeSurfaces(*this, g.NRASTERMODE_);
    // false means the context may be gone, so the method returns without touching it; reg still
    // cleans up.
    if (!paintPoints(w, alive))
        return;
    if (w.pumping)
        w.takeSurfaces(*this, g.NRASTERMODE_);
    // A stopped drawing still proposes a zoom from the points it has visited.
    if (s.memory == 1 || s.memory == 3)
        proposeZoom(w);
    w.putBackSurfaces();
    if (w.pumping)
        w.showDirty(*OCONTEXT_);
}

bool OBJECTFRACTAL::paintPoints(Walk& w, const std::weak_ptr<const void>& alive)
{
    const FractalSettings& s = w.s;
    // Walk 4 does not stay on one row, so the row-wise search is skipped for it.
    const bool search = (s.memory == 1 || s.memory == 3) && s.walk != 4;
    const FractalWalk walk = fractalWalk(s.walk, w.W, w.H, seed_);
    fw::Brush brush;
    bool haveBrush = false;
    COLORREF lastColour = 0;
    for (std::size_t i = 0; i < walk.points.size(); ++i) {
        const auto [row, col] = walk.points[i];
        const FractalPoint p =
            iterateFractal(s, fractalPlaneX(s, col, w.W), fractalPlaneY(s, row, w.H));
        // The search sees every point, including the ones the divisor leaves unpainted.
        if (search)
            w.search.visit(s, walk, i, p, w.W);
        if (p.escaping && p.n < s.maxIterations / s.skipDivisor)
            continue;
        const std::optional<COLORREF> colour =
            fractalColour(s, p.escaping ? w.out : w.in, p, w.background);
        if (!colour)
            continue;
        // A new brush is built only when the colour differs from the previous painted point's.
        if (!haveBrush || *colour != lastColour) {
            brush = fw::Brush::solid(*colour);
            lastColour = *colour;
            haveBrush = true;
        }
        const int X = w.ox + col, Y = w.oy + row;
        if (w.pumping) {
            // Pending events run before each cell. They may close the window or set LSTOP_, hence
            // the checks that follow.
            runPendingEvents();
            // The window may have been closed meanwhile: its context is
            // gone, and nothing of it may be touched any more. A program
            // that quits ends the drawing as well, so that the quit does not
            // wait for the drawing's end.
            if (alive.expired() || !OCONTEXT_->state().ODEVICE_ || programQuitting())
                return false;
            // A newer drawing into this window wins: stop before painting.
            // (LSTOP_ is read anew: the pump may have set it.)
            if (LSTOP_)
                break;
            if (fw::DC* refresh = state().PREFRESHMEMDC_.get())
                refresh->fillRect(X, Y, X + 1, Y - 1, brush);
            w.dirty |= QRect(X, Y, 1, 1);
            if (Clock::now() - w.lastUpdate >= Walk::kUpdateEvery)
                w.showDirty(*OCONTEXT_);
            continue;
        }
        // Without pumping, the cell is painted straight into each surface held for the walk.
        for (fw::DC* dc : w.dcs)
            if (dc)
                dc->fillRect(X, Y, X + 1, Y - 1, brush);
        if (LSTOP_)
            break;
    }
    return true;
}

void OBJECTFRACTAL::proposeZoom(Walk& w)
{
    const FractalSettings& s = w.s;
    DetailSearch& z = w.search;
    const int W = w.W, H = w.H;
    // cx 0 means no segment scored, so the zoom falls back to a half-width segment at the centre.
    if (z.cx == 0.0f) {
        z.seg = W / 2;
        z.cx = static_cast<float>(W) / 2.0f;
        z.cy = static_cast<float>(H) / 2.0f;
    }
    const int seg = z.seg;
    // b keeps the area's aspect ratio: W 400, H 300 and seg 80 give b = 60.
    const int b = whole(static_cast<float>(seg) * (static_cast<float>(H) / static_cast<float>(W)));
    // px and py place the centre cell in the plane with fractalPlaneX's 1-based mapping, and hw
    // and hh are half the zoom's size. Example: a plane width of 2 and seg 80 of 400 give hw =
    // 0.2.
    const float px = s.left + (s.right - s.left) * (z.cx - 1) / static_cast<float>(W - 1);
    const float py = s.bottom + (s.top - s.bottom) * (z.cy - 1) / static_cast<float>(H - 1);
    const float hw = ((s.right - s.left) * (static_cast<float>(seg) / W)) / 2;
    const float hh = ((s.top - s.bottom) * (static_cast<float>(b) / H)) / 2;
    // When the zoom would narrow the height by less than 0.00001, an all-zero proposal is recorded
    // instead of a rectangle.
    if ((s.top - s.bottom) - 2 * hh < 0.00001f) {
        OCONTEXT_->setFractalView(true, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    OCONTEXT_->setFractalView(true, py + hh, py - hh, px - hw, px + hw);
    if (s.frame != 1)
        return;
    // The frame, in area pixels, is clamped to 0 .. W - 1 and 0 .. H - 1 before it is moved to
    // device coordinates.
    int xl = whole(z.cx - static_cast<float>(seg) / 2);
    int yl = whole(z.cy - static_cast<float>(b) / 2);
    int xr = xl + seg, yh = yl + b;
    xl = std::max(xl, 0);
    xr = std::min(xr, W - 1);
    yl = std::max(yl, 0);
    yh = std::min(yh, H - 1);
    drawZoomFrame(w, w.ox + xl, w.oy + yl, w.ox + xr, w.oy + yh);
}

// Each held surface keeps its state: pen, brush and background are set for a dotted outline and
// restored afterwards. While pumping only the second surface is held. The frame's rectangle is
// then added to the dirty area, which DRAW shows at its end.
void OBJECTFRACTAL::drawZoomFrame(Walk& w, int x1, int y1, int x2, int y2)
{
    for (fw::DC* dc : w.dcs) {
        if (!dc)
            continue;
        const fw::DC::State saved = dc->state();
        dc->selectPen(fw::Pen{fw::PS_DOT, 1, 0});
        dc->selectBrush(fw::Brush::null());
        dc->setBkColor(fw::RGB(255, 255, 255));
        dc->rectangle(x1, y1, x2, y2);
        dc->setState(saved);
    }
    if (w.pumping)
        w.dirty |= QRect(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
}
