// Whole numbers wider than 64 bits, for products of device coordinates
// that can pass 2^63, and their division by a positive divisor rounded
// toward zero, down and up. Where both numbers fit in 64 bits, the usual
// case, the division is done there: much quicker than the wide one.
#pragma once

#include <cstdint>

namespace fw {

using Wide = __int128;

// n / d rounded toward zero (d > 0).
inline Wide divide(Wide n, Wide d)
{
    constexpr Wide kLow = INT64_MIN, kHigh = INT64_MAX;
    if (n >= kLow && n <= kHigh && d <= kHigh)
        return static_cast<std::int64_t>(n) / static_cast<std::int64_t>(d);
    return n / d;
}

// n / d rounded down (d > 0).
inline Wide floorDiv(Wide n, Wide d)
{
    const Wide q = divide(n, d);
    return n - q * d < 0 ? q - 1 : q;
}

// n / d rounded up (d > 0).
inline Wide ceilDiv(Wide n, Wide d)
{
    return -floorDiv(-n, d);
}

} // namespace fw
