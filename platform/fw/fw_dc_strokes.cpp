#include "platform/fw/fw_dc_impl.h"
#include "platform/fw/fw_dashes.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

// Wide strokes: cut to what the pen can bring into the visible area, and
// dashed here in batches of bounded size where the painter would make
// every dash of a figure.

namespace fw {

namespace {

// The box a wide stroke of q is cut to for a visible area: widened by all
// that the pen's caps and joins can add around the figure (a mitred join
// reaches out its miter limit times the width from the corner, a square
// cap half the width's diagonal), and at least by kPainterReach, so that a
// figure near the surface goes to the painter whole (a cut moves the
// painter's rounding of the edges a little).
QRectF strokeBox(const QRect& visible, const QPen& q, double width)
{
    // A file may set any miter limit; joins sharper than a few dozen widths
    // are spikes too thin to matter beyond the cut.
    const double miter = std::clamp(q.miterLimit(), 1.0, 64.0);
    const double margin = std::max((miter + 1.0) * width + 2.0, double(kPainterReach));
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

// How many dash pieces (or strips) one call of the painter is given: the
// painter keeps the outline of every piece of a call while it fills them.
constexpr int kDashBatch = 256;

// Whether drawing a pixel twice with the painter's mix leaves what drawing
// it once leaves, so that pieces may be drawn in batches that overlap.
bool drawsOnceAsTwice(QPainter::CompositionMode mode)
{
    switch (mode) {
    case QPainter::CompositionMode_SourceOver:
    case QPainter::CompositionMode_Source:
    case QPainter::RasterOp_ClearDestination:
    case QPainter::RasterOp_SetDestination:
    case QPainter::RasterOp_SourceAndDestination:
    case QPainter::RasterOp_SourceOrDestination:
    case QPainter::RasterOp_NotSource:
    case QPainter::RasterOp_NotSourceAndDestination:
    case QPainter::RasterOp_NotSourceOrDestination: return true;
    default: return false;
    }
}

// The least whole number not below v, held to [lo, hi] (v outside, or
// not a number, is held first): a strip asks it for every row it crosses.
inline int ceilWithin(double v, int lo, int hi)
{
    if (!(v > lo))
        return lo;
    if (v >= hi)
        return hi;
    const int i = static_cast<int>(v); // toward zero: the ceiling below 0
    return i + (double(i) < v);
}

// The greatest whole number not above v, held to [lo, hi].
inline int floorWithin(double v, int lo, int hi)
{
    if (!(v < hi))
        return hi;
    if (v <= lo)
        return lo;
    const int i = static_cast<int>(v); // toward zero: the floor above 0
    return i - (double(i) > v);
}

} // namespace

// The dashes of a figure drawn with bounded memory whatever their
// number. Pieces of line are handed to the painter in batches of at
// most kDashBatch. Strips across the reach (flat dashes of a pen wider
// than it) are marked pixel by pixel in a mask of the pixels the figure
// can reach, as are the batches where the painter's mix changes a pixel
// drawn twice again (XOR and its kin); finish() then mixes the pixels
// of the mask with the pen once, as one stroke mixes them.
class DC::Impl::DashBatches {
public:
    // slot: which of a thread's masks it uses (batches alive at once
    // take different ones).
    DashBatches(const DC& dc, QPainter& p, const QPen& q, const QRect& reach, int slot = 0)
        : dc_(dc), p_(p), pen_(q), reach_(reach), twice_(drawsOnceAsTwice(p.compositionMode())),
          slot_(slot)
    {
        pen_.setStyle(Qt::SolidLine);
    }

    const QRect& reach() const { return reach_; }

    // Solid pieces of line to be stroked with the pen: one more added
    // to pieces() is counted by piece().
    QPainterPath& pieces() { return pieces_; }
    void piece()
    {
        if (++pieceCount_ >= kDashBatch)
            flushPieces();
    }

    // A strip across the reach: the pixels whose centres c lie at
    // from <= (c - origin)·u < to, u a unit direction. Strips of one
    // direction (the dashes of a segment, and of the segments parallel to
    // it, which a figure going back and forth lays over each other) are
    // gathered and marked together, row by row, each pixel once.
    void strip(QPointF origin, QPointF u, double from, double to)
    {
        if (reach_.isEmpty() || !(from < to))
            return;
        ++drawingWork;
        auto family = std::find_if(families_.begin(), families_.end(),
                                   [&](const Family& f) { return f.direction == u; });
        if (family == families_.end()) {
            if (families_.size() == kMostFamilies) {
                markStrips(families_.front());
                families_.erase(families_.begin());
            }
            family = families_.insert(families_.end(), Family{origin, u, {}});
        }
        // Along u from the family's origin.
        const QPointF d = origin - family->origin;
        const double shift = d.x() * u.x() + d.y() * u.y();
        family->strips.push_back({from + shift, to + shift});
        if (family->strips.size() >= kMostGathered)
            markStrips(*family);
    }

    // A path stroked with pen's caps and joins (and this batch's
    // brush), cut to clip (device coordinates): drawn as the pieces are.
    void clippedStroke(const QPainterPath& path, QPen pen, const QPainterPath& clip)
    {
        flushPieces();
        drawingWork += path.elementCount() + clip.elementCount();
        pen.setStyle(Qt::SolidLine);
        QPainter* target = &p_;
        if (twice_ || reach_.isEmpty()) {
            pen.setBrush(pen_.brush());
        } else {
            makeMaskPainter();
            target = &*maskPainter_;
            pen.setBrush(Qt::black);
        }
        target->save();
        target->setClipPath(clip, Qt::IntersectClip);
        strokePath(dc_, *target, pen, path);
        target->restore();
    }

    // Draws what is left; with a mask, mixes its pixels with the pen.
    void finish()
    {
        flushPieces();
        for (Family& family : families_)
            markStrips(family);
        families_.clear();
        if (!mask_)
            return;
        maskPainter_.reset();
        if (QImage* image = ownImage())
            mixMaskInto(*image);
        else
            fillMaskThroughPainter();
        releaseMask();
    }

    ~DashBatches() { releaseMask(); }
    DashBatches(const DashBatches&) = delete;
    DashBatches& operator=(const DashBatches&) = delete;

private:
    // Strips of one direction gathered: [from, to) along it from origin.
    struct Family {
        QPointF origin;
        QPointF direction;
        std::vector<std::pair<double, double>> strips;
    };
    // How many directions are gathered at once, and how many strips of
    // one at the most before they are marked.
    static constexpr std::size_t kMostFamilies = 8;
    static constexpr std::size_t kMostGathered = 4096;

    // A row of the mask: the columns that may be marked (first > last:
    // none), and how many of its pixels strips have not marked (none:
    // strips pass it by).
    struct Row {
        int first = std::numeric_limits<int>::max();
        int last = -1;
        int unmarked = 0;
    };

    // The context's own 32-bit image when the painter draws on it as the
    // context has it, and the pen is a plain colour: then the marked
    // pixels are mixed into it here, each with one operation.
    QImage* ownImage() const
    {
        const QImage* own = dc_.image_ ? &*dc_.image_ : nullptr;
        if (!own || p_.device() != own || dc_.region_ || !p_.transform().isIdentity() ||
            pen_.brush().style() != Qt::SolidPattern || pen_.brush().color().alpha() != 255)
            return nullptr;
        // The painter's device, which is that image.
        QImage* image = static_cast<QImage*>(p_.device());
        const QImage::Format f = image->format();
        return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ? image : nullptr;
    }

    // Calls f(x, y, length) for each run of marked pixels of the mask,
    // row by row and left to right (x, y in the mask).
    template <class F>
    void forEachRun(F&& f) const
    {
        for (int y = 0; y < reach_.height(); ++y) {
            const Row span = rows_[std::size_t(y)];
            if (span.first > span.last)
                continue;
            const uchar* row = mask_->constScanLine(y);
            drawingWork += (span.last - span.first) / 64 + 1;
            for (int x = span.first; x <= span.last;) {
                if (!row[x]) {
                    ++x;
                    continue;
                }
                const int from = x;
                while (x <= span.last && row[x])
                    ++x;
                f(from, y, x - from);
            }
        }
    }

    void mixMaskInto(QImage& image) const
    {
        const QRgb colour = pen_.brush().color().rgb();
        const int rop2 = dc_.rop2_;
        forEachRun([&](int x, int y, int length) {
            QRgb* to =
                reinterpret_cast<QRgb*>(image.scanLine(reach_.top() + y)) + reach_.left() + x;
            if (rop2 == R2_COPYPEN)
                std::fill_n(to, length, colour);
            else
                for (QRgb* const end = to + length; to != end; ++to)
                    *to = 0xFF000000u | mixPixel(rop2, colour, *to);
            drawingWork += length / 64 + 1;
        });
    }

    // Rows of the mask as runs of pixels, a band of rows at a time as the
    // clip of one fill (a band's rows in order, each row's runs left to
    // right, as a region holds them).
    void fillMaskThroughPainter() const
    {
        const QBrush brush = pen_.brush();
        std::vector<QRect> runs;
        const auto fillRuns = [&] {
            if (runs.empty())
                return;
            QRegion region;
            region.setRects(runs.data(), static_cast<int>(runs.size()));
            drawingWork += static_cast<long long>(runs.size());
            p_.save();
            p_.setClipRegion(region, Qt::IntersectClip);
            p_.fillRect(region.boundingRect(), brush);
            p_.restore();
            runs.clear();
        };
        forEachRun([&](int x, int y, int length) {
            if (runs.size() >= 4096 && runs.back().top() != reach_.top() + y)
                fillRuns();
            runs.emplace_back(reach_.left() + x, reach_.top() + y, length, 1);
        });
        fillRuns();
    }

    // Marks the gathered strips in the mask: for each row the reach
    // crosses, the strips whose run of t meets the row's, as runs of
    // pixels. Its work follows the rows and the runs it marks; rows all
    // of whose pixels are marked are passed by.
    void markStrips(Family& family)
    {
        std::vector<std::pair<double, double>>& strips = family.strips;
        if (strips.empty())
            return;
        makeMask();
        // In order along u and merged where they overlap, so that a row's
        // strips are found by a search.
        if (!std::is_sorted(strips.begin(), strips.end()))
            std::sort(strips.begin(), strips.end());
        std::size_t n = 0;
        for (const auto& s : strips)
            if (n > 0 && s.first <= strips[n - 1].second)
                strips[n - 1].second = std::max(strips[n - 1].second, s.second);
            else
                strips[n++] = s;
        strips.resize(n);
        const QPointF origin = family.origin, u = family.direction;
        // t at the centre of pixel (x, y) of the surface: t0 + ux·x + uy·y.
        const double t0 = (0.5 - origin.x()) * u.x() + (0.5 - origin.y()) * u.y();
        const int left = reach_.left(), right = reach_.right();
        const double m = std::min(u.x() * left, u.x() * right);
        const double M = std::max(u.x() * left, u.x() * right);
        const double from = strips.front().first, to = strips.back().second;
        // The rows whose run of t meets [from, to), a row to spare.
        const int rt = reach_.top(), rb = reach_.bottom();
        int top = rt, bottom = rb;
        if (u.y() != 0.0) {
            double y0 = (from - t0 - M) / u.y(), y1 = (to - t0 - m) / u.y();
            if (y0 > y1)
                std::swap(y0, y1);
            top = int(std::clamp(std::floor(y0) - 1.0, double(rt), double(rb) + 1.0));
            bottom = int(std::clamp(std::ceil(y1) + 1.0, double(rt) - 1.0, double(rb)));
        }
        const double inverse = u.x() != 0.0 ? 1.0 / u.x() : 0.0;
        uchar* const bits = mask_->bits();
        const qsizetype stride = mask_->bytesPerLine();
        long long work = 0;
        for (int y = top; y <= bottom && openRows_ > 0; ++y) {
            ++work;
            Row& row = rows_[std::size_t(y - rt)];
            if (row.unmarked == 0)
                continue;
            const double a = t0 + u.y() * y;
            // The strips that can reach the row's pixels, a pixel to spare.
            auto s = std::partition_point(strips.begin(), strips.end(),
                                          [&](const auto& d) { return d.second <= a + m - 1.0; });
            uchar* const line = bits + (y - rt) * stride;
            int unmarked = row.unmarked, first = row.first, last = row.last;
            for (; s != strips.end() && s->first < a + M + 1.0 && unmarked > 0; ++s) {
                int x0 = left, x1 = right;
                if (u.x() > 0.0) {
                    x0 = ceilWithin((s->first - a) * inverse, left, right + 1);
                    x1 = ceilWithin((s->second - a) * inverse, left, right + 1) - 1;
                } else if (u.x() < 0.0) {
                    x0 = floorWithin((s->second - a) * inverse, left - 1, right) + 1;
                    x1 = floorWithin((s->first - a) * inverse, left - 1, right);
                } else if (!(s->first <= a && a < s->second)) {
                    continue;
                }
                if (x0 > x1)
                    continue;
                uchar* const run = line + (x0 - left);
                const int length = x1 - x0 + 1;
                if (length < 32) {
                    for (int i = 0; i < length; ++i) {
                        unmarked -= run[i] == 0;
                        run[i] = 0xFF;
                    }
                } else {
                    for (int i = 0; i < length; ++i)
                        unmarked -= run[i] == 0;
                    std::memset(run, 0xFF, std::size_t(length));
                }
                first = std::min(first, x0 - left);
                last = std::max(last, x1 - left);
                work += 1 + length / 64;
            }
            if (row.unmarked > 0 && unmarked == 0)
                --openRows_;
            row.unmarked = unmarked, row.first = first, row.last = last;
        }
        drawingWork += work;
        strips.clear();
    }

    void makeMask()
    {
        if (mask_)
            return;
        // One image a thread, kept for the next figure (a new one costs
        // the system a fault a page), at least as large as the reach and
        // clear between figures: a figure clears what it marked.
        thread_local QImage images[2];
        QImage& image = images[slot_];
        if (image.width() < reach_.width() || image.height() < reach_.height()) {
            image = QImage(reach_.size().expandedTo(image.size()), QImage::Format_Alpha8);
            image.fill(0);
        }
        mask_ = &image;
        rows_.assign(std::size_t(reach_.height()),
                     Row{std::numeric_limits<int>::max(), -1, reach_.width()});
        openRows_ = reach_.height();
    }

    // Clears what the figure marked in the mask, which the next figure
    // finds clear.
    void releaseMask()
    {
        if (!mask_)
            return;
        maskPainter_.reset();
        for (int y = 0; y < reach_.height(); ++y) {
            const Row span = rows_[std::size_t(y)];
            if (span.first <= span.last)
                std::memset(mask_->scanLine(y) + span.first, 0,
                            std::size_t(span.last - span.first + 1));
        }
        mask_ = nullptr;
    }

    void makeMaskPainter()
    {
        makeMask();
        if (maskPainter_)
            return;
        // The painter may mark any pixel of the reach.
        for (Row& row : rows_)
            row.first = 0, row.last = reach_.width() - 1;
        maskPainter_.emplace(&*mask_);
        maskPainter_->setRenderHint(QPainter::Antialiasing, false);
        maskPainter_->setClipRect(QRect(QPoint(0, 0), reach_.size()));
        maskPainter_->translate(-reach_.topLeft());
    }

    void flushPieces()
    {
        if (pieceCount_ == 0)
            return;
        drawingWork += pieces_.elementCount();
        if (twice_ || reach_.isEmpty()) {
            strokePath(dc_, p_, pen_, pieces_);
        } else {
            makeMaskPainter();
            QPen pen = pen_;
            pen.setBrush(Qt::black);
            strokePath(dc_, *maskPainter_, pen, pieces_);
        }
        pieces_.clear();
        pieceCount_ = 0;
    }

    const DC& dc_;
    QPainter& p_;
    QPen pen_;
    QRect reach_;
    bool twice_;
    int slot_;
    QPainterPath pieces_;
    int pieceCount_ = 0;
    QImage* mask_ = nullptr;
    std::vector<Row> rows_;
    std::vector<Family> families_;
    // Rows with pixels strips have not marked.
    int openRows_ = 0;
    std::optional<QPainter> maskPainter_;
};

void DC::Impl::strokeCut(const DC& dc, QPainter& p, QPen q, const QPolygonF& pts, bool closed)
{
    const bool dashed = q.style() == Qt::CustomDashLine;
    const double width = widthOf(dc.pen_);
    const QRect visible = visibleArea(dc);
    const QRectF box = strokeBox(visible, q, width);
    std::optional<DashBatches> batches;
    for (const StrokeRun& run : strokeRuns(pts, closed, dashed, box)) {
        if (dashed && !drawsFigures(p)) {
            if (!batches) {
                // The visible pixels the figure's pen can reach.
                const double m = (std::clamp(q.miterLimit(), 1.0, 64.0) + 1.0) * width + 2.0;
                const QRectF reach =
                    pts.boundingRect().adjusted(-m, -m, m, m).intersected(QRectF(visible));
                batches.emplace(dc, p, q, visible & reach.toAlignedRect());
            }
            if (strokeDashesNear(dc, p, q, run, visible, *batches))
                continue;
        }
        drawingWork += run.points.size();
        if (dashed)
            q.setDashOffset(std::fmod(run.offset / width, dashPeriod(q)));
        strokePath(dc, p, q, pathOf(run));
    }
    if (batches)
        batches->finish();
}

QList<qreal> DC::Impl::dashPixels(const DC& dc, const QPen& q)
{
    QList<qreal> pattern = q.dashPattern();
    for (qreal& d : pattern)
        d *= widthOf(dc.pen_);
    return pattern;
}

bool DC::Impl::manyDashes(const DC& dc, const QPen& q, double length)
{
    const DashRuler ruler(dashPixels(dc, q), 0.0);
    return ruler.valid() &&
           (q.capStyle() == Qt::FlatCap || ruler.countIn(length) > kMostPainterDashes);
}

// A run stroked solid with q as one stroke of it draws it, in bounded
// memory however many points it has: a long run is stroked in pieces of at
// most kPieceSegments segments with flat ends, each beginning on the last
// segment of length of the one before, so that every join lies inside
// some piece; an open run's ends get the pen's caps on their own, each cut
// to the side of its end away from the run. Pieces are batched so that a
// pixel is mixed once (see DashBatches). reach: the visible pixels the
// stroke can reach.
void DC::Impl::strokeSolidInPieces(const DC& dc, QPainter& p, const QPen& q, const StrokeRun& run,
                                   const RunLayout& layout, const QRect& reach)
{
    constexpr std::size_t kPieceSegments = 8;
    // Shorter segments may be passed over by the painter, which then joins
    // the segments on either side of them.
    constexpr double kLeast = 1.0 / 1024;
    const std::size_t segments = layout.segments();
    // A closed run goes on over its first segment once more, for the join
    // where it closes.
    const std::size_t count = run.closed ? segments + 1 : segments;
    if (count <= kPieceSegments) {
        drawingWork += run.points.size();
        strokePath(dc, p, q, pathOf(run));
        return;
    }
    const auto point = [&](std::size_t i) {
        return layout.v[qsizetype(i > segments ? i - segments : i)];
    };
    const auto length = [&](std::size_t k) {
        const std::size_t j = k >= segments ? k - segments : k;
        return layout.along[j + 1] - layout.along[j];
    };
    QPen flat = q;
    flat.setCapStyle(Qt::FlatCap);
    DashBatches pieces(dc, p, flat, reach, 1);
    for (std::size_t first = 0;;) {
        const std::size_t last = std::min(first + kPieceSegments, count);
        QPainterPath& path = pieces.pieces();
        path.moveTo(point(first));
        for (std::size_t i = first + 1; i <= last; ++i)
            path.lineTo(point(i));
        pieces.piece();
        if (last == count)
            break;
        std::size_t next = last - 1;
        while (next > first && length(next) < kLeast)
            --next;
        first = next > first ? next : last - 1;
    }
    if (!run.closed && q.capStyle() != Qt::FlatCap) {
        const double half = widthOf(dc.pen_) / 2.0 + 2.0;
        // The cap at point end, the run going on along u from it: a stroke
        // of the run's first stretch cut short of its far end.
        const auto cap = [&](QPointF end, QPointF u, double along) {
            const double t = std::min(1.0, along / 2.0);
            const QPointF n(-u.y(), u.x());
            QPainterPath stroke(end);
            stroke.lineTo(end + t * u);
            QPainterPath clip;
            clip.addPolygon(QPolygonF{end + t * u + half * n, end + t * u - half * n,
                                      end - half * u - half * n, end - half * u + half * n});
            clip.closeSubpath();
            pieces.clippedStroke(stroke, q, clip);
        };
        // Each end's first segment of length.
        for (std::size_t k = 0; k < segments; ++k)
            if (length(k) >= kLeast) {
                cap(layout.v.front(), layout.direction(k), length(k));
                break;
            }
        for (std::size_t k = segments; k-- > 0;)
            if (length(k) >= kLeast) {
                cap(layout.v.back(), -layout.direction(k), length(k));
                break;
            }
    }
    pieces.finish();
}

bool DC::Impl::strokeDashesNear(const DC& dc, QPainter& p, QPen q, const StrokeRun& run,
                                const QRect& visible, DashBatches& out)
{
    const RunLayout layout(run);
    if (!manyDashes(dc, q, layout.total()))
        return false;
    const double width = widthOf(dc.pen_);
    const DashRuler ruler(dashPixels(dc, q), run.offset);
    const double miter =
        q.joinStyle() == Qt::SvgMiterJoin ? std::clamp(q.miterLimit(), 1.0, 64.0) : 1.0;
    const bool flat = q.capStyle() == Qt::FlatCap;
    const QRectF box = QRectF(visible).adjusted(-2, -2, 2, 2);
    const double half = width / 2.0;
    // How far the box reaches to either side of segment k, at most.
    const auto across = [&](std::size_t k) {
        const QPointF u = layout.direction(k), o = layout.v[qsizetype(k)];
        double most = 0.0;
        for (const QPointF& c :
             {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
            most = std::max(most, std::abs(u.x() * (c.y() - o.y()) - u.y() * (c.x() - o.x())));
        return most;
    };
    // Square caps close a gap up to the pen's width; round ones leave
    // notches no deeper than a sixteenth of a pixel in a gap up to half
    // the root of the width, and none in the box where it lies within
    // the band the two round ends cover together.
    const auto closedGap = [&](std::size_t k) {
        switch (q.capStyle()) {
        case Qt::SquareCap: return double(width);
        case Qt::RoundCap: {
            const double reach = across(k) + 1.0;
            return std::max(std::sqrt(width) / 2.0,
                            half > reach ? 2.0 * std::sqrt(half * half - reach * reach) : 0.0);
        }
        default: return 0.0;
        }
    };
    q.setStyle(Qt::SolidLine);
    if (p.backgroundMode() == Qt::OpaqueMode) {
        // The gaps take the background, as the painter's own dashes'
        // gaps do: the run stroked whole with it first.
        QPen gaps = q;
        gaps.setBrush(p.background());
        strokeSolidInPieces(dc, p, gaps, run, layout, out.reach());
    }

    // A flat end inks the pixels whose centres lie from a dash's left
    // (upper) end on and before its right (lower) end, as fills do; the
    // painter inks those after its left end up to its right end. Each
    // end is moved a little up and left (more than the painter's
    // sixty-fourth of a pixel), so that a centre on it falls the way
    // fills have it.
    const auto endAt = [&](std::size_t k, double s) {
        constexpr double kTie = 1.0 / 32.0;
        const QPointF u = layout.direction(k);
        return layout.pointAt(k, s) + (flat ? -kTie * (u.x() + u.y()) : 0.0) * u;
    };
    // Whether the band of segment k covers the box, with a pixel to
    // spare (the last segment asked, remembered).
    std::size_t asked = layout.segments();
    bool covers = false;
    const auto bandCovers = [&](std::size_t k) {
        if (k != asked) {
            asked = k;
            covers = !layout.direction(k).isNull() && across(k) + 1.0 <= half;
        }
        return covers;
    };
    // Flat dashes within one segment whose band covers the box are
    // strips across it: those overlapping are merged.
    bool stripOpen = false;
    std::size_t stripSegment = 0;
    double stripFrom = 0.0, stripTo = 0.0;
    const auto closeStrip = [&] {
        stripOpen = false;
        const QPointF u = layout.direction(stripSegment), o = layout.v[qsizetype(stripSegment)];
        const auto along = [&](double s) {
            const QPointF d = endAt(stripSegment, s) - o;
            return d.x() * u.x() + d.y() * u.y();
        };
        out.strip(o, u, along(stripFrom), along(stripTo));
    };
    dashesNear(layout, ruler, QRectF(visible), half + 2.0, (miter + 1.0) * half + 2.0, flat,
               closedGap, [&](double a, double b) {
                   std::size_t k = layout.segmentOf(a);
                   if (flat && b <= layout.along[k + 1] && bandCovers(k)) {
                       if (stripOpen && stripSegment == k && a <= stripTo) {
                           stripTo = std::max(stripTo, b);
                           return;
                       }
                       if (stripOpen)
                           closeStrip();
                       stripOpen = true;
                       stripSegment = k, stripFrom = a, stripTo = b;
                       return;
                   }
                   QPainterPath& path = out.pieces();
                   path.moveTo(endAt(k, a));
                   for (; k + 1 < layout.segments() && layout.along[k + 1] < b; ++k)
                       path.lineTo(layout.v[qsizetype(k + 1)]);
                   path.lineTo(endAt(k, b));
                   out.piece();
               });
    if (stripOpen)
        closeStrip();
    return true;
}

} // namespace fw
