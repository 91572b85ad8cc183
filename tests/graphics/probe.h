// Pixel probes for images whose logical origin is the bottom-left pixel
// (logical (x, y) in image row height - 1 - y).
#pragma once

#include "platform/fw/fw_dc.h"

#include <QImage>
#include <QPointF>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <vector>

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

// A stroke of half-width `half` along an ellipse with centre c and
// semi-axes a, b, in image coordinates (rows down, pixel (x, r) centred on
// (x + 0.5, r + 0.5)): the pixels whose centre lies within half - slack of
// the outline but are not of colour ink (missing), and those of colour ink
// whose centre lies farther than half + slack (stray). The slack allows the
// sample-centre rule and the flattening of the outline.
struct StrokeBand {
    int missing = 0, stray = 0;
};

inline StrokeBand ellipseStrokeBand(const QImage& img, fw::COLORREF ink, QPointF c, double a,
                                    double b, double half, double slack = 1.0)
{
    // The outline sampled finely enough that the nearest sample lies within
    // a few hundredths of a pixel of the nearest point (a circle: exact).
    std::vector<QPointF> outline;
    if (a != b) {
        const int n = static_cast<int>(std::ceil(16 * std::numbers::pi * std::max(a, b))) + 8;
        for (int i = 0; i < n; ++i) {
            const double t = 2 * std::numbers::pi * i / n;
            outline.emplace_back(c.x() + a * std::cos(t), c.y() + b * std::sin(t));
        }
    }
    StrokeBand band;
    for (int r = 0; r < img.height(); ++r)
        for (int x = 0; x < img.width(); ++x) {
            const QPointF p(x + 0.5, r + 0.5);
            double d = std::abs(std::hypot(p.x() - c.x(), p.y() - c.y()) - a);
            if (a != b) {
                d = HUGE_VAL;
                for (const QPointF& o : outline)
                    d = std::min(d, std::hypot(p.x() - o.x(), p.y() - o.y()));
            }
            const bool inked = fw::fromQRgb(img.pixel(x, r)) == ink;
            band.missing += !inked && d < half - slack;
            band.stray += inked && d > half + slack;
        }
    return band;
}

} // namespace probe
