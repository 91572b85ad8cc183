#include "platform/fw/fw_coverage.h"
#include "platform/fw/fw_dashes.h"
#include "platform/fw/fw_dashpieces.h"
#include "platform/fw/fw_dc_impl.h"

#include <QLineF>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Wide strokes: cut to what the pen can bring into the visible area. On a
// surface of pixels a dashed stroke is made here: its dashes (and the
// gaps of an opaque background) as convex pieces marked in a coverage
// mask, band by band, and the mask mixed into the surface once per pixel.

namespace fw {

namespace {

// The box a wide stroke of q is cut to for a visible area: widened by all
// that the pen can bring around the figure, and at least by kPainterReach,
// so that a figure near the surface goes to the painter whole (a cut moves
// the painter's rounding of the edges a little).
QRectF strokeBox(const QRect& visible, const QPen& q, double width)
{
    const double margin = std::max(penReach(width, q.miterLimit()), double(kPainterReach));
    return QRectF(visible).adjusted(-margin, -margin, margin, margin);
}

// The sum of a Qt dash pattern (in units of the pen's width).
double dashPeriod(const QPen& q)
{
    double period = 0.0;
    for (qreal d : q.dashPattern())
        period += d;
    return period > 0.0 ? period : 1.0;
}

// A mix mode with one colour as a mix of each bit of the surface: as every
// mix mode works bit by bit, its result is the surface's bit kept or
// turned (keep) and then flipped or not (flip).
struct BitMix {
    std::uint32_t keep, flip;
    BitMix(int rop2, QRgb colour)
        : keep(mixPixel(rop2, colour, 0) ^ mixPixel(rop2, colour, ~0u)),
          flip(mixPixel(rop2, colour, 0))
    {}
    // A pixel of the surface mixed, opaque.
    QRgb operator()(QRgb surface) const { return 0xFF000000u | ((surface & keep) ^ flip); }
};

// A pixel of the surface mixed with ink where mark holds ink, with gap
// elsewhere, opaque.
QRgb mixedWith(QRgb surface, std::uint8_t mark, const BitMix ink, const BitMix gap)
{
    // The two masks selected apart rather than the mix as a whole, which
    // keeps the select a vector one.
    const bool inked = mark & CoverageMask::kInk;
    return 0xFF000000u |
           ((surface & (inked ? ink.keep : gap.keep)) ^ (inked ? ink.flip : gap.flip));
}

// A run of pixels this long (4 KiB) or longer that takes nothing of the
// surface, on an image of at least kStreamedImageBytes, is written past the
// caches: a printed page's figure covers tens of megabytes, which no cache
// keeps from one figure to the next, and a store through the cache first
// reads the line it writes.
constexpr int kStreamedPixels = 1024;
constexpr qsizetype kStreamedImageBytes = qsizetype{16} << 20;

#if defined(__SSE2__)
// Writes pixels [x, count) of line (x a multiple of sixteen before count,
// from where line is aligned as Stream needs), each the background's,
// turned into the ink's where its mark holds the ink: sixteen marks
// compared at once, each widened to the four bytes of its pixel. Stream:
// past the caches, line + x aligned to 64 bytes.
template <bool Stream>
void copyByMarks(QRgb* __restrict line, const std::uint8_t* __restrict marks, int x, int count,
                 QRgb inkPixel, QRgb gapPixel)
{
    const __m128i under = _mm_set1_epi32(int(gapPixel));
    const __m128i turn = _mm_set1_epi32(int(inkPixel ^ gapPixel));
    const __m128i inkBit = _mm_set1_epi8(char(CoverageMask::kInk));
    const auto put = [](QRgb* at, __m128i pixels) {
        if constexpr (Stream)
            _mm_stream_si128(reinterpret_cast<__m128i*>(at), pixels);
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at), pixels);
    };
    for (; x + 16 <= count; x += 16) {
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(marks + x));
        const __m128i inked = _mm_cmpeq_epi8(_mm_and_si128(m, inkBit), inkBit);
        const __m128i low = _mm_unpacklo_epi8(inked, inked);
        const __m128i high = _mm_unpackhi_epi8(inked, inked);
        put(line + x, _mm_xor_si128(under, _mm_and_si128(_mm_unpacklo_epi16(low, low), turn)));
        put(line + x + 4, _mm_xor_si128(under, _mm_and_si128(_mm_unpackhi_epi16(low, low), turn)));
        put(line + x + 8,
            _mm_xor_si128(under, _mm_and_si128(_mm_unpacklo_epi16(high, high), turn)));
        put(line + x + 12,
            _mm_xor_si128(under, _mm_and_si128(_mm_unpackhi_epi16(high, high), turn)));
    }
    // Streamed stores are ordered before those after the run.
    if constexpr (Stream)
        _mm_sfence();
    for (; x < count; ++x)
        line[x] = marks[x] & CoverageMask::kInk ? inkPixel : gapPixel;
}
#endif

// Mixes count pixels of line by their marks (large: line is of an image
// of at least kStreamedImageBytes): a copy by copyByMarks(); any other mix
// sixteen pixels at a time, a select of the two mixes the compiler makes
// with vector instructions.
void mixRun(QRgb* __restrict line, const std::uint8_t* __restrict marks, int count,
            const BitMix ink, const BitMix gap, bool large)
{
    int x = 0;
    if (ink.keep == 0 && gap.keep == 0) {
        // Nothing of the surface kept (a copy): the pixels are written
        // without being read.
        const QRgb inkPixel = ink(0), gapPixel = gap(0);
#if defined(__SSE2__)
        if (large && count >= kStreamedPixels) {
            // A long run from the first pixel on a line of 64 bytes.
            for (; (reinterpret_cast<std::uintptr_t>(line + x) & 63) != 0; ++x)
                line[x] = marks[x] & CoverageMask::kInk ? inkPixel : gapPixel;
            copyByMarks<true>(line, marks, x, count, inkPixel, gapPixel);
        } else {
            copyByMarks<false>(line, marks, x, count, inkPixel, gapPixel);
        }
#else
        for (; x < count; ++x)
            line[x] = marks[x] & CoverageMask::kInk ? inkPixel : gapPixel;
#endif
        return;
    }
    for (; x + 16 <= count; x += 16)
        for (int i = 0; i < 16; ++i)
            line[x + i] = mixedWith(line[x + i], marks[x + i], ink, gap);
    for (; x < count; ++x)
        line[x] = mixedWith(line[x], marks[x], ink, gap);
}

// Mixes count pixels of line that all take one mix (large as for
// mixRun()): a fill of one colour when nothing of the surface is kept.
void mixSame(QRgb* __restrict line, int count, const BitMix mix, bool large)
{
    if (mix.keep == 0) {
        const QRgb colour = mix(0);
#if defined(__SSE2__)
        if (large && count >= kStreamedPixels) {
            int x = 0;
            for (; (reinterpret_cast<std::uintptr_t>(line + x) & 63) != 0; ++x)
                line[x] = colour;
            const __m128i four = _mm_set1_epi32(int(colour));
            for (; x + 16 <= count; x += 16) {
                auto* const at = reinterpret_cast<__m128i*>(line + x);
                for (int i = 0; i < 4; ++i)
                    _mm_stream_si128(at + i, four);
            }
            _mm_sfence();
            std::fill_n(line + x, count - x, colour);
            return;
        }
#endif
        std::fill_n(line, count, colour);
        return;
    }
    for (int x = 0; x < count; ++x)
        line[x] = mix(line[x]);
}

// Where a figure's marked pixels go: mixed straight into the context's own
// 32-bit image, each with one operation, when the painter draws on it as
// the context has it and pen and background are plain colours; else
// through the painter as fills of the runs of marked pixels.
class MaskMixer {
public:
    // own: the context's own image; inBand: p draws a band's layer of it.
    MaskMixer(QPainter& p, const QBrush& ink, const QBrush& gap, const QImage* own, bool inBand,
              int rop2)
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

    // Mixes the marks of mask inside clip (none: all of them) and clears it.
    void mix(CoverageMask& mask, const QRegion* clip)
    {
        if (image_) {
            const BitMix ink(rop2_, ink_.color().rgb()), gap(rop2_, gap_.color().rgb());
            uchar* const bits = image_->bits();
            const qsizetype stride = image_->bytesPerLine();
            const bool large = image_->sizeInBytes() >= kStreamedImageBytes;
            mask.drain(clip, [&](int y, int from, int to, const std::uint8_t* marks,
                                 std::uint8_t with) {
                auto* const line = reinterpret_cast<QRgb*>(bits + (y + dy_) * stride) + dx_;
                // A marked pixel without ink takes the background.
                if (!marks || (with & CoverageMask::kInk))
                    mixSame(line + from, to - from, with & CoverageMask::kInk ? ink : gap, large);
                else
                    mixRun(line + from, marks + from, to - from, ink, gap, large);
            });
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
        mask.drain(clip,
                   [&](int y, int from, int to, const std::uint8_t* marks, std::uint8_t with) {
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
                           if (!runs[k].empty() && runs[k].back().top() == y &&
                               runs[k].back().right() + 1 == x)
                               runs[k].back().setRight(end - 1);
                           else
                               runs[k].emplace_back(x, y, end - x, 1);
                           x = end;
                       }
                   });
        fill(0);
        fill(1);
    }

private:
    QPainter& p_;
    QBrush ink_, gap_;
    int rop2_;
    QImage* image_ = nullptr;
    int dx_ = 0, dy_ = 0; // from device pixels to image_'s
};

} // namespace

void DC::Impl::strokeCut(const DC& dc, QPainter& p, QPen q, const QPolygonF& pts, bool closed)
{
    const bool dashed = q.style() == Qt::CustomDashLine;
    const double width = widthOf(dc.pen_);
    const QRect visible = visibleArea(dc);
    const std::vector<StrokeRun> runs =
        strokeRuns(pts, closed, dashed, strokeBox(visible, q, width));
    // A pen one pixel wide draws a one-pixel line, which the painter walks
    // pixel by pixel inside the surface, counting the dashes in steps along
    // the line; as a band of pieces it would ink other pixels (a band one
    // pixel wide inks two pixels of a column here and one there) and
    // measure its dashes by their length, not their steps.
    if (dashed && !drawsFigures(p) && width > 1) {
        strokeDashes(dc, p, q, runs, pts.boundingRect());
        return;
    }
    for (const StrokeRun& run : runs) {
        drawingWork += run.points.size();
        if (dashed)
            q.setDashOffset(std::fmod(run.offset / width, dashPeriod(q)));
        strokePath(dc, p, q, pathOf(run));
    }
}

QList<qreal> DC::Impl::dashPixels(const DC& dc, const QPen& q)
{
    QList<qreal> pattern = q.dashPattern();
    for (qreal& d : pattern)
        d *= widthOf(dc.pen_);
    return pattern;
}

bool DC::Impl::dashedHere(const DC& dc, const QPen& q)
{
    return q.style() == Qt::CustomDashLine && DashRuler(dashPixels(dc, q), 0.0).valid();
}

void DC::Impl::strokeDashes(const DC& dc, QPainter& p, const QPen& q,
                            std::span<const StrokeRun> runs, const QRectF& bounds)
{
    const double width = widthOf(dc.pen_);
    const PenShape shape{width / 2.0, q.capStyle(), q.joinStyle(), q.miterLimit()};
    const double reachBy = penReach(width, q.miterLimit());
    const QRect reach =
        visibleArea(dc) & bounds.adjusted(-reachBy, -reachBy, reachBy, reachBy).toAlignedRect();
    if (reach.isEmpty() || runs.empty())
        return;
    const bool opaque = p.backgroundMode() == Qt::OpaqueMode;
    const bool flat = shape.cap == Qt::FlatCap;
    const QList<qreal> pattern = dashPixels(dc, q);
    std::vector<RunLayout> layouts(runs.begin(), runs.end());
    MaskMixer mixer(p, q.brush(), p.background(), dc.image_ ? &*dc.image_ : nullptr,
                    dc.drawBand_.has_value(), dc.mixAsCopy_ ? R2_COPYPEN : dc.rop2_);
    const QRegion* clip = dc.region_ ? &*dc.region_ : nullptr;

    // A flat end inks the pixels whose centres lie from a dash's left
    // (upper) end on and before its right (lower) end. Each end is moved a
    // little up and left, so that a centre on it falls that way whatever the
    // rounding of the fill. An end is held to [lo, hi] along the run: a
    // dash running on through a corner keeps its ends on their side of it,
    // which moved past it would turn the dash back on itself there (the
    // join of that turn inking half a pen's disc).
    // u: the direction of segment k.
    const auto endAt = [&](const RunLayout& layout, std::size_t k, QPointF u, double s, double lo,
                           double hi) {
        constexpr double kTie = 1.0 / 32.0;
        const double on = std::clamp(s, layout.along[k], layout.along[k + 1]);
        const double moved = std::clamp(on - (flat ? kTie * (u.x() + u.y()) : 0.0), lo, hi);
        return layout.v[qsizetype(k)] + (moved - layout.along[k]) * u;
    };
    std::vector<QPointF> dash;
    const int bandRows = CoverageMask::bandRows(reach.width());
    for (int top = reach.top(); top <= reach.bottom(); top += bandRows) {
        CoverageMask mask(
            QRect(reach.left(), top, reach.width(), std::min(bandRows, reach.bottom() - top + 1)));
        const QRectF area(mask.band());
        const QRectF near = area.adjusted(-2.0, -2.0, 2.0, 2.0);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const RunLayout& layout = layouts[i];
            if (layout.v.size() < 2)
                continue;
            const std::span<const QPointF> points(runs[i].points.constData(),
                                                  std::size_t(runs[i].points.size()));
            const auto markAs = [&](std::uint8_t kind) {
                return [&mask, kind](std::span<const QPointF> piece) { mask.mark(piece, kind); };
            };
            // The gaps take the background: the run solid beneath the
            // dashes, each pixel mixed once with what covers it.
            if (opaque)
                strokePieces(points, runs[i].closed, shape, layout.direction(0), near,
                             markAs(CoverageMask::kGap));
            const DashRuler ruler(pattern, runs[i].offset);
            if (!ruler.valid()) {
                strokePieces(points, runs[i].closed, shape, layout.direction(0), near,
                             markAs(CoverageMask::kInk));
                continue;
            }
            dashesNear(
                layout, ruler, area, shape.half + 2.0, penReach(width, q.miterLimit()) / 2.0 + 1.0,
                flat, [](std::size_t) { return 0.0; },
                [&](double a, double b, std::size_t k) {
                    const QPointF along = layout.direction(k);
                    const double far = std::numeric_limits<double>::infinity();
                    if (k + 1 >= layout.segments() || layout.along[k + 1] >= b) {
                        strokeDash(endAt(layout, k, along, a, -far, far),
                                   endAt(layout, k, along, b, -far, far), along, shape, near,
                                   [&mask](std::span<const QPointF> piece) {
                                       mask.mark(piece, CoverageMask::kInk);
                                   });
                        return;
                    }
                    // A dash through corners: its ends stay on their side of them.
                    dash.assign(1, endAt(layout, k, along, a, -far, layout.along[k + 1]));
                    for (; k + 1 < layout.segments() && layout.along[k + 1] < b; ++k)
                        dash.push_back(layout.v[qsizetype(k + 1)]);
                    dash.push_back(endAt(layout, k, layout.direction(k), b, layout.along[k], far));
                    strokePieces(dash, false, shape, along, near, markAs(CoverageMask::kInk));
                });
        }
        mixer.mix(mask, clip);
    }
}

} // namespace fw
