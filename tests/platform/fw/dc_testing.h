// What the device context's tests share: the colours they draw with and
// the two roads a figure can take to the same pixels.
#pragma once

#include "platform/fw/fw_dc.h"
#include "tests/graphics/probe.h"

#include <QImage>
#include <QPainter>
#include <QSize>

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

} // namespace dctest
