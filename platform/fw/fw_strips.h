// Strips across a band of rows: convex pieces whose two side edges cross
// every row of the band and whose other edges cross none (a wide pen's
// dashes crossing a band of a few rows mostly are). Gathered by kind and
// slope, those laid over each other merge into their union, and each is
// walked down the band's rows as a track: its two sides' fine crossings
// stepped from row to row, the row walk's own (fw_rowwalk.h), so that a
// strip marks the pixels the row walk gives its piece.
#pragma once

#include "platform/fw/fw_rowwalk.h"

#include <QRect>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace fw {

// A strip across a band: its sides by their intercepts, lo by slope and hi
// by hiSlope (rowwalk::intercept()), the run of a row between their
// crossings of its centre line. Sides of one slope (lo the lower) keep
// their order in every row, as do the strips of that slope, and two of
// them meeting in lo and hi meet in every row; sides of two slopes may
// cross in the band.
struct Strip {
    std::uint8_t kind;
    std::int64_t slope, hiSlope;
    __int128 lo, hi;

    bool twoSlopes() const { return slope != hiSlope; }
};

// The strip of kind that the piece of n points px, py (sixty-fourths of a
// pixel, as the row walk rounds them) is over band: none when its edges are
// not two sides crossing every row of the band (and the others none).
std::optional<Strip> stripOf(const QRect& band, const std::int64_t* px, const std::int64_t* py,
                             std::size_t n, std::uint8_t kind);

// Sorts strips by kind and slope and merges those of one kind and slope
// that meet into their union (strips of two slopes merge with none).
void mergeStrips(std::vector<Strip>& strips);

// A strip walked down a band's rows: its sides' fine crossings of the next
// row (rowwalk::fineCrossing()) and their steps from row to row, its low
// side left of its high side in every row.
struct Track {
    std::int64_t lo, hi, loStep, hiStep;
};

// The strips of one kind as tracks over a band: whether every track's
// sides cross every row inside the band's columns, and then their
// crossings counted from the band's left column (none of them negative,
// none needing cutting to the columns).
struct Tracks {
    std::vector<Track> list;
    bool inside = true;
};

// The strips as tracks over band, per kind (the ink's, the background's:
// kind >> 1): those whose crossings fit in 64 bits in the first and last
// rows, and so in those between. The others (sides crossing in the band,
// or crossings beyond 64 bits) are handed to row(y, from, to, kind), row by
// row from the top, in the order of strips.
template <class Row>
void laidAsTracks(std::span<const Strip> strips, const QRect& band, Tracks (&tracks)[2], Row&& row);

// A track's run of a row, in the band's columns ([left, right]), the track
// moved on to the next row.
inline std::pair<int, int> runOf(Track& t, bool inside, int left, int right)
{
    const auto column = [&](std::int64_t x) {
        return static_cast<int>(std::clamp<std::int64_t>(rowwalk::fineColumn(x), left, right));
    };
    const auto counted = [&](std::int64_t x) { return int(rowwalk::fineColumn(x)) + left; };
    const std::pair<int, int> run =
        inside ? std::pair{counted(t.lo), counted(t.hi)} : std::pair{column(t.lo), column(t.hi)};
    t.lo += t.loStep;
    t.hi += t.hiStep;
    return run;
}

// Puts a row's tracks in order of their low sides (the order of the row
// above mended: strips cross each other now and then); false, the order
// left half mended, when that would take more swaps than there are tracks.
bool mendOrder(std::vector<Track>& list);

template <class Row>
void laidAsTracks(std::span<const Strip> strips, const QRect& band, Tracks (&tracks)[2], Row&& row)
{
    const int top = band.top(), bottom = band.bottom();
    const int left = band.left(), right = band.right() + 1;
    for (Tracks& t : tracks) {
        t.list.clear();
        t.inside = true;
    }
    for (const Strip& s : strips) {
        // The sides' fine crossings of the first row and their steps.
        const std::int64_t centre = rowwalk::centreLine(top);
        __int128 lo = rowwalk::fineCrossing(s.lo, s.slope, centre);
        __int128 hi = rowwalk::fineCrossing(s.hi, s.hiSlope, centre);
        __int128 loStep = rowwalk::fineStep<__int128>(s.slope);
        __int128 hiStep = rowwalk::fineStep<__int128>(s.hiSlope);
        __int128 loLast = lo + loStep * (bottom - top), hiLast = hi + hiStep * (bottom - top);
        // Sides of two slopes: the one on the left in the first and last
        // rows (and so in those between) taken as the low one.
        if (lo > hi && loLast > hiLast) {
            std::swap(lo, hi), std::swap(loStep, hiStep), std::swap(loLast, hiLast);
        }
        constexpr __int128 kFits = __int128{1} << 62;
        const auto fits = [&](__int128 v) { return v > -kFits && v < kFits; };
        if (lo <= hi && loLast <= hiLast && fits(loStep) && fits(hiStep) && fits(lo) && fits(hi) &&
            fits(loLast) && fits(hiLast)) {
            Tracks& of = tracks[s.kind >> 1];
            of.list.push_back({static_cast<std::int64_t>(lo), static_cast<std::int64_t>(hi),
                               static_cast<std::int64_t>(loStep),
                               static_cast<std::int64_t>(hiStep)});
            // A side's crossing moves one way from row to row: inside the
            // columns in the first and last rows, inside in all.
            const auto within = [&](__int128 x) {
                return rowwalk::fineColumn(x) >= left && rowwalk::fineColumn(x) <= right;
            };
            of.inside = of.inside && within(lo) && within(hi) && within(loLast) && within(hiLast);
            continue;
        }
        const auto column = [&](__int128 x) {
            return static_cast<int>(
                std::clamp<__int128>(rowwalk::fineColumn(x), left, __int128{right}));
        };
        for (int y = top; y <= bottom; ++y, lo += loStep, hi += hiStep) {
            const int a = column(lo), b = column(hi);
            row(y, std::min(a, b), std::max(a, b), s.kind);
        }
    }
    // The band's left column off every crossing of the tracks of a kind all
    // inside.
    const std::int64_t offset = rowwalk::fineColumns<std::int64_t>(left);
    for (Tracks& t : tracks)
        if (t.inside)
            for (Track& track : t.list) {
                track.lo -= offset;
                track.hi -= offset;
            }
}

} // namespace fw
