// Sums and products of time-outs that stop at the limit instead of
// wrapping round: a time-out near the largest value a caller may pass
// means "as long as possible", never a wait that is negative or already
// over.
#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace lsx {

// a + b, or the type's largest (smallest) value where the sum would lie
// above (below) it.
template <std::integral T>
constexpr T saturatingAdd(T a, T b) noexcept
{
    T sum{};
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b < T{} ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}

// a * b, or the type's largest (smallest) value where the product would lie
// above (below) it.
template <std::integral T>
constexpr T saturatingMultiply(T a, T b) noexcept
{
    T product{};
    if (!__builtin_mul_overflow(a, b, &product))
        return product;
    return (a < T{}) != (b < T{}) ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}

// The moment `ms` milliseconds after `from`; the clock's last moment where
// that lies beyond what the clock counts.
template <class Clock>
typename Clock::time_point momentAfter(typename Clock::time_point from, std::uint64_t ms) noexcept
{
    using Ticks = typename Clock::duration;
    using Rep = typename Ticks::rep;
    static_assert(std::is_integral_v<Rep>);
    constexpr Rep perMs = std::chrono::duration_cast<Ticks>(std::chrono::milliseconds(1)).count();
    static_assert(perMs >= 1);
    const Rep wait = ms > std::uint64_t(std::numeric_limits<Rep>::max())
                         ? std::numeric_limits<Rep>::max()
                         : saturatingMultiply(static_cast<Rep>(ms), perMs);
    return typename Clock::time_point(Ticks(saturatingAdd(from.time_since_epoch().count(), wait)));
}

} // namespace lsx
