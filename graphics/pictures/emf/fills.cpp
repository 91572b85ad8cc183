// Fill records: gradient rectangles and triangles (GRADIENTFILL), and
// regions filled with a brush (FILLRGN).
#include "graphics/pictures/emf/player.h"
#include "platform/fw/fw_wide.h"

namespace emf {

std::optional<bool> Player::playFill(std::uint32_t type, std::string_view rec)
{
    switch (type) {
    case U_EMR_GRADIENTFILL: return gradientFill(rec);
    case U_EMR_FILLRGN: return fillRgn(rec);
    default: return std::nullopt;
    }
}

void Player::mixDevicePicture(const QRect& device, const QImage& picture, fw::DC::ImageMix mix)
{
    dc_.mixImage(device.left(), dc_.yBase() - device.top(), device.left() + device.width(),
                 dc_.yBase() - device.top() - device.height(), picture, mix);
}

// Writes the rows of a gradient shape within area (device pixels on the
// surface): row(y, left, right, line) sets the shape's pixels of row y
// among the columns [left, right) in line (line[0]: column left) and leaves
// the others. On a surface with an image of its own straight into it,
// inside its clip; else as a picture of the area mixed over the surface
// (opaque: the shape covers the whole area).
void Player::shadeRows(const QRect& area, bool opaque, const ShadeRow& row)
{
    if (area.isEmpty())
        return;
    if (QImage* image = dc_.image(); image && !image->isNull()) {
        // The clip's rectangles on the area's rows (a clip held in chunks
        // is not built whole for it).
        QRegion parts(area & image->rect());
        const std::optional<fw::ClipRegion> region = dc_.clip().region;
        if (region)
            parts = fw::regionAnd(*region, parts);
        for (const QRect& r : parts) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                row(y, r.left(), r.right() + 1,
                    reinterpret_cast<QRgb*>(image->scanLine(y)) + r.left());
            report_.work.shadedRows += static_cast<std::uint64_t>(r.height());
            // An opaque shape under a clip region is walked a row for each
            // of the region's rectangles on it, however narrow: its pixels
            // laid are its ink, as a figure's under the region are.
            if (opaque && region)
                report_.work.shadedPixels += static_cast<std::uint64_t>(r.width()) * r.height();
        }
        return;
    }
    QImage part(area.size(), opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (!opaque)
        part.fill(Qt::transparent);
    for (int y = 0; y < area.height(); ++y)
        row(area.top() + y, area.left(), area.right() + 1,
            reinterpret_cast<QRgb*>(part.scanLine(y)));
    report_.work.shadedRows += static_cast<std::uint64_t>(area.height());
    mixDevicePicture(area, part, fw::DC::ImageMix::AlphaOver);
}

namespace {

// A corner's colour parts, 0 .. 255 (its 16-bit parts over 256).
using Parts = std::array<double, 3>;

Parts partsOf(const U_TRIVERTEX& t)
{
    return {t.Red / 256.0, t.Green / 256.0, t.Blue / 256.0};
}

// On a surface that writes figures (a document, a recording) a gradient
// goes as a picture that the surface stretches over its area: shaded at
// most this many samples along either side, so that its size follows the
// record, not the resolution of the page.
constexpr int kShadeSamples = fw::kMostPictureSamples;

// The device offset within a length that sample i of samples stands for:
// the pixel at the sample's centre (i itself when there is a sample a
// pixel).
int sampleOffset(int i, int samples, int length)
{
    return static_cast<int>((2 * std::int64_t{i} + 1) * length / (2 * std::int64_t{samples}));
}

using fw::divide;
using fw::floorDiv;
using fw::Wide;

// A gradient triangle in device pixels. A pixel is inside where none of the
// corners' weights at its centre (barycentric, each the share of the
// opposite edge's signed area) is below 0, and takes the weighted sum of
// the corners' colours, each part rounded down.
//
// The corners are whole pixels, so each edge's signed area at a pixel
// centre, e_k(x, y), is a whole number, and so is the whole area
// w = e0 + e1 + e2: being inside is a matter of signs, and a colour part is
// (e0 c0 + e1 c1 + e2 c2) / (256 w) rounded down, c the corners' 16-bit
// parts. Both are worked out exactly, in wide numbers: with corners within
// +-2^31 an edge's area stays within 2^65 and a part's numerator within
// 2^83. Along a row each e_k changes by a constant step, so the inside
// columns are one run where three linear functions are not negative, found
// by a division each, and each part walks along the run by adding its
// step's quotient and remainder: no division a pixel.
class ShadedTriangle {
public:
    ShadedTriangle(const std::array<QPoint, 3>& p, const std::array<U_TRIVERTEX, 3>& t)
    {
        for (std::size_t k = 0; k < 3; ++k) {
            const QPoint a = p[(k + 1) % 3], b = p[(k + 2) % 3];
            edges_[k] = {std::int64_t{b.x()} - a.x(), std::int64_t{b.y()} - a.y(), a.x(), a.y()};
            parts_[k] = {t[k].Red, t[k].Green, t[k].Blue};
        }
        whole_ = edge(0, p[0].x(), p[0].y());
        // The areas taken with the sign that makes the whole positive.
        if (whole_ < 0) {
            whole_ = -whole_;
            for (Edge& e : edges_) {
                e.dx = -e.dx;
                e.dy = -e.dy;
            }
        }
        if (flat())
            return;
        denominator_ = whole_ * 256;
        for (std::size_t c = 0; c < 3; ++c) {
            // A part's numerator's step along a row, as a quotient and a
            // remainder within [0, denominator).
            Wide d = 0;
            for (std::size_t k = 0; k < 3; ++k)
                d += Wide{step(k)} * parts_[k][c];
            stepQuotient_[c] = static_cast<std::int64_t>(floorDiv(d, denominator_));
            stepRemainder_[c] = d - Wide{stepQuotient_[c]} * denominator_;
        }
    }
    bool flat() const { return whole_ == 0; }

    // The inside run of row y among the columns [left, right), as
    // [from, to) (empty when from >= to); adds the edges solved for it to
    // solved.
    struct Run {
        int from = 0, to = 0;
    };
    Run run(int y, int left, int right, std::uint64_t& solved) const
    {
        Wide first = left, last = right; // the run, [first, last)
        for (std::size_t k = 0; k < 3; ++k) {
            if (first >= last)
                return {};
            ++solved;
            const Wide atZero = edge(k, 0, y);
            // Columns x with atZero + step x >= 0.
            const std::int64_t s = step(k);
            if (s > 0)
                first = std::max(first, -floorDiv(atZero, s));
            else if (s < 0)
                last = std::min(last, floorDiv(atZero, -s) + 1);
            else if (atZero < 0)
                return {};
        }
        if (first >= last)
            return {};
        return {static_cast<int>(first), static_cast<int>(last)};
    }

    // Sets the pixels [from, to) of row y, a stretch of its inside run, in
    // out (out[0]: column from).
    void paint(int y, int from, int to, QRgb* out) const
    {
        // Each part at column from, as its numerator's quotient and
        // remainder (the numerator is not negative inside).
        std::int64_t quotient[3];
        Wide remainder[3];
        Wide atZero[3]; // e_k at column 0 of the row
        for (std::size_t k = 0; k < 3; ++k)
            atZero[k] = edge(k, 0, y);
        for (std::size_t c = 0; c < 3; ++c) {
            Wide n = 0;
            for (std::size_t k = 0; k < 3; ++k)
                n += (atZero[k] + Wide{step(k)} * from) * parts_[k][c];
            const Wide q = divide(n, denominator_);
            quotient[c] = static_cast<std::int64_t>(q);
            remainder[c] = n - q * denominator_;
        }
        if (denominator_ < kNarrow)
            walk<std::int64_t>(out, to - from, quotient, remainder);
        else
            walk<Wide>(out, to - from, quotient, remainder);
    }

private:
    struct Edge {
        std::int64_t dx, dy; // from its first corner to its second
        std::int64_t ax, ay; // its first corner
    };
    // Remainders below kNarrow, and sums of two of them, fit in 64 bits.
    static constexpr Wide kNarrow = Wide{1} << 62;

    // Edge k's signed area at (x, y).
    Wide edge(std::size_t k, std::int64_t x, std::int64_t y) const
    {
        const Edge& e = edges_[k];
        return Wide{e.dx} * (y - e.ay) - Wide{e.dy} * (x - e.ax);
    }
    // Its step from a column to the next.
    std::int64_t step(std::size_t k) const { return -edges_[k].dy; }

    // Sets count pixels from the parts' quotients and remainders at the
    // first, stepping them a pixel at a time. A part stays within 0 .. 255
    // inside (a weighted mean of the corners' 16-bit parts, over 256), so
    // the quotients are kept as one number, red * 2^16 + green * 2^8 +
    // blue, that is the pixel's colour at each pixel: a step adds the
    // quotients' steps and each part's carry in its place.
    template <class R>
    void walk(QRgb* out, int count, const std::int64_t (&quotient)[3],
              const Wide (&remainder)[3]) const
    {
        const R den = static_cast<R>(denominator_);
        const R dr0 = static_cast<R>(stepRemainder_[0]), dr1 = static_cast<R>(stepRemainder_[1]),
                dr2 = static_cast<R>(stepRemainder_[2]);
        R r0 = static_cast<R>(remainder[0]), r1 = static_cast<R>(remainder[1]),
          r2 = static_cast<R>(remainder[2]);
        std::int64_t rgb = quotient[0] * 65536 + quotient[1] * 256 + quotient[2];
        const std::int64_t stepRgb =
            stepQuotient_[0] * 65536 + stepQuotient_[1] * 256 + stepQuotient_[2];
        const auto carry = [den](R& r, R dr) -> std::int64_t {
            r += dr;
            const bool over = r >= den;
            r -= over ? den : R{0};
            return over;
        };
        for (int i = 0;;) {
            out[i] = 0xff000000u | static_cast<QRgb>(rgb);
            if (++i == count)
                break;
            const std::int64_t c0 = carry(r0, dr0), c1 = carry(r1, dr1), c2 = carry(r2, dr2);
            rgb += stepRgb + c0 * 65536 + c1 * 256 + c2;
        }
    }

    Edge edges_[3];                         // edge k: the one opposite corner k
    std::array<std::uint16_t, 3> parts_[3]; // corner k's red, green, blue
    Wide whole_ = 0;                        // the whole area (> 0 unless flat)
    Wide denominator_ = 0;                  // 256 times the whole area
    std::int64_t stepQuotient_[3] = {};
    Wide stepRemainder_[3] = {};
};

// The columns of each row of an area already written, as sorted, disjoint
// and not touching intervals [from, to). Shapes drawn from the last to the
// first, each writing only where none written yet, leave what drawing them
// first to last leaves, with each pixel worked out once: a stretch costs a
// look-up and the intervals it swallows (each swallowed once), however many
// shapes cover a pixel.
class RowCoverage {
public:
    RowCoverage(int top, int rows) : top_(top), rows_(static_cast<std::size_t>(std::max(rows, 0)))
    {}

    // Calls paint(from, to) for each stretch of the columns [left, right) of
    // row y not written yet, left to right, and marks them all written.
    // Returns the number of stretches.
    template <class Paint>
    std::uint64_t cover(int y, int left, int right, Paint&& paint)
    {
        std::map<int, int>& row = rows_[static_cast<std::size_t>(y - top_)];
        auto it = row.upper_bound(left);
        if (it != row.begin()) {
            const auto before = std::prev(it);
            if (before->second >= right)
                return 0; // written already
            if (before->second >= left)
                it = before;
        }
        std::uint64_t stretches = 0;
        int at = left, from = left, to = right; // at: the first column not looked at
        while (it != row.end() && it->first <= right) {
            if (it->first > at) {
                paint(at, it->first);
                ++stretches;
            }
            at = std::max(at, it->second);
            from = std::min(from, it->first);
            to = std::max(to, it->second);
            it = row.erase(it);
        }
        if (at < right) {
            paint(at, right);
            ++stretches;
        }
        row.emplace_hint(it, from, to);
        return stretches;
    }

private:
    int top_;
    std::vector<std::map<int, int>> rows_; // from -> to, for the rows from top_
};

} // namespace

// Rectangles shaded from one corner's colour to the other's, across or
// down, or triangles shaded between their corners' colours. Each is worked
// out over its visible part alone, a run of inside pixels a row.
bool Player::gradientFill(std::string_view rec)
{
    U_EMRGRADIENTFILL r;
    if (!readRecord(rec, r))
        return false;
    const bool triangles = r.ulMode == U_GRADIENT_FILL_TRIANGLE;
    const std::uint64_t objectSize = triangles ? 12 : 8;
    const std::uint64_t need =
        std::uint64_t{r.nTriVert} * sizeof(U_TRIVERTEX) + std::uint64_t{r.nGradObj} * objectSize;
    if (need > rec.size() - sizeof(r))
        return false;
    if (r.ulMode > U_GRADIENT_FILL_TRIANGLE) {
        skip(U_EMR_GRADIENTFILL);
        return true;
    }
    if (pathOpen_ || r.nTriVert == 0)
        return true;
    std::vector<U_TRIVERTEX> v(r.nTriVert);
    std::memcpy(v.data(), rec.data() + sizeof(r), v.size() * sizeof(U_TRIVERTEX));
    const char* objects = rec.data() + sizeof(r) + v.size() * sizeof(U_TRIVERTEX);
    // Device point of a corner.
    const auto device = [&](const U_TRIVERTEX& t) {
        const QPoint p = map(t.x, t.y);
        return dc_.toDevice(p.x(), p.y());
    };
    const QRect visible = visibleArea();
    if (triangles && dc_.writesFigures()) {
        if (!trianglesAsPicture(v, objects, r.nGradObj, visible))
            skip(U_EMR_GRADIENTFILL);
        return true;
    }
    bool refused = false;
    std::vector<QRgb> ramp;
    // A later triangle's pixels replace an earlier one's. Written straight
    // into the surface's image, the triangles are shaded from the last to
    // the first, each only where none later has written: every visible
    // pixel worked out once a record, however many triangles cover it.
    // Mixed over the surface as pictures, each is shaded whole, in order.
    const QImage* image = dc_.image();
    std::optional<RowCoverage> coverage;
    if (triangles && image && !image->isNull())
        coverage.emplace(visible.top(), visible.height());
    for (std::uint32_t i = 0; i < r.nGradObj; ++i) {
        const std::uint32_t o = coverage ? r.nGradObj - 1 - i : i;
        std::uint32_t idx[3] = {};
        std::memcpy(idx, objects + o * objectSize, objectSize);
        if (idx[0] >= v.size() || idx[1] >= v.size() || (triangles && idx[2] >= v.size())) {
            refused = true;
            continue;
        }
        if (!triangles) {
            const U_TRIVERTEX &t0 = v[idx[0]], &t1 = v[idx[1]];
            const QPoint a = map(t0.x, t0.y), b = map(t1.x, t1.y);
            const QRect area = dc_.deviceRect(a.x(), a.y(), b.x(), b.y()) & visible;
            if (area.isEmpty())
                continue;
            // The colour follows the columns (across) or the rows (down):
            // one colour a column or a row, worked out once.
            const QPoint d0 = device(t0), d1 = device(t1);
            const Parts c0 = partsOf(t0), c1 = partsOf(t1);
            const bool across = r.ulMode == U_GRADIENT_FILL_RECT_H;
            const double from = across ? d0.x() : d0.y(), span = (across ? d1.x() : d1.y()) - from;
            const auto colour = [&](double at) {
                const double t = span == 0 ? 0.0 : std::clamp((at - from) / span, 0.0, 1.0);
                return qRgb(int(c0[0] + (c1[0] - c0[0]) * t), int(c0[1] + (c1[1] - c0[1]) * t),
                            int(c0[2] + (c1[2] - c0[2]) * t));
            };
            if (dc_.writesFigures()) {
                // One colour a column or a row: a strip of them, stretched
                // over the area by the surface.
                const int length = across ? area.width() : area.height();
                const int samples = std::min(length, kShadeSamples);
                QImage strip(across ? QSize(samples, 1) : QSize(1, samples), QImage::Format_RGB32);
                const int start = across ? area.left() : area.top();
                for (int i = 0; i < samples; ++i)
                    strip.setPixel(across ? i : 0, across ? 0 : i,
                                   colour(start + sampleOffset(i, samples, length)));
                report_.work.shadedPixels += static_cast<std::uint64_t>(samples);
                mixDevicePicture(area, strip, fw::DC::ImageMix::AlphaOver);
                continue;
            }
            if (across) {
                ramp.resize(std::size_t(area.width()));
                for (int x = 0; x < area.width(); ++x)
                    ramp[std::size_t(x)] = colour(area.left() + x);
                report_.work.shadedPixels += ramp.size();
                shadeRows(area, true, [&](int, int left, int right, QRgb* line) {
                    std::copy(ramp.begin() + (left - area.left()),
                              ramp.begin() + (right - area.left()), line);
                });
            } else {
                report_.work.shadedPixels += static_cast<std::uint64_t>(area.height());
                shadeRows(area, true, [&](int y, int left, int right, QRgb* line) {
                    std::fill(line, line + (right - left), colour(y));
                });
            }
            continue;
        }
        const std::array<QPoint, 3> p = {device(v[idx[0]]), device(v[idx[1]]), device(v[idx[2]])};
        const ShadedTriangle shape(p, {v[idx[0]], v[idx[1]], v[idx[2]]});
        const QRect area =
            QRect(p[0], p[0]).united(QRect(p[1], p[1])).united(QRect(p[2], p[2])) & visible;
        if (area.isEmpty() || shape.flat())
            continue;
        if (!coverage) {
            shadeRows(area, false, [&](int y, int left, int right, QRgb* line) {
                const auto run = shape.run(y, left, right, report_.work.shadedPixels);
                if (run.from >= run.to)
                    return;
                shape.paint(y, run.from, run.to, line + (run.from - left));
                report_.work.shadedPixels += static_cast<std::uint64_t>(run.to - run.from);
            });
            continue;
        }
        // A row's run may fall into several stretches not written yet: each
        // beyond the first (which stands for the run's own start, as a row)
        // costs its start worked out, and each its pixels.
        shadeRows(area, false, [&](int y, int left, int right, QRgb* line) {
            const auto run = shape.run(y, left, right, report_.work.shadedPixels);
            if (run.from >= run.to)
                return;
            const std::uint64_t stretches =
                coverage->cover(y, run.from, run.to, [&](int from, int to) {
                    shape.paint(y, from, to, line + (from - left));
                    report_.work.shadedPixels += static_cast<std::uint64_t>(to - from);
                });
            report_.work.shadedPixels += stretches > 1 ? stretches - 1 : 0;
        });
    }
    if (refused)
        skip(U_EMR_GRADIENTFILL);
    return true;
}

// The triangles of a record on a surface that writes figures: shaded
// together on a grid over the part of the visible area they reach, at most
// kShadeSamples along either side, a later triangle's samples replacing an
// earlier one's (each sample worked out once), and handed to the surface as
// one picture. With a sample a pixel its pixels are those of a surface
// with an image of its own. False when an object names a corner that is not
// there (the others are drawn).
bool Player::trianglesAsPicture(const std::vector<U_TRIVERTEX>& v, const char* objects,
                                std::uint32_t count, const QRect& visible)
{
    constexpr std::size_t kObjectSize = 12;
    const auto device = [&](const U_TRIVERTEX& t) {
        const QPoint p = map(t.x, t.y);
        return dc_.toDevice(p.x(), p.y());
    };
    const auto corners = [&](std::uint32_t o, std::array<std::uint32_t, 3>& idx) {
        std::memcpy(idx.data(), objects + o * kObjectSize, kObjectSize);
        return idx[0] < v.size() && idx[1] < v.size() && idx[2] < v.size();
    };
    bool complete = true;
    QRect reach;
    for (std::uint32_t o = 0; o < count; ++o) {
        std::array<std::uint32_t, 3> idx;
        if (!corners(o, idx)) {
            complete = false;
            continue;
        }
        QRect around;
        for (const std::uint32_t k : idx)
            around |= QRect(device(v[k]), QSize(1, 1));
        reach |= around & visible;
    }
    if (reach.isEmpty())
        return complete;
    const int longer = std::max(reach.width(), reach.height());
    const int step = (longer + kShadeSamples - 1) / kShadeSamples;
    const QSize grid((reach.width() + step - 1) / step, (reach.height() + step - 1) / step);
    QImage picture(grid, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    // A device point on the grid: the sample whose pixels hold it.
    const auto onGrid = [&](QPoint d) {
        const auto at = [&](int x, int from) {
            return static_cast<int>(held(std::floor((double(x) - from) / step)));
        };
        return QPoint(at(d.x(), reach.left()), at(d.y(), reach.top()));
    };
    RowCoverage coverage(0, grid.height());
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t o = count - 1 - i;
        std::array<std::uint32_t, 3> idx;
        if (!corners(o, idx))
            continue;
        const std::array<QPoint, 3> p = {onGrid(device(v[idx[0]])), onGrid(device(v[idx[1]])),
                                         onGrid(device(v[idx[2]]))};
        const ShadedTriangle shape(p, {v[idx[0]], v[idx[1]], v[idx[2]]});
        const QRect area =
            QRect(p[0], p[0]).united(QRect(p[1], p[1])).united(QRect(p[2], p[2])) & picture.rect();
        if (area.isEmpty() || shape.flat())
            continue;
        report_.work.shadedRows += static_cast<std::uint64_t>(area.height());
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const auto run = shape.run(y, area.left(), area.right() + 1, report_.work.shadedPixels);
            if (run.from >= run.to)
                continue;
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            const std::uint64_t stretches =
                coverage.cover(y, run.from, run.to, [&](int from, int to) {
                    shape.paint(y, from, to, line + from);
                    report_.work.shadedPixels += static_cast<std::uint64_t>(to - from);
                });
            report_.work.shadedPixels += stretches > 1 ? stretches - 1 : 0;
        }
    }
    mixDevicePicture(QRect(reach.topLeft(), grid * step), picture, fw::DC::ImageMix::AlphaOver);
    return complete;
}

// A region (rectangles in logical units) filled with a brush object.
bool Player::fillRgn(std::string_view rec)
{
    constexpr std::size_t at = offsetof(U_EMRFILLRGN, RgnData);
    U_EMRFILLRGN r;
    U_RGNDATAHEADER rdh;
    if (rec.size() < at + sizeof(rdh))
        return false;
    std::memcpy(&r, rec.data(), at);
    std::memcpy(&rdh, rec.data() + at, sizeof(rdh));
    const std::size_t rectsAt = at + sizeof(rdh);
    if (rdh.nCount > (rec.size() - rectsAt) / sizeof(U_RECTL))
        return false;
    if (pathOpen_)
        return true;
    const auto brush = brushOf(r.ihBrush);
    if (!brush) {
        skip(U_EMR_FILLRGN);
        return true;
    }
    const fw::Brush fill = atBrushOrigin(*brush);
    std::vector<U_RECTL> logical(rdh.nCount);
    if (rdh.nCount)
        std::memcpy(logical.data(), rec.data() + rectsAt, rdh.nCount * sizeof(U_RECTL));
    // The rectangles may come in any order and overlap, and there may be
    // very many: each pixel of their union within the visible part once.
    QRegion area;
    if (turned() && dc_.writesFigures() && !dc_.recording()) {
        fillTurnedRects(logical, fill);
        return true;
    }
    if (turned()) {
        // Each rectangle turned as the transform turns it.
        const auto turnedArea = turnedRects(logical, visibleArea());
        if (!turnedArea) {
            skip(U_EMR_FILLRGN);
            return true;
        }
        area = *turnedArea;
    } else {
        std::vector<QRect> rects;
        for (const U_RECTL& rc : logical) {
            QPoint a, b;
            box(rc, a, b);
            const QRect d = dc_.deviceRect(a.x(), a.y(), b.x(), b.y());
            if (!d.isEmpty())
                rects.push_back(d);
        }
        area = unionWithin(rects, visibleArea());
    }
    for (const QRect& d : area)
        dc_.fillRect(d.left(), dc_.yBase() - d.top(), d.left() + d.width(),
                     dc_.yBase() - d.top() - d.height(), fill);
    return true;
}

} // namespace emf
