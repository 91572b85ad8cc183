// Sides of a convex piece (their upper point and their run down, in
// sixty-fourths of a pixel) whose crossing of a row's centre line falls on
// the last step of the fixed point short of a pixel's left edge, as random
// points hardly ever do: a crossing a step on would take that row's run a
// pixel further. Found by search; shared by the row walk's and the
// strips' tests.
#pragma once

namespace fwtest {

struct HairSide {
    int x, y, dx, dy;
};

inline constexpr HairSide kHairLeftSides[] = {
    {645, 321, 283, 223}, {645, 341, 273, 225}, {645, 349, 182, 262}, {645, 343, -299, 346}};

} // namespace fwtest
