#include "platform/fw/fw_dc_impl.h"

// The dash patterns pens draw with: the patterns of the dash styles, a user
// style's own, and the same pattern as Qt takes it.

namespace fw {

namespace {

// Dash pattern of a pen style in units of the pen width (geometric pens) or
// pixels (one-pixel cosmetic pens): on, off, on, off, ... Empty for solid
// and other styles.
std::span<const double> dashesOf(int style, bool geometric)
{
    static constexpr double kDash[] = {18, 6}, kDot[] = {3, 3}, kDashDot[] = {9, 6, 3, 6},
                            kDashDotDot[] = {9, 3, 3, 3, 3, 3};
    static constexpr double kDashG[] = {3, 1}, kDotG[] = {1, 1}, kDashDotG[] = {3, 1, 1, 1},
                            kDashDotDotG[] = {3, 1, 1, 1, 1, 1};
    switch (style & PS_STYLE_MASK) {
    case PS_DASH: return geometric ? std::span<const double>(kDashG) : kDash;
    case PS_DOT: return geometric ? std::span<const double>(kDotG) : kDot;
    case PS_DASHDOT: return geometric ? std::span<const double>(kDashDotG) : kDashDot;
    case PS_DASHDOTDOT: return geometric ? std::span<const double>(kDashDotDotG) : kDashDotDot;
    default: return {};
    }
}

} // namespace

// The dash pattern a pen draws with, as dashesOf: a user style's own
// dashes (device pixels), every other pixel for PS_ALTERNATE.
std::span<const double> penDashes(const Pen& pen)
{
    static constexpr double kAlternate[] = {1, 1};
    switch (pen.style & PS_STYLE_MASK) {
    case PS_USERSTYLE: return pen.dashes;
    case PS_ALTERNATE: return kAlternate;
    default: return dashesOf(pen.style, (pen.style & PS_TYPE_MASK) == PS_GEOMETRIC);
    }
}

// The same pattern as Qt takes it, in units of the pen's width (width: the
// width Qt draws with).
QList<qreal> qtDashPattern(const Pen& pen, int width)
{
    QList<qreal> pattern;
    double period = 0;
    for (const double d : penDashes(pen)) {
        period += d;
        pattern.push_back((pen.style & PS_STYLE_MASK) == PS_USERSTYLE ? d / width : d);
    }
    if (period <= 0 || pattern.size() % 2 != 0)
        pattern.clear();
    return pattern;
}

} // namespace fw
