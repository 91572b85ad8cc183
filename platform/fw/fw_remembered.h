// The pieces of a few points a coverage mask marked last: figures going
// back and forth over themselves lay the same pieces again and again, and
// a piece marked before with the same points marks nothing new.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace fw {

// Pieces remembered by their points as the row walk rounds them
// (sixty-fourths of a pixel), in slots of the thread by a hash, each with
// the stamp of the marks it went into: those from the start of the marks
// or their last forget(), so that forgetting takes no look at the slots (a
// mask of a few pixels costs those, not the slots).
class RememberedPieces {
public:
    // The most points of a piece remembered.
    static constexpr std::size_t kPoints = 6;

    // Whether the piece of n points xs, ys (at most kPoints) was marked
    // with kind since the marks began or were last forgotten; remembered
    // from now on either way (a slot keeps the piece last put in it).
    bool markedBefore(const std::int64_t* xs, const std::int64_t* ys, std::size_t n,
                      std::uint8_t kind);
    // Forgets every piece: the marks they went into are cleared.
    void forget() { stamp_ = freshStamp(); }

private:
    static constexpr std::size_t kSlots = 4096; // 2^12
    struct Piece {
        std::uint8_t kind = 0, count = 0;
        std::pair<long long, long long> points[kPoints] = {};
        bool operator==(const Piece& o) const;
    };
    static std::vector<std::pair<std::uint64_t, Piece>>& table();
    // A stamp no marks of the thread had before (none is 0).
    static std::uint64_t freshStamp();

    std::uint64_t stamp_ = freshStamp();
};

} // namespace fw
