// The chart methods of the drawing context: the painters of charts/charts.h
// on the context itself.
#include "graphics/context/graphics.h"

#include "graphics/charts/charts.h"
#include "graphics/charts/fractal.h"

namespace {

// The drawing context as a chart canvas.
class ContextCanvas final : public ChartCanvas {
public:
    // Holds only a reference to the context, so each chart method below builds the canvas on its
    // own stack frame, and the canvas lives no longer than that one chart call.
    explicit ContextCanvas(GRAPHICS& g) : g_(g) {}

    // Every getter reads the context's state at the moment of the call, so a painter that changes
    // a colour, width or font through the setters below sees the new value on its next read.
    COLORREF textColour() const override { return g_.state().NTEXTCOLOR_; }
    COLORREF lineColour() const override { return g_.state().NLINECOLOR_; }
    COLORREF fillColour() const override { return g_.state().NFILLCOLOR_; }
    int lineWidth() const override { return g_.state().NLINEWIDTH_; }
    int linePattern() const override { return g_.state().NLINEPATTERN_; }
    int markerSurface() const override { return g_.state().NMARKERSURF_; }
    double factorX() const override { return g_.state().FFACTORX_; }
    double factorY() const override { return g_.state().FFACTORY_; }
    int areaWidth() const override { return g_.state().ODIM_.width(); }
    int areaHeight() const override { return g_.state().ODIM_.height(); }

    // Paired with putFont, this lets a chart painter take the current font out, draw with its own
    // fonts, and then hand the first font back.
    std::optional<fw::LogFont> takeFont() override { return g_.takeFont(); }
    void putFont(std::optional<fw::LogFont> font) override { g_.putFont(std::move(font)); }
    // Writes the raw colour values straight into the state through putColourValues, with no
    // ColourArg conversion. This suits restoring values read earlier through the getters.
    void putColours(COLORREF text, COLORREF line, COLORREF fill) override
    {
        g_.putColourValues(text, line, fill);
    }
    // Passes the current line and fill colours back unchanged, so only the text colour moves.
    void putTextColourValue(COLORREF text) override
    {
        g_.putColourValues(text, g_.state().NLINECOLOR_, g_.state().NFILLCOLOR_);
    }

    // The remaining members forward unchanged to the context's own operations. Chart drawing
    // therefore goes through the same shapes and state as direct calls on the context.
    void SETLINECOLOR(const ColourArg& c) override { g_.SETLINECOLOR(c); }
    void SETFILLCOLOR(const ColourArg& c) override { g_.SETFILLCOLOR(c); }
    void SETSTRINGCOLOR(const ColourArg& c) override { g_.SETSTRINGCOLOR(c); }
    void SETLINEWIDTH(int w) override { g_.SETLINEWIDTH(w); }
    void SETLINEPATTERN(int p) override { g_.SETLINEPATTERN(p); }
    void SETSTRINGFONT(int family, double width, double height, int design, int sizeMode,
                       double angle) override
    {
        g_.SETSTRINGFONT(family, width, height, design, sizeMode, angle);
    }
    void PAINTLINE(double x1, double y1, double x2, double y2) override
    {
        g_.PAINTLINE(x1, y1, x2, y2);
    }
    void PAINTLINEGROUP(const POINTARRAY& points) override { g_.PAINTLINEGROUP(points); }
    void PAINTPOLYGON(const POINTARRAY& points, int fill) override
    {
        g_.PAINTPOLYGON(points, fill);
    }
    void PAINTRECTANGLEALIGNED(double x1, double y1, double x2, double y2, int fill) override
    {
        g_.PAINTRECTANGLEALIGNED(x1, y1, x2, y2, fill);
    }
    void PAINTRECTANGLE(double x, double y, double w, double h, int fill) override
    {
        g_.PAINTRECTANGLE(x, y, w, h, fill);
    }
    void PAINTELLIPSESECTOR(double x, double y, double rx, double ry, double start, double end,
                            int fill, int anchor) override
    {
        g_.PAINTELLIPSESECTOR(x, y, rx, ry, start, end, fill, anchor);
    }
    void PAINTSPLINE(const POINTARRAY& points, double parameter) override
    {
        g_.PAINTSPLINE(points, parameter);
    }
    void PAINTMARKERGROUP(const POINTARRAY& points) override { g_.PAINTMARKERGROUP(points); }
    void PAINTPOINTGROUP(const POINTARRAY& points) override { g_.PAINTPOINTGROUP(points); }
    void PAINTSTRING(double x, double y, const std::string& text, int anchor) override
    {
        g_.PAINTSTRING(x, y, text, anchor);
    }
    double GETSTRINGWIDTH(const std::string& text) override { return g_.GETSTRINGWIDTH(text); }
    double GETSTRINGHEIGHT(const std::string& text) override { return g_.GETSTRINGHEIGHT(text); }
    void GETORIGINPOINT(double& x, double& y, double w, double h, int anchor) const override
    {
        g_.GETORIGINPOINT(x, y, w, h, anchor);
    }

private:
    // A reference to the context, not owned: the context must outlive the canvas.
    GRAPHICS& g_;
};

} // namespace

// Moving from an engaged optional leaves it engaged with a moved-from value. The reset is what
// makes PFONT_ empty after the take.
std::optional<fw::LogFont> GRAPHICS::takeFont()
{
    std::optional<fw::LogFont> font = std::move(state_.PFONT_);
    state_.PFONT_.reset();
    return font;
}

// Replaces the stored font outright; passing an empty optional leaves the context with no font.
GRAPHICS& GRAPHICS::putFont(std::optional<fw::LogFont> font)
{
    state_.PFONT_ = std::move(font);
    return *this;
}

// Stores the three values as given, with no conversion and no other state touched. The chart
// canvas uses it to restore colours it read earlier.
GRAPHICS& GRAPHICS::putColourValues(COLORREF text, COLORREF line, COLORREF fill)
{
    state_.NTEXTCOLOR_ = text;
    state_.NLINECOLOR_ = line;
    state_.NFILLCOLOR_ = fill;
    return *this;
}

// aPar is taken by non-const reference and passed on as such, so the chart painter may write to it
// and the caller sees the result.
GRAPHICS& GRAPHICS::PAINTCHARTEMPTY(double X0, double Y0, ChartParamArray& aPar)
{
    ContextCanvas canvas(*this);
    charts::paintChartEmpty(canvas, X0, Y0, aPar);
    return *this;
}

// Supplies a default-constructed parameter array that is thrown away after the call, for callers
// who do not need to see it.
GRAPHICS& GRAPHICS::PAINTCHARTEMPTY(double X0, double Y0)
{
    ChartParamArray aPar;
    return PAINTCHARTEMPTY(X0, Y0, aPar);
}

// Draws nothing; it only forwards to the chart scaler, which may fill aPar and the X0 and Y0
// pointers, and returns the context for chaining.
GRAPHICS& GRAPHICS::SETAUTOSCALE(ChartParamArray& aPar, const ChartDataArray& aData,
                                 const ChartValue& nIntervalsX, const ChartValue& nIntervalsY,
                                 const ChartValue& nDataMode, double* X0, double* Y0)
{
    charts::setAutoScale(aPar, aData, nIntervalsX, nIntervalsY, nDataMode, X0, Y0);
    return *this;
}

// Leaves the context untouched and returns a new data array built from aData with the two
// functions.
ChartDataArray GRAPHICS::SETLOGARITHMIC(const ChartDataArray& aData,
                                        const std::function<double(double)>& xFunction,
                                        const std::function<double(double)>& yFunction,
                                        const ChartValue& nDataMode)
{
    return charts::setLogarithmic(aData, xFunction, yFunction, nDataMode);
}

// Also independent of the context: the array of nCount samples of the function between the two
// bounds comes from charts::setMathGraphArray.
ChartDataArray GRAPHICS::SETMATHGRAPHARRAY(const std::function<double(double)>& function,
                                           double fBound1, double fBound2, long nCount)
{
    return charts::setMathGraphArray(function, fBound1, fBound2, nCount);
}

GRAPHICS& GRAPHICS::PAINTCHARTBAR(double X0, double Y0, const ChartParamArray& aPar,
                                  const ChartDataArray& aData, const ChartValue& fillColour)
{
    ContextCanvas canvas(*this);
    charts::paintChartBar(canvas, X0, Y0, aPar, aData, fillColour);
    return *this;
}

GRAPHICS& GRAPHICS::PAINTCHARTLINE(double X0, double Y0, const ChartParamArray& aPar,
                                   const ChartDataArray& aData, const ChartValue& nMarkers,
                                   const ChartValue& lineColour)
{
    ContextCanvas canvas(*this);
    charts::paintChartLine(canvas, X0, Y0, aPar, aData, nMarkers, lineColour);
    return *this;
}

GRAPHICS& GRAPHICS::PAINTCHARTSPLINE(double X0, double Y0, const ChartParamArray& aPar,
                                     const ChartDataArray& aData, double fParameter,
                                     const ChartValue& nMarkers, const ChartValue& lineColour)
{
    ContextCanvas canvas(*this);
    charts::paintChartSpline(canvas, X0, Y0, aPar, aData, fParameter, nMarkers, lineColour);
    return *this;
}

GRAPHICS& GRAPHICS::PAINTCHARTSCATTER(double X0, double Y0, const ChartParamArray& aPar,
                                      const ChartDataArray& aData)
{
    ContextCanvas canvas(*this);
    charts::paintChartScatter(canvas, X0, Y0, aPar, aData);
    return *this;
}

// Unlike the other chart painters, this one takes aData by non-const reference, so the pie painter
// may change the caller's data.
GRAPHICS& GRAPHICS::PAINTCHARTPIE(double x, double y, double fRadius, ChartDataArray& aData,
                                  const ChartValue& nOutline, const ChartValue& labelColour)
{
    ContextCanvas canvas(*this);
    charts::paintChartPie(canvas, x, y, fRadius, aData, nOutline, labelColour);
    return *this;
}

GRAPHICS& GRAPHICS::PAINTCHARTPILLAR(double X0, double Y0, const ChartParamArray& aPar,
                                     const ChartDataArray& aData, ChartColourArray* aColours)
{
    ContextCanvas canvas(*this);
    charts::paintChartPillar(canvas, X0, Y0, aPar, aData, aColours);
    return *this;
}

GRAPHICS& GRAPHICS::PAINTCHARTMULTIBAR(double X0, double Y0, const ChartParamArray& aPar,
                                       const ChartDataArray& aData, ChartColourArray* aColours,
                                       const ChartValue& fOverlap)
{
    ContextCanvas canvas(*this);
    charts::paintChartMultiBar(canvas, X0, Y0, aPar, aData, aColours, fOverlap);
    return *this;
}

GRAPHICS& GRAPHICS::PAINTCHARTINTEGRAL(double X0, double Y0, const ChartParamArray& aPar,
                                       ChartDataArray& aData, ChartColourArray* aColours,
                                       const ChartValue& nLines, const ChartValue& nMarkers,
                                       std::optional<std::uint32_t> nSeed)
{
    // With no seed, the seconds since midnight are used. Two unseeded calls in different seconds
    // can therefore differ, while a given seed repeats the same drawing.
    ContextCanvas canvas(*this);
    charts::paintChartIntegral(canvas, X0, Y0, aPar, aData, aColours, nLines, nMarkers,
                               nSeed ? *nSeed : charts::secondsSinceMidnight());
    return *this;
}

GRAPHICS& GRAPHICS::PAINTCHARTLEGEND(double x, double y, LegendParamArray* aOptions,
                                     const ChartDataArray& aEntries, int nAnchor)
{
    ContextCanvas canvas(*this);
    // The fallback options used when aOptions is null; declared here so it outlives the
    // paintChartLegend call.
    LegendParamArray own;
    charts::paintChartLegend(canvas, x, y, aOptions ? *aOptions : own, aEntries, nAnchor);
    return *this;
}

GRAPHICS& GRAPHICS::PAINTFRACTAL(double x, double y, double nWidth, double nHeight, int nAnchor,
                                 FractalParamArray* aParam, bool lYield,
                                 std::optional<std::uint32_t> nSeed)
{
    // Here nSeed stays optional and goes to the shape as is, unlike PAINTCHARTINTEGRAL, which
    // resolves it before the call.
    OBJECTFRACTAL shape(*this, x, y, nWidth, nHeight, nAnchor, aParam, lYield, nSeed);
    // The drawing may end with this context destroyed (its window closed
    // while the drawing let events run): nothing of it is touched after.
    if (state_.ODEVICE_)
        state_.ODEVICE_->Draw(shape);
    return *this;
}

// zoom chooses which of the two sets of four bounds is written: R4TOP_ and its siblings, or the
// V-suffixed set. Nothing is redrawn here.
GRAPHICS& GRAPHICS::setFractalView(bool zoom, float top, float bottom, float left, float right)
{
    if (zoom) {
        state_.R4TOP_ = top;
        state_.R4BOTTOM_ = bottom;
        state_.R4LEFT_ = left;
        state_.R4RIGHT_ = right;
    } else {
        state_.R4TOPV_ = top;
        state_.R4BOTTOMV_ = bottom;
        state_.R4LEFTV_ = left;
        state_.R4RIGHTV_ = right;
    }
    return *this;
}
