// What the device context's tests share: the colours they draw with and
// the two roads a figure can take to the same pixels.
#pragma once

#include "platform/fw/fw_dc.h"
#include "tests/graphics/probe.h"

#include <QImage>
#include <QPainter>
#include <QSize>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace dctest {

using fw::RGB;
inline constexpr fw::COLORREF kWhite = RGB(255, 255, 255);
inline constexpr fw::COLORREF kRed = RGB(255, 0, 0);
inline constexpr fw::COLORREF kBlack = RGB(0, 0, 0);
inline constexpr fw::COLORREF kGreen = RGB(0, 255, 0);

// The same figures through a context on its own image (which writes solid
// fills straight into it) and through a context on an outside painter.
struct TwoRoads {
    explicit TwoRoads(QSize size) : direct(size), painted(size, QImage::Format_RGB32)
    {
        painted.fill(Qt::white);
    }
    template <class Draw>
    void draw(Draw&& figures)
    {
        QPainter painter(&painted);
        fw::DC outside(&painter, direct.image()->size());
        figures(direct);
        figures(outside);
    }
    fw::DC direct;
    QImage painted;
};

// Whether a one-pixel outline walked here (walked) inks the pixels of the
// painter's stroke of it (painted), both on white: each of the painter's
// pixels inked, and no other but where it joins two of the painter's more
// than a pixel apart (the painter's stroke leaves such a gap now and then,
// which the walk closes). "" if so; else the first pixel that is not.
inline std::string unlikeThePaintersOutline(const QImage& walked, const QImage& painted)
{
    const auto inked = [](const QImage& image, int x, int y) {
        return image.rect().contains(x, y) && image.pixel(x, y) != qRgb(255, 255, 255);
    };
    const auto joinsAGap = [&](int x, int y) {
        std::vector<QPoint> around;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (inked(painted, x + dx, y + dy))
                    around.emplace_back(x + dx, y + dy);
        for (const QPoint& a : around)
            for (const QPoint& b : around)
                if (std::max(std::abs(a.x() - b.x()), std::abs(a.y() - b.y())) > 1)
                    return true;
        return false;
    };
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x) {
            const bool byPainter = inked(painted, x, y), byWalk = inked(walked, x, y);
            if (byPainter && !byWalk)
                return "the walk leaves out " + std::to_string(x) + "," + std::to_string(y);
            if (byWalk && !byPainter && !joinsAGap(x, y))
                return "the walk adds " + std::to_string(x) + "," + std::to_string(y);
        }
    return {};
}

} // namespace dctest
