// Figures the tests and benchmarks of figures under clips of many
// rectangles share: a zig-zag that crosses a surface and itself, and
// stripes across it.
#pragma once

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <cstdint>
#include <vector>

namespace clipfigures {

// A zig-zag across a surface: x alternately at the left and the right
// edge, y stepping by 377 rows in a thousand, scaled to the height.
inline std::vector<QPoint> zigzag(QSize size, int points)
{
    std::vector<QPoint> pts;
    for (int i = 0; i < points; ++i)
        pts.emplace_back(i % 2 ? size.width() - 1 : 0,
                         int(std::int64_t(377 * i % 1000) * (size.height() - 1) / 999));
    return pts;
}

// Stripes across a surface, period/2 pixels wide every period pixels,
// running down it (vertical) or across it.
inline QRegion stripes(QSize size, int period, bool vertical)
{
    std::vector<QRect> rects;
    const int across = vertical ? size.width() : size.height();
    for (int at = 0; at < across; at += period)
        rects.push_back(vertical ? QRect(at, 0, period / 2, size.height())
                                 : QRect(0, at, size.width(), period / 2));
    QRegion region;
    region.setRects(rects.data(), int(rects.size()));
    return region;
}

} // namespace clipfigures
