// The partition point of a range looked for near one of its ends: by
// steps doubling from there, then by halving the last step, so that
// finding it costs the logarithm of its distance from there, not of the
// range (the next band of a region from the one walked last).
#pragma once

#include <algorithm>
#include <iterator>

namespace fw {

// As std::partition_point(first, last, pred), looked for from first on.
template <class It, class Pred>
It gallopFrom(It first, It last, Pred pred)
{
    typename std::iterator_traits<It>::difference_type step = 1;
    while (last - first > step && pred(first[step]))
        first += step, step *= 2;
    return std::partition_point(first, first + std::min(step, last - first), pred);
}

// As std::partition_point(first, last, pred), looked for from last back.
template <class It, class Pred>
It gallopBack(It first, It last, Pred pred)
{
    typename std::iterator_traits<It>::difference_type step = 1;
    while (last - first >= step && !pred(*(last - step)))
        last -= step, step *= 2;
    return std::partition_point(last - std::min(step, last - first), last, pred);
}

} // namespace fw
