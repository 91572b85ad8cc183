// Where a figure's marked pixels go: the coverage mask of a band mixed into
// the surface once per pixel, inside a clip region found by its rows.
#pragma once

#include "platform/fw/fw_coverage.h"
#include "platform/fw/fw_maskmix.h"

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <cstdint>
#include <vector>

namespace fw {

// Mixed straight into the context's own 32-bit image, each pixel with one
// operation, when the painter draws on it as the context has it and pen
// and background are plain colours; a hatch or a small pattern copied over
// it there as well, each pixel taking the colour the painter gives it in a
// tile of the texture's period; else through the painter as fills of the
// runs of marked pixels.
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
    // A texture copied over the image: tile_ made of what the painter
    // draws in a period of it (and of the gap's colour); false, nothing
    // made, where it would do more than copy an opaque colour or leave a
    // pixel as it is.
    bool makeTile();
    // The marks mixed through the tile.
    void mixTiled(CoverageMask& mask, const QRegion* clip);

    QPainter& p_;
    QBrush ink_, gap_;
    int rop2_;
    QImage* image_ = nullptr;
    int dx_ = 0, dy_ = 0; // from device pixels to image_'s
    // The texture's period on the image (its pixel (x, y) at
    // tile_[(y % h) * w + x % w]), each pixel the painter's colour there
    // or kKeep where it leaves the image as it is; the gap's colour.
    static constexpr std::uint64_t kKeep = std::uint64_t{1} << 32;
    // The largest period made into a tile (a pattern larger than that is
    // filled through the painter).
    static constexpr std::int64_t kMostTilePixels = 64 * 64;
    QImage* tiled_ = nullptr;
    std::vector<std::uint64_t> tile_;
    int tileW_ = 0, tileH_ = 0;
    // Each row of the tile as colours repeated over stripW_ pixels (whole
    // periods, at least 64 pixels more than one), and whether it keeps a
    // pixel: a run of ink along a row that keeps none is copied from it.
    std::vector<QRgb> strips_;
    std::vector<bool> rowKeeps_;
    int stripW_ = 0;
    std::uint64_t gapPixel_ = kKeep;
};

} // namespace fw
