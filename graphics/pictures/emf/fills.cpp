// Fill records: gradient rectangles and triangles (GRADIENTFILL), and
// regions filled with a brush (FILLRGN).
#include "graphics/pictures/emf/player.h"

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
        QRegion parts(area & image->rect());
        if (const std::optional<QRegion>& region = dc_.clip().region)
            parts &= *region;
        for (const QRect& r : parts) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                row(y, r.left(), r.right() + 1,
                    reinterpret_cast<QRgb*>(image->scanLine(y)) + r.left());
            report_.work.shadedRows += static_cast<std::uint64_t>(r.height());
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

// A gradient triangle in device pixels. A pixel is inside where none of the
// corners' weights at its centre (barycentric, each the share of the
// opposite edge's signed area) is below 0, and takes the weighted sum of
// the corners' colours.
class ShadedTriangle {
public:
    ShadedTriangle(const std::array<QPoint, 3>& p, const std::array<Parts, 3>& c)
        : p_{p[0], p[1], p[2]}, c_(c), whole_(edge(p_[0], p_[1], p_[2]))
    {}
    bool flat() const { return whole_ == 0.0; }

    // The inside columns of row y among [left, right), as [first, last):
    // one run, empty when there are none. Along a row each weight is
    // monotone (every step of its sum is a rounded monotone operation), so
    // each corner leaves a run at one end of the columns; the ends are found
    // by bisection with the very test each pixel is drawn by.
    std::pair<int, int> run(int y, int left, int right, std::uint64_t& tests) const
    {
        int first = left, last = right;
        for (int k = 0; k < 3 && first < last; ++k) {
            const auto in = [&](int x) {
                ++tests;
                return !(weight(k, x, y) < 0);
            };
            const bool inFirst = in(first), inLast = in(last - 1);
            if (!inFirst && !inLast)
                return {left, left};
            if (inFirst && inLast)
                continue;
            // One change between first and last - 1: lo on the side of
            // first, hi on the side of last - 1.
            int lo = first, hi = last - 1;
            while (hi - lo > 1) {
                const int mid = lo + (hi - lo) / 2;
                (in(mid) == inFirst ? lo : hi) = mid;
            }
            if (inFirst)
                last = hi;
            else
                first = hi;
        }
        return {first, std::max(first, last)};
    }

    QRgb colour(int x, int y) const
    {
        const double w0 = weight(0, x, y), w1 = weight(1, x, y), w2 = weight(2, x, y);
        const auto mix = [&](int k) {
            return std::clamp(int(w0 * c_[0][k] + w1 * c_[1][k] + w2 * c_[2][k]), 0, 255);
        };
        return qRgb(mix(0), mix(1), mix(2));
    }

private:
    static double edge(QPointF a, QPointF b, QPointF q)
    {
        return (b.x() - a.x()) * (q.y() - a.y()) - (b.y() - a.y()) * (q.x() - a.x());
    }
    // Corner k's weight at the centre of pixel (x, y).
    double weight(int k, int x, int y) const
    {
        const QPointF q(x, y);
        return edge(p_[(k + 1) % 3], p_[(k + 2) % 3], q) / whole_;
    }

    QPointF p_[3];
    std::array<Parts, 3> c_;
    double whole_;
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
    bool refused = false;
    std::vector<QRgb> ramp;
    for (std::uint32_t o = 0; o < r.nGradObj; ++o) {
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
        const ShadedTriangle shape(p, {partsOf(v[idx[0]]), partsOf(v[idx[1]]), partsOf(v[idx[2]])});
        const QRect area =
            QRect(p[0], p[0]).united(QRect(p[1], p[1])).united(QRect(p[2], p[2])) & visible;
        if (area.isEmpty() || shape.flat())
            continue;
        shadeRows(area, false, [&](int y, int left, int right, QRgb* line) {
            const auto [first, last] = shape.run(y, left, right, report_.work.shadedPixels);
            for (int x = first; x < last; ++x)
                line[x - left] = shape.colour(x, y);
            report_.work.shadedPixels += static_cast<std::uint64_t>(last - first);
        });
    }
    if (refused)
        skip(U_EMR_GRADIENTFILL);
    return true;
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
