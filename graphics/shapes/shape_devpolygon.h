// Polygons and polylines whose points the caller has already converted to
// device pixels (the shape-file painter): no world conversion, no anchor.
// The shapes keep views of the caller's buffers and copy nothing; the
// buffers must outlive the drawing.
//
// Groups: part k is the next counts[k] points of the point buffer. A group
// whose counts ask for more points than the buffer holds, or that has a
// negative count, draws nothing (the counts come from files).
//
// Polygons follow the rules of filled figures (objectshape.h) with one
// difference: FILL_NONE with filled 1 fills solid in the fill colour (with a
// transparent background). Lines draw with the geometric line pen
// (NLINECAP_ | NLINEPATTERN_, NLINEWIDTH_, NLINECOLOR_) over a transparent
// background; their fill flag is kept and has no effect.
#pragma once

#include "graphics/shapes/objectshape.h"

#include <QPoint>

#include <span>

class OBJECTPOLYGONDEV : public OBJECTSHAPE {
public:
    OBJECTPOLYGONDEV(GRAPHICS& context, std::span<const QPoint> points, int filled = 0);
    void DRAW() override;

    std::span<const QPoint> PPOINTS_;
    std::uint16_t NFILLED_;
};

class OBJECTPOLYGONGROUPDEV : public OBJECTSHAPE {
public:
    OBJECTPOLYGONGROUPDEV(GRAPHICS& context, std::span<const QPoint> points,
                          std::span<const std::int32_t> counts, int filled = 0);
    void DRAW() override;

    std::span<const QPoint> PPOINTS_;
    std::span<const std::int32_t> PCOUNTS_;
    std::uint16_t NFILLED_;
};

class OBJECTLINEDEV : public OBJECTSHAPE {
public:
    OBJECTLINEDEV(GRAPHICS& context, std::span<const QPoint> points, int filled = 0);
    void DRAW() override;

    std::span<const QPoint> PPOINTS_;
    std::uint16_t NFILLED_;
};

class OBJECTLINEGROUPDEV : public OBJECTSHAPE {
public:
    OBJECTLINEGROUPDEV(GRAPHICS& context, std::span<const QPoint> points,
                       std::span<const std::int32_t> counts, int filled = 0);
    void DRAW() override;

    std::span<const QPoint> PPOINTS_;
    std::span<const std::int32_t> PCOUNTS_;
    std::uint16_t NFILLED_;
};
