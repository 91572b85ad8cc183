// Where a figure's marked pixels go: the coverage mask of a band mixed into
// the surface once per pixel, inside a clip region found by its rows.
#pragma once

#include "platform/fw/fw_coverage.h"
#include "platform/fw/fw_maskmix.h"

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QRegion>

namespace fw {

// Mixed straight into the context's own 32-bit image, each pixel with one
// operation, when the painter draws on it as the context has it and pen
// and background are plain colours; else through the painter as fills of
// the runs of marked pixels.
class MaskMixer {
public:
    // own: the context's own image; inBand: p draws a band's layer of it.
    MaskMixer(QPainter& p, const QBrush& ink, const QBrush& gap, const QImage* own, bool inBand,
              int rop2);

    // Mixes the marks of mask inside clip (none: all of them) and clears it.
    void mix(CoverageMask& mask, const QRegion* clip);

private:
    // The plain road: each marked pixel mixed on its own.
    void mixEach(CoverageMask& mask, const QRegion* clip, BitMix ink, BitMix gap);

    QPainter& p_;
    QBrush ink_, gap_;
    int rop2_;
    QImage* image_ = nullptr;
    int dx_ = 0, dy_ = 0; // from device pixels to image_'s
};

} // namespace fw
