// ShapeCanvas: what a shape file needs of the drawing context it paints
// into. The drawing context provides it (graphics/graphics_shapefile.cpp);
// the shape-file reader itself knows no drawing code.
#pragma once

#include "graphics/shapefile/shapegeometry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

// How one paint of a shape file maps world onto device: the select box
// (world units) onto the draw area (device pixels, y-up, from the area's
// origin), clipped to the draw area when clip is set.
struct ShapePaintFrame {
    double areaX = 0.0, areaY = 0.0, areaWidth = 0.0, areaHeight = 0.0;
    double xmin = 0.0, ymin = 0.0, xmax = 0.0, ymax = 0.0;
    bool clip = false;
};

class ShapeCanvas {
public:
    virtual ~ShapeCanvas() = default;

    // The drawing area's size in device pixels.
    virtual int deviceWidth() const = 0;
    virtual int deviceHeight() const = 0;

    // The colour table's length and the colour value (red in the low byte)
    // of a colour number.
    virtual std::size_t colourTableLength() const = 0;
    virtual std::uint32_t colourOfNumber(double number) const = 0;

    // A record's own colour: the line colour for points, multipoints and
    // polylines, the fill colour for polygons and multipatches.
    virtual void setRecordColour(int type, std::uint32_t colour) = 0;

    // Sets up the world mapping of the frame, runs walk(), and puts every
    // setting it changed back; returns walk's result.
    virtual bool paintFrame(const ShapePaintFrame& frame, const std::function<bool()>& walk) = 0;

    // Painters, in world units under the frame's mapping. The marker
    // surface decides between a pixel and a cross for point records.
    virtual int markerSurface() const = 0;
    virtual void paintPoint(double x, double y) = 0;
    virtual void paintCross(double x, double y) = 0;
    virtual void paintPointGroup(std::span<const ShapeXY> points) = 0;
    // All parts of one polyline or polygon record in one call: one poly-
    // polyline or one even-odd poly-polygon (a single polyline or polygon
    // for one part). fillMode 1 fills polygons.
    virtual void paintParts(const ShapeGeometry& geometry, bool polygon, int fillMode) = 0;
    // One closed polygon (multipatch rings and triangles).
    virtual void paintPolygon(std::span<const ShapeXY> points, int fillMode) = 0;
};
