#include "platform/fw/fw_maskmixer.h"

#include "platform/fw/fw_dc.h"
#include "platform/fw/fw_maskmix.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace fw {

MaskMixer::MaskMixer(QPainter& p, const QBrush& ink, const QBrush& gap, const QImage* own,
                     bool inBand, int rop2)
    : p_(p), ink_(ink), gap_(gap), rop2_(rop2)
{
    if (!own || p.device()->devType() != QInternal::Image)
        return;
    auto* const image = static_cast<QImage*>(p.device());
    const QImage::Format f = image->format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 &&
        f != QImage::Format_ARGB32_Premultiplied)
        return;
    const QTransform& t = p.transform();
    int dx = 0, dy = 0;
    if (image == own && t.isIdentity()) {
    } else if (inBand && t.type() == QTransform::TxTranslate && t.dx() == std::round(t.dx()) &&
               t.dy() == std::round(t.dy())) {
        // A band's layer, moved to the band: copied into it, mixed with
        // the image afterwards.
        dx = int(t.dx()), dy = int(t.dy());
        rop2 = R2_COPYPEN;
    } else {
        return;
    }
    dx_ = dx, dy_ = dy;
    if (ink.style() == Qt::SolidPattern && ink.color().alpha() == 255 &&
        gap.style() == Qt::SolidPattern) {
        image_ = image;
        rop2_ = rop2;
        return;
    }
    // A texture the painter copies over what lies beneath it.
    if (ink.style() == Qt::TexturePattern &&
        p.compositionMode() == QPainter::CompositionMode_SourceOver && p.opacity() == 1.0) {
        tiled_ = image;
        if (!makeTile())
            tiled_ = nullptr;
    }
}

bool MaskMixer::makeTile()
{
    if (!ink_.transform().isIdentity())
        return false;
    const QSize period = ink_.textureImage().size();
    const int w = period.width(), h = period.height();
    if (w <= 0 || h <= 0 || std::int64_t{w} * h > kMostTilePixels)
        return false;
    // What the painter draws over black and over white: a pixel the same
    // on both is its colour, one left as each was is kept; any other is
    // a blend this road does not make. The gap's colour in the row below.
    constexpr QRgb kGrounds[2] = {0xFF000000u, 0xFFFFFFFFu};
    QImage drawn[2];
    for (int k = 0; k < 2; ++k) {
        drawn[k] = QImage(w, h + 1, tiled_->format());
        drawn[k].fill(kGrounds[k]);
        QPainter tp(&drawn[k]);
        tp.setRenderHints(p_.renderHints());
        tp.setTransform(p_.transform());
        tp.setBrushOrigin(p_.brushOrigin());
        tp.setBackground(p_.background());
        tp.setBackgroundMode(p_.backgroundMode());
        // Image pixels [0, w) x [0, h): the period starting at its origin.
        tp.fillRect(QRect(-dx_, -dy_, w, h), ink_);
        tp.fillRect(QRect(-dx_, h - dy_, 1, 1), gap_);
    }
    drawingWork += 2 * (std::int64_t{w} * h + 1);
    const auto pixelOf = [&](int x, int y) -> std::optional<std::uint64_t> {
        const QRgb a = reinterpret_cast<const QRgb*>(drawn[0].constScanLine(y))[x];
        const QRgb b = reinterpret_cast<const QRgb*>(drawn[1].constScanLine(y))[x];
        if (a == b)
            return a;
        if (a == kGrounds[0] && b == kGrounds[1])
            return kKeep;
        return std::nullopt;
    };
    std::vector<std::uint64_t> tile(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto pixel = pixelOf(x, y);
            if (!pixel)
                return false;
            tile[std::size_t(y) * std::size_t(w) + std::size_t(x)] = *pixel;
        }
    const auto gapPixel = pixelOf(0, h);
    if (!gapPixel)
        return false;
    tile_ = std::move(tile);
    tileW_ = w, tileH_ = h;
    gapPixel_ = *gapPixel;
    stripW_ = w * (2 + 63 / w);
    strips_.assign(std::size_t(stripW_) * std::size_t(h), 0);
    rowKeeps_.assign(std::size_t(h), false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < stripW_; ++x) {
            const std::uint64_t pixel = tile_[std::size_t(y) * std::size_t(w) + std::size_t(x % w)];
            strips_[std::size_t(y) * std::size_t(stripW_) + std::size_t(x)] = QRgb(pixel);
            if (pixel & kKeep)
                rowKeeps_[std::size_t(y)] = true;
        }
    drawingWork += std::int64_t{stripW_} * h;
    return true;
}

void MaskMixer::mixTiled(CoverageMask& mask, const QRegion* clip)
{
    uchar* const bits = tiled_->bits();
    const qsizetype stride = tiled_->bytesPerLine();
    mask.drain(clip, [&](int y, int from, int to, const std::uint8_t* marks, std::uint8_t with) {
        auto* const line = reinterpret_cast<QRgb*>(bits + (y + dy_) * stride) + dx_;
        const int ty = (y + dy_) % tileH_;
        int i = (from + dx_) % tileW_;
        if (!marks && (with & CoverageMask::kInk) && !rowKeeps_[std::size_t(ty)]) {
            // Whole periods at a time from the row's strip, each copy at
            // least 64 pixels but the last (as the mask counts a run).
            const QRgb* const strip = strips_.data() + std::size_t(ty) * std::size_t(stripW_);
            const int most = stripW_ - tileW_;
            for (int x = from; x < to;) {
                const int n = std::min(most, to - x);
                std::copy_n(strip + i, n, line + x);
                x += n;
            }
            return;
        }
        if (!marks && !(with & CoverageMask::kInk)) {
            if (with && !(gapPixel_ & kKeep))
                std::fill(line + from, line + to, QRgb(gapPixel_));
            return;
        }
        // Pixel by pixel: each counted.
        drawingWork += to - from;
        const std::uint64_t* const row = tile_.data() + std::size_t(ty) * std::size_t(tileW_);
        for (int x = from; x < to; ++x) {
            const std::uint8_t kind = (marks ? marks[x] : 0) | with;
            const std::uint64_t pixel = kind & CoverageMask::kInk ? row[i]
                                        : kind                    ? gapPixel_
                                                                  : kKeep;
            if (!(pixel & kKeep))
                line[x] = QRgb(pixel);
            if (++i == tileW_)
                i = 0;
        }
    });
}

void MaskMixer::mix(CoverageMask& mask, const QRegion* clip)
{
    if (image_) {
        const BitMix ink(rop2_, ink_.color().rgb()), gap(rop2_, gap_.color().rgb());
        if (takesPlainRoad()) {
            mixEach(mask, clip, ink, gap);
            return;
        }
        uchar* const bits = image_->bits();
        const qsizetype stride = image_->bytesPerLine();
        const bool large = image_->sizeInBytes() >= kStreamedImageBytes;
        mask.drain(
            clip,
            [&](int y, int from, int to, const std::uint8_t* marks, std::uint8_t with) {
                auto* const line = reinterpret_cast<QRgb*>(bits + (y + dy_) * stride) + dx_;
                // A marked pixel without ink takes the background; a
                // stretch of marks among which some pixels have none
                // keeps those.
                if (!marks || (with & CoverageMask::kInk))
                    mixSame(line + from, to - from, with & CoverageMask::kInk ? ink : gap, large);
                else if (with)
                    mixRun(line + from, marks + from, to - from, ink, gap, large);
                else
                    mixMarked(line + from, marks + from, to - from, ink, gap);
            },
            CoverageMask::Stretches::WithUnmarked);
        // The band's streamed lines ordered before whatever is drawn next.
        fenceStreams();
        return;
    }
    if (tiled_) {
        mixTiled(mask, clip);
        return;
    }
    // Runs of one kind, a band of rows at a time, as the clip of a fill
    // (the runs of each row in order, as a region holds them).
    std::vector<QRect> runs[2];
    const auto fill = [&](int k) {
        if (runs[k].empty())
            return;
        QRegion region;
        region.setRects(runs[k].data(), static_cast<int>(runs[k].size()));
        drawingWork += static_cast<long long>(runs[k].size());
        p_.save();
        p_.setClipRegion(region, Qt::ReplaceClip);
        p_.fillRect(region.boundingRect(), k == 0 ? ink_ : gap_);
        p_.restore();
        runs[k].clear();
    };
    int lastRow = INT_MIN;
    mask.drain(clip, [&](int y, int from, int to, const std::uint8_t* marks, std::uint8_t with) {
        if (y != lastRow) {
            for (int k = 0; k < 2; ++k)
                if (runs[k].size() >= 4096)
                    fill(k);
            lastRow = y;
        }
        for (int x = from; x < to;) {
            const auto kindAt = [&](int at) {
                return ((marks ? marks[at] : 0) | with) & CoverageMask::kInk ? 0 : 1;
            };
            const int k = kindAt(x);
            int end = x + 1;
            while (end < to && kindAt(end) == k)
                ++end;
            // A run of the row going on where the last of its kind ended
            // joins it.
            if (!runs[k].empty() && runs[k].back().top() == y && runs[k].back().right() + 1 == x)
                runs[k].back().setRight(end - 1);
            else
                runs[k].emplace_back(x, y, end - x, 1);
            x = end;
        }
    });
    fill(0);
    fill(1);
}

void MaskMixer::mixEach(CoverageMask& mask, const QRegion* clip, BitMix ink, BitMix gap)
{
    mask.drain(clip, [&](int y, int from, int to, const std::uint8_t* marks, std::uint8_t with) {
        auto* const line = reinterpret_cast<QRgb*>(image_->scanLine(y + dy_)) + dx_;
        for (int x = from; x < to; ++x)
            line[x] =
                ((marks ? marks[x] : 0) | with) & CoverageMask::kInk ? ink(line[x]) : gap(line[x]);
    });
}

} // namespace fw
