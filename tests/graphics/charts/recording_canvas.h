// RecordingCanvas: a chart canvas that records every call as a line of
// text and measures text with fixed metrics (6 world units per character,
// 10 high), so chart tests can check exact geometry.
#pragma once

#include "graphics/charts/chart_canvas.h"

#include <cstdio>
#include <string>
#include <vector>

// Implements ChartCanvas with no real drawing. The attribute values live in public fields that a
// test may set before a chart is drawn, and the getters read them straight back. Each SET and
// PAINT call writes its field, if it has one, and then appends a Call, so a test sees the
// attributes change and the calls in the order the chart made them. putFont, putColours and
// putTextColourValue change the fields but add no Call.
class RecordingCanvas : public ChartCanvas {
public:
    // One recorded call. n holds the numeric arguments as doubles, in call order. text is filled
    // only by PAINTSTRING. points is filled only by the POINTARRAY calls.
    struct Call {
        std::string op;
        std::vector<double> n; // numbers in call order
        std::string text;
        POINTARRAY points;
    };
    // Grows with every recorded call and is never cleared by the class, so reuse one canvas per
    // chart.
    std::vector<Call> calls;

    // These are the values the getters return until a setter or putColours changes them: black
    // text and lines, white fill.
    COLORREF text = 0, line = 0, fill = 0xFFFFFF;
    int width = 1, pattern = 0, marker = 5;
    // fx and fy divide the text metrics below. With fx 2, "abc" measures 6 * 3 / 2 = 9 world
    // units.
    double fx = 1.0, fy = 1.0;
    int areaW = 400, areaH = 400;
    // Starts engaged, so the first takeFont has a font to hand out.
    std::optional<fw::LogFont> font = fw::LogFont{};
    double charWidth = 6.0, textHeight = 10.0;

    COLORREF textColour() const override { return text; }
    COLORREF lineColour() const override { return line; }
    COLORREF fillColour() const override { return fill; }
    int lineWidth() const override { return width; }
    int linePattern() const override { return pattern; }
    int markerSurface() const override { return marker; }
    double factorX() const override { return fx; }
    double factorY() const override { return fy; }
    int areaWidth() const override { return areaW; }
    int areaHeight() const override { return areaH; }
    // Hands out the current font and leaves the slot empty. A second call with no putFont or
    // SETSTRINGFONT in between returns nullopt.
    std::optional<fw::LogFont> takeFont() override
    {
        auto f = font;
        font.reset();
        return f;
    }
    void putFont(std::optional<fw::LogFont> f) override { font = f; }
    void putColours(COLORREF t, COLORREF l, COLORREF f) override
    {
        text = t;
        line = l;
        fill = f;
    }
    void putTextColourValue(COLORREF t) override { text = t; }

    // Records the colour after toRgb, not the argument, so tests compare resolved RGB values. The
    // next two setters work the same way.
    void SETLINECOLOR(const ColourArg& c) override
    {
        line = c.toRgb();
        add("SETLINECOLOR", {double(line)});
    }
    void SETFILLCOLOR(const ColourArg& c) override
    {
        fill = c.toRgb();
        add("SETFILLCOLOR", {double(fill)});
    }
    void SETSTRINGCOLOR(const ColourArg& c) override
    {
        text = c.toRgb();
        add("SETSTRINGCOLOR", {double(text)});
    }
    void SETLINEWIDTH(int w) override
    {
        width = w;
        add("SETLINEWIDTH", {double(w)});
    }
    void SETLINEPATTERN(int p) override
    {
        pattern = p;
        add("SETLINEPATTERN", {double(p)});
    }
    // Only the arguments are recorded. The font slot becomes a default LogFont whatever they are.
    void SETSTRINGFONT(int family, double w, double h, int design, int mode, double angle) override
    {
        font = fw::LogFont{};
        add("SETSTRINGFONT", {double(family), w, h, double(design), double(mode), angle});
    }
    void PAINTLINE(double x1, double y1, double x2, double y2) override
    {
        add("PAINTLINE", {x1, y1, x2, y2});
    }
    void PAINTLINEGROUP(const POINTARRAY& p) override { add("PAINTLINEGROUP", {}, "", p); }
    void PAINTPOLYGON(const POINTARRAY& p, int f) override
    {
        add("PAINTPOLYGON", {double(f)}, "", p);
    }
    void PAINTRECTANGLEALIGNED(double x1, double y1, double x2, double y2, int f) override
    {
        add("PAINTRECTANGLEALIGNED", {x1, y1, x2, y2, double(f)});
    }
    void PAINTRECTANGLE(double x, double y, double w, double h, int f) override
    {
        add("PAINTRECTANGLE", {x, y, w, h, double(f)});
    }
    void PAINTELLIPSESECTOR(double x, double y, double rx, double ry, double s, double e, int f,
                            int a) override
    {
        add("PAINTELLIPSESECTOR", {x, y, rx, ry, s, e, double(f), double(a)});
    }
    void PAINTSPLINE(const POINTARRAY& p, double k) override { add("PAINTSPLINE", {k}, "", p); }
    void PAINTMARKERGROUP(const POINTARRAY& p) override { add("PAINTMARKERGROUP", {}, "", p); }
    void PAINTPOINTGROUP(const POINTARRAY& p) override { add("PAINTPOINTGROUP", {}, "", p); }
    // Records the text colour in force at the time of the call as the fourth number, so a test can
    // tell which colour each label was drawn in.
    void PAINTSTRING(double x, double y, const std::string& t, int a) override
    {
        add("PAINTSTRING", {x, y, double(a), double(text)}, t);
    }
    // Counts bytes, not glyphs: "abcd" with fx 1 is 24 wide. The height ignores the text and is
    // textHeight / fy.
    double GETSTRINGWIDTH(const std::string& t) override { return charWidth * t.size() / fx; }
    double GETSTRINGHEIGHT(const std::string&) override { return textHeight / fy; }
    // Any other anchor code leaves x and y unchanged. With code 10, (50, 50) and a 20 x 10 box
    // become (40, 45).
    void GETORIGINPOINT(double& x, double& y, double w, double h, int anchor) const override
    {
        // Only the codes the tests use: 10 centre, 6 bottom-right, 4 top-right.
        if (anchor == 10) {
            x -= w / 2;
            y -= h / 2;
        } else if (anchor == 6) {
            x -= w;
        } else if (anchor == 4) {
            x -= w;
            y -= h;
        }
    }

    // Returns copies of the matching calls in recording order, or an empty vector if there are
    // none.
    std::vector<Call> of(const std::string& op) const
    {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.op == op)
                out.push_back(c);
        return out;
    }

private:
    // text and points default to empty, so the numeric-only calls pass just their numbers.
    void add(const char* op, std::vector<double> n, std::string t = {}, POINTARRAY p = {})
    {
        calls.push_back({op, std::move(n), std::move(t), std::move(p)});
    }
};
