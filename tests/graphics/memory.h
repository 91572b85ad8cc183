// A memory-bitmap device and the drawing context on it, for the tests of
// the drawing core: draw through g, read the pixels through img().
#pragma once

#include "graphics/context/graphics.h"
#include "testing/fake_device.h"

#include <QImage>
#include <QSize>

struct Memory {
    explicit Memory(QSize size = QSize(200, 200), int type = fw::DEVICE_MEMORY)
        : dev(type, size), g(&dev)
    {}
    const QImage& img() const { return dev.image(); }
    FakeDevice dev;
    GRAPHICS g;
};
