#include "platform/fw/fw_maskmixer.h"

#include "platform/fw/fw_dc.h"
#include "platform/fw/fw_maskmix.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace fw {

MaskMixer::MaskMixer(QPainter& p, const QBrush& ink, const QBrush& gap, const QImage* own,
                     bool inBand, int rop2)
    : p_(p), ink_(ink), gap_(gap), rop2_(rop2)
{
    if (!own || ink.style() != Qt::SolidPattern || ink.color().alpha() != 255 ||
        gap.style() != Qt::SolidPattern || p.device()->devType() != QInternal::Image)
        return;
    auto* const image = static_cast<QImage*>(p.device());
    const QTransform& t = p.transform();
    if (image == own && t.isIdentity()) {
        image_ = image;
    } else if (inBand && t.type() == QTransform::TxTranslate && t.dx() == std::round(t.dx()) &&
               t.dy() == std::round(t.dy())) {
        // A band's layer, moved to the band: copied into it, mixed with
        // the image afterwards.
        image_ = image;
        dx_ = int(t.dx()), dy_ = int(t.dy());
        rop2_ = R2_COPYPEN;
    }
    const QImage::Format f = image->format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 &&
        f != QImage::Format_ARGB32_Premultiplied)
        image_ = nullptr;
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
