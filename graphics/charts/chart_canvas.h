// ChartCanvas: what the chart painters need of the drawing context they
// paint into. The drawing context provides it (graphics_charts.cpp), so the
// painters draw with the context's own operations; tests give them a
// recording canvas with fixed text metrics.
//
// Units: world units of the context throughout; colour values are COLORREF
// (red in the low byte).
#pragma once

#include "graphics/colours.h"
#include "graphics/context/graphics_state.h"

#include <optional>
#include <string>

class ChartCanvas {
public:
    virtual ~ChartCanvas() = default;

    // The drawing state the charts set aside and read.
    virtual COLORREF textColour() const = 0;
    virtual COLORREF lineColour() const = 0;
    virtual COLORREF fillColour() const = 0;
    virtual int lineWidth() const = 0;
    virtual int linePattern() const = 0;
    virtual int markerSurface() const = 0;
    virtual double factorX() const = 0;
    virtual double factorY() const = 0;
    // The area's size in device pixels.
    virtual int areaWidth() const = 0;
    virtual int areaHeight() const = 0;

    // The current font: set aside (the context then holds none) and put
    // back. A chart's own fonts never replace the caller's.
    virtual std::optional<fw::LogFont> takeFont() = 0;
    virtual void putFont(std::optional<fw::LogFont> font) = 0;
    // Puts set-aside colour values back as they were (no conversion).
    virtual void putColours(COLORREF text, COLORREF line, COLORREF fill) = 0;
    virtual void putTextColourValue(COLORREF text) = 0;

    // The setters and painters of the context.
    virtual void SETLINECOLOR(const ColourArg& c) = 0;
    virtual void SETFILLCOLOR(const ColourArg& c) = 0;
    virtual void SETSTRINGCOLOR(const ColourArg& c) = 0;
    virtual void SETLINEWIDTH(int w) = 0;
    virtual void SETLINEPATTERN(int p) = 0;
    virtual void SETSTRINGFONT(int family, double width, double height, int design, int sizeMode,
                               double angle) = 0;
    virtual void PAINTLINE(double x1, double y1, double x2, double y2) = 0;
    virtual void PAINTLINEGROUP(const POINTARRAY& points) = 0;
    virtual void PAINTPOLYGON(const POINTARRAY& points, int fill) = 0;
    virtual void PAINTRECTANGLEALIGNED(double x1, double y1, double x2, double y2, int fill) = 0;
    virtual void PAINTRECTANGLE(double x, double y, double w, double h, int fill) = 0;
    virtual void PAINTELLIPSESECTOR(double x, double y, double rx, double ry, double start,
                                    double end, int fill, int anchor) = 0;
    virtual void PAINTSPLINE(const POINTARRAY& points, double parameter) = 0;
    virtual void PAINTMARKERGROUP(const POINTARRAY& points) = 0;
    virtual void PAINTPOINTGROUP(const POINTARRAY& points) = 0;
    virtual void PAINTSTRING(double x, double y, const std::string& text, int anchor) = 0;
    virtual double GETSTRINGWIDTH(const std::string& text) = 0;
    virtual double GETSTRINGHEIGHT(const std::string& text) = 0;
    // Moves (x, y) from the anchored point of a w x h box to its corner.
    virtual void GETORIGINPOINT(double& x, double& y, double w, double h, int anchor) const = 0;
};
