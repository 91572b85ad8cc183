// Clip records: regions of rectangles, clip rectangles and clip paths,
// combined by their modes within the surface's own clip.
#include "graphics/pictures/emf/player.h"

#include "platform/fw/fw_polyfill.h"

namespace emf {

std::optional<bool> Player::playClip(std::uint32_t type, std::string_view rec)
{
    switch (type) {
    case U_EMR_SELECTCLIPPATH: {
        U_EMRSELECTCLIPPATH r;
        if (readRecord(rec, r) && !pathOpen_ && !path_.empty())
            if (const auto region = pathRegion())
                combineClip(*region, r.iMode);
        path_.clear();
        return true;
    }
    case U_EMR_EXTSELECTCLIPRGN: return selectClip(rec);
    case U_EMR_INTERSECTCLIPRECT:
    case U_EMR_EXCLUDECLIPRECT: {
        U_EMRINTERSECTCLIPRECT r;
        if (!readRecord(rec, r))
            return true;
        const std::uint32_t mode = type == U_EMR_INTERSECTCLIPRECT ? U_RGN_AND : U_RGN_DIFF;
        if (turned()) {
            // The turned rectangle, not the box around it.
            if (const auto area = turnedRects({r.rclClip}, workArea()))
                combineClip(*area, mode);
            else
                skip(type);
            return true;
        }
        QPoint c, d;
        box(r.rclClip, c, d);
        combineClip(QRegion(dc_.deviceRect(c.x(), c.y(), d.x(), d.y())), mode);
        return true;
    }
    case U_EMR_OFFSETCLIPRGN: {
        U_EMROFFSETCLIPRGN r;
        if (!readRecord(rec, r) || !clip_)
            return true;
        const QPoint o = map(r.ptlOffset.x, r.ptlOffset.y) - map(0, 0);
        clip_->translate(o.x(), -o.y());
        *clip_ &= QRegion(workArea());
        applyClip();
        return true;
    }
    default: return std::nullopt;
    }
}

// The surface's own clip: the metafile's clip never reaches beyond it.
QRegion Player::surface() const
{
    if (outerClip_.region)
        return *outerClip_.region;
    return QRegion(outerClip_.rect.value_or(QRect(QPoint(0, 0), dc_.size())));
}

std::optional<QRegion> Player::turnedRects(const std::vector<U_RECTL>& rects,
                                           const QRect& area) const
{
    // The rows each rectangle's edges cross within the area: the work of
    // the fill, held to a few hundred milliseconds at most.
    constexpr std::int64_t kMostRows = std::int64_t{1} << 22;
    std::int64_t rows = 0;
    std::vector<QPoint> points;
    std::vector<int> counts;
    for (const U_RECTL& r : rects) {
        // Every ring runs the same way round, so that by winding they
        // make the union however they overlap.
        const double l = std::min(r.left, r.right), rr = std::max(r.left, r.right);
        const double t = std::min(r.top, r.bottom), b = std::max(r.top, r.bottom);
        const QPoint corners[4] = {map(l, t), map(rr, t), map(rr, b), map(l, b)};
        QRect around;
        for (const QPoint& c : corners)
            around |= QRect(dc_.toDevice(c.x(), c.y()), QSize(1, 1));
        const QRect within = around & area;
        if (within.isEmpty())
            continue;
        rows += within.height();
        if (rows > kMostRows)
            return std::nullopt;
        for (const QPoint& c : corners)
            points.push_back(dc_.toDevice(c.x(), c.y()));
        counts.push_back(4);
    }
    return fw::polygonRegion(area, points, counts, true);
}

QRect Player::workArea() const
{
    const QRect s = surface().boundingRect();
    return s.adjusted(-s.width(), -s.height(), s.width(), s.height());
}

// A file may list a region's rectangles in any order and overlapping, which
// the region's own operations do not take; and a few thousand crossing
// strips make millions of rectangles. Their union is worked out instead as
// bands: the rectangles sorted by their top and bottom rows, and each run of
// rows between two of them gone through across the area once; a band that
// covers the same columns as the one just above it joins it. The work
// follows the count of rectangles and the area's size, however the
// rectangles overlap.
QRegion unionWithin(const std::vector<QRect>& rects, const QRect& area)
{
    if (area.isEmpty())
        return {};
    struct Edge {
        int row, left, right, step; // step +1: the rectangle starts; -1: ends
    };
    std::vector<Edge> edges;
    for (const QRect& r : rects) {
        const QRect cut = r.isValid() ? r & area : QRect();
        if (cut.isEmpty())
            continue;
        const int l = cut.left() - area.left(), rr = l + cut.width();
        edges.push_back({cut.top(), l, rr, 1});
        edges.push_back({cut.top() + cut.height(), l, rr, -1});
    }
    std::sort(edges.begin(), edges.end(),
              [](const Edge& a, const Edge& b) { return a.row < b.row; });
    const int w = area.width();
    std::vector<int> change(std::size_t(w) + 1, 0); // covering count steps across a row
    std::vector<QRect> rectsOut;
    std::vector<std::pair<int, int>> band, runs; // columns from .. to (exclusive)
    int bandTop = 0, bandBottom = 0;
    const auto endBand = [&] {
        for (const auto& [from, to] : band)
            rectsOut.emplace_back(area.left() + from, bandTop, to - from, bandBottom - bandTop);
        band.clear();
    };
    for (std::size_t i = 0; i < edges.size();) {
        const int row = edges[i].row;
        for (; i < edges.size() && edges[i].row == row; ++i) {
            change[std::size_t(edges[i].left)] += edges[i].step;
            change[std::size_t(edges[i].right)] -= edges[i].step;
        }
        if (i == edges.size())
            break;
        runs.clear();
        int covering = 0, start = -1;
        for (int x = 0; x <= w; ++x) {
            covering += x < w ? change[std::size_t(x)] : 0;
            const bool inside = x < w && covering > 0;
            if (inside && start < 0)
                start = x;
            else if (!inside && start >= 0) {
                runs.emplace_back(start, x);
                start = -1;
            }
        }
        if (runs.empty())
            continue;
        if (runs != band || row != bandBottom) {
            endBand();
            band.swap(runs);
            bandTop = row;
        }
        bandBottom = edges[i].row;
    }
    endBand();
    QRegion region;
    region.setRects(rectsOut.data(), static_cast<int>(rectsOut.size()));
    return region;
}

void Player::combineClip(const QRegion& r, std::uint32_t mode)
{
    QRegion base = clip_ ? *clip_ : surface();
    switch (mode) {
    case U_RGN_AND: base &= r; break;
    case U_RGN_OR: base |= r; break;
    case U_RGN_XOR: base ^= r; break;
    case U_RGN_DIFF: base -= r; break;
    case U_RGN_COPY: base = r; break;
    default: return;
    }
    // Kept within the work area: what lies farther never shows, and a clip
    // combined and moved over and over stays as large as the surface.
    clip_ = base & QRegion(workArea());
    applyClip();
}

// Sets the surface's clip from the metafile's, within the surface's own.
void Player::applyClip()
{
    pieces_.clear();
    if (!clip_) {
        dc_.selectClip(outerClip_);
        return;
    }
    // A region of several rectangles: cut against once where the surface
    // takes a region, else each figure drawn once per rectangle.
    const QRegion r = *clip_ & surface();
    if (!selectRegion(r))
        pieces_.assign(r.begin(), r.end());
}

// Makes a region in device pixels the surface's clip. False when it is of
// several rectangles and the surface takes no region: the box around it is
// the clip then.
bool Player::selectRegion(const QRegion& r)
{
    if (r.isEmpty()) {
        dc_.selectClipRect(QRect(0, 0, 0, 0));
        return true;
    }
    if (r.rectCount() > 1 && dc_.selectClipRegion(r))
        return true;
    dc_.selectClipRect(r.boundingRect());
    return r.rectCount() <= 1;
}

// A clip region (rectangles in the reference device's pixels) combined by
// its mode; no region with RGN_COPY: no clip.
bool Player::selectClip(std::string_view rec)
{
    U_EMREXTSELECTCLIPRGN r;
    const std::size_t at = offsetof(U_EMREXTSELECTCLIPRGN, RgnData);
    if (rec.size() < at)
        return false;
    std::memcpy(&r, rec.data(), at);
    if (r.cbRgnData == 0) {
        if (r.iMode == U_RGN_COPY) {
            clip_.reset();
            applyClip();
        }
        return true;
    }
    U_RGNDATAHEADER rdh;
    if (rec.size() - at < sizeof(rdh))
        return false;
    std::memcpy(&rdh, rec.data() + at, sizeof(rdh));
    const std::size_t rectsAt = at + sizeof(rdh);
    if (rdh.nCount > (rec.size() - rectsAt) / sizeof(U_RECTL))
        return false;
    auto pixels = [&](const U_RECTL& b) {
        const int l = whole(column(b.left)), r2 = whole(column(b.right));
        const int t = whole(row(b.top)), bb = whole(row(b.bottom));
        // The right and bottom edges stay outside.
        return QRect(QPoint(std::min(l, r2), std::min(t, bb)),
                     QPoint(std::max(l, r2) - 1, std::max(t, bb) - 1));
    };
    // The region's rectangles may overlap and be very many: their union
    // within the work area.
    std::vector<QRect> rects;
    rects.reserve(rdh.nCount);
    for (std::uint32_t i = 0; i < rdh.nCount; ++i) {
        U_RECTL b;
        std::memcpy(&b, rec.data() + rectsAt + i * sizeof(U_RECTL), sizeof(b));
        if (const QRect p = pixels(b); p.isValid())
            rects.push_back(p);
    }
    combineClip(unionWithin(rects, workArea()), r.iMode);
    return true;
}

} // namespace emf
