/*
 * Remembers, per thread, which pieces (a kind plus up to six rounded points) were marked under the
 * current stamp. A 4096-slot hash table is shared by every RememberedPieces on the thread, and
 * each slot holds the last piece put in it with its stamp, so forget() only takes a fresh stamp.
 */
#include "platform/fw/fw_remembered.h"

namespace fw {

bool RememberedPieces::Piece::operator==(const Piece& o) const
{
    if (kind != o.kind || count != o.count)
        return false;
    // Only the first count points take part, so slots past them never matter.
    for (std::size_t i = 0; i < count; ++i)
        if (points[i] != o.points[i])
            return false;
    return true;
}

std::vector<std::pair<std::uint64_t, RememberedPieces::Piece>>& RememberedPieces::table()
{
    // Entries start with stamp 0, which freshStamp() never returns, so an unused slot never
    // matches.
    thread_local std::vector<std::pair<std::uint64_t, Piece>> kept =
        std::vector<std::pair<std::uint64_t, Piece>>(kSlots);
    return kept;
}

std::uint64_t RememberedPieces::freshStamp()
{
    thread_local std::uint64_t last = 0;
    return ++last;
}

bool RememberedPieces::markedBefore(const std::int64_t* xs, const std::int64_t* ys, std::size_t n,
                                    std::uint8_t kind)
{
    Piece key;
    key.kind = kind;
    key.count = std::uint8_t(n);
    std::uint64_t hash = kind * 0x9E3779B97F4A7C15ull + n;
    for (std::size_t i = 0; i < n; ++i) {
        key.points[i] = {xs[i], ys[i]};
        hash = (hash ^ std::uint64_t(xs[i])) * 0x100000001B3ull;
        hash = (hash ^ std::uint64_t(ys[i])) * 0x100000001B3ull;
    }
    // The high bits of a last multiply, which all the points stir.
    auto& slot = table()[std::size_t((hash * 0x9E3779B97F4A7C15ull) >> 52)];
    // Another piece hashing to this slot fails the equality test and is overwritten, so a
    // collision gives a false answer, never a wrong true.
    if (slot.first == stamp_ && slot.second == key)
        return true;
    slot = {stamp_, key};
    return false;
}

} // namespace fw
