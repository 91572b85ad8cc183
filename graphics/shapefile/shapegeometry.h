// Shape types and the checked geometry of one record.
//
// A record's content starts with its own shape type (little-endian 32-bit).
// The Z and M variants fold into the plain type; their Z and M values stay
// in the record and are never read:
//
//   codes in the file   type         fixed part   variable part
//   1, 11, 21           point (1)        4        X, Y (doubles)
//   8, 18, 28           multipoint (8)  36        NumPoints, then X, Y pairs
//   3, 13, 23           polyline (3)    36        NumParts, NumPoints,
//   5, 15, 25           polygon (5)     36          Parts[NumParts], X, Y pairs
//   31                  multipatch (31) 36        NumParts, NumPoints, Parts,
//                                                   PartTypes[NumParts], X, Y
//   anything else       null (0)         -        -
//
// The fixed part of the types with a box holds the record's box at content
// bytes 4 (Xmin), 12 (Ymin), 20 (Xmax) and 28 (Ymax).
//
// parseVariablePart() is the one place where a record's counts are trusted:
// it accepts a variable part only when every count fits inside it, so that
// the painters and queries that use the result can read any point and part
// without further checks.
#pragma once

#include "graphics/shapefile/shapebytes.h"

#include <cstddef>
#include <cstdint>
#include <optional>

enum : int {
    SHAPE_NULL = 0,
    SHAPE_POINT = 1,
    SHAPE_POLYLINE = 3,
    SHAPE_POLYGON = 5,
    SHAPE_MULTIPOINT = 8,
    SHAPE_MULTIPATCH = 31,
};

// Multipatch part types; every other value is drawn as a ring.
enum : int { PATCH_TRIANGLE_STRIP = 0, PATCH_TRIANGLE_FAN = 1 };

// The normalised type of a type code from a file (0 for unknown codes).
int normalisedShapeType(std::int32_t code);
// Bytes of the fixed part of a normalised type: 4 for points, 36 for the
// types with a box, 0 for null.
std::size_t fixedPartSize(int type);

struct ShapeXY {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const ShapeXY&) const = default;
};

// The variable part of one record, its counts checked against its length.
// Points: NumPoints 1. Multipoints: NumParts 0. Parts of polylines, polygons
// and multipatches are consecutive runs of points: part k holds the points
// partStart(k) .. partStart(k) + partCount(k) - 1.
class ShapeGeometry {
public:
    int type() const { return type_; }
    std::uint32_t numParts() const { return numParts_; }
    std::uint32_t numPoints() const { return numPoints_; }
    ShapeXY point(std::uint32_t k) const
    {
        return {points_.float64leAt(std::size_t{k} * 16),
                points_.float64leAt(std::size_t{k} * 16 + 8)};
    }
    std::uint32_t partStart(std::uint32_t k) const
    {
        return numParts_ == 1 ? 0u
                              : static_cast<std::uint32_t>(parts_.int32leAt(std::size_t{k} * 4));
    }
    std::uint32_t partCount(std::uint32_t k) const
    {
        const std::uint32_t end = k + 1 < numParts_ ? partStart(k + 1) : numPoints_;
        return end - partStart(k);
    }
    // Multipatch part type of part k.
    std::int32_t partType(std::uint32_t k) const
    {
        return partTypes_.int32leAt(std::size_t{k} * 4);
    }

private:
    friend std::optional<ShapeGeometry> parseVariablePart(int type, ByteView part);
    int type_ = SHAPE_NULL;
    std::uint32_t numParts_ = 0;
    std::uint32_t numPoints_ = 0;
    ByteView parts_;
    ByteView partTypes_;
    ByteView points_;
};

// Checks the variable part of a record of a normalised type. Refused (no
// value) when it is shorter than its counts need: a point without both
// doubles; a NumPoints or NumParts whose table and points do not fit;
// and, for records of several parts, a part table that does not start at
// 0, decreases, or points past NumPoints. Counts are read as unsigned.
// A null type is refused too.
std::optional<ShapeGeometry> parseVariablePart(int type, ByteView part);
