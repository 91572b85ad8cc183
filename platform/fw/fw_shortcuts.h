// The shortcuts a wide dashed stroke takes past the plain marking of its
// pieces, each of which must leave the pixels as they are: a setting of
// the process, all of them taken unless a test or a bench turns some off.
//
// With none taken the stroke takes the plain road: every convex piece is
// marked by convexRows() into the mask's bytes (no rows kept as runs, no
// row counted wholly marked), and the mask is mixed into the context's own
// image pixel by pixel (through a painter, as ever). The fast road is held
// to it (tests/platform/fw/dashroad_test.cpp).
#pragma once

#include <atomic>

namespace fw {

enum class Shortcut : unsigned {
    // Boxes and narrow pieces whose pixels the mask holds already are
    // passed over (CoverageMask::holdsBox(), and mark()'s own look).
    HeldBoxes = 1u << 0,
    // A segment whose ring the mask holds passes over all of its dashes
    // (CoverageMask::holdsPiece()).
    SegmentRings = 1u << 1,
    // The bands and joins of a polyline that repeat earlier ones are
    // passed over (RepeatedPieces).
    RepeatedPieces = 1u << 2,
    // Pieces across the band are gathered and their union marked.
    Strips = 1u << 3,
    // A piece is walked down its rows by walkConvex(), runs of a few
    // pixels set a word at a time, rather than gathered by convexRows().
    RowWalk = 1u << 4,
};

inline constexpr unsigned kAllShortcuts = (1u << 5) - 1;

namespace detail {
inline std::atomic<unsigned> shortcutsTaken{kAllShortcuts};
} // namespace detail

// The shortcuts taken, as bits of Shortcut.
inline unsigned shortcutsTaken()
{
    return detail::shortcutsTaken.load(std::memory_order_relaxed);
}

inline bool takes(Shortcut s)
{
    return (shortcutsTaken() & unsigned(s)) != 0;
}

// Whether no shortcut is taken: the plain road.
inline bool takesPlainRoad()
{
    return shortcutsTaken() == 0;
}

// Takes only the shortcuts of bits (kAllShortcuts: all, as the program
// does; 0: the plain road). A setting for tests and benches, made while
// nothing is being drawn.
inline void takeShortcuts(unsigned bits)
{
    detail::shortcutsTaken.store(bits & kAllShortcuts, std::memory_order_relaxed);
}

} // namespace fw
