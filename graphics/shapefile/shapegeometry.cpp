/*
 * Folds a record's raw type code into one of the normalised shape types, and checks a record's
 * variable part against its own counts before anything reads it. normalisedShapeType maps the Z
 * and M codes onto the plain type. fixedPartSize gives the number of content bytes that come
 * before the variable part. parseVariablePart accepts that part only when every table and point
 * run it announces fits in the bytes given, and it keeps sub-ranges of those bytes for the
 * accessors.
 */
#include "graphics/shapefile/shapegeometry.h"

// Reads the first four bytes as a big-endian signed 32-bit value.
std::int32_t GCHBIGENDTOL(std::string_view bytes)
{
    std::int32_t v = 0;
    ByteView(bytes).int32be(0, v);
    return v;
}

int normalisedShapeType(std::int32_t code)
{
    switch (code) {
    case 1:
    case 11:
    case 21: return SHAPE_POINT;
    case 3:
    case 13:
    case 23: return SHAPE_POLYLINE;
    case 5:
    case 15:
    case 25: return SHAPE_POLYGON;
    case 8:
    case 18:
    case 28: return SHAPE_MULTIPOINT;
    case 31: return SHAPE_MULTIPATCH;
    default: return SHAPE_NULL;
    }
}

std::size_t fixedPartSize(int type)
{
    switch (type) {
    case SHAPE_POINT: return 4;
    case SHAPE_MULTIPOINT:
    case SHAPE_POLYLINE:
    case SHAPE_POLYGON:
    case SHAPE_MULTIPATCH: return 36;
    default: return 0;
    }
}

std::optional<ShapeGeometry> parseVariablePart(int type, ByteView part)
{
    ShapeGeometry g;
    g.type_ = type;
    switch (type) {
    case SHAPE_POINT:
        if (!part.holds(0, 16))
            return std::nullopt;
        g.numPoints_ = 1;
        g.points_ = part.sub(0, 16);
        return g;
    case SHAPE_MULTIPOINT: {
        if (!part.uint32le(0, g.numPoints_))
            return std::nullopt;
        // The test divides the remaining length instead of multiplying the count, so it cannot
        // overflow. With 36 bytes, at most (36 - 4) / 16 = 2 points fit.
        if (g.numPoints_ > (part.size() - 4) / 16)
            return std::nullopt;
        g.points_ = part.sub(4, std::size_t{g.numPoints_} * 16);
        return g;
    }
    case SHAPE_POLYLINE:
    case SHAPE_POLYGON:
    case SHAPE_MULTIPATCH: {
        if (!part.uint32le(0, g.numParts_) || !part.uint32le(4, g.numPoints_))
            return std::nullopt;
        // Bytes per part: its start, and for multipatches its part type.
        const std::size_t perPart = type == SHAPE_MULTIPATCH ? 8 : 4;
        // rest counts the bytes after the two counts. Example: 44 bytes with 1 polyline part give
        // rest 36 and a table of 4, so at most (36 - 4) / 16 = 2 points.
        const std::size_t rest = part.size() - 8;
        if (g.numParts_ > rest / perPart)
            return std::nullopt;
        const std::size_t tables = std::size_t{g.numParts_} * perPart;
        if (g.numPoints_ > (rest - tables) / 16)
            return std::nullopt;
        g.parts_ = part.sub(8, std::size_t{g.numParts_} * 4);
        if (type == SHAPE_MULTIPATCH)
            g.partTypes_ = part.sub(8 + std::size_t{g.numParts_} * 4, std::size_t{g.numParts_} * 4);
        g.points_ = part.sub(8 + tables, std::size_t{g.numPoints_} * 16);
        // Several parts: starts from 0, never decreasing, never past the end.
        if (g.numParts_ > 1) {
            // A single part is not checked here, because partStart gives it 0 whatever its table
            // entry says. A start equal to NumPoints passes, so a trailing part may be empty.
            std::uint32_t previous = 0;
            for (std::uint32_t k = 0; k < g.numParts_; ++k) {
                const auto start =
                    static_cast<std::uint32_t>(g.parts_.int32leAt(std::size_t{k} * 4));
                if ((k == 0 && start != 0) || start < previous || start > g.numPoints_)
                    return std::nullopt;
                previous = start;
            }
        }
        return g;
    }
    default: return std::nullopt;
    }
}
