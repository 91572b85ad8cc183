#include "platform/fw/fw_strips.h"
#include "platform/fw/fw_rowwalk.h"

#include <tuple>

namespace fw {

std::optional<Strip> stripOf(const QRect& band, const std::int64_t* px, const std::int64_t* py,
                             std::size_t n, std::uint8_t kind)
{
    // The edges as the row walk takes them: an edge crossing the rows whose
    // centres lie below its upper end and not below its lower one.
    if (n < 3)
        return std::nullopt;
    struct Side {
        std::int64_t slope;
        __int128 at;
    } sides[2];
    int found = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::int64_t ax = px[i], ay = py[i];
        std::int64_t bx = px[(i + 1) % n], by = py[(i + 1) % n];
        if (ay == by)
            continue;
        if (ay > by)
            std::swap(ax, bx), std::swap(ay, by);
        const std::int64_t r0 = rowwalk::firstRow(ay), r1 = rowwalk::lastRow(by);
        if (r1 < band.top() || r0 > band.bottom())
            continue;
        if (r0 > band.top() || r1 < band.bottom() || found == 2)
            return std::nullopt;
        // The side by its intercept: the sides of a slope keep one order in
        // every row.
        const std::int64_t slope = rowwalk::slope(ax, ay, bx, by);
        sides[found++] = {slope, rowwalk::intercept(ax, ay, slope)};
    }
    if (found != 2)
        return std::nullopt;
    // The walk's run of a row lies between its two sides' crossings,
    // whichever comes first.
    if (sides[0].slope == sides[1].slope)
        return Strip{kind, sides[0].slope, sides[0].slope, std::min(sides[0].at, sides[1].at),
                     std::max(sides[0].at, sides[1].at)};
    return Strip{kind, sides[0].slope, sides[1].slope, sides[0].at, sides[1].at};
}

void mergeStrips(std::vector<Strip>& strips)
{
    const auto key = [](const Strip& s) { return std::tuple(s.kind, s.slope, s.hiSlope); };
    std::sort(strips.begin(), strips.end(), [&](const Strip& a, const Strip& b) {
        return key(a) != key(b) ? key(a) < key(b) : a.lo < b.lo;
    });
    // Strips of one kind and slope (both sides) that meet in their
    // intercepts meet in every row: their union is the strip from the first
    // one's low side to the highest side.
    std::size_t kept = 0;
    for (const Strip& s : strips) {
        Strip& last = strips[kept - (kept > 0)];
        if (kept > 0 && key(last) == key(s) && !s.twoSlopes() && s.lo <= last.hi)
            last.hi = std::max(last.hi, s.hi);
        else
            strips[kept++] = s;
    }
    strips.resize(kept);
}

bool mendOrder(std::vector<Track>& list)
{
    std::size_t swaps = 0;
    for (std::size_t i = 1; i < list.size(); ++i)
        for (std::size_t j = i; j > 0 && list[j].lo < list[j - 1].lo; --j) {
            if (++swaps > list.size())
                return false;
            std::swap(list[j], list[j - 1]);
        }
    return true;
}

} // namespace fw
