#include "platform/fw/fw_cut.h"
#include "platform/fw/fw_dc_impl.h"

#include <algorithm>
#include <cmath>

// Dashed strokes for a painter that writes figures (a print job, a
// document): its reader makes every dash of a dashed path, however fine, so
// dashes finer than the pen is wide go as a picture of the stroke, made as
// on a surface of pixels. A textured pen's dashes it writes as outlines of
// their own, so those of a pen a pixel wide, or too small to pay for their
// outlines, go as a picture too.

namespace fw {

bool DC::Impl::dashesGoAsPath(const DC& dc, const QPen& q)
{
    const double width = widthOf(dc.pen_);
    const QList<qreal> pattern = dashPixels(dc, q);
    double period = 0.0, outlines = 0.0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        period += pattern[i];
        if (i % 2 == 0)
            outlines += width + pattern[i];
    }
    // A textured pen's dashes the painter writes as outlines, each costing
    // the document as much as a dash that lays kTexturedDashPixels pixels.
    if (isTextured(dc.pen_) && period * width < kTexturedDashPixels)
        return false;
    return outlines <= 2.0 * period;
}

void DC::Impl::strokeDashesAsPicture(const DC& dc, QPainter& p, const QPen& q,
                                     std::span<const StrokeRun> runs, const QRectF& bounds)
{
    const double width = widthOf(dc.pen_);
    const double reach = penReach(width, q.miterLimit());
    const QRect area =
        visibleArea(dc) & bounds.adjusted(-reach, -reach, reach, reach).toAlignedRect();
    if (area.isEmpty())
        return;
    // A sample stands for step x step pixels of the surface: a pixel, so
    // that the dashes follow the page's pixels along the stroke, while the
    // picture holds at most kMostPictureSamples squared samples (a long
    // narrow figure keeps its pixels); else as few pixels more as keep it
    // within that.
    const double most = double(kMostPictureSamples) * kMostPictureSamples;
    const auto samplesOf = [&area](int step) {
        return QSize((area.width() + step - 1) / step, (area.height() + step - 1) / step);
    };
    int step = std::max(1, int(std::ceil(std::sqrt(double(area.width()) * area.height() / most))));
    while (double(samplesOf(step).width()) * samplesOf(step).height() > most)
        ++step;
    const QSize samples = samplesOf(step);
    // The dashes drawn on a surface of the picture's samples with the pen
    // scaled to them, transparent where they leave it. The pen's width is
    // whole samples; its pattern is the page's, a sample a step of pixels
    // (not its width's, which the rounding of the width would stretch), so
    // that the dashes keep their places along the stroke on the page.
    DC layer(samples);
    drawingInk += std::int64_t{samples.width()} * samples.height();
    drawingWork += std::int64_t{samples.width()} * samples.height();
    layer.image_->reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    layer.image_->fill(Qt::transparent);
    layer.pen_ = dc.pen_;
    layer.pen_.width = std::max(1, int(std::lround(width / step)));
    QList<qreal> pattern = dashPixels(dc, q);
    for (qreal& d : pattern)
        d /= double(step) * layer.pen_.width;
    QPen scaledPen = q;
    scaledPen.setDashPattern(pattern);
    std::vector<StrokeRun> scaled(runs.begin(), runs.end());
    for (StrokeRun& run : scaled) {
        for (QPointF& v : run.points)
            v = (v - QPointF(area.topLeft())) / step;
        run.offset /= step;
    }
    const QRectF scaledBounds((bounds.topLeft() - QPointF(area.topLeft())) / step,
                              bounds.size() / step);
    {
        QPainter onLayer(&*layer.image_);
        onLayer.setBackgroundMode(p.backgroundMode());
        onLayer.setBackground(p.background());
        if (width <= 1) {
            // A textured pen a pixel wide: the painter's own stroke of it,
            // as on a surface of pixels.
            onLayer.setBrushOrigin(area.topLeft() * -1 / step);
            for (const StrokeRun& run : scaled) {
                drawingWork += run.points.size();
                QPen runPen = scaledPen;
                runPen.setDashOffset(run.offset);
                strokePath(layer, onLayer, runPen, pathOf(run));
            }
        } else {
            strokeDashes(layer, onLayer, scaledPen, scaled, scaledBounds);
        }
    }
    p.drawImage(QRectF(QPointF(area.topLeft()), QSizeF(samples * step)), *layer.image_);
}

} // namespace fw
