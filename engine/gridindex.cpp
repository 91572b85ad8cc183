#include "engine/gridindex.h"

#include <algorithm>
#include <cmath>

namespace {
// Keeps the bucket grid small against the number of points.
constexpr double kCellsPerPoint = 4.0;
constexpr double kMinCells = 1024.0;
constexpr double kPointsPerCell = 4.0;
} // namespace

void PointIndex::build(const double* block, uint32_t n, double cellLat, double cellLon)
{
    n_ = n;
    entries_.clear();
    start_.clear();
    sums_.clear();
    rows_ = cols_ = 0;

    double latMax = 0.0, lonMax = 0.0;
    bool any = false;
    for (uint32_t k = 0; k < n; ++k) {
        const double lon = block[3 * std::size_t{k}];
        const double lat = block[3 * std::size_t{k} + 1];
        if (!std::isfinite(lon) || !std::isfinite(lat))
            continue;
        if (!any) {
            latMin_ = latMax = lat;
            lonMin_ = lonMax = lon;
            any = true;
        } else {
            latMin_ = std::min(latMin_, lat);
            latMax = std::max(latMax, lat);
            lonMin_ = std::min(lonMin_, lon);
            lonMax = std::max(lonMax, lon);
        }
    }
    if (!any)
        return;

    const double spanLat = latMax - latMin_;
    const double spanLon = lonMax - lonMin_;
    cellLat_ = (std::isfinite(cellLat) && cellLat > 0.0) ? cellLat : 1.0;
    cellLon_ = (std::isfinite(cellLon) && cellLon > 0.0) ? cellLon : 1.0;
    // Cells of about kPointsPerCell points on average, or larger: a query
    // then looks at few cells, whether its window is small or wide.
    const double divisions = std::sqrt(static_cast<double>(n) / kPointsPerCell);
    if (divisions > 0.0) {
        cellLat_ = std::max(cellLat_, spanLat / divisions);
        cellLon_ = std::max(cellLon_, spanLon / divisions);
    }
    const double maxCells = std::max(kMinCells, kCellsPerPoint * n);
    double r = std::floor(spanLat / cellLat_) + 1.0;
    double c = std::floor(spanLon / cellLon_) + 1.0;
    while (r * c > maxCells) {
        // Coarsen the axis with more cells first.
        if (r >= c)
            cellLat_ *= 2.0;
        else
            cellLon_ *= 2.0;
        r = std::floor(spanLat / cellLat_) + 1.0;
        c = std::floor(spanLon / cellLon_) + 1.0;
    }
    rows_ = static_cast<long>(r);
    cols_ = static_cast<long>(c);
    perCellLat_ = 1.0 / cellLat_;
    perCellLon_ = 1.0 / cellLon_;

    // Counting sort by cell; within a cell the points keep ascending order.
    std::vector<uint32_t> cellOfPoint(n, UINT32_MAX);
    start_.assign(static_cast<std::size_t>(rows_ * cols_) + 1, 0);
    for (uint32_t k = 0; k < n; ++k) {
        const double lon = block[3 * std::size_t{k}];
        const double lat = block[3 * std::size_t{k} + 1];
        if (!std::isfinite(lon) || !std::isfinite(lat))
            continue;
        const long cell = cellOf(lat, latMin_, perCellLat_, rows_) * cols_ +
                          cellOf(lon, lonMin_, perCellLon_, cols_);
        cellOfPoint[k] = static_cast<uint32_t>(cell);
        ++start_[static_cast<std::size_t>(cell) + 1];
    }
    for (std::size_t z = 1; z < start_.size(); ++z)
        start_[z] += start_[z - 1];
    entries_.resize(start_.back());
    std::vector<uint32_t> fill(start_.begin(), start_.end() - 1);
    for (uint32_t k = 0; k < n; ++k) {
        if (cellOfPoint[k] == UINT32_MAX)
            continue;
        entries_[fill[cellOfPoint[k]]++] = {block[3 * std::size_t{k} + 1],
                                            block[3 * std::size_t{k}], k};
    }
    const std::size_t width = static_cast<std::size_t>(cols_) + 1;
    sums_.assign(width * static_cast<std::size_t>(rows_ + 1), 0);
    for (long r = 0; r < rows_; ++r) {
        uint32_t row = 0; // the row's cells up to column c
        for (long c = 0; c < cols_; ++c) {
            const std::size_t cell = static_cast<std::size_t>(r * cols_ + c);
            row += start_[cell + 1] - start_[cell];
            const std::size_t at = static_cast<std::size_t>(r + 1) * width + c + 1;
            sums_[at] = sums_[at - width] + row;
        }
    }
}

std::size_t PointIndex::cellSum(long r0, long r1, long c0, long c1) const
{
    if (r1 < r0 || c1 < c0)
        return 0;
    const std::size_t width = static_cast<std::size_t>(cols_) + 1;
    const std::size_t top = static_cast<std::size_t>(r1 + 1) * width;
    const std::size_t bottom = static_cast<std::size_t>(r0) * width;
    const std::size_t right = static_cast<std::size_t>(c1) + 1;
    const std::size_t left = static_cast<std::size_t>(c0);
    return std::size_t{sums_[top + right]} - sums_[top + left] - sums_[bottom + right] +
           sums_[bottom + left];
}

long PointIndex::cellOf(double v, double min, double perCell, long cells) const
{
    // The whole part of c, clamped to the cells: c below 0 (or not a
    // number) gives the first, c from cells - 1 on the last, and between
    // them the conversion's truncation is the floor.
    const double c = (v - min) * perCell;
    if (!(c >= 0.0))
        return 0;
    if (c >= static_cast<double>(cells - 1))
        return cells - 1;
    return static_cast<long>(c);
}

void PointIndex::query(double latLo, double latHi, double lonLo, double lonHi,
                       std::vector<uint32_t>& out, bool sorted) const
{
    out.clear();
    if (rows_ == 0 || !(latLo <= latHi) || !(lonLo <= lonHi))
        return;
    // cellOf() is monotone (a rounded subtraction, a multiplication by a
    // positive factor, the whole part and clamping all keep the order), and build()
    // placed every point with it: a point with latLo <= lat <= latHi lies in
    // a cell row from cellOf(latLo) to cellOf(latHi), without any slack. The
    // exact comparisons below then decide.
    const long r0 = cellOf(latLo, latMin_, perCellLat_, rows_);
    const long r1 = cellOf(latHi, latMin_, perCellLat_, rows_);
    const long c0 = cellOf(lonLo, lonMin_, perCellLon_, cols_);
    const long c1 = cellOf(lonHi, lonMin_, perCellLon_, cols_);
    // Room for every point of the cells looked at; each is written and
    // kept when it lies in the window (without branches: whether a point
    // lies in it is hard to predict).
    std::size_t room = 0;
    for (long r = r0; r <= r1; ++r)
        room += start_[static_cast<std::size_t>(r * cols_ + c1) + 1] -
                start_[static_cast<std::size_t>(r * cols_ + c0)];
    out.resize(room);
    uint32_t* const kept = out.data();
    std::size_t k = 0;
    long contributing = 0;
    for (long r = r0; r <= r1; ++r) {
        const std::size_t a = start_[static_cast<std::size_t>(r * cols_ + c0)];
        const std::size_t b = start_[static_cast<std::size_t>(r * cols_ + c1) + 1];
        const std::size_t before = k;
        for (std::size_t e = a; e < b; ++e) {
            const Entry& p = entries_[e];
            kept[k] = p.nr;
            k += (p.lat >= latLo) & (p.lat <= latHi) & (p.lon >= lonLo) & (p.lon <= lonHi);
        }
        if (k != before)
            ++contributing;
    }
    out.resize(k);
    // Cells of one row are contiguous but each cell is sorted on its own.
    if (sorted && out.size() > 1 && (contributing > 1 || c1 > c0))
        std::sort(out.begin(), out.end());
}

uint32_t PointIndex::count(double latLo, double latHi, double lonLo, double lonHi,
                           uint32_t cap) const
{
    if (rows_ == 0 || cap == 0 || !(latLo <= latHi) || !(lonLo <= lonHi))
        return 0;
    // As in query(): cellOf() is monotone, so a point in a row strictly
    // between r0 and r1 meets both latitude bounds, and one in a column
    // strictly between c0 and c1 both longitude bounds.
    const long r0 = cellOf(latLo, latMin_, perCellLat_, rows_);
    const long r1 = cellOf(latHi, latMin_, perCellLat_, rows_);
    const long c0 = cellOf(lonLo, lonMin_, perCellLon_, cols_);
    const long c1 = cellOf(lonHi, lonMin_, perCellLon_, cols_);
    // Inner rows, inner columns: whole cells.
    std::size_t sum = cellSum(r0 + 1, r1 - 1, c0 + 1, c1 - 1);
    if (sum >= cap)
        return cap;
    // Inner rows, border columns: longitude comparisons only.
    for (long r = r0 + 1; r < r1; ++r) {
        for (long c : {c0, c1}) {
            const std::size_t a = start_[static_cast<std::size_t>(r * cols_ + c)];
            const std::size_t b = start_[static_cast<std::size_t>(r * cols_ + c) + 1];
            for (std::size_t e = a; e < b; ++e)
                sum += (entries_[e].lon >= lonLo) & (entries_[e].lon <= lonHi);
            if (c1 == c0)
                break;
        }
        if (sum >= cap)
            return cap;
    }
    // Border rows: every comparison.
    for (long r : {r0, r1}) {
        const std::size_t a = start_[static_cast<std::size_t>(r * cols_ + c0)];
        const std::size_t b = start_[static_cast<std::size_t>(r * cols_ + c1) + 1];
        // Without branches: whether a point counts is hard to predict.
        for (std::size_t e = a; e < b; ++e) {
            const Entry& p = entries_[e];
            sum += (p.lat >= latLo) & (p.lat <= latHi) & (p.lon >= lonLo) & (p.lon <= lonHi);
        }
        if (sum >= cap)
            return cap;
        if (r1 == r0)
            break;
    }
    return static_cast<uint32_t>(sum);
}
