// Pixel probes for images whose logical origin is the bottom-left pixel
// (logical (x, y) in image row height - 1 - y).
#pragma once

#include "platform/fw/fw_dc.h"

#include <QImage>
#include <QRect>

#include <set>

namespace probe {

inline fw::COLORREF at(const QImage& img, int x, int y)
{
    return fw::fromQRgb(img.pixel(x, img.height() - 1 - y));
}

// Number of pixels of a colour.
inline int count(const QImage& img, fw::COLORREF c)
{
    int n = 0;
    for (int r = 0; r < img.height(); ++r)
        for (int x = 0; x < img.width(); ++x)
            n += fw::fromQRgb(img.pixel(x, r)) == c;
    return n;
}

// Bounding box, in logical coordinates (x, y = bottom row, w, h), of the
// pixels that differ from a colour.
inline QRect changedBox(const QImage& img, fw::COLORREF background)
{
    int minX = img.width(), minY = img.height(), maxX = -1, maxY = -1;
    for (int r = 0; r < img.height(); ++r)
        for (int x = 0; x < img.width(); ++x)
            if (fw::fromQRgb(img.pixel(x, r)) != background) {
                const int y = img.height() - 1 - r;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (maxX < 0)
        return {};
    return QRect(minX, minY, maxX - minX + 1, maxY - minY + 1);
}

// The colours present in a logical rectangle (x, y = bottom row, w, h).
inline std::set<fw::COLORREF> colours(const QImage& img, QRect logical)
{
    std::set<fw::COLORREF> set;
    for (int y = logical.top(); y <= logical.bottom(); ++y)
        for (int x = logical.left(); x <= logical.right(); ++x)
            set.insert(at(img, x, y));
    return set;
}

} // namespace probe
