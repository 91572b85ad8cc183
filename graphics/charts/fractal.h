// OBJECTFRACTAL: the shape that paints an escape-time fractal (by default
// the Mandelbrot set; with a fixed constant c a Julia set) point by point
// into an area of a drawing context, and the pure parts it is built from:
// the parameter validation, the iteration, the point colourings and the
// walk orders.
//
// Every computation on points, bounds and colours is single precision
// (float); square roots, powers, logarithms, absolute values, minimum and
// maximum are evaluated in double precision and stored back as float. The
// build keeps -ffp-contract=off, so results are the same on every machine.
#pragma once

#include "graphics/charts/chart_values.h"
#include "graphics/shapes/objectshape.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

constexpr std::size_t kFractalSlots = 22;

// The validated parameters.
struct FractalSettings {
    float top = 1.1f, bottom = -1.1f, right = 0.5f, left = -1.5f;
    int maxIterations = 64;
    int skipDivisor = 65; // slot 6 + 1
    float bound = 4.0f;
    float crossFactor = 2.0f;
    bool cFollowsPoint = true;
    float cr = 0.0f, ci = 0.0f;
    int outMode = 3, outOptions = 0, outCurve = 1; // escaping points
    int inMode = 5, inOptions = 0, inCurve = 1;    // non-escaping points
    int walk = 0;
    int memory = 0;
    int detail = 0;
    int segments = 5;
    int frame = 0;
    int measure = 0;
};

// Reads slots 1 to 22 in order; a slot that is not a number in its range
// gets its default, written back (slot 6 and slots 9 and 10 as described
// at their fields). The array grows to 22 slots.
FractalSettings validateFractalParams(FractalParamArray& aParam);

// One point iterated: n the count (1 .. maxIterations when escaping), m the
// last escape measure.
struct FractalPoint {
    int n = 0;
    float m = 0.0f;
    bool escaping = false;
};
FractalPoint iterateFractal(const FractalSettings& s, float x, float y);

// The plane point of an area column and row (column 0 lies one step left
// of the view's left edge: the mapping divides by W - 1 but counts from 1).
float fractalPlaneX(const FractalSettings& s, int column, int W);
float fractalPlaneY(const FractalSettings& s, int row, int H);

// The colouring of one class of points, prepared once per drawing.
struct FractalColouring {
    int mode = 0, options = 0, curve = 1;
    std::uint8_t base[3] = {0, 0, 0}; // red, green, blue
    float remembered = 0.0f;          // rainbow colouring
    float band = 0.0f;
};
// Prepares the base colour of a class from the line or background colour.
FractalColouring prepareColouring(int mode, int options, int curve, COLORREF lineColour,
                                  COLORREF backgroundColour);
// The colour of a point, or none when it stays unpainted.
std::optional<COLORREF> fractalColour(const FractalSettings& s, FractalColouring& c,
                                      const FractalPoint& p, COLORREF backgroundColour);

// The order in which the points of a W x H area are visited: (row, column)
// pairs, row 0 the bottom row. Walk 4 draws its rows from a generator with
// the given seed. For the spiral (walk 3) forward[i] tells whether the move
// after point i goes towards row + 1 or column + 1 (true in other walks).
struct FractalWalk {
    std::vector<std::pair<int, int>> points;
    std::vector<bool> forward;
};
FractalWalk fractalWalk(int walk, int W, int H, std::uint32_t seed);

class OBJECTFRACTAL : public OBJECTSHAPE {
public:
    OBJECTFRACTAL(GRAPHICS& context, double x, double y, double width, double height, int anchor,
                  FractalParamArray* param, bool yield, std::optional<std::uint32_t> seed = {});
    void DRAW() override;

    double FPOSX_, FPOSY_, FWIDTH_, FHEIGHT_;
    std::uint16_t NANCHOR_;
    FractalParamArray* APARAM_;
    bool LYIELD_;
    bool LSTOP_ = false;

private:
    // One drawing's walk: its area, colourings, surfaces and zoom search.
    struct Walk;
    // Paints the points in the walk's order; false when the drawing must end
    // at once (its window closed or the program quitting while it pumped).
    bool paintPoints(Walk& w, const std::weak_ptr<const void>& alive);
    // Remembers the zoom on the most detailed segment found (memory 1 and 3)
    // and frames it when asked to.
    void proposeZoom(Walk& w);
    void drawZoomFrame(Walk& w, int x1, int y1, int x2, int y2);

    FractalParamArray own_;
    std::uint32_t seed_;
};

// The table of running yielding drawings: one row per drawing, {the window
// it draws into, the drawing}; a free row holds neither.
struct FractalRun {
    fw::Device* window = nullptr;
    OBJECTFRACTAL* drawing = nullptr;
};
constexpr std::size_t kFractalRuns = 50;
std::array<FractalRun, kFractalRuns>& FRACTALRUNARRAY();
// How many yielding drawings may nest inside each other's event pump; a
// newer one beyond that runs to its end without yielding.
constexpr int kMaxFractalYieldDepth = 8;
// The yielding drawings now running (tests).
int fractalYieldDepth();
