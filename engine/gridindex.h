// PointIndex: a bucket grid over the source positions of the identical
// points, for the window searches of the grid node computation.
//
// A query returns exactly the points whose source latitude lies in
// [latLo, latHi] and whose source longitude lies in [lonLo, lonHi] (both
// bounds included, degrees, the same comparisons as a plain scan over all
// points), as 0-based point numbers in ascending order. Records computed with
// the index are therefore byte-identical to those of a plain scan; the index
// only saves looking at points that are far away.
//
// Built once per run, then read-only: queries from several threads at once
// are safe. Points with a non-finite position are never returned (a plain
// scan's comparisons are false for them too).
#pragma once

#include <cstdint>
#include <vector>

class PointIndex {
public:
    // block: three doubles per point (longitude, latitude [deg], height);
    // cellLat, cellLon: wished cell size [deg]; the cells are enlarged when
    // there would be too many of them for the number of points.
    void build(const double* block, uint32_t n, double cellLat, double cellLon);

    // Clears out and fills it with the point numbers in the window, in
    // ascending order unless sorted is false (then in an order of the
    // index's own, for callers that only count or sort a subset later).
    void query(double latLo, double latHi, double lonLo, double lonHi, std::vector<uint32_t>& out,
               bool sorted = true) const;

    // The number of points in the window (the same points query() returns),
    // or cap when there are at least cap of them. Cells wholly inside the
    // window are counted at once from sums over the cells; only the points
    // of the border cells are compared.
    uint32_t count(double latLo, double latHi, double lonLo, double lonHi, uint32_t cap) const;

    uint32_t points() const { return n_; }

private:
    struct Entry {
        double lat;
        double lon;
        uint32_t nr;
    };
    // The cell row or column of v: perCell is the reciprocal of the cell
    // size (cells per degree).
    long cellOf(double v, double min, double perCell, long cells) const;
    // The points of the cells in rows r0..r1 and columns c0..c1 (none when
    // a range is empty).
    std::size_t cellSum(long r0, long r1, long c0, long c1) const;

    uint32_t n_ = 0;
    double latMin_ = 0.0, lonMin_ = 0.0;
    double cellLat_ = 1.0, cellLon_ = 1.0;
    double perCellLat_ = 1.0, perCellLon_ = 1.0;
    long rows_ = 0, cols_ = 0;
    std::vector<uint32_t> start_; // rows_ * cols_ + 1 offsets into entries_
    std::vector<Entry> entries_;  // by cell, ascending point number within a cell
    // (rows_ + 1) * (cols_ + 1) sums: at (r, c) the points of the cells in
    // rows below r and columns below c.
    std::vector<uint32_t> sums_;
};
