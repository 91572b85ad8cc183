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
        QPoint c, d;
        box(r.rclClip, c, d);
        const QRegion area(dc_.deviceRect(c.x(), c.y(), d.x(), d.y()));
        combineClip(area, type == U_EMR_INTERSECTCLIPRECT ? U_RGN_AND : U_RGN_DIFF);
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

QRect Player::workArea() const
{
    const QRect s = surface().boundingRect();
    return s.adjusted(-s.width(), -s.height(), s.width(), s.height());
}

// A file may list a region's rectangles in any order and overlapping, which
// the region's own operations do not take; and a few thousand crossing
// strips make millions of rectangles. Their union is filled instead, as
// rings (by the fill rule, a ring through the corners (l - 1, t - 1) and
// (r - 1, b - 1) covers the columns l .. r - 1 and rows t .. b - 1), each
// cut to the work area first.
QRegion Player::unionOf(const std::vector<QRect>& rects) const
{
    const QRect area = workArea();
    const QRect held = area.adjusted(-1, -1, 1, 1);
    std::vector<QPoint> corners;
    std::vector<int> counts;
    for (const QRect& r : rects) {
        const QRect cut = r & held;
        if (cut.isEmpty())
            continue;
        const int l = cut.left() - 1, t = cut.top() - 1;
        const int rr = l + cut.width(), b = t + cut.height();
        corners.insert(corners.end(), {{l, t}, {rr, t}, {rr, b}, {l, b}});
        counts.push_back(4);
    }
    return fw::polygonRegion(area, corners, counts, true).value_or(QRegion());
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
    QRegion region;
    constexpr std::uint32_t kMostRectangles = 4096;
    if (rdh.nCount > kMostRectangles) {
        // A region of very many rectangles (they may overlap): their union
        // around the surface, as far as a later move of the clip may bring
        // into it.
        std::vector<QRect> rects;
        rects.reserve(rdh.nCount);
        for (std::uint32_t i = 0; i < rdh.nCount; ++i) {
            U_RECTL b;
            std::memcpy(&b, rec.data() + rectsAt + i * sizeof(U_RECTL), sizeof(b));
            if (const QRect p = pixels(b); p.isValid())
                rects.push_back(p);
        }
        const QRect s = surface().boundingRect();
        region = unionWithin(rects, s.adjusted(-s.width(), -s.height(), s.width(), s.height()));
    } else {
        std::vector<QRect> rects;
        for (std::uint32_t i = 0; i < rdh.nCount; ++i) {
            U_RECTL b;
            std::memcpy(&b, rec.data() + rectsAt + i * sizeof(U_RECTL), sizeof(b));
            const QRect p = pixels(b);
            if (p.isValid())
                rects.push_back(p);
        }
        region = unionOf(rects);
    }
    combineClip(region, r.iMode);
    return true;
}

} // namespace emf
